// The floating-point formatter of the form f, checked against the C
// library's printf.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "fmt_call.h"

using fmt_call::call;
using fmt_call::Outcome;
using fmt_call::Wide;

namespace {

Outcome callDouble(double v, int32_t width, int32_t precision, int32_t flags,
                   size_t room = 1000) {
  // The formatter is given a pointer to the value, so the double is passed as a block of exactly
  // its own bytes.
  std::vector<unsigned char> copy = fmt_call::bytesOf(&v, sizeof v);
  return call(formatDouble, "f", width, precision, flags, copy.data(), room);
}

// The driver keeps a long double in a 16-byte copy.
Outcome callLong(long double v, int32_t width, int32_t precision, int32_t flags,
                 size_t room = 1000) {
  // Filled with 0 first, as a long double may have fewer value bytes than the 16 of the block.
  // FL_LONGDBL is added below so that the formatter reads the wider type; callers need not pass
  // it.
  std::vector<unsigned char> copy(16, 0);
  memcpy(copy.data(), &v, sizeof v);
  return call(formatDouble, "f", width, precision, flags | FL_LONGDBL, copy.data(), room);
}

// The printf format of a conversion, spelled out independently of the
// formatter: flags in the order "-0#+ ", then width, precision, modifier.
std::string printfFormat(int32_t flags, int32_t width, int32_t precision) {
  // FL_ZERO and FL_PLUS with width 12 and precision 2 give %0+12.2f. A negative width or precision
  // is left out, which means none, while precision 0 is written as .0. Flags without a printf
  // counterpart here, such as FL_TAGS, are dropped.
  std::string f = "%";
  if ((flags & FL_LEFT) != 0) f += '-';
  if ((flags & FL_ZERO) != 0) f += '0';
  if ((flags & FL_ALT) != 0) f += '#';
  if ((flags & FL_PLUS) != 0) f += '+';
  if ((flags & FL_SPACE) != 0) f += ' ';
  if (width >= 0) f += std::to_string(width);
  if (precision >= 0) f += "." + std::to_string(precision);
  if ((flags & FL_LONGDBL) != 0) f += 'L';
  return f + "f";
}

template <typename T>
std::string printfText(T v, int32_t flags, int32_t width, int32_t precision) {
  std::string fmt = printfFormat(flags, width, precision);
  // The first call only measures, the second renders into n + 1 bytes, and the resize drops the
  // terminator. n is an int, so texts longer than INT_MAX cannot be produced here. T must agree
  // with FL_LONGDBL, because the format string alone tells snprintf which type to read.
  int n = snprintf(nullptr, 0, fmt.c_str(), v);
  std::string s(static_cast<size_t>(n) + 1, '\0');
  snprintf(&s[0], s.size(), fmt.c_str(), v);
  s.resize(static_cast<size_t>(n));
  return s;
}

TEST(FormatDouble, EdgeCasesOfTheForm) {
  // -3.500000 has 9 units, so width 12 adds three zeros, placed after the sign. 42.000000 has 9 as
  // well, and width 10 with left alignment adds one blank.
  struct Case {
    int line;
    double v;
    int32_t width;
    int32_t precision;
    int32_t flags;
    const char *expected;
  } cases[] = {
      {__LINE__, 3.14159, -1, -1, 0, "3.141590"},
      {__LINE__, 2.0 / 3.0, -1, 2, 0, "0.67"},
      {__LINE__, 42.0, 10, -1, FL_LEFT | FL_ZERO, "42.000000 "},  // left wins here
      {__LINE__, -3.5, 12, -1, FL_ZERO, "-0003.500000"},
      {__LINE__, 1.0, -1, -1, FL_PLUS, "+1.000000"},
      {__LINE__, 1.0, -1, -1, FL_SPACE, " 1.000000"},
      {__LINE__, 3.0, -1, 0, 0, "3"},
      {__LINE__, 3.0, -1, 0, FL_ALT, "3."},
      {__LINE__, 3.0, -7, -3, 0, "3.000000"},  // negative width and precision: none
      {__LINE__, 2.5, -1, -1, FL_SHORT | FL_LONG | FL_INT64 | FL_TAGS | FL_ENCODE, "2.500000"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Outcome o = callDouble(c.v, c.width, c.precision, c.flags);
    ASSERT_EQ(GT_SUCCESS, o.rc);
    EXPECT_EQ(Wide(c.expected), o.text);
  }
}

// Every combination of a set of values, flag sets, widths and precisions
// renders as printf renders it.
TEST(FormatDouble, MatchesPrintfAcrossValuesFlagsWidthsAndPrecisions) {
  // 0.5, 1.5 and 2.5 are exact ties at precision 0, where the usual rounding to even gives 0, 2
  // and 2. -999.9995 carries into a new digit at precision 2, giving -1000.00. Infinities and NaN
  // have no digits for the precision to act on.
  const double values[] = {0.0,   -0.0,    3.14159,  -3.5,     2.0 / 3.0, 1e10,
                           1e-10, 0.5,     1.5,      2.5,      -999.9995, 123456789.125,
                           1e22,  DBL_MIN, DBL_TRUE_MIN, INFINITY, -INFINITY, NAN};
  const int32_t flagSets[] = {0,         FL_LEFT,          FL_ZERO,
                              FL_LEFT | FL_ZERO, FL_PLUS,  FL_SPACE,
                              FL_ALT,    FL_PLUS | FL_ZERO, FL_SPACE | FL_LEFT | FL_ALT};
  // Width 0 alone comes out as %0f, where printf reads the 0 as the flag without a width. Either
  // reading adds no padding.
  const int32_t widths[] = {-1, 0, 1, 12, 40};
  const int32_t precisions[] = {-1, 0, 1, 2, 17, 40};
  for (double v : values)
    for (int32_t flags : flagSets)
      for (int32_t w : widths)
        for (int32_t p : precisions) {
          std::string expected = printfText(v, flags, w, p);
          SCOPED_TRACE(printfFormat(flags, w, p) + " of " + printfText(v, 0, -1, 20));
          Outcome o = callDouble(v, w, p, flags);
          ASSERT_EQ(GT_SUCCESS, o.rc);
          EXPECT_EQ(Wide(expected), o.text);
        }
}

TEST(FormatDouble, LongDoubleMatchesPrintfAtItsOwnPrecision) {
  // 1e4000 is beyond the range of double, so a detour through double would print inf. -LDBL_MAX
  // has 4933 digits in the 80-bit format, which is why the calls below get a room of 6000.
  const long double values[] = {1.0L / 3.0L, -2.0L / 3.0L, 1e4000L, LDBL_MIN, -LDBL_MAX,
                                0.1L, static_cast<long double>(INFINITY)};
  const int32_t flagSets[] = {0, FL_LEFT, FL_ZERO | FL_PLUS, FL_ALT | FL_SPACE};
  for (long double v : values)
    for (int32_t flags : flagSets)
      for (int32_t w : {-1, 30})
        for (int32_t p : {-1, 0, 20, 25}) {
          SCOPED_TRACE(printfFormat(flags | FL_LONGDBL, w, p));
          Outcome o = callLong(v, w, p, flags, 6000);
          ASSERT_EQ(GT_SUCCESS, o.rc);
          EXPECT_EQ(Wide(printfText(v, flags | FL_LONGDBL, w, p)), o.text);
        }
  // The extended type carries more correct digits than the double.
  Outcome ld = callLong(1.0L / 3.0L, -1, 20, 0);
  Outcome d = callDouble(1.0 / 3.0, -1, 20, 0);
  // The two texts hold for the 64-bit mantissa of the 80-bit format and the 53 bits of double:
  // their digits part from 1/3 at the twentieth and at the seventeenth decimal.
  EXPECT_EQ(u"0.33333333333333333334", ld.text);
  EXPECT_EQ(u"0.33333333333333331483", d.text);
}

// Long texts come out whole: long integer parts, wide fields and deep
// precisions, also past the exact digits of the type, where only zeros
// follow.
TEST(FormatDouble, LongRenderingsAreCompleteAndExact) {
  // -DBL_MAX has 309 digits, so precision 200 gives 1 + 309 + 1 + 200 = 511 units. DBL_TRUE_MIN is
  // 2^-1074 and ends after exactly 1074 decimals; precision 1075 adds one zero.
  struct Case {
    int line;
    double v;
    int32_t width;
    int32_t precision;
    int32_t flags;
  } cases[] = {
      {__LINE__, DBL_MAX, -1, -1, 0},
      {__LINE__, -DBL_MAX, -1, -1, FL_PLUS},
      {__LINE__, 1e292, -1, 6, 0},
      {__LINE__, -DBL_MAX, -1, 200, 0},  // 511 characters
      {__LINE__, -DBL_MAX, -1, 201, 0},
      {__LINE__, 1.0, 300, -1, 0},
      {__LINE__, 1.0, 511, -1, 0},
      {__LINE__, 1.0, 512, -1, 0},
      {__LINE__, -1.5, 513, 2, FL_ZERO},
      {__LINE__, -1.5, 4000, 2, FL_LEFT},
      {__LINE__, INFINITY, 500, -1, FL_ZERO},
      {__LINE__, NAN, 500, -1, FL_LEFT},
      {__LINE__, 1.0 / 3.0, -1, 300, 0},
      {__LINE__, DBL_TRUE_MIN, -1, 1074, 0},
      {__LINE__, DBL_TRUE_MIN, -1, 1075, 0},
      {__LINE__, -DBL_TRUE_MIN, -1, 3000, FL_PLUS},
      {__LINE__, 0.1, 5000, 3000, 0},
      {__LINE__, -0.1, 5000, 3000, FL_ZERO},
      {__LINE__, 0.1, 5000, 3000, FL_LEFT | FL_ZERO},
      {__LINE__, 0.1, 5000, 3000, FL_SPACE | FL_ZERO},
      {__LINE__, DBL_MAX, 400, 2000, FL_ALT},
      {__LINE__, -INFINITY, 20, 5000, FL_PLUS},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    std::string expected = printfText(c.v, c.flags, c.width, c.precision);
    // Room for the text and its terminator must be just enough, and one unit less must fail with
    // the same length and no unit written.
    Outcome o = callDouble(c.v, c.width, c.precision, c.flags, expected.size() + 1);
    ASSERT_EQ(GT_SUCCESS, o.rc);
    EXPECT_EQ(Wide(expected), o.text);
    EXPECT_TRUE(o.inBounds);
    Outcome small = callDouble(c.v, c.width, c.precision, c.flags, expected.size());
    EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, small.rc);
    EXPECT_EQ(expected.size(), small.remaining);
    EXPECT_TRUE(small.untouched);
  }
  // The leading 0, the point and 17000 decimals make 17002 units, so width 18000 puts 998 blanks
  // in front.
  std::string deep = printfText(1e-4000L, FL_LONGDBL, 18000, 17000);
  Outcome o = callLong(1e-4000L, 18000, 17000, 0, deep.size() + 1);
  ASSERT_EQ(GT_SUCCESS, o.rc);
  EXPECT_EQ(Wide(deep), o.text);
}

// Widths and precisions up to INT_MAX are measured, never rendered into a
// fixed buffer, and the exact length is reported.
TEST(FormatDouble, HugeWidthsAndPrecisionsReportTheirExactLength) {
  const size_t kMax = INT_MAX;
  struct Case {
    int line;
    double v;
    int32_t width;
    int32_t precision;
    int32_t flags;
    // Worked out by hand, because snprintf returns an int and cannot report a length above
    // INT_MAX. For 1.0 the digit and the point add 2 to the precision, a sign adds one more, and
    // DBL_MAX adds 309 digits and the point, 310.
    size_t needed;
  } cases[] = {
      {__LINE__, 1.0, INT_MAX, -1, 0, kMax},
      {__LINE__, 1.0, INT_MAX, -1, FL_LEFT, kMax},
      {__LINE__, 1.0, -1, INT_MAX, 0, kMax + 2},
      {__LINE__, -1.0, -1, INT_MAX, 0, kMax + 3},
      {__LINE__, 1.0, INT_MAX, INT_MAX, FL_PLUS, kMax + 3},
      {__LINE__, DBL_MAX, -1, INT_MAX, 0, kMax + 310},
      {__LINE__, INFINITY, INT_MAX, INT_MAX, 0, kMax},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Outcome o = callDouble(c.v, c.width, c.precision, c.flags, 300);
    EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, o.rc);
    EXPECT_EQ(c.needed, o.remaining);
    EXPECT_TRUE(o.untouched);
  }
  Outcome ld = callLong(-1.0L, -1, INT_MAX, 0, 300);
  EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, ld.rc);
  EXPECT_EQ(kMax + 3, ld.remaining);
  // A non-finite value ignores the precision, so it fits.
  Outcome inf = callDouble(-INFINITY, -1, INT_MAX, 0, 5);
  // -inf takes 4 units and the terminator one, which is the whole room of 5.
  ASSERT_EQ(GT_SUCCESS, inf.rc);
  EXPECT_EQ(u"-inf", inf.text);
}

