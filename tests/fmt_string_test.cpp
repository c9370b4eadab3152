// The character and string formatters of the forms c, s and U.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "fmt_call.h"

using fmt_call::call;
using fmt_call::Outcome;
using gtest_support::FaultReset;
using gtest_support::Library;
using gtest_support::liveBlocks;
using gtest_support::AllocFailures;
using gtest_support::AllocSweepResult;
using gtest_support::failEachAllocation;

namespace {

// What the last encoder call received.
struct EncoderCall {
  int calls = 0;
  int32_t type = -1;
  std::u16string data;  // the character or the string, as UCS-2
  // The length as the encoder found it, before it stores its own count there.
  size_t room = 0;
};
// A global, because an encoder receives no pointer to test data through which it could report
// back. Fixture clears it before each test.
EncoderCall lastCall;

std::u16string dataOf(const void *data, int32_t type) {
  // Reading through unsigned char keeps a byte such as 0xE9 at 0x00E9 instead of extending its
  // sign.
  if (type == GT_ENC_CHAR) return std::u16string(1, *static_cast<const unsigned char *>(data));
  if (type == GT_ENC_UCHAR) return std::u16string(1, *static_cast<const char16_t *>(data));
  // A string is read up to its terminator, so the formatter has to hand over terminated text.
  return gtest_support::U16(static_cast<const GTUChar *>(data));
}

// Writes '<' as "&lt;" and every other unit as it is. When the room is too
// small it writes nothing and reports the units needed.
int32_t ltEncoder(const void *data, int32_t type, size_t *length, GTUChar *out) {
  // The call is recorded before the room is checked, so attempts that fail are counted too.
  lastCall.calls++;
  lastCall.type = type;
  lastCall.data = dataOf(data, type);
  // Must be saved here, since the length is overwritten with the encoder's count on both ways out.
  lastCall.room = *length;
  std::u16string encoded;
  for (char16_t u : lastCall.data)
    encoded += u == u'<' ? std::u16string(u"&lt;") : std::u16string(1, u);
  // An encoding that fills the room exactly is accepted. No terminator is written or counted, so
  // finding space for one is left to the formatter.
  if (encoded.size() > *length) {
    *length = encoded.size();
    return GT_ERR_BUFFER_TOO_SMALL;
  }
  std::copy(encoded.begin(), encoded.end(), out);
  *length = encoded.size();
  return GT_SUCCESS;
}

// Writes "ab" and fails with a code of its own.
int32_t failingEncoder(const void *, int32_t, size_t *length, GTUChar *out) {
  lastCall.calls++;
  // The count of 2 is reported even when nothing could be written, so a formatter can still work
  // out a needed length from it.
  if (*length >= 2) {
    out[0] = 'a';
    out[1] = 'b';
  }
  *length = 2;
  return -42;
}

struct Fixture : ::testing::Test {
  // Without this reset, a test could pass on the type or data that an earlier test's encoder call
  // left behind.
  void SetUp() override { lastCall = EncoderCall(); }
};

using FormatChar = Fixture;
using FormatUCS2Str = Fixture;
using FormatUTF8Str = Fixture;

Outcome callChar(unsigned char c, int32_t width, int32_t flags, size_t room = 64,
                 GTEncodeFn encoder = nullptr) {
  // One byte only: without FL_LONG the formatter must not read a second one.
  std::vector<unsigned char> copy(1, c);
  return call(formatChar, "c", width, -1, flags, copy.data(), room, encoder);
}

Outcome callWideChar(char16_t u, int32_t width, int32_t flags, size_t room = 64,
                     GTEncodeFn encoder = nullptr) {
  std::vector<unsigned char> copy = fmt_call::bytesOf(&u, sizeof u);
  // FL_LONG is added here for every caller, because the copy holds a two-byte unit and the
  // formatter learns that only from the flags.
  return call(formatChar, "c", width, -1, flags | FL_LONG, copy.data(), room, encoder);
}

Outcome callU(const char16_t *text, int32_t width, int32_t precision, int32_t flags,
              size_t room = 64, GTEncodeFn encoder = nullptr) {
  // The text pointer is passed on as it is, so callers can use a null text to test that case.
  return call(formatUCS2Str, "U", width, precision, flags, text, room, encoder);
}

Outcome callS(const char *text, int32_t width, int32_t precision, int32_t flags,
              size_t room = 64, GTEncodeFn encoder = nullptr) {
  return call(formatUTF8Str, "s", width, precision, flags, text, room, encoder);
}

TEST_F(FormatChar, WidthFillAndCharacterUnits) {
  struct Case {
    int line;
    char16_t value;
    bool wide;
    int32_t width;
    int32_t flags;
    const char16_t *expected;
  } cases[] = {
      {__LINE__, u'A', false, -1, 0, u"A"},
      {__LINE__, u'A', false, 3, 0, u"  A"},
      {__LINE__, u'A', false, 3, FL_LEFT, u"A  "},
      {__LINE__, u'A', false, 3, FL_ZERO, u"00A"},
      {__LINE__, u'A', false, 3, FL_LEFT | FL_ZERO, u"A00"},
      {__LINE__, u'A', false, 1, 0, u"A"},
      {__LINE__, u'A', false, 0, 0, u"A"},
      {__LINE__, u'A', false, -3, 0, u"A"},  // a negative width is none
      {__LINE__, u'A', false, 2, FL_PLUS | FL_SPACE | FL_ALT | FL_TAGS, u" A"},
      {__LINE__, 0x263A, true, -1, 0, u"\u263A"},
      {__LINE__, 0xFFFF, true, 2, 0, u" \uFFFF"},
      // Narrow bytes above 0x7F are zero-extended, never sign-extended.
      {__LINE__, 0x80, false, -1, 0, u"\u0080"},
      {__LINE__, 0xE9, false, -1, 0, u"\u00E9"},
      {__LINE__, 0xFF, false, -1, 0, u"\u00FF"},
  };
  // Zero fill follows the alignment here: with FL_LEFT and FL_ZERO together the zeros go after the
  // character, giving A00. The integer formatters put their zeros in front in that case.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Outcome o = c.wide ? callWideChar(c.value, c.width, c.flags)
                       : callChar(static_cast<unsigned char>(c.value), c.width, c.flags);
    ASSERT_EQ(GT_SUCCESS, o.rc);
    EXPECT_EQ(std::u16string(c.expected), o.text);
    EXPECT_TRUE(o.inBounds);
  }
}

