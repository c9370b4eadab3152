// The catalog check: the first problem with its place and reason, and
// always the result code a load of the same file gives.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/glot_internal.h"
#include "catalog/msgtable.h"
#include "test_support.h"
#include "xliff_support.h"

using namespace gtest_support;
using namespace xliff_support;

namespace {

// Checks message files and compares the outcome with literal expectations or with a real load of
// the same file. The tests run the check in three forms: alone, with a visitor for each message,
// and with a second callback for repeated message numbers. Callbacks append copies to vectors
// reached through the context pointer, and these are compared with the expected lists after the
// check returns. The fixture's report is overwritten by each check that is given it, so a test
// must read it before the next such call. Injected failures stay armed until ZEDTest_Reset, which
// therefore has to come before any call that should run undisturbed.
class Check : public xliff_support::StartedLibrary {
 protected:
  // Frees a loaded table at once, so only the result code is left and a later look at the table
  // list is not disturbed by this load.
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

// A problem handed over besides the report: place, number, reason.
struct Problem {
  // number is 0 where a problem belongs to no numbered message.
  uint32_t line, column, number;
  std::string reason;
  bool operator==(const Problem &o) const {
    return line == o.line && column == o.column && number == o.number && reason == o.reason;
  }
};

// GoogleTest prints the elements of unequal vectors with this operator; without it a failure would
// show raw bytes.
std::ostream &operator<<(std::ostream &os, const Problem &p) {
  return os << "{" << p.line << ":" << p.column << ", " << p.number << ", \"" << p.reason << "\"}";
}

// context must point to a vector of Problem. The reason is copied into a string, so the record
// does not depend on the report after the callback returns. Only a bad file is ever handed over,
// which is why the code is checked here and not stored.
void collectProblemInto(void *context, const GTCheckReport *p) {
  EXPECT_EQ(GT_ERR_BAD_MSG_FILE, p->code);
  static_cast<std::vector<Problem> *>(context)->push_back(
      {p->line, p->column, p->msgNumber, p->reason});
}

TEST_F(Check, ReportsTheFirstProblemWithPlaceAndReason) {
  struct Row {
    // The source line of the row, put into the trace so that a failure inside the loop leads back
    // to its row.
    int line;
    const char *file;
    int32_t code;
    uint32_t atLine, atColumn, msgNumber;
    const char *reason;
  };
  // The message number is set only where the problem belongs to a message with a usable number.
  // 2147483648 is one above the largest int32_t, so that row expects 0 and finds the number quoted
  // in the reason instead. Lines and columns count from 1, and a success has 0 for all three.
  const Row rows[] = {
      {__LINE__, "ok_basic.xlf", GT_SUCCESS, 0, 0, 0, ""},
      {__LINE__, "bad_target.xlf", GT_ERR_BAD_MSG_FILE, 6, 45, 1,
       "\"target\" is not an allowed element"},
      {__LINE__, "bad_duplicate.xlf", GT_ERR_BAD_MSG_FILE, 8, 7, 7,
       "message number 7 occurs twice"},
      {__LINE__, "bad_repeat_then_entity.xlf", GT_ERR_BAD_MSG_FILE, 29, 39, 0,
       "undefined entity '&nbsp;'"},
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
    // Fills the report with a pattern first, so a field the check leaves unwritten differs from
    // the expected zeros and texts instead of keeping the values of the row before.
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
  std::vector<std::string> names = fixtureNames();
  // Guards against a fixture directory that is missing or nearly empty, with which the loop would
  // pass without testing anything.
  ASSERT_GT(names.size(), 40u);
  for (const std::string &name : names) {
    for (bool raw : {false, true}) {
      SCOPED_TRACE(testing::Message() << name << (raw ? " raw" : " normal"));
      int64_t before = liveBlocks();
      int32_t rc = GTCheckMessageFile(dataPath(name).c_str(), raw, &report);
      // The block count and the table list are looked at before load runs, so a difference can
      // only come from the check itself.
      EXPECT_EQ(before, liveBlocks());
      EXPECT_EQ(0, msgTableList->TableCount());
      EXPECT_EQ(load(dataPath(name), raw), rc);
      // Starts out uninitialised on purpose of the comparison below: equal bytes need the check to
      // fill the whole struct, not just the fields that other tests read.
      GTCheckReport watched;
      std::vector<Problem> problems;
      EXPECT_EQ(rc, GTCheckMessageFileProblems(dataPath(name).c_str(), raw, &watched, nullptr,
                                               collectProblemInto, &problems));
      EXPECT_EQ(0, memcmp(&watched, &report, sizeof report));
      if (rc == GT_SUCCESS) {
        EXPECT_TRUE(problems.empty());
        EXPECT_STREQ("", report.reason);
      } else {
        EXPECT_NE('\0', report.reason[0]);
        // A fixture that fails does so because of its content, so the report must name a line;
        // failures without a place are left to the tests with injected errors.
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
    // The platform error the injected call gives. ZED_ERR_ACCESS is turned into a code of the
    // library, while ZED_ERR_IO comes back unchanged and its number is written into the reason.
    int32_t platform;
    int32_t code;
    const char *reason;
  };
  // The first two allocations fail before any of the file has been parsed, so line and column stay
  // 0. The read row fails the second read, not the first, and has no place either.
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
    // Disarms the injection before anything else runs; otherwise a call in the next row or after
    // the loop could still be hit.
    ZEDTest_Reset();
    EXPECT_EQ(r.code, report.code);
    EXPECT_EQ(0u, report.line);
    EXPECT_EQ(0u, report.column);
    EXPECT_STREQ(r.reason, report.reason);
  }
  EXPECT_EQ(GT_ERR_FILE_NOT_FOUND, GTCheckMessageFile("/nonexistent/glot.xlf", true, &report));
  EXPECT_STREQ("the file does not exist", report.reason);
  // The file itself is good, so the null report alone causes the refusal.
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
  // Both versions are valid catalogs with the same message number. Only the longer text in the
  // second read can cause the refusal, and the report can still name message 1.
  swap.bytes = doc(unit("1", "one, and then some"));
  swap.install();
  EXPECT_EQ(GT_ERR_BAD_MSG_FILE, GTCheckMessageFile(f.path(), false, &report));
  EXPECT_EQ(1u, report.msgNumber);
  EXPECT_STREQ("the file changed while it was read", report.reason);
}

// What a visitor was shown: number, text with its two NUL bytes, place.
struct Visited {
  uint32_t number;
  std::string text;
  uint32_t line, column;
  bool operator==(const Visited &o) const {
    return number == o.number && text == o.text && line == o.line && column == o.column;
  }
};

// Leaves out the two closing NUL bytes, which collect and the expected values always include;
// "four" is held as 6 bytes and printed as 4.
std::ostream &operator<<(std::ostream &os, const Visited &v) {
  return os << "{" << v.number << ", \"" << v.text.substr(0, v.text.size() - 2) << "\", " << v.line
            << ":" << v.column << "}";
}

// context must point to a vector of Visited. The length is given explicitly because a string built
// from the bare pointer would stop at the first NUL and lose both closing bytes from the
// comparison.
void collect(void *context, uint32_t number, const char *text, uint32_t line, uint32_t column) {
  static_cast<std::vector<Visited> *>(context)->push_back(
      {number, std::string(text, GTMsgLen(text) + 2), line, column});
}

// Returns what was shown even when the check fails, and gives the result code through rc, so a
// caller can test both for a check that stops halfway.
std::vector<Visited> visit(const std::string &path, bool raw, GTCheckReport *report, int32_t *rc) {
  std::vector<Visited> seen;
  *rc = GTCheckMessageFileVisit(path.c_str(), raw, report, collect, &seen);
  return seen;
}

// Every visited text is byte for byte what GTGetMessage gives after a load
// in the same mode, two NUL bytes included, and every message is visited.
TEST_F(Check, VisitShowsEachMessageAsTheLoadStoresIt) {
  // The numbers run 3, 6, up to 120, which leaves unused numbers between the messages. Each text
  // mixes an escape, an entity, a placeholder with an id from 1 to 4, a two-byte UTF-8 character
  // and an unknown escape, so a visitor that skipped any conversion of the loader would show
  // different bytes.
  std::string units;
  for (int i = 1; i <= 40; ++i)
    units += unit(std::to_string(i * 3), "m" + std::to_string(i) + " \\n&amp;<x ts=\"%s\" id=\"" +
                                             std::to_string(i % 4 + 1) + "\"/>\xC3\xA9\\q");
  TempFile generated(doc(units));
  for (const std::string &path : {dataPath("ok_basic.xlf"), dataPath("ok_context_in_source.xlf"),
                                  dataPath("ok_utf16.xlf"), dataPath("ok_latin1.xlf"),
                                  std::string(generated.path())}) {
    for (bool raw : {false, true}) {
      SCOPED_TRACE(testing::Message() << path << (raw ? " raw" : " normal"));
      int32_t rc;
      std::vector<Visited> seen = visit(path, raw, &report, &rc);
      ASSERT_EQ(GT_SUCCESS, rc);
      MessageTable *t = nullptr;
      ASSERT_EQ(GT_SUCCESS, raw ? GTLoadRawMessages(path.c_str(), &t) : GTLoadMessages(path.c_str(), &t));
      size_t stored = 0;
      // Numbers start at 1 and msgCount is itself a valid index. A null entry is a number without
      // a message: the generated file has 40 texts among numbers up to 120, so msgCount alone
      // cannot be compared with the visits.
      for (uint32_t n = 1; n <= t->msgCount; ++n) stored += t->msgArray[n] != nullptr;
      EXPECT_EQ(stored, seen.size());
      for (const Visited &v : seen) {
        SCOPED_TRACE(v.number);
        char *m = nullptr;
        ASSERT_EQ(GT_SUCCESS, GTGetMessage(t, v.number, &m));
        ASSERT_NE(nullptr, m);
        EXPECT_EQ(std::string(m, GTMsgLen(m) + 2), v.text);
      }
      EXPECT_EQ(GT_SUCCESS, GTFreeMessages(t));
    }
  }
}

TEST_F(Check, VisitGivesThePlaceOfEachSource) {
  TempFile f(doc(unit("4", "four") + "  <trans-unit id=\"2\">\n    <source>two <x ts=\"%d\" id=\"1\"/></source>\n"
                 "  </trans-unit>\n"));
  int32_t rc;
  std::vector<Visited> seen = visit(f.path(), false, &report, &rc);
  EXPECT_EQ(GT_SUCCESS, rc);
  const std::vector<Visited> want = {{4, std::string("four\0\0", 6), 6, 20},
                                     {2, std::string("two %d[1]\0\0", 11), 8, 5}};
  EXPECT_EQ(want, seen);
}

// The messages before the point where the check stops are shown, then the
// problem is reported; none after it.
TEST_F(Check, VisitStopsWhereTheCheckStops) {
  const std::string two = unit("1", "one") + unit("2", "two");
  struct Row {
    int line;
    std::string text;
    int32_t code;
    uint32_t atLine;
    const char *reason;
    // The numbers shown before the check stops, in file order.
    std::vector<uint32_t> numbers;
  };
  const Row rows[] = {
      {__LINE__, doc(two + "<trans-unit ts=\"3\"><source>x</sourc></trans-unit>\n" + unit("4", "four")),
       GT_ERR_BAD_MSG_FILE, 8, "mismatched tag", {1, 2}},
      {__LINE__, doc(two + unit("3", "&nbsp;") + unit("4", "four")), GT_ERR_BAD_MSG_FILE, 8,
       "undefined entity '&nbsp;'", {1, 2}},
      {__LINE__, doc(two + unit("3", "three") + "<target/>" + unit("4", "four")), GT_ERR_BAD_MSG_FILE,
       9, "\"target\" is not an allowed element", {1, 2, 3}},
      {__LINE__, doc(two + unit("1", "again") + unit("4", "four")), GT_ERR_BAD_MSG_FILE, 8,
       "message number 1 occurs twice", {1, 2}},
      {__LINE__, doc(two) + "<after/>", GT_ERR_BAD_MSG_FILE, 11, "junk after document element",
       {1, 2}},
      {__LINE__, doc(two).substr(0, doc(two).size() - 10), GT_ERR_BAD_MSG_FILE, 9,
       "no element found", {1, 2}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    TempFile f(r.text);
    // Neither the place, the reason nor the messages shown may depend on the mode.
    for (bool raw : {false, true}) {
      int32_t rc;
      std::vector<Visited> seen = visit(f.path(), raw, &report, &rc);
      EXPECT_EQ(r.code, rc);
      EXPECT_EQ(r.atLine, report.line);
      EXPECT_STREQ(r.reason, report.reason);
      std::vector<uint32_t> numbers;
      for (const Visited &v : seen) numbers.push_back(v.number);
      EXPECT_EQ(r.numbers, numbers);
    }
  }
}

TEST_F(Check, UndefinedEntitiesAreNamedWithTheirPlace) {
  struct Row {
    int line;
    std::string text;
    uint32_t atLine, atColumn;
    const char *reason;
  };
  // In text the place is that of the ampersand: the text starts at column 28, so the one after "a"
  // is at 29. In an attribute it is the start of the element, 6:1, and the references before the
  // undefined one are passed over. A name of 100 characters is left out of the reason.
  const Row rows[] = {
      {__LINE__, doc(unit("1", "a&nbsp;b")), 6, 29, "undefined entity '&nbsp;'"},
      {__LINE__, doc("<trans-unit ts=\"1\" a=\"&lt;&#38;\" note=\"&copy;\"><source/></trans-unit>"),
       6, 1, "undefined entity '&copy;'"},
      {__LINE__, doc(unit("1", "&" + std::string(100, 'e') + ";")), 6, 28, "undefined entity"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    TempFile f(r.text);
    EXPECT_EQ(GT_ERR_BAD_MSG_FILE, GTCheckMessageFile(f.path(), false, &report));
    EXPECT_EQ(r.atLine, report.line);
    EXPECT_EQ(r.atColumn, report.column);
    EXPECT_STREQ(r.reason, report.reason);
  }
}

// Failing platform calls and allocations with a visitor: the check fails
// as without one, after showing nothing it should not, and keeps nothing.
TEST_F(Check, VisitFailsCleanlyOnEveryPath) {
  TempFile f(doc(unit("1", "one") + unit("2", "two")));
  for (ZEDTest_Op op : {ZEDTEST_MALLOC, ZEDTEST_FILE_READ, ZEDTEST_FILE_OPEN}) {
    // The bound may go past the number of calls the check makes. That is harmless, because the
    // result is compared with a plain check under the same injection and not with a fixed code.
    for (uint64_t nth = 1; nth < 8; ++nth) {
      SCOPED_TRACE(testing::Message() << op << " " << nth);
      int64_t before = liveBlocks();
      ZEDTest_Fail(op, nth, ZED_ERR_IO, 0);
      int32_t rc;
      std::vector<Visited> seen = visit(f.path(), false, &report, &rc);
      ZEDTest_Reset();
      GTCheckReport plain;
      // Armed again from the start, so the plain check meets its failure at the same call as the
      // check with the visitor.
      ZEDTest_Fail(op, nth, ZED_ERR_IO, 0);
      EXPECT_EQ(GTCheckMessageFile(f.path(), false, &plain), rc);
      ZEDTest_Reset();
      // The file holds two messages, so a larger count would mean that one was shown twice.
      EXPECT_LE(seen.size(), 2u);
      EXPECT_EQ(before, liveBlocks());
      EXPECT_EQ(files, ZEDTest_OpenFiles());
    }
  }
  int32_t rc;
  EXPECT_TRUE(visit("/nonexistent/glot.xlf", false, &report, &rc).empty());
  EXPECT_EQ(GT_ERR_FILE_NOT_FOUND, rc);
  EXPECT_EQ(GT_ERR_BAD_ARGUMENT, GTCheckMessageFileVisit(f.path(), false, nullptr, collect, nullptr));
  // A null visitor is allowed, unlike a null report.
  EXPECT_EQ(GT_SUCCESS, GTCheckMessageFileVisit(f.path(), false, &report, nullptr, nullptr));
}

// The context for both callbacks of one check. It is passed as a void pointer and cast back to
// this type, so collectMessage and collectProblem must be given a Watched, whereas collect and
// collectProblemInto take a bare vector.
struct Watched {
  std::vector<Visited> messages;
  std::vector<Problem> problems;
};

void collectMessage(void *context, uint32_t number, const char *text, uint32_t line,
                    uint32_t column) {
  collect(&static_cast<Watched *>(context)->messages, number, text, line, column);
}

void collectProblem(void *context, const GTCheckReport *p) {
  collectProblemInto(&static_cast<Watched *>(context)->problems, p);
}

// A message number met again is found by the first read, which goes on:
// every repeat before the point where the read stops is handed over, in
// file order, and the report stays the load's problem. Where nothing else
// stops the read, the report is the first repeat and the later ones are
// handed over.
TEST_F(Check, ProblemsBeforeTheFatalOneAreHandedOver) {
  const std::string lead = unit("1", "one") + unit("2", "two");  // lines 6 and 7
  // Builds the problem expected for a repeat. The column is 1 because the repeat is placed at the
  // start of its unit, which these texts do not indent.
  auto problem = [](uint32_t line, uint32_t number) {
    return Problem{line, 1, number, "message number " + std::to_string(number) + " occurs twice"};
  };
  struct Row {
    int line;
    std::string text;
    // 0 together with an empty reason marks a row whose check succeeds.
    uint32_t atLine;
    std::string reason;
    // The repeats handed over, without the one that became the report itself.
    std::vector<Problem> problems;
    std::vector<uint32_t> visited;
  };
  const Row rows[] = {
      {__LINE__, doc(lead + unit("1", "again") + unit("3", "&nbsp;")), 9, "undefined entity '&nbsp;'",
       {problem(8, 1)}, {1, 2}},
      {__LINE__, doc(lead + unit("2", "b") + unit("1", "a") + unit("2", "c") + "<target/>"), 11,
       "\"target\" is not an allowed element", {problem(8, 2), problem(9, 1), problem(10, 2)},
       {1, 2}},
      {__LINE__, doc(lead + unit("2", "b") + unit("3", "three") + unit("1", "a")), 8,
       "message number 2 occurs twice", {problem(10, 1)}, {1, 2}},
      {__LINE__, doc(lead + unit("1", "a") + unit("1", "b") + unit("1", "c")), 8,
       "message number 1 occurs twice", {problem(9, 1), problem(10, 1)}, {1, 2}},
      {__LINE__, doc(lead + unit("3", "x&nbsp;") + unit("1", "a")), 8, "undefined entity '&nbsp;'",
       {}, {1, 2}},
      {__LINE__, doc(lead + unit("3", "three")), 0, "", {}, {1, 2, 3}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    TempFile f(r.text);
    // Every row is run with pieces of 300 and with the default feed, which 0 stands for; the
    // results must be the same.
    for (uint64_t piece : {uint64_t{300}, uint64_t{0}}) {
      SCOPED_TRACE(piece);
      PassPieces pieces(piece != 0 ? piecesOf(piece) : passFeed);
      for (bool raw : {false, true}) {
        Watched w;
        int32_t rc = GTCheckMessageFileProblems(f.path(), raw, &report, collectMessage,
                                                collectProblem, &w);
        GTCheckReport plain;
        EXPECT_EQ(GTCheckMessageFile(f.path(), raw, &plain), rc);
        EXPECT_EQ(0, memcmp(&plain, &report, sizeof report)) << "the report of the plain check";
        // Repeats give the same code as other bad content, and handing them over adds no code of
        // its own.
        EXPECT_EQ(rc == GT_SUCCESS ? GT_SUCCESS : GT_ERR_BAD_MSG_FILE, rc);
        EXPECT_EQ(r.atLine, report.line);
        EXPECT_EQ(r.reason, report.reason);
        EXPECT_EQ(r.problems, w.problems);
        std::vector<uint32_t> numbers;
        for (const Visited &v : w.messages) numbers.push_back(v.number);
        EXPECT_EQ(r.visited, numbers);
        Watched alone;
        // Writes into the same report again, so the checks on the first call's report have to
        // stand above this line.
        EXPECT_EQ(rc, GTCheckMessageFileProblems(f.path(), raw, &report, nullptr, collectProblem,
                                                 &alone));
        EXPECT_EQ(r.problems, alone.problems) << "without a message visitor";
        EXPECT_TRUE(alone.messages.empty());
      }
    }
  }
  EXPECT_EQ(GT_ERR_BAD_ARGUMENT,
            GTCheckMessageFileProblems(dataPath("ok_basic.xlf").c_str(), false, nullptr, nullptr,
                                       collectProblem, nullptr));
}

// Running out of memory while the repeats are noted fails the check
// cleanly, with at most the repeats found before.
TEST_F(Check, ProblemsFailCleanlyOnEveryPath) {
  std::string units;
  // Numbers cycle through 2, 3, 4 and 1 once i starts at 1, with i = 0 giving 1, so the first four
  // units are new and the other 36 are repeats.
  for (int i = 0; i < 40; ++i) units += unit(std::to_string(i % 4 + 1), "m");
  TempFile f(doc(units));
  for (ZEDTest_Op op : {ZEDTEST_MALLOC, ZEDTEST_FILE_READ}) {
    for (uint64_t nth = 1; nth < 8; ++nth) {
      SCOPED_TRACE(testing::Message() << op << " " << nth);
      int64_t before = liveBlocks();
      ZEDTest_Fail(op, nth, ZED_ERR_IO, 0);
      Watched w;
      int32_t rc = GTCheckMessageFileProblems(f.path(), false, &report, collectMessage,
                                              collectProblem, &w);
      ZEDTest_Reset();
      // Holds even if the injected failure is never reached, because the repeats alone make the
      // check fail.
      EXPECT_NE(GT_SUCCESS, rc);
      // All 36 can be handed over, since the report may be taken by the injected failure and not
      // by the first repeat.
      EXPECT_LE(w.problems.size(), 36u);
      EXPECT_EQ(before, liveBlocks());
      EXPECT_EQ(files, ZEDTest_OpenFiles());
    }
  }
}

// Uses TEST and not the fixture, so the library is not started here. The report is still filled
// in, which lets a caller print its reason without looking at the code first.
TEST(CheckStopped, NeedsTheLibrary) {
  GTCheckReport report;
  EXPECT_EQ(GT_ERR_NOT_INITIALIZED, GTCheckMessageFile(dataPath("ok_basic.xlf").c_str(), false, &report));
  EXPECT_EQ(GT_ERR_NOT_INITIALIZED, report.code);
  EXPECT_STREQ("the library is not initialised", report.reason);
}

}  // namespace
