// Catalogs with one token of megabytes (an attribute value, a comment, a
// processing instruction, the product name): they load, probe and check
// with the same results as any catalog, and the parser's rescanning of
// unfinished tokens stays within the file's size. The parser's calls are
// counted by standing in for XML_ParseBuffer in this program.
#include <dlfcn.h>
#include <expat.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "catalog/xliff_read.h"
#include "test_support.h"
#include "xliff_support.h"

using namespace gtest_support;
using namespace xliff_support;

namespace {

// Parser work seen since the last reset: calls, and bytes handed over
// again because an earlier call left them as an unfinished token.
struct ParseWork {
  uint64_t calls = 0;
  uint64_t rescanned = 0;
};
thread_local ParseWork work;
// Bytes the current parser was handed so far.
thread_local uint64_t handed = 0;

}  // namespace

extern "C" XML_Parser XML_ParserCreate(const XML_Char *encoding) {
  using Real = XML_Parser (*)(const XML_Char *);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "XML_ParserCreate"));
  handed = 0;
  return real(encoding);
}

extern "C" enum XML_Status XML_ParseBuffer(XML_Parser parser, int len, int isFinal) {
  using Real = enum XML_Status (*)(XML_Parser, int, int);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "XML_ParseBuffer"));
  XML_Index at = XML_GetCurrentByteIndex(parser);
  if (at >= 0 && static_cast<uint64_t>(at) < handed) work.rescanned += handed - static_cast<uint64_t>(at);
  ++work.calls;
  handed += static_cast<uint64_t>(len);
  return real(parser, len, isFinal);
}

namespace {

constexpr size_t kLong = 5u << 20;

class LongToken : public StartedLibrary {};

std::string fileTag(const std::string &name) {
  return "<file source-language=\"en\" product-name=\"" + name + "\" product-version=\"1.0\">";
}

std::string catalogWith(const std::string &beforeRoot, const std::string &name,
                        const std::string &inBody) {
  return "<?xml version=\"1.0\"?>\n" + beforeRoot + "<xliff version=\"1.2\">\n" + fileTag(name) +
         "\n<header/>\n<body>\n" + unit("1", "first") + inBody + unit("2", "second") +
         "</body>\n</file>\n</xliff>\n";
}

TEST_F(LongToken, LoadsProbesAndChecksInLinearWork) {
  const std::string big(kLong, 'a');
  struct Row {
    int line;
    std::string text;
    int32_t code;
    size_t nameLength;  // of the loaded table's product name
  };
  const Row rows[] = {
      {__LINE__, catalogWith("", "glot", "<trans-unit ts=\"3\" note=\"" + big + "\"><source>3</source></trans-unit>\n"),
       GT_SUCCESS, 4},
      {__LINE__, catalogWith("", "glot", "<!--" + big + "-->\n"), GT_SUCCESS, 4},
      {__LINE__, catalogWith("", "glot", "<?glot " + big + "?>\n"), GT_SUCCESS, 4},
      {__LINE__, catalogWith("<!--" + big + "-->\n", "glot", ""), GT_SUCCESS, 4},
      {__LINE__, catalogWith("", big, ""), GT_SUCCESS, kLong},
      {__LINE__, catalogWith("", "glot", "<target note=\"" + big + "\"/>\n"), GT_ERR_BAD_MSG_FILE, 0},
      {__LINE__, catalogWith("", "glot", "<!--" + big + "\n"), GT_ERR_BAD_MSG_FILE, 0},
      {__LINE__, catalogWith("", "glot", "<trans-unit ts=\"3\" note=\"" + big + "\"<source/>"),
       GT_ERR_BAD_MSG_FILE, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    TempFile f(r.text);
    work = ParseWork();
    MessageTable *t = nullptr;
    ASSERT_EQ(r.code, GTLoadMessages(f.path(), &t));
    EXPECT_LE(work.rescanned, r.text.size()) << work.calls << " calls";
    if (r.code == GT_SUCCESS) {
      EXPECT_EQ("first", msg(t, 1));
      EXPECT_EQ("second", msg(t, 2));
      EXPECT_EQ(r.nameLength, strlen(t->productName));
      EXPECT_EQ(GT_SUCCESS, GTFreeMessages(t));
    }
    work = ParseWork();
    GTCheckReport report;
    EXPECT_EQ(r.code, GTCheckMessageFile(f.path(), true, &report));
    EXPECT_LE(work.rescanned, r.text.size());
    work = ParseWork();
    char version[GT_MSG_VERSION_MAX];
    int32_t rc = GTGetMsgFileVer(f.path(), version);
    EXPECT_LE(work.rescanned, r.text.size());
    if (r.code == GT_SUCCESS) {
      EXPECT_EQ(GT_SUCCESS, rc);
      EXPECT_STREQ("1.0", version);
    }
  }
}

// Small pieces make the same rescanning bound hold piece by piece, and a
// token that fits one piece is never handed over twice.
TEST_F(LongToken, PieceSizeBoundsTheRescans) {
  TempFile f(catalogWith("", "glot", "<!--" + std::string(100000, 'c') + "-->\n"));
  for (const Feed &feed : {piecesOf(kXliffChunk), piecesOf(4 * kXliffChunk), passFeed}) {
    SCOPED_TRACE(feed.first);
    PassPieces pieces(feed);
    uint64_t piece = feed.piece;
    work = ParseWork();
    MessageTable *t = nullptr;
    ASSERT_EQ(GT_SUCCESS, GTLoadMessages(f.path(), &t));
    EXPECT_EQ("second", msg(t, 2));
    EXPECT_LE(work.rescanned, 2 * (100000 + 2 * piece));
    EXPECT_EQ(GT_SUCCESS, GTFreeMessages(t));
  }
}

}  // namespace