TEST_F(FormatChar, OverflowReportsTheNeededLength) {
  struct Case {
    int line;
    int32_t width;
    // Counts the terminator, while needed does not. A room equal to needed is therefore one unit
    // short.
    size_t room;
    size_t needed;
  } cases[] = {
      {__LINE__, -1, 1, 1},  // room for the terminator only
      {__LINE__, -1, 0, 1},
      {__LINE__, 5, 5, 5},
      {__LINE__, INT_MAX, 300, static_cast<size_t>(INT_MAX)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Outcome o = callChar('A', c.width, 0, c.room);
    EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, o.rc);
    EXPECT_EQ(c.needed, o.remaining);
    EXPECT_TRUE(o.untouched);
  }
  Outcome wide = callChar('A', 100000, 0, 100001);
  ASSERT_EQ(GT_SUCCESS, wide.rc);
  EXPECT_EQ(std::u16string(99999, u' ') + u"A", wide.text);
}

TEST_F(FormatChar, EncoderGetsTheCopyWithItsDataType) {
  // The width applies to the encoded text: the character becomes four units, so a width of 6 adds
  // two spaces, not five.
  Outcome narrow = callChar('<', 6, FL_ENCODE, 64, ltEncoder);
  ASSERT_EQ(GT_SUCCESS, narrow.rc);
  EXPECT_EQ(u"  &lt;", narrow.text);
  EXPECT_EQ(GT_ENC_CHAR, lastCall.type);
  EXPECT_EQ(u"<", lastCall.data);
  // The encoder is offered the full room, with nothing held back for fill or terminator. The
  // formatter must check again that these fit afterwards.
  EXPECT_EQ(64u, lastCall.room);

  Outcome wide = callWideChar(u'<', 6, FL_ENCODE | FL_LEFT | FL_ZERO, 64, ltEncoder);
  ASSERT_EQ(GT_SUCCESS, wide.rc);
  EXPECT_EQ(u"&lt;00", wide.text);
  EXPECT_EQ(GT_ENC_UCHAR, lastCall.type);

  // Without FL_ENCODE, or without an encoder, the character is copied.
  lastCall.calls = 0;
  // The encoder is passed but the flag is missing; the next call has the flag but no encoder. Both
  // are needed before a character is encoded.
  EXPECT_EQ(u"<", callChar('<', -1, 0, 64, ltEncoder).text);
  EXPECT_EQ(u"<", callChar('<', -1, FL_ENCODE, 64, nullptr).text);
  EXPECT_EQ(0, lastCall.calls);
}

