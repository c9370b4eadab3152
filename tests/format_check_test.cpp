// GTCheckFormat: the engine's verdict on a format with its place and
// reason, agreeing with what the formatting functions return.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

using namespace gtest_support;

namespace {

// Runs a table of format texts through GTCheckFormat and compares the code, reason, place and
// message it reports with the expected ones. The same text then goes to GTDescribeFormat and, when
// it is refused, to GTFormatString, so a verdict that differs between the entry points fails here.
// Further tests give the check a caller's own form table, then null arguments and a library that
// is not started. The table and fixture tests need a started library, while the argument test
// begins without one on purpose.
struct Case {
  int line;
  const char *format;
  int32_t code;
  int32_t reason;
  size_t offset;
  uint32_t position;
  const char *text;  // a part the text must contain
};

// The offset of a missing position is the end of the text: "%d[1] 100%% %s[3]" is 5+1+3+2+1+5 = 17
// bytes long, so position 2 is reported at 17. Without the "%%", position 3 in "%d[1] %s[3]" is
// already too large, and the fault is placed at that conversion, offset 6.
const Case kCases[] = {
    {__LINE__, "plain text", GT_SUCCESS, GT_FMT_OK, 0, 0, ""},
    {__LINE__, "%d[1] and %s[2], 100%%", GT_SUCCESS, GT_FMT_OK, 0, 0, ""},
    {__LINE__, "%s[2] %N[1]%O[3]", GT_SUCCESS, GT_FMT_OK, 0, 0, ""},
    {__LINE__, "ab %q[1]", GT_ERR_BAD_FORMAT, GT_FMT_UNKNOWN_FORM, 3, 1, "'q'"},
    // Regression: flags, a width or a size without a name read "no known form ''".
    {__LINE__, "%#[1]", GT_ERR_BAD_FORMAT, GT_FMT_UNKNOWN_FORM, 0, 1,
     "names no form: a name such as d or s must follow its flags, before the [position]"},
    {__LINE__, "x %-5.2h[1]", GT_ERR_BAD_FORMAT, GT_FMT_UNKNOWN_FORM, 2, 1, "names no form:"},
    {__LINE__, "%9999999999d[1]", GT_ERR_BAD_FORMAT, GT_FMT_WIDTH_TOO_LARGE, 0, 0, "width"},
    {__LINE__, "%2147483647d[1]", GT_SUCCESS, GT_FMT_OK, 0, 0, ""},
    {__LINE__, "x%.99999999999f[1]", GT_ERR_BAD_FORMAT, GT_FMT_PRECISION_TOO_LARGE, 1, 0,
     "precision"},
    {__LINE__, "%d[99999999999]", GT_ERR_BAD_FORMAT, GT_FMT_POSITION_TOO_LARGE, 0, 0, "32 bits"},
    {__LINE__, "%d[1] %d[7]", GT_ERR_BAD_FORMAT, GT_FMT_POSITION_TOO_LARGE, 6, 7, "position 7"},
    {__LINE__, "%d[1] %s[3]", GT_ERR_BAD_FORMAT, GT_FMT_POSITION_TOO_LARGE, 6, 3, "conversions"},
    {__LINE__, "%d and more", GT_ERR_BAD_FORMAT, GT_FMT_NO_POSITION, 0, 0, "[position]"},
    {__LINE__, "50% off", GT_ERR_BAD_FORMAT, GT_FMT_NO_POSITION, 2, 0, "[position]"},
    {__LINE__, "50%", GT_ERR_BAD_FORMAT, GT_FMT_BAD_SPEC, 2, 0, "%%"},
    {__LINE__, "%d[0]", GT_ERR_BAD_FORMAT, GT_FMT_BAD_POSITION, 0, 0, "position"},
    {__LINE__, "%d[x]", GT_ERR_BAD_FORMAT, GT_FMT_BAD_POSITION, 0, 0, "position"},
    {__LINE__, "%d[1", GT_ERR_BAD_FORMAT, GT_FMT_BAD_POSITION, 0, 0, "position"},
    {__LINE__, "%d[1] %s[1] %s[2]", GT_ERR_BAD_FORMAT, GT_FMT_DUPLICATE_POSITION, 6, 1, "twice"},
    {__LINE__, "%d[1] 100%% %s[3]", GT_ERR_BAD_FORMAT, GT_FMT_MISSING_POSITION, 17, 2,
     "position 2"},
    // Offsets count bytes of the UTF-8 text, not UCS-2 units.
    {__LINE__, "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80 %z[1]", GT_ERR_BAD_FORMAT,
     GT_FMT_UNKNOWN_FORM, 10, 1, "'z'"},
    // A byte that is not UTF-8 is U+FFFD, one unit, as when formatting.
    {__LINE__, "\xff %q[1]", GT_ERR_BAD_FORMAT, GT_FMT_UNKNOWN_FORM, 2, 1, "'q'"},
    {__LINE__, "\xe2\x82 \xf0\x9f\x98 %q[1]", GT_ERR_BAD_FORMAT, GT_FMT_UNKNOWN_FORM, 7, 1, "'q'"},
};

class FormatCheck : public ::testing::Test {
 protected:
  // Constructed with the fixture, before each test body. A constructor cannot stop a test, so each
  // test asserts lib.rc first.
  Library lib;
};

TEST_F(FormatCheck, PlaceAndReasonAgreeWithTheFormattingFunctions) {
  ASSERT_EQ(GT_SUCCESS, lib.rc);
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.line);
    GTFormatCheck check;
    int32_t rc = GTCheckFormat(c.format, nullptr, &check);
    EXPECT_EQ(c.code, rc);
    EXPECT_EQ(c.code, check.code);
    EXPECT_EQ(c.reason, check.reason) << check.text;
    // Place and position are compared for refused formats only; the zeros in the successful rows
    // are fillers.
    if (c.code != GT_SUCCESS) {
      EXPECT_EQ(c.offset, check.offset);
      EXPECT_EQ(c.position, check.position);
      EXPECT_NE(std::string::npos, std::string(check.text).find(c.text)) << check.text;
    } else {
      EXPECT_STREQ("", check.text);
    }
    // The description and the formatting calls give the same code.
    size_t count = 0;
    // With no array and a count of 0 only the returned code matters, and a valid format with
    // conversions must still succeed.
    int32_t describe = GTDescribeFormat(c.format, nullptr, nullptr, &count);
    EXPECT_EQ(c.code, describe);
    // Valid formats are left out because the call below passes no arguments: formatting "%d[1] and
    // %s[2]" would read variadic arguments that do not exist.
    if (c.code != GT_SUCCESS) {  // fails before any argument is read
      GTUChar out[64];
      size_t length = 64;
      EXPECT_EQ(c.code, GTFormatString(nullptr, false, &length, out, c.format));
    }
  }
}

