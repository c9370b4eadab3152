// The catalog check: the first problem with its place and reason, and
// always the result code a load of the same file gives.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/glot_internal.h"
#include "catalog/msgtable.h"
#include "test_support.h"
#include "xliff_support.h"

using namespace gtest_support;
using namespace xliff_support;

namespace {

class Check : public xliff_support::StartedLibrary {
 protected:
  int32_t load(const std::string &path, bool raw) {
    MessageTable *t = nullptr;
    int32_t rc = raw ? GTLoadRawMessages(path.c_str(), &t) : GTLoadMessages(path.c_str(), &t);
    if (rc == GT_SUCCESS) {
      EXPECT_EQ(GT_SUCCESS, GTFreeMessages(t));
    }
    return rc;
  }
  GTCheckReport report;
};

std::vector<std::string> fixtures() {
  std::vector<std::string> names;
  if (DIR *d = opendir(dataPath("").c_str())) {
    while (dirent *e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ".xlf") == 0) names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(Check, ReportsTheFirstProblemWithPlaceAndReason) {
  struct Row {
    int line;
    const char *file;
    int32_t code;
    uint32_t atLine, atColumn, msgNumber;
    const char *reason;
  };
  const Row rows[] = {
      {__LINE__, "ok_basic.xlf", GT_SUCCESS, 0, 0, 0, ""},
      {__LINE__, "bad_target.xlf", GT_ERR_BAD_MSG_FILE, 6, 45, 1,
       "\"target\" is not an allowed element"},
      {__LINE__, "bad_duplicate.xlf", GT_ERR_BAD_MSG_FILE, 8, 7, 7,
       "message number 7 occurs twice"},
      {__LINE__, "bad_xliff2.xlf", GT_ERR_BAD_MSG_FILE, 2, 1, 0,
       "the root is an XLIFF 2 document (version \"2.0\"); only XLIFF 1 files load"},
      {__LINE__, "bad_not_wellformed.xlf", GT_ERR_BAD_MSG_FILE, 6, 38, 0, "mismatched tag"},
      {__LINE__, "bad_empty.xlf", GT_ERR_BAD_MSG_FILE, 1, 1, 0, "no element found"},
      {__LINE__, "bad_no_header.xlf", GT_ERR_BAD_MSG_FILE, 8, 3, 0, "\"file\" has no \"header\""},
      {__LINE__, "bad_unit_in_header.xlf", GT_ERR_BAD_MSG_FILE, 5, 7, 0,
       "\"trans-unit\" must stand inside \"body\""},
      {__LINE__, "bad_lang3.xlf", GT_ERR_BAD_MSG_FILE, 3, 3, 0,
       "\"source-language\" \"eng\" is 3 bytes long, not 2 or 5"},
      {__LINE__, "bad_ts_overflow.xlf", GT_ERR_BAD_MSG_FILE, 6, 7, 0,
       "message number \"2147483648\" is not a number from 1 to 2147483647"},
      {__LINE__, "bad_no_source.xlf", GT_ERR_BAD_MSG_FILE, 6, 46, 1,
       "message 1 has no \"source\""},
      {__LINE__, "bad_root.xlf", GT_ERR_BAD_MSG_FILE, 2, 1, 0,
       "the root element is \"file\", not \"xliff\""},
      {__LINE__, "bad_depth.xlf", GT_ERR_BAD_MSG_FILE, 6, 7, 0,
       "\"source\" is out of place: it stands at depth 3, its place is depth 4"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << "line " << r.line << ": " << r.file);
    memset(&report, 0x55, sizeof report);
    EXPECT_EQ(r.code, GTCheckMessageFile(dataPath(r.file).c_str(), false, &report));
    EXPECT_EQ(r.code, report.code);
    EXPECT_EQ(r.atLine, report.line);
    EXPECT_EQ(r.atColumn, report.column);
    EXPECT_EQ(r.msgNumber, report.msgNumber);
    EXPECT_STREQ(r.reason, report.reason);
  }
}

// The check is the loader with a report: same code for every fixture in
// both modes, and nothing registered or kept.
TEST_F(Check, GivesTheLoadersCodeForEveryFixture) {
  std::vector<std::string> names = fixtures();
  ASSERT_GT(names.size(), 40u);
  for (const std::string &name : names) {
    for (bool raw : {false, true}) {
      SCOPED_TRACE(testing::Message() << name << (raw ? " raw" : " normal"));
      int64_t before = liveBlocks();
      int32_t rc = GTCheckMessageFile(dataPath(name).c_str(), raw, &report);
      EXPECT_EQ(before, liveBlocks());
      EXPECT_EQ(0, msgTableList->TableCount());
      EXPECT_EQ(load(dataPath(name), raw), rc);
      if (rc == GT_SUCCESS) {
        EXPECT_STREQ("", report.reason);
      } else {
        EXPECT_NE('\0', report.reason[0]);
        EXPECT_GT(report.line, 0u) << report.reason;
      }
    }
  }
}

TEST_F(Check, FailuresWithoutAPlaceInTheFile) {
  TempFile f(doc(unit("1", "one") + unit("2", "two")));
  struct Row {
    int line;
    ZEDTest_Op op;  // ZEDTEST_OP_COUNT: nothing injected
    uint64_t nth;
    int32_t platform;
    int32_t code;
    const char *reason;
  };
  const Row rows[] = {
      {__LINE__, ZEDTEST_FILE_OPEN, 1, ZED_ERR_ACCESS, GT_ERR_FILE_ACCESS, "the file may not be read"},
      {__LINE__, ZEDTEST_FILE_OPEN, 1, ZED_ERR_IO, ZED_ERR_IO,
       "the file cannot be opened (platform code -5997)"},
      {__LINE__, ZEDTEST_FILE_READ, 2, ZED_ERR_IO, ZED_ERR_IO,
       "the file cannot be read (platform code -5997)"},
      {__LINE__, ZEDTEST_MALLOC, 1, 0, GT_ERR_NO_MEMORY, "out of memory"},
      {__LINE__, ZEDTEST_MALLOC, 2, 0, GT_ERR_NO_MEMORY, "out of memory"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    ZEDTest_Fail(r.op, r.nth, r.platform, 0);
    EXPECT_EQ(r.code, GTCheckMessageFile(f.path(), false, &report));
    ZEDTest_Reset();
    EXPECT_EQ(r.code, report.code);
    EXPECT_EQ(0u, report.line);
    EXPECT_EQ(0u, report.column);
    EXPECT_STREQ(r.reason, report.reason);
  }
  EXPECT_EQ(GT_ERR_FILE_NOT_FOUND, GTCheckMessageFile("/nonexistent/glot.xlf", true, &report));
  EXPECT_STREQ("the file does not exist", report.reason);
  EXPECT_EQ(GT_ERR_BAD_ARGUMENT, GTCheckMessageFile(f.path(), false, nullptr));
}

TEST_F(Check, StringAllocationFailsAtTheFileElement) {
  TempFile f(doc(unit("1", "one")));
  for (uint64_t nth : {3u, 4u}) {
    SCOPED_TRACE(nth);
    ZEDTest_Fail(ZEDTEST_MALLOC, nth, 0, 0);
    EXPECT_EQ(GT_ERR_NO_MEMORY, GTCheckMessageFile(f.path(), false, &report));
    ZEDTest_Reset();
    EXPECT_EQ(3u, report.line);
    EXPECT_STREQ("out of memory", report.reason);
  }
}

TEST_F(Check, FileChangedBetweenThePasses) {
  TempFile f(doc(unit("1", "one")));
  SecondPassBytes swap;
  swap.bytes = doc(unit("1", "one, and then some"));
  swap.install();
  EXPECT_EQ(GT_ERR_BAD_MSG_FILE, GTCheckMessageFile(f.path(), false, &report));
  EXPECT_EQ(1u, report.msgNumber);
  EXPECT_STREQ("the file changed while it was read", report.reason);
}

TEST(CheckStopped, NeedsTheLibrary) {
  GTCheckReport report;
  EXPECT_EQ(GT_ERR_NOT_INITIALIZED, GTCheckMessageFile(dataPath("ok_basic.xlf").c_str(), false, &report));
  EXPECT_EQ(GT_ERR_NOT_INITIALIZED, report.code);
  EXPECT_STREQ("the library is not initialised", report.reason);
}

}  // namespace