// Every encoder error is a room problem for c: the needed length is the
// encoder's count plus the fill.
TEST_F(FormatChar, EncoderErrorsBecomeBufferTooSmall) {
  // Four units are just enough for the encoded character, but not for the width of 6 and its
  // terminator.
  Outcome small = callChar('<', 6, FL_ENCODE, 4, ltEncoder);
  EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, small.rc);
  EXPECT_EQ(6u, small.remaining);
  // The room of 64 would be ample, yet the encoder's own code -42 is replaced. The length is its
  // count of 2 plus 3 units of fill.
  Outcome failed = callChar('x', 5, FL_ENCODE, 64, failingEncoder);
  EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, failed.rc);
  EXPECT_EQ(5u, failed.remaining);
  // The encoded text fits but its fill does not.
  Outcome fill = callChar('<', 8, FL_ENCODE, 8, ltEncoder);
  EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, fill.rc);
  EXPECT_EQ(8u, fill.remaining);
}

TEST_F(FormatUCS2Str, WidthPrecisionAndFill) {
  struct Case {
    int line;
    const char16_t *text;
    int32_t width;
    int32_t precision;
    int32_t flags;
    const char16_t *expected;
  } cases[] = {
      {__LINE__, u"hello", -1, -1, 0, u"hello"},
      {__LINE__, u"hello", -1, 3, 0, u"hel"},
      {__LINE__, u"hello", -1, 0, 0, u""},
      {__LINE__, u"hello", -1, 5, 0, u"hello"},
      {__LINE__, u"hello", -1, 99, 0, u"hello"},
      {__LINE__, u"hello", 6, -1, 0, u" hello"},
      {__LINE__, u"hello", 6, -1, FL_LEFT, u"hello "},
      {__LINE__, u"hello", 7, -1, FL_ZERO, u"00hello"},
      {__LINE__, u"hello", 7, -1, FL_LEFT | FL_ZERO, u"hello00"},
      {__LINE__, u"hello", 5, 2, 0, u"   he"},
      {__LINE__, u"hello", 3, -1, 0, u"hello"},
      {__LINE__, u"", 2, -1, 0, u"  "},
      {__LINE__, u"\U0001F600x", -1, 1, 0, u"\xD83D"},  // precision counts units
      {__LINE__, u"a<b", -1, -1, FL_ENCODE, u"a<b"},  // no encoder: copied
      {__LINE__, nullptr, 3, -1, 0, u"   "},  // a null string is empty
  };
  // The precision cuts first and the width then pads what is left: hello with width 5 and
  // precision 2 gives three spaces and he. Because units are counted, a precision of 1 can split a
  // surrogate pair and keep only its first half. A width smaller than the text never cuts it.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Outcome o = callU(c.text, c.width, c.precision, c.flags);
    ASSERT_EQ(GT_SUCCESS, o.rc);
    EXPECT_EQ(std::u16string(c.expected), o.text);
    EXPECT_TRUE(o.inBounds);
  }
}