TEST(FormatDouble, FitNeedsRoomForTheTerminator) {
  Outcome fits = callDouble(3.14159, -1, -1, 0, 9);
  ASSERT_EQ(GT_SUCCESS, fits.rc);
  EXPECT_EQ(u"3.141590", fits.text);
  EXPECT_EQ(8u, fits.remaining);
  EXPECT_TRUE(fits.inBounds);
  for (size_t room : {8u, 1u, 0u}) {
    SCOPED_TRACE(room);
    Outcome small = callDouble(3.14159, -1, -1, 0, room);
    EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, small.rc);
    EXPECT_EQ(8u, small.remaining);
    EXPECT_TRUE(small.untouched);
  }
}

TEST(FormatDouble, MissingSlotIsABadArgument) {
  // Calls the formatter directly, with a slot that holds null. The room count must come back as
  // the 10 it was, unlike the too-small case, where it is replaced by the needed length.
  size_t remaining = 10;
  GTUChar out[10];
  void *empty[1] = {nullptr};
  EXPECT_EQ(GT_ERR_BAD_ARGUMENT,
            formatDouble("f", -1, -1, 0, nullptr, nullptr, empty, &remaining, out));
  EXPECT_EQ(10u, remaining);
}

}  // namespace

namespace {

TEST(FormatDouble, ThroughGTFormatString) {
  gtest_support::Library lib;
  ASSERT_EQ(GT_SUCCESS, lib.rc);
  std::vector<GTUChar> out(400);
  size_t length = out.size();
  // 1.5L is passed as a long double, so the L modifier has to make the engine fetch one. 3.75 is
  // an exact tie at one decimal and rounds to the even 3.8; left alignment in width 6 then adds
  // three blanks before the bar.
  int32_t rc = GTFormatString(nullptr, false, &length, out.data(), "%.2f[1] %Lf[2] %-6.1f[3]|",
                              2.0 / 3.0, 1.5L, 3.75);
  ASSERT_EQ(GT_SUCCESS, rc);
  EXPECT_EQ(u"0.67 1.500000 3.8   |", gtest_support::U16(out.data(), length));

  length = out.size();
  rc = GTFormatString(nullptr, false, &length, out.data(), "%f[1]", DBL_MAX);
  ASSERT_EQ(GT_SUCCESS, rc);
  // 309 digits, the point and 6 decimals make 316 units, within the 400 of out.
  EXPECT_EQ(Wide(printfText(DBL_MAX, 0, -1, -1)), gtest_support::U16(out.data(), length));
}

}  // namespace
