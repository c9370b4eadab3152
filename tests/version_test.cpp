// The version probe: which "file" element counts, the 19-byte limit, and
// reading that stops after the chunk holding the first "file" start tag.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "test_support.h"
#include "xliff_support.h"

using namespace gtest_support;
using namespace xliff_support;

namespace {

// Checks how GTGetMsgFileVer finds a catalog's version, how much of the file it reads and what it
// leaves in the caller's buffer. Most tests build XML text with fileTag and padTo and hand it to
// probe, which writes a temporary file, refills the shared buf with 'Z' and makes the call. buf is
// larger than GT_MSG_VERSION_MAX, so expectTailUntouched can find writes beyond that limit. The
// base SetUp has to run first, since without start-up the call is refused.
class Version : public StartedLibrary {
 protected:
  void SetUp() override {
    StartedLibrary::SetUp();
    memset(buf, 'Z', sizeof buf);
  }
  // The refill keeps a version left by an earlier row from passing as this row's result. The file
  // object stays in scope until the call has returned.
  int32_t probe(const std::string &text) {
    TempFile f(text);
    memset(buf, 'Z', sizeof buf);
    return GTGetMsgFileVer(f.path(), buf);
  }
  // The probe never writes past GT_MSG_VERSION_MAX bytes.
  void expectTailUntouched() {
    for (size_t i = GT_MSG_VERSION_MAX; i < sizeof buf; ++i) ASSERT_EQ('Z', buf[i]) << i;
  }
  char buf[64];
};

std::string fileTag(const std::string &attrs) { return "<file " + attrs + "/>"; }

TEST_F(Version, NineteenBytesFitTwentyDoNot) {
  struct Row {
    int line;
    std::string attrs;
    int32_t code;
    std::string version;
  };
  // The limit counts UTF-8 bytes after references are resolved: "caf&#xE9; 2" becomes seven bytes,
  // because the accented letter takes two. An empty attribute is refused just like a missing one.
  const Row rows[] = {
      {__LINE__, "product-version=\"1\"", GT_SUCCESS, "1"},
      {__LINE__, "product-version=\"" + std::string(19, '9') + "\"", GT_SUCCESS, std::string(19, '9')},
      {__LINE__, "product-version=\"" + std::string(20, '9') + "\"", GT_ERR_BAD_MSG_FILE, ""},
      {__LINE__, "product-version=\"" + std::string(5000, '9') + "\"", GT_ERR_BAD_MSG_FILE, ""},
      {__LINE__, "product-version=\"\"", GT_ERR_BAD_MSG_FILE, ""},
      {__LINE__, "product-name=\"glot\"", GT_ERR_BAD_MSG_FILE, ""},
      {__LINE__, "product-version=\"caf&#xE9; 2\"", GT_SUCCESS, "caf\xC3\xA9 2"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    EXPECT_EQ(r.code, probe("<xliff>" + fileTag(r.attrs) + "</xliff>"));
    // The failing rows expect an empty string, so the buffer must be terminated even when no
    // version is returned.
    EXPECT_EQ(r.version, std::string(buf));
    expectTailUntouched();
  }
}

TEST_F(Version, FirstFileElementCountsWhereverItStands) {
  struct Row {
    int line;
    std::string text;
    int32_t code;
    std::string version;
  };
  // The first unprefixed "file" element decides, at whatever depth. If it has no version the call
  // fails, even when a later one has "6". An element in another namespace is passed over, and
  // "File" does not match because names are case-sensitive.
  const Row rows[] = {
      {__LINE__, "<a><b><c>" + fileTag("product-version=\"3\"") + "</c></b></a>", GT_SUCCESS, "3"},
      {__LINE__, fileTag("product-version=\"4\""), GT_SUCCESS, "4"},
      {__LINE__, "<x>" + fileTag("product-version=\"5\"") + fileTag("product-version=\"6\"") + "</x>",
       GT_SUCCESS, "5"},
      {__LINE__, "<x>" + fileTag("") + fileTag("product-version=\"6\"") + "</x>",
       GT_ERR_BAD_MSG_FILE, ""},
      {__LINE__, "<x xmlns:p=\"urn:p\"><p:file product-version=\"7\"/>" +
           fileTag("product-version=\"8\"") + "</x>", GT_SUCCESS, "8"},
      {__LINE__, "<xliff><File product-version=\"9\"/></xliff>", GT_ERR_BAD_MSG_FILE, ""},
      {__LINE__, "", GT_ERR_BAD_MSG_FILE, ""},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    EXPECT_EQ(r.code, probe(r.text));
    EXPECT_EQ(r.version, std::string(buf));
  }
}

TEST_F(Version, FilesTheLoaderRefusesStillHaveAVersion) {
  for (const char *name : {"bad_no_header.xlf", "bad_duplicate.xlf", "bad_target.xlf",
                           "ok_basic.xlf", "ok_utf16.xlf"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(GT_SUCCESS, GTGetMsgFileVer(dataPath(name).c_str(), buf));
    EXPECT_STREQ("1.0", buf);
  }
  EXPECT_EQ(GT_SUCCESS, GTGetMsgFileVer(dataPath("ok_lang5.xlf").c_str(), buf));
  EXPECT_STREQ("2.5.1", buf);
}

// text padded with a comment so that its first `at` bytes come first.
std::string padTo(const std::string &text, size_t at) {
  // The 7 is the length of the two comment marks, four and three bytes. For "<xliff>" and 290,
  // that gives 276 letters and 7 + 4 + 276 + 3 = 290 bytes. at must be no less than text.size() +
  // 7, or the unsigned subtraction wraps round.
  return text + "<!--" + std::string(at - text.size() - 7, 'p') + "-->";
}

TEST_F(Version, ReadingStopsAfterTheChunkHoldingTheFileTag) {
  const std::string head = "<xliff>" + fileTag("product-version=\"1.0\"");
  struct Row {
    int line;
    std::string text;
    int32_t code;
    const char *version;
    uint64_t reads;
  };
  // In the last row the tag is 29 bytes long and fills bytes 290 to 318. The first chunk ends
  // inside it, hence two reads.
  const Row rows[] = {
      // A syntax error in a later chunk is never seen.
      {__LINE__, padTo(head, 300) + "<<< not xml", GT_SUCCESS, "1.0", 1},
      {__LINE__, padTo(head, 600) + "<<< not xml", GT_SUCCESS, "1.0", 1},
      // In the same chunk it fails the call, with the version copied.
      {__LINE__, head + "<<< not xml" + std::string(400, ' '), GT_ERR_BAD_MSG_FILE, "1.0", 1},
      // A file shorter than one chunk must be complete.
      {__LINE__, head, GT_ERR_BAD_MSG_FILE, "1.0", 1},
      {__LINE__, head + "</xliff>", GT_SUCCESS, "1.0", 1},
      // A tag cut by the chunk end is met in the next chunk.
      {__LINE__, padTo("<xliff>", 290) + fileTag("product-version=\"1.0\"") + "</xliff>" +
           std::string(400, ' '), GT_SUCCESS, "1.0", 2},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    // The count is checked per row, so this call has to come before each probe. With 0 as the
    // failing call, no read fails.
    ZEDTest_Fail(ZEDTEST_FILE_READ, 0, 0, 0);
    EXPECT_EQ(r.code, probe(r.text));
    EXPECT_EQ(r.reads, ZEDTest_Calls(ZEDTEST_FILE_READ));
    // The version is copied as soon as the tag is parsed, and the code is settled only after the
    // whole chunk. A failed call can therefore leave "1.0" in the buffer, and callers must go by
    // the code.
    EXPECT_STREQ(r.version, buf);
  }
}

TEST_F(Version, DeepNestingBeforeTheFileElement) {
  std::string deep;
  for (int i = 0; i < 20000; ++i) deep += "<a>";
  // The 20000 open elements are never closed. The 600 spaces keep the chunk with the tag from
  // being the end of the file, where an incomplete document would fail.
  EXPECT_EQ(GT_SUCCESS, probe(deep + fileTag("product-version=\"7\"") + std::string(600, ' ')));
  EXPECT_STREQ("7", buf);
}

TEST_F(Version, PlatformFailuresAndTheirCodes) {
  // The tag starts at byte 700, far enough in that the probe needs a third read, which the last
  // row makes fail.
  const std::string text = padTo("<xliff>", 700) + fileTag("product-version=\"1\"") + "</xliff>";
  struct Row {
    int line;
    ZEDTest_Op op;
    uint64_t nth;
    int32_t platform;
    int32_t code;
  };
  // Only "not found" and "access" on opening are translated into the library's own codes; other
  // platform codes come back unchanged, even an unknown -4321.
  const Row rows[] = {
      {__LINE__, ZEDTEST_FILE_OPEN, 1, ZED_ERR_NOT_FOUND, GT_ERR_FILE_NOT_FOUND},
      {__LINE__, ZEDTEST_FILE_OPEN, 1, ZED_ERR_ACCESS, GT_ERR_FILE_ACCESS},
      {__LINE__, ZEDTEST_FILE_OPEN, 1, ZED_ERR_IO, ZED_ERR_IO},
      {__LINE__, ZEDTEST_FILE_READ, 1, ZED_ERR_IO, ZED_ERR_IO},
      {__LINE__, ZEDTEST_FILE_READ, 3, -4321, -4321},
  };
  TempFile f(text);
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    ZEDTest_Fail(r.op, r.nth, r.platform, 0);
    memset(buf, 'Z', sizeof buf);
    EXPECT_EQ(r.code, GTGetMsgFileVer(f.path(), buf));
    EXPECT_STREQ("", buf);
    // Clears the injected failure, so that the plain calls after the loop reach the real file.
    ZEDTest_Reset();
  }
  EXPECT_EQ(GT_ERR_FILE_NOT_FOUND, GTGetMsgFileVer("/nonexistent/glot.xlf", buf));
  EXPECT_EQ(GT_SUCCESS, GTGetMsgFileVer(f.path(), buf));
  EXPECT_STREQ("1", buf);
  EXPECT_EQ(GT_ERR_BAD_ARGUMENT, GTGetMsgFileVer(f.path(), nullptr));
}

// This uses TEST without the fixture, so nothing has started the library. The refusal comes before
// the buffer is touched, whereas the open and read failures above leave it empty.
TEST(VersionStopped, LeavesTheBufferAlone) {
  char buf[GT_MSG_VERSION_MAX] = "untouched";
  EXPECT_EQ(GT_ERR_NOT_INITIALIZED, GTGetMsgFileVer(dataPath("ok_basic.xlf").c_str(), buf));
  EXPECT_STREQ("untouched", buf);
}

}  // namespace