TEST_F(FormatUCS2Str, OverflowReportsTheNeededLength) {
  struct Case {
    int line;
    int32_t width;
    int32_t precision;
    int32_t flags;
    size_t room;
    size_t needed;
  } cases[] = {
      {__LINE__, -1, -1, 0, 5, 5},
      {__LINE__, -1, -1, 0, 0, 5},
      {__LINE__, 8, -1, 0, 8, 8},
      {__LINE__, -1, 3, 0, 3, 3},
      {__LINE__, INT_MAX, -1, 0, 300, static_cast<size_t>(INT_MAX)},
      {__LINE__, INT_MAX, 2, FL_LEFT, 300, static_cast<size_t>(INT_MAX)},
  };
  // The needed length is taken after the cut, so hello with precision 3 needs 3 units and not 5.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Outcome o = callU(u"hello", c.width, c.precision, c.flags, c.room);
    EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, o.rc);
    EXPECT_EQ(c.needed, o.remaining);
    // After a failure only the bounds are checked, not that the buffer is untouched as the tests
    // for c require.
    EXPECT_TRUE(o.inBounds);
  }
  // Six is the smallest room for hello: five units and the terminator, which the reported length
  // leaves out.
  Outcome fits = callU(u"hello", -1, -1, 0, 6);
  ASSERT_EQ(GT_SUCCESS, fits.rc);
  EXPECT_EQ(5u, fits.remaining);
  EXPECT_TRUE(fits.inBounds);
  Outcome wide = callU(u"hello", 100000, -1, 0, 100001);
  ASSERT_EQ(GT_SUCCESS, wide.rc);
  EXPECT_EQ(std::u16string(99995, u' ') + u"hello", wide.text);
}

TEST_F(FormatUCS2Str, EncoderTextIsCutByThePrecisionAndFilled) {
  struct Case {
    int line;
    const char16_t *text;
    int32_t width;
    int32_t precision;
    int32_t flags;
    const char16_t *expected;
  } cases[] = {
      {__LINE__, u"a<b", -1, -1, 0, u"a&lt;b"},
      {__LINE__, u"<", -1, 2, 0, u"&l"},
      {__LINE__, u"a<b", 8, -1, 0, u"  a&lt;b"},
      {__LINE__, u"a<b", 8, 3, FL_LEFT, u"a&l     "},
      {__LINE__, u"<", 6, -1, FL_ZERO, u"00&lt;"},
      {__LINE__, u"", 2, -1, 0, u"  "},
  };
  // Precision and width both count encoded units: a<b becomes six units, precision 3 keeps a&l,
  // and width 8 adds five spaces. An entity can thus be cut in the middle.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Outcome o = callU(c.text, c.width, c.precision, c.flags | FL_ENCODE, 64, ltEncoder);
    ASSERT_EQ(GT_SUCCESS, o.rc);
    EXPECT_EQ(std::u16string(c.expected), o.text);
    EXPECT_EQ(GT_ENC_UCS2STR, lastCall.type);
    // The encoder sees the complete source text even when a precision is given, since the cut
    // comes after encoding.
    EXPECT_EQ(std::u16string(c.text), lastCall.data);
    EXPECT_TRUE(o.inBounds);
  }
}

TEST_F(FormatUCS2Str, EncoderErrors) {
  // The whole encoding does not fit: the needed length is its count and fill.
  Outcome small = callU(u"a<b", 8, -1, FL_ENCODE, 5, ltEncoder);
  EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, small.rc);
  EXPECT_EQ(8u, small.remaining);
  EXPECT_TRUE(small.inBounds);

  // Any other error is returned after the text has been laid out.
  std::vector<GTUChar> out(10, 0);
  const char16_t *text = u"x";
  // The slot entry is the string pointer itself, not a pointer to it.
  void *slot[2] = {const_cast<char16_t *>(text), nullptr};
  size_t remaining = out.size();
  int32_t rc = formatUCS2Str("U", 4, -1, FL_ENCODE, failingEncoder, nullptr, slot, &remaining,
                             out.data());
  // Unlike c, this formatter passes an encoder's own error code on to the caller, with the length
  // and the text already in place.
  EXPECT_EQ(-42, rc);
  EXPECT_EQ(4u, remaining);
  EXPECT_EQ(u"  ab", gtest_support::U16(out.data(), 4));
}

