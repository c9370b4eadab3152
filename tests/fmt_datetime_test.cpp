// The date-time forms DT, D and T: the seconds and the date-time parsers,
// both layouts, the failure table and the overflow length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "fmt_call.h"
#include "formatters/formatters.h"
#include "test_support.h"

using namespace gtest_support;

namespace {

// What formatDateTime did, with its text as UTF-8 for readable cases.
struct Outcome {
  int32_t rc;
  // On success this is the length of the text, and when the room is short it is the length that
  // would be needed. Neither counts the terminator. After a bad argument it is 0.
  size_t remaining;
  std::string text;  // on success, the units the formatter reported
  bool untouched;    // no unit of the buffer changed
  bool inBounds;     // no unit past the room changed
};

// Calls formatDateTime as the output builder does (see fmt_call.h): the
// slot points at the text (null for a null argument).
Outcome callDT(const char *name, const char *text, int32_t flags, size_t room = 400,
               int32_t width = -1, int32_t precision = -1) {
  fmt_call::Outcome o = fmt_call::call(formatDateTime, name, width, precision, flags, text, room);
  return Outcome{o.rc, o.remaining, Utf8(o.text), o.untouched, o.inBounds};
}

// The tagged layout of 2006-03-15'T10:20:30Z, 127 units long. The month stays 03 because this
// notation's digits are copied as text, whereas the seconds notation computes numbers and renders
// them without leading zeros.
const char kIsoTagged[] =
    "<date><year>2006</year><month>03</month><day>15</day></date> "
    "<time><hour>10</hour><minute>20</minute><second>30</second></time>";

TEST(FormatDateTime, RendersSecondsAndDateTimeTexts) {
  // Worked rows: 86399 is 23*3600 + 59*60 + 59, the last second of the first day. 68169600 is 789
  // days; two years take 730, and the 59 left pass January and 28 days of February, giving
  // 2/29/1972. 185542587187199 is 2^31 * 86400 - 1, the largest count accepted. Null and empty
  // text both read as 0 seconds.
  struct Case {
    // Holds the row's own __LINE__, so that the trace in the loop points at the failing row rather
    // than at the loop.
    int line;
    const char *name;
    const char *text;
    int32_t flags;
    const char *expected;
  } cases[] = {
      {__LINE__, "DT", "0", 0, "1/1/1970 0:0:0"},
      {__LINE__, "DT", "", 0, "1/1/1970 0:0:0"},
      {__LINE__, "DT", nullptr, 0, "1/1/1970 0:0:0"},
      {__LINE__, "DT", "5", 0, "1/1/1970 0:0:5"},
      {__LINE__, "DT", "86399", 0, "1/1/1970 23:59:59"},
      {__LINE__, "D", "86399", 0, "1/1/1970"},
      {__LINE__, "T", "86399", 0, "23:59:59"},
      {__LINE__, "DT", "31535999", 0, "12/31/1970 23:59:59"},
      {__LINE__, "DT", "31536000", 0, "1/1/1971 0:0:0"},
      {__LINE__, "D", "68169600", 0, "2/29/1972"},
      {__LINE__, "D", "951782400", 0, "2/29/2000"},
      // 2100 is a leap year here, so from March 2100 on this calendar is
      // one day behind the Gregorian one.
      {__LINE__, "DT", "4107542400", 0, "2/29/2100 0:0:0"},
      {__LINE__, "D", "4107628800", 0, "3/1/2100"},
      {__LINE__, "D", "4133980800", 0, "12/31/2100"},
      {__LINE__, "D", "4134067200", 0, "1/1/2101"},
      // 20 bytes is still a count of seconds.
      {__LINE__, "DT", "00000000000000086399", 0, "1/1/1970 23:59:59"},
      // The last second before 2^31 days.
      {__LINE__, "DT", "185542587187199", 0, "10/18/5881459 23:59:59"},
      {__LINE__, "DT", "185542587187199", FL_TAGS,
       "<date><year>5881459</year><month>10</month><day>18</day></date> "
       "<time><hour>23</hour><minute>59</minute><second>59</second></time>"},
      {__LINE__, "T", "3661", FL_TAGS,
       "<time><hour>1</hour><minute>1</minute><second>1</second></time>"},
      {__LINE__, "D", "3661", FL_TAGS,
       "<date><year>1970</year><month>1</month><day>1</day></date>"},
      {__LINE__, "DT", "2006-03-15'T10:20:30Z", 0, "03/15/2006 10:20:30"},
      {__LINE__, "D", "2006-03-15'T10:20:30Z", 0, "03/15/2006"},
      {__LINE__, "T", "2006-03-15'T10:20:30Z", 0, "10:20:30"},
      {__LINE__, "DT", "2006-03-15'T10:20:30Z", FL_TAGS, kIsoTagged},
      {__LINE__, "T", "2006-03-15'T10:20:30Z", FL_TAGS,
       "<time><hour>10</hour><minute>20</minute><second>30</second></time>"},
      // Digit groups keep their zeros and go through no range test.
      {__LINE__, "DT", "2006-13-45'T99:99:99Z", 0, "13/45/2006 99:99:99"},
      {__LINE__, "DT", "0000-00-00'T00:00:00Z", 0, "00/00/0000 00:00:00"},
      // Any name not starting with 'D' is T; "D" plus anything but 'T' is D.
      {__LINE__, "X", "3661", 0, "1:1:1"},
      {__LINE__, "DX", "3661", 0, "1/1/1970"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Outcome o = callDT(c.name, c.text, c.flags);
    ASSERT_EQ(GT_SUCCESS, o.rc);
    EXPECT_EQ(c.expected, o.text);
    EXPECT_EQ(strlen(c.expected), o.remaining);
    EXPECT_TRUE(o.inBounds);
  }
}

TEST(FormatDateTime, IgnoresWidthPrecisionOtherFlagsAndContext) {
  // Leaves out FL_TAGS, which does change the layout and is added separately below. The widths 200
  // and 40 exceed the texts of 127 and 17 units, so padding would show, and the precisions 3 and 0
  // would show any cutting.
  const int32_t noise = FL_LEFT | FL_PLUS | FL_SPACE | FL_ALT | FL_ZERO | FL_ENCODE | FL_SHORT |
                        FL_LONG | FL_LONGDBL | FL_INT64;
  Outcome o = callDT("DT", "2006-03-15'T10:20:30Z", noise | FL_TAGS, 400, 200, 3);
  ASSERT_EQ(GT_SUCCESS, o.rc);
  EXPECT_EQ(kIsoTagged, o.text);
  o = callDT("DT", "86399", noise, 400, 40, 0);
  ASSERT_EQ(GT_SUCCESS, o.rc);
  EXPECT_EQ("1/1/1970 23:59:59", o.text);
}

TEST(FormatDateTime, RejectsBadTextsWithNothingWritten) {
  // The length decides the parser: a 21-byte text goes to the ISO parser, a shorter one to the
  // seconds parser. So 21 zeros fail for lack of dashes, and 2006-3-15'T10:20:30Z! fails at its
  // one-digit month. 18446744073709638015 is 2^64 + 86399, which unchecked 64-bit arithmetic would
  // turn into a valid 23:59:59.
  struct Case {
    int line;
    const char *name;
    const char *text;
  } cases[] = {
      // 20 bytes: read as seconds, so the form without the apostrophe fails.
      {__LINE__, "DT", "2006-03-15T10:20:30Z"},
      {__LINE__, "DT", "2006-03-15'T10:20:30Z "},
      {__LINE__, "DT", "2006-03-15'T10:20:30ZZ"},
      {__LINE__, "DT", "2006-03-15'T10:20:30z"},
      {__LINE__, "DT", "2006/03/15'T10:20:30Z"},
      {__LINE__, "DT", "2006-03-15 T10:20:30Z"},
      {__LINE__, "DT", "2006-03-15'T10-20:30Z"},
      {__LINE__, "DT", "2006-3-15'T10:20:30Z!"},
      {__LINE__, "DT", "000000000000000000000"},
      // The time must be well formed for D, the date for T.
      {__LINE__, "D", "2006-03-15'T1x:20:30Z"},
      {__LINE__, "T", "20x6-03-15'T10:20:30Z"},
      {__LINE__, "DT", "12a"},
      {__LINE__, "DT", "-1"},
      {__LINE__, "DT", "+1"},
      {__LINE__, "DT", " 1"},
      {__LINE__, "D", "1 "},
      // 2^31 days and more, and values that would wrap around 64 bits
      // (18446744073709551616 would otherwise read as 0).
      {__LINE__, "DT", "185542587187200"},
      {__LINE__, "D", "999999999999999"},
      {__LINE__, "DT", "18446744073709551615"},
      {__LINE__, "DT", "18446744073709551616"},
      {__LINE__, "DT", "18446744073709638015"},
      {__LINE__, "DT", "99999999999999999999"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    for (int32_t flags : {0, FL_TAGS}) {
      Outcome o = callDT(c.name, c.text, flags);
      EXPECT_EQ(GT_ERR_BAD_ARGUMENT, o.rc);
      EXPECT_EQ(0u, o.remaining);
      EXPECT_TRUE(o.untouched);
    }
  }
}

TEST(FormatDateTime, ReportsTheLengthItNeedsWhenTheRoomIsShort) {
  // Units exclude the terminator: 1/1/1970 0:0:0 has 8 + 1 + 5 = 14. The tagged DT rows differ by
  // 3, 127 against 130, because the year 5881459 has three digits more than 2006.
  struct Case {
    int line;
    const char *name;
    const char *text;
    int32_t flags;
    size_t units;
  } cases[] = {
      {__LINE__, "DT", "0", 0, 14},
      {__LINE__, "D", "0", 0, 8},
      {__LINE__, "T", "86399", 0, 8},
      {__LINE__, "DT", "2006-03-15'T10:20:30Z", FL_TAGS, 127},
      {__LINE__, "DT", "185542587187199", FL_TAGS, 130},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Outcome fits = callDT(c.name, c.text, c.flags, c.units + 1);
    EXPECT_EQ(GT_SUCCESS, fits.rc);
    EXPECT_EQ(c.units, fits.remaining);
    EXPECT_TRUE(fits.inBounds);
    // A room equal to the length already fails, because the terminator needs one unit more. The
    // reported length is the same for each room down to 0, so a caller can size its buffer from
    // one failed call.
    for (size_t room : {c.units, c.units - 1, size_t{1}, size_t{0}}) {
      SCOPED_TRACE(room);
      Outcome o = callDT(c.name, c.text, c.flags, room);
      EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, o.rc);
      EXPECT_EQ(c.units, o.remaining);
      EXPECT_TRUE(o.untouched);
    }
  }
}

// Where the two calendars agree, the seconds path matches the C library.
TEST(FormatDateTime, AgreesWithGmtimeFrom1970To2099) {
  // The range stops before 2100, since this calendar gives that year a February 29 and the C
  // library does not; samples after that day would differ.
  const long long last = 4102444799;  // 2099-12-31 23:59:59
  std::vector<long long> times;
  // Each step is 11 days plus 1 hour and 17 seconds, so the time of day drifts and hours, minutes
  // and seconds all vary over the samples.
  for (long long t = 0; t < last; t += 86400LL * 11 + 3617) times.push_back(t);
  // Steps of 365 days slip one day back per leap year passed. By the last step 32 leap days have
  // passed, so that sample falls on November 30, 2099.
  for (long long t = 0; t < last; t += 31536000LL) {  // near each new year
    times.push_back(t);
    // The second before midnight checks the other side of the day change. Zero is skipped, as -1
    // is not a valid count.
    if (t > 0) times.push_back(t - 1);
  }
  times.push_back(last);
  for (long long t : times) {
    time_t tt = static_cast<time_t>(t);
    struct tm tm;
    ASSERT_NE(nullptr, gmtime_r(&tt, &tm));
    char expected[64];
    snprintf(expected, sizeof expected, "%d/%d/%d %d:%d:%d", tm.tm_mon + 1, tm.tm_mday,
             tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    std::string text = std::to_string(t);
    Outcome o = callDT("DT", text.c_str(), 0);
    ASSERT_EQ(GT_SUCCESS, o.rc) << text;
    ASSERT_EQ(expected, o.text) << text;
  }
}

std::string narrow(const unsigned short *s) { return Utf8(s); }

// takeChar returns true on failure. It moves the cursor one character on a match and leaves it
// where it was on a mismatch, so a caller can stop at the first true.
TEST(DateTimeParts, TakeCharMatchesOneCharacter) {
  const char text[] = "ab";
  const char *cursor = text;
  EXPECT_TRUE(takeChar(&cursor, 'b'));
  EXPECT_EQ(text, cursor);
  EXPECT_FALSE(takeChar(&cursor, 'a'));
  EXPECT_EQ(text + 1, cursor);
  EXPECT_FALSE(takeChar(&cursor, 'b'));
  EXPECT_TRUE(takeChar(&cursor, 'b'));  // at the end
  EXPECT_EQ(text + 2, cursor);
}

// takeDigits also returns true on failure. It copies up to count digits and ends them with a
// terminator. Reaching the end of the text early counts as success, so a short group is not
// reported here: 12 with count 4 gives two digits.
TEST(DateTimeParts, TakeDigitsStopsAtCountOrEnd) {
  struct Case {
    int line;
    const char *text;
    int count;
    bool fails;
    const char *digits;  // on success
    size_t consumed;
  } cases[] = {
      {__LINE__, "2006-", 4, false, "2006", 4},
      {__LINE__, "123456", 4, false, "1234", 4},
      {__LINE__, "12", 4, false, "12", 2},  // cut short by the end
      {__LINE__, "", 2, false, "", 0},
      {__LINE__, "1a", 2, true, nullptr, 1},
      {__LINE__, "x1", 2, true, nullptr, 0},
      {__LINE__, "99", 0, false, "", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    unsigned short dst[8];
    std::fill(dst, dst + 8, 0xBEEF);
    const char *cursor = c.text;
    EXPECT_EQ(c.fails, takeDigits(&cursor, c.count, dst));
    EXPECT_EQ(c.consumed, static_cast<size_t>(cursor - c.text));
    if (!c.fails) {
      EXPECT_EQ(c.digits, narrow(dst));
    }
    // The furthest unit takeDigits may write is the terminator at dst[count], so the marker just
    // after it must survive. With the largest count, 4, that is index 5 of 8.
    EXPECT_EQ(0xBEEF, dst[c.count + 1]);
  }
}

TEST(DateTimeParts, NumDaysInMonthCountsEveryFourthYearAsLeap) {
  // Months outside 1 to 12 give 0 days. Divisibility by 4 alone decides a leap year, so 1900 and
  // 2100 get 29 days where the Gregorian calendar has 28.
  struct Case {
    int line;
    int month;
    int year;
    int days;
  } cases[] = {
      {__LINE__, 1, 2001, 31},  {__LINE__, 2, 2001, 28},  {__LINE__, 2, 2004, 29},
      {__LINE__, 2, 2000, 29},  {__LINE__, 2, 2100, 29},  {__LINE__, 2, 1900, 29},
      {__LINE__, 3, 2001, 31},  {__LINE__, 4, 2001, 30},  {__LINE__, 5, 2001, 31},
      {__LINE__, 6, 2001, 30},  {__LINE__, 7, 2001, 31},  {__LINE__, 8, 2001, 31},
      {__LINE__, 9, 2001, 30},  {__LINE__, 10, 2001, 31}, {__LINE__, 11, 2001, 30},
      {__LINE__, 12, 2001, 31}, {__LINE__, 0, 2004, 0},   {__LINE__, 13, 2004, 0},
      {__LINE__, -1, 2004, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.days, numDaysInMonth(c.month, c.year));
  }
}

TEST(DateTimeParts, LayoutTakesThePartTextsAsTheyAre) {
  const unsigned short *y = W(u"2006"), *mo = W(u"3"), *d = W(u"15"), *h = W(u"7"), *mi = W(u"05"),
                       *s = W(u"0");
  unsigned short result[kDateTimeUnits];
  // The parts are copied as given, so 3 and 05 keep their widths. Kinds that are no date-time
  // form, here FT_DND and FT_NONE, succeed with an empty text.
  struct Case {
    int line;
    Flag_t kind;
    bool tags;
    const char *expected;
  } cases[] = {
      {__LINE__, FT_DT, false, "3/15/2006 7:05:0"},
      {__LINE__, FT_D, false, "3/15/2006"},
      {__LINE__, FT_T, false, "7:05:0"},
      {__LINE__, FT_T, true, "<time><hour>7</hour><minute>05</minute><second>0</second></time>"},
      {__LINE__, FT_DND, false, ""},
      {__LINE__, FT_NONE, true, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    // Without this fill, a buffer that happened to start with 0 could pass for an empty result;
    // with it, the empty rows prove that the terminator is written.
    std::fill(result, result + kDateTimeUnits, 0xBEEF);
    EXPECT_EQ(GT_SUCCESS, _formatDateTime(y, mo, d, h, mi, s, nullptr, c.tags, c.kind, result));
    EXPECT_EQ(c.expected, narrow(result));
  }
}

TEST(DateTimeParts, ParsersCanBeCalledOnTheirOwn) {
  unsigned short result[kDateTimeUnits];
  EXPECT_EQ(GT_SUCCESS, secondDateTime(nullptr, "951782400", false, FT_D, result));
  EXPECT_EQ("2/29/2000", narrow(result));
  EXPECT_EQ(GT_SUCCESS, ISODateTime(nullptr, "2006-03-15'T10:20:30Z", false, FT_T, result));
  EXPECT_EQ("10:20:30", narrow(result));
  // Each parser takes only its own notation, whatever the length.
  EXPECT_EQ(GT_ERR_BAD_ARGUMENT, ISODateTime(nullptr, "0", false, FT_DT, result));
  EXPECT_EQ(GT_ERR_BAD_ARGUMENT,
            secondDateTime(nullptr, "2006-03-15'T10:20:30Z", false, FT_DT, result));
  EXPECT_EQ(GT_ERR_BAD_ARGUMENT,
            secondDateTime(nullptr, "100000000000000000000", false, FT_DT, result));
}

// Through the engine, with and without markup.
TEST(FormatDateTimeEndToEnd, RendersInsideAFormat) {
  Library lib;
  ASSERT_EQ(GT_SUCCESS, lib.rc);
  GTUChar out[300];
  // length goes in as the room in units and comes back as the length of the text, so it is set
  // again before each call.
  size_t length = 300;
  ASSERT_EQ(GT_SUCCESS, GTFormatString(nullptr, true, &length, out, "at %DT[1]; %T[2]",
                                       "2006-03-15'T10:20:30Z", "3661"));
  EXPECT_EQ(std::string("at ") + kIsoTagged +
                "; <time><hour>1</hour><minute>1</minute><second>1</second></time>",
            Utf8(out));
  EXPECT_EQ(GTUCS2strlen(out), length);

  length = 300;
  ASSERT_EQ(GT_SUCCESS, GTFormatString(nullptr, false, &length, out, "%-30D[2] %DT[1]",
                                       static_cast<const char *>(nullptr), "951782400"));
  EXPECT_EQ("2/29/2000 1/1/1970 0:0:0", Utf8(out));

  // A bad text ends the formatting: empty output, length 0.
  length = 300;
  EXPECT_EQ(GT_ERR_BAD_ARGUMENT, GTFormatString(nullptr, true, &length, out, "x %DT[1] y", "12a"));
  EXPECT_EQ(0u, length);
  EXPECT_EQ(0, out[0]);

  // Too small: the engine reports the length of the whole text.
  length = 10;
  EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL,
            GTFormatString(nullptr, false, &length, out, "on %DT[1].", "0"));
  // The three units of "on ", the 14 of 1/1/1970 0:0:0 and the full stop make 18.
  EXPECT_EQ(18u, length);
}

}  // namespace