TEST_F(FormatCheck, CallersTablesAndTheirFaults) {
  ASSERT_EQ(GT_SUCCESS, lib.rc);
  // The zero ends the list, so it describes two ints. "pair" declares two values and agrees with
  // it; "wide" declares one for the same list and is the faulty form.
  const uint32_t twoInts[] = {ARG_INT, ARG_INT, 0};
  const GTFormatter forms[] = {
      {"pair", 0, 2, twoInts, formatInteger},
      {"wide", 0, 1, twoInts, formatInteger},
      {nullptr, 0, 0, nullptr, nullptr},
  };
  // Value-initialized, so next is null and the lookup ends with this table: the built-in "d"
  // cannot be found.
  formTable t{};
  t.forms = forms;
  GTFormatCheck check;
  EXPECT_EQ(GT_SUCCESS, GTCheckFormat("%pair[1]", &t, &check));
  EXPECT_EQ(GT_ERR_BAD_FORMAT, GTCheckFormat("%d[1]", &t, &check)) << "the chain has no d";
  t.next = nullptr;
  // check still holds the verdict on "%d[1]"; the call for "%wide[1]" overwrites it, so this line
  // has to come before that call.
  EXPECT_EQ(GT_FMT_UNKNOWN_FORM, check.reason);
  // The text is well formed and the fault lies in the table, hence a bad argument and not a bad
  // format.
  EXPECT_EQ(GT_ERR_BAD_ARGUMENT, GTCheckFormat("%wide[1]", &t, &check));
  EXPECT_EQ(GT_FMT_BAD_FORM_TYPES, check.reason);
}

// A plain TEST, since the fixture would start the library too early for the first calls.
TEST(FormatCheckArguments, NullsAndAStoppedLibrary) {
  GTFormatCheck check;
  // The library is not started yet, but the null result is what gets reported: that argument is
  // tested before the library's state.
  EXPECT_EQ(GT_ERR_BAD_ARGUMENT, GTCheckFormat("%d[1]", nullptr, nullptr));
  EXPECT_EQ(GT_ERR_NOT_INITIALIZED, GTCheckFormat("%d[1]", nullptr, &check));
  EXPECT_EQ(GT_ERR_NOT_INITIALIZED, check.code);
  // Starts the library from here on; the calls above depend on it being stopped.
  Library lib;
  EXPECT_EQ(GT_ERR_BAD_ARGUMENT, GTCheckFormat(nullptr, nullptr, &check));
  EXPECT_EQ(GT_ERR_BAD_ARGUMENT, check.code);
  EXPECT_STREQ("", GTFormatReasonText(GT_FMT_OK));
  EXPECT_STREQ("unknown reason", GTFormatReasonText(999));
  // Walks the reasons by number, so each value between the two ends must have a text of its own.
  for (int32_t r = GT_FMT_BAD_TEXT; r <= GT_FMT_NO_MEMORY; ++r)
    EXPECT_STRNE("unknown reason", GTFormatReasonText(r)) << r;
}

}  // namespace