// An encoding longer than the room, of which the precision keeps a part
// that fits: that part comes from a scratch encoding of the whole text.
TEST_F(FormatUCS2Str, PrecisionKeepsPartOfAnEncodingLongerThanTheRoom) {
  Library lib;
  ASSERT_EQ(GT_SUCCESS, lib.rc);
  FaultReset reset;
  int64_t before = liveBlocks();
  // Eight characters encode to 32 units, far beyond the room of 10. Precision 5 keeps one entity
  // and the start of the next, and width 6 adds a space, so six units and a terminator fit.
  Outcome o = callU(u"<<<<<<<<", 6, 5, FL_ENCODE, 10, ltEncoder);
  ASSERT_EQ(GT_SUCCESS, o.rc);
  EXPECT_EQ(u" &lt;&", o.text);
  EXPECT_TRUE(o.inBounds);
  EXPECT_EQ(before, liveBlocks());

  // With the allocation made to fail, the scratch encoding cannot be built. The call must then
  // report the lack of memory, not a buffer that is too small.
  ZEDTest_Fail(ZEDTEST_MALLOC, 1, 0, 0);
  Outcome failed = callU(u"<<<<<<<<", 6, 5, FL_ENCODE, 10, ltEncoder);
  EXPECT_EQ(GT_ERR_NO_MEMORY, failed.rc);
  EXPECT_EQ(before, liveBlocks());
}

TEST_F(FormatUTF8Str, ConvertsThenFormatsAsU) {
  Library lib;
  ASSERT_EQ(GT_SUCCESS, lib.rc);
  struct Case {
    int line;
    // UTF-8 input. The literal with the four-byte character is split before its final b, which
    // would otherwise be read as another digit of the hex escape.
    const char *text;
    int32_t width;
    int32_t precision;
    int32_t flags;
    const char16_t *expected;
  } cases[] = {
      {__LINE__, "hello", -1, -1, 0, u"hello"},
      {__LINE__, "h\xC3\xA9llo", -1, 2, 0, u"h\u00E9"},  // units, not bytes
      {__LINE__, "h\xC3\xA9llo", 7, -1, 0, u"  h\u00E9llo"},
      {__LINE__, "a\xF0\x9F\x98\x80" "b", -1, -1, 0, u"a\U0001F600b"},
      {__LINE__, "hi", 4, -1, FL_LEFT | FL_ZERO, u"hi00"},
      {__LINE__, "", 1, -1, 0, u" "},
      {__LINE__, nullptr, -1, -1, 0, u""},
      {__LINE__, "a<b", -1, -1, FL_ENCODE, u"a<b"},  // no encoder: copied
  };
  // Width and precision apply after conversion: the first two units of the accented word take
  // three bytes in the source. The four-byte character becomes two units.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Outcome o = callS(c.text, c.width, c.precision, c.flags);
    ASSERT_EQ(GT_SUCCESS, o.rc);
    EXPECT_EQ(std::u16string(c.expected), o.text);
  }
  // The source has six bytes but converts to five units, so a room of 5 lacks only the terminator.
  Outcome small = callS("h\xC3\xA9llo", -1, -1, 0, 5);
  EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, small.rc);
  EXPECT_EQ(5u, small.remaining);
  Outcome huge = callS("hello", INT_MAX, -1, 0, 300);
  EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, huge.rc);
  EXPECT_EQ(static_cast<size_t>(INT_MAX), huge.remaining);
}

TEST_F(FormatUTF8Str, EncoderReceivesTheConvertedText) {
  Library lib;
  ASSERT_EQ(GT_SUCCESS, lib.rc);
  // Three source bytes reach the encoder as two units, which shows that conversion comes before
  // encoding.
  Outcome o = callS("\xC3\xA9<", -1, -1, FL_ENCODE, 64, ltEncoder);
  ASSERT_EQ(GT_SUCCESS, o.rc);
  EXPECT_EQ(u"\u00E9&lt;", o.text);
  EXPECT_EQ(GT_ENC_UCS2STR, lastCall.type);
  EXPECT_EQ(u"\u00E9<", lastCall.data);
}

// s takes exactly one block; when it cannot, the call fails cleanly with
// the remaining length as it came and nothing left allocated.
TEST_F(FormatUTF8Str, AllocationFailureAtEveryPoint) {
  Library lib;
  ASSERT_EQ(GT_SUCCESS, lib.rc);
  FaultReset reset;
  int64_t before = liveBlocks();
  // The callback returns true once the call has succeeded and false while the injected failure
  // still stops it. One counted allocation means that the conversion block is the only point of
  // failure.
  AllocSweepResult r = failEachAllocation({ZEDTEST_MALLOC, 10}, [&](uint64_t) {
    Outcome o = callS("h\xC3\xA9llo", 8, -1, 0, 64);
    // Checked on both outcomes, so the block must be released after success as well as never left
    // behind by a failure.
    EXPECT_EQ(before, liveBlocks());
    if (o.rc == GT_SUCCESS) {
      EXPECT_EQ(u"   h\u00E9llo", o.text);
      return true;
    }
    EXPECT_EQ(GT_ERR_NO_MEMORY, o.rc);
    // The length is still the room of 64, because without the converted text there is no needed
    // length to report.
    EXPECT_EQ(64u, o.remaining);
    EXPECT_TRUE(o.untouched);
    return false;
  });
  EXPECT_EQ(1u, r.allocs);
  // ASCII needs no conversion: it is widened into the output, without a
  // block, unless it goes to an encoder.
  ZEDTest_Fail(ZEDTEST_MALLOC, 0, 0, 0);
  Outcome ascii = callS("hello", -1, -1, 0);
  EXPECT_EQ(u"hello", ascii.text);
  EXPECT_EQ(0u, ZEDTest_Calls(ZEDTEST_MALLOC));
  ZEDTest_Fail(ZEDTEST_MALLOC, 0, 0, 0);
  // Only the allocation count matters here. The encoder needs terminated UCS-2 input, so even
  // ASCII text is converted into a block first.
  callS("hello", -1, -1, FL_ENCODE, 64, ltEncoder);
  EXPECT_EQ(1u, ZEDTest_Calls(ZEDTEST_MALLOC));
}

}  // namespace

namespace {

TEST(StringForms, ThroughGTFormatString) {
  Library lib;
  ASSERT_EQ(GT_SUCCESS, lib.rc);
  GTUChar out[64];
  size_t length = 64;
  // In %5.2s the precision keeps ab and the width adds three spaces. The last argument, 0xE9,
  // arrives as an int and must come out as the single unit é.
  int32_t rc =
      GTFormatString(nullptr, false, &length, out, "%s[1]/%U[2]/%c[3]/%lc[4]/%5.2s[5]/%c[6]",
                     "h\xC3\xA9", u"w\u00F6rld", 'x', 0x263A, "abc", 0xE9);
  ASSERT_EQ(GT_SUCCESS, rc);
  EXPECT_EQ(u"h\u00E9/w\u00F6rld/x/\u263A/   ab/\u00E9", gtest_support::U16(out, length));
}

// Values between %N and %O go through the table's encoder; a precision
// keeps part of an encoding that is longer than the buffer.
TEST(StringForms, EncodedRegionsThroughGTFormatStringWithPassThru) {
  Library lib;
  ASSERT_EQ(GT_SUCCESS, lib.rc);
  formTable *table = nullptr;
  ASSERT_EQ(GT_SUCCESS, GTGetBuiltInFormTable(GT_FORMTABLE_COPY, &table));
  // The encoder is set on a copy of the table that this test owns, and the copy is released at the
  // end.
  table->encoder = GTEncodeXMLText;
  GTUChar out[64];
  size_t length = 64;
  int32_t rc = GTFormatStringWithPassThru(nullptr, false, table, nullptr, &length, out,
                                          "%N[1]%s[2]%c[3]%O[4] %s[5]", "a<b", '&', "c<d");
  EXPECT_EQ(GT_SUCCESS, rc);
  // The last value comes after %O, so its < stays as it is while the two values inside the region
  // are encoded.
  EXPECT_EQ(u"a&lt;b&amp; c<d", gtest_support::U16(out, length));

  // The room is now smaller than the 32 units of the full encoding, but it holds the five that the
  // precision keeps. The call must succeed, not report the length of the whole encoding.
  length = 10;
  rc = GTFormatStringWithPassThru(nullptr, false, table, nullptr, &length, out,
                                  "%N[1]%.5s[2]%O[3]", "<<<<<<<<");
  EXPECT_EQ(GT_SUCCESS, rc);
  EXPECT_EQ(u"&lt;&", gtest_support::U16(out, length));
  EXPECT_EQ(GT_SUCCESS, GTFreeFormTable(table));
}

}  // namespace
