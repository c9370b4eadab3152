// Digit routines, numToUCS2 and the integer formatters of d, u, o, x, X.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "fmt_call.h"
#include "formatters/formatters.h"

using fmt_call::call;
using fmt_call::Outcome;
using fmt_call::Wide;

namespace {

// The value copy the driver makes for these flags: 2, 8 or 4 bytes.
std::vector<unsigned char> intCopy(uint64_t bits, int32_t flags) {
  // FL_SHORT is tested before FL_INT64, so a case with both flags gets only two bytes. A formatter
  // that let FL_INT64 win would read past the end of this copy.
  if ((flags & FL_SHORT) != 0) {
    uint16_t v = static_cast<uint16_t>(bits);
    return fmt_call::bytesOf(&v, sizeof v);
  }
  if ((flags & FL_INT64) != 0) return fmt_call::bytesOf(&bits, sizeof bits);
  // Only the low half is kept: kMinus42 becomes 0xFFFFFFD6, which is still -42 when read as a
  // signed 32-bit value.
  uint32_t v = static_cast<uint32_t>(bits);
  return fmt_call::bytesOf(&v, sizeof v);
}

Outcome callInt(GTFormatFn fn, const char *name, int32_t width, int32_t precision,
                int32_t flags, uint64_t bits, size_t room = 64) {
  // The copy is exactly as long as the flags say and must outlive the call, since the formatter
  // gets a pointer into it.
  std::vector<unsigned char> copy = intCopy(bits, flags);
  return call(fn, name, width, precision, flags, copy.data(), room);
}

// The conversion wraps modulo 2^64, so the value can travel in the unsigned bits field and be cut
// to any size without losing its sign.
const uint64_t kMinus42 = static_cast<uint64_t>(-42);

TEST(DigitRoutines, RenderIntoBuffersOfTheirMinimumSize) {
  struct Case {
    int line;
    char kind;  // 'a' uint64ToAscii, 's' sint64ToAscii, 'o' octal, 'x'/'X' hex
    uint64_t bits;
    const char *expected;
  } cases[] = {
      {__LINE__, 'a', 0, "0"},
      {__LINE__, 'a', 7, "7"},
      {__LINE__, 'a', 1000000, "1000000"},
      {__LINE__, 'a', UINT64_MAX, "18446744073709551615"},
      {__LINE__, 's', 0, "0"},
      {__LINE__, 's', static_cast<uint64_t>(-1), "-1"},
      {__LINE__, 's', static_cast<uint64_t>(INT64_MAX), "9223372036854775807"},
      {__LINE__, 's', static_cast<uint64_t>(INT64_MIN), "-9223372036854775808"},
      {__LINE__, 'o', 0, "0"},
      {__LINE__, 'o', 8, "10"},
      {__LINE__, 'o', UINT64_MAX, "1777777777777777777777"},
      {__LINE__, 'x', 0, "0"},
      {__LINE__, 'x', 0xabcdef, "abcdef"},
      {__LINE__, 'x', UINT64_MAX, "ffffffffffffffff"},
      {__LINE__, 'X', (1ULL << 63) + 171, "80000000000000AB"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    // Each size is the longest text plus its terminator: 20 decimal digits make 21, 22 octal
    // digits make 23 and 16 hex digits make 17. The signed form gets 22, although INT64_MIN itself
    // takes 20 characters and a terminator.
    size_t size = c.kind == 'a' ? 21 : c.kind == 's' ? 22 : c.kind == 'o' ? 23 : 17;
    // The fill is not zero, so the terminator that EXPECT_STREQ depends on has to come from the
    // routine under test.
    std::vector<char> dst(size, '#');  // exactly the documented minimum
    switch (c.kind) {
      case 'a':
        uint64ToAscii(dst.data(), c.bits);
        break;
      case 's':
        // The table holds raw bits. The cast turns them back into a signed value, so UINT64_MAX is
        // rendered as -1.
        sint64ToAscii(dst.data(), static_cast<long long>(c.bits));
        break;
      case 'o':
        uint64ToOctet(dst.data(), c.bits);
        break;
      default:
        uint64ToHex(dst.data(), c.bits, c.kind == 'x' ? FT_x : FT_X);
    }
    EXPECT_STREQ(c.expected, dst.data());
  }
}

TEST(DigitRoutines, IntToHexDigitsAndOutOfRange) {
  EXPECT_EQ('0', intToHex(0, FT_x));
  EXPECT_EQ('9', intToHex(9, FT_X));
  EXPECT_EQ('a', intToHex(10, FT_x));
  EXPECT_EQ('F', intToHex(15, FT_X));
  EXPECT_EQ('F', intToHex(15, FT_o));  // every kind but x is upper case
  // A value just outside 0 to 15 on either side gives a question mark instead of a digit.
  EXPECT_EQ('?', intToHex(-1, FT_x));
  EXPECT_EQ('?', intToHex(16, FT_x));
}

TEST(NumToUCS2, ReadsTheSizeTheFlagsGiveAndRendersByKind) {
  struct Case {
    int line;
    Flag_t kind;
    int flags;
    uint64_t bits;
    const char *expected;
  } cases[] = {
      {__LINE__, FT_d, 0, static_cast<uint32_t>(-2147483647 - 1), "-2147483648"},
      {__LINE__, FT_d, FL_LONG, 0xFFFFFFFF, "-1"},  // FL_LONG alone stays 32-bit
      {__LINE__, FT_d, FL_SHORT, 0xFFFF, "-1"},
      {__LINE__, FT_d, FL_SHORT | FL_INT64, 0x8000, "-32768"},  // FL_SHORT wins
      {__LINE__, FT_d, FL_INT64, static_cast<uint64_t>(INT64_MIN), "-9223372036854775808"},
      {__LINE__, FT_u, 0, 0xFFFFFFFF, "4294967295"},
      {__LINE__, FT_u, FL_SHORT, 0xFFFF, "65535"},
      {__LINE__, FT_u, FL_INT64, UINT64_MAX, "18446744073709551615"},
      {__LINE__, FT_o, 0, 8, "10"},
      {__LINE__, FT_o, FL_SHORT, 0xFFFF, "177777"},
      {__LINE__, FT_o, FL_INT64, UINT64_MAX, "1777777777777777777777"},
      {__LINE__, FT_x, 0, 0xDEADBEEF, "deadbeef"},
      {__LINE__, FT_X, FL_SHORT, 0xBEEF, "BEEF"},
      {__LINE__, FT_X, FL_INT64, (1ULL << 63) + 171, "80000000000000AB"},
      {__LINE__, FT_f, 0, 5, ""},
      {__LINE__, FT_NONE, FL_INT64, 5, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<unsigned char> copy = intCopy(c.bits, c.flags);
    // The longest result is 22 octal digits and a terminator, 23 units. The nonzero fill makes a
    // missing terminator visible in the checks below.
    std::vector<GTUChar> dst(24, 0xBEEF);
    long n = numToUCS2(dst.data(), c.kind, c.flags, copy.data());
    EXPECT_EQ(Wide(c.expected), gtest_support::U16(dst.data()));
    // The return value counts units without the terminator, so it is also the terminator's index.
    // The kinds FT_f and FT_NONE, which have no digits, must return 0 and still end the text at
    // dst[0].
    EXPECT_EQ(static_cast<long>(strlen(c.expected)), n);
    EXPECT_EQ(0, dst[static_cast<size_t>(n)]);
  }
}

struct FmtCase {
  int line;
  GTFormatFn fn;
  const char *name;
  // In the tables -1 means that no width or precision was given. A width or precision of 0 is a
  // real value and has rows of its own.
  int32_t width;
  int32_t precision;
  int32_t flags;
  // Always held as 64 bits; intCopy cuts it to the size that the flags of the same row select.
  uint64_t bits;
  const char *expected;
};

void runTable(const std::vector<FmtCase> &cases) {
  for (const FmtCase &c : cases) {
    // A failed check is reported at its line in this shared loop, so the trace adds the line of
    // the table row that caused it.
    SCOPED_TRACE(c.line);
    Outcome o = callInt(c.fn, c.name, c.width, c.precision, c.flags, c.bits);
    // A failing return code ends the whole table here, because the text of a failed call would not
    // be worth comparing.
    ASSERT_EQ(GT_SUCCESS, o.rc);
    EXPECT_EQ(Wide(c.expected), o.text);
    EXPECT_TRUE(o.inBounds);
  }
}

TEST(FormatInteger, SignWidthPrecisionAndFlags) {
  const GTFormatFn d = formatInteger;
  // The sign counts towards the width but not the precision: -42 with width 8 and precision 5
  // becomes 00042, then -00042, then gets two spaces. A precision below the digit count keeps that
  // many leading digits and turns the rest into zeros, so 12345 with precision 2 gives 12000. This
  // differs from printf, where a precision is only a minimum.
  runTable({
      {__LINE__, d, "d", -1, -1, 0, 42, "42"},
      {__LINE__, d, "d", 5, -1, 0, 42, "   42"},
      {__LINE__, d, "d", 5, -1, FL_LEFT, 42, "42   "},
      {__LINE__, d, "d", 5, -1, FL_ZERO, 42, "00042"},
      {__LINE__, d, "d", 5, -1, FL_LEFT | FL_ZERO, 42, "00042"},  // zero fill wins
      {__LINE__, d, "d", 6, -1, FL_ZERO, kMinus42, "-00042"},
      {__LINE__, d, "d", 8, 5, 0, kMinus42, "  -00042"},
      {__LINE__, d, "d", 8, 5, FL_LEFT, kMinus42, "-00042  "},
      {__LINE__, d, "d", -1, -1, FL_PLUS, 42, "+42"},
      {__LINE__, d, "d", -1, -1, FL_SPACE, 42, " 42"},
      {__LINE__, d, "d", -1, -1, FL_PLUS | FL_SPACE, 42, "+42"},
      {__LINE__, d, "d", -1, -1, FL_PLUS, 0, "+0"},
      {__LINE__, d, "d", -1, -1, FL_PLUS, kMinus42, "-42"},
      {__LINE__, d, "d", 6, -1, FL_PLUS | FL_ZERO, 42, "+00042"},
      {__LINE__, d, "d", 2, -1, 0, 12345, "12345"},  // a width never cuts
      {__LINE__, d, "d", -1, 2, 0, 12345, "12000"},
      {__LINE__, d, "d", -1, 2, 0, static_cast<uint64_t>(-12345), "-12000"},
      {__LINE__, d, "d", -1, 5, 0, 12345, "12345"},
      {__LINE__, d, "d", -1, 7, 0, 12345, "0012345"},
      {__LINE__, d, "d", -1, 0, 0, 7, "0"},
      {__LINE__, d, "d", -1, 0, 0, 0, "0"},
      {__LINE__, d, "d", -1, 0, FL_PLUS, 987, "+000"},
      {__LINE__, d, "d", 8, 3, FL_ZERO, 5, "00000005"},  // precision keeps zero fill
      {__LINE__, d, "d", 3, -1, FL_ZERO, 0, "000"},
      {__LINE__, d, "d", 0, -1, 0, 5, "5"},
      {__LINE__, d, "d", -1, -1, FL_SHORT, 0xFFFF, "-1"},
      {__LINE__, d, "d", -1, -1, FL_INT64, static_cast<uint64_t>(INT64_MIN),
       "-9223372036854775808"},
      {__LINE__, d, "d", 22, -1, FL_INT64 | FL_ZERO, static_cast<uint64_t>(INT64_MIN),
       "-009223372036854775808"},
      {__LINE__, d, "d", -1, -1, FL_ALT | FL_TAGS | FL_ENCODE | FL_LONG, 42, "42"},
  });
}

TEST(FormatUnsigned, NoSignAndItsOwnFillRule) {
  const GTFormatFn u = formatUnsigned;
  // FL_PLUS and FL_SPACE add nothing to an unsigned value; the two spaces before 5 come from the
  // width of 3 alone. A short precision zeroes the trailing digits as it does for d, so 999 with
  // precision 1 gives 900.
  runTable({
      {__LINE__, u, "u", -1, -1, 0, 0xFFFFFFFF, "4294967295"},
      {__LINE__, u, "u", -1, -1, FL_SHORT, 0xFFFF, "65535"},
      {__LINE__, u, "u", -1, -1, FL_INT64, 0, "0"},
      {__LINE__, u, "u", -1, -1, FL_INT64, UINT64_MAX, "18446744073709551615"},
      {__LINE__, u, "u", -1, -1, FL_PLUS, 5, "5"},
      {__LINE__, u, "u", 3, -1, FL_SPACE, 5, "  5"},
      {__LINE__, u, "u", 5, -1, FL_ZERO, 42, "00042"},
      {__LINE__, u, "u", 5, -1, FL_LEFT, 42, "42   "},
      {__LINE__, u, "u", 5, -1, FL_LEFT | FL_ZERO, 42, "00042"},
      {__LINE__, u, "u", 6, 3, 0, 7, "   007"},
      {__LINE__, u, "u", 6, 3, FL_LEFT, 7, "007   "},
      {__LINE__, u, "u", -1, 1, 0, 999, "900"},
  });
}

TEST(FormatOctHex, KindFromTheNamePrefixAndPrecision) {
  const GTFormatFn h = formatOctHex;
  // The prefix counts towards the width but not the precision: 255 as x with width 8 and precision
  // 4 becomes 00ff, then 0x00ff, then gets two spaces. Zero fill goes between prefix and digits,
  // while space fill goes before the prefix. With FL_SHORT, 0x1BEEF loses its upper bits and gives
  // BEEF.
  runTable({
      {__LINE__, h, "o", -1, -1, 0, 8, "10"},
      {__LINE__, h, "o", -1, -1, FL_ALT, 8, "010"},
      {__LINE__, h, "o", -1, -1, FL_ALT, 0, "00"},  // the prefix comes for zero too
      {__LINE__, h, "o", -1, -1, FL_INT64, UINT64_MAX, "1777777777777777777777"},
      {__LINE__, h, "x", -1, -1, FL_ALT, 255, "0xff"},
      {__LINE__, h, "x", -1, -1, FL_ALT, 0, "0x0"},
      {__LINE__, h, "X", -1, -1, FL_ALT, 255, "0XFF"},
      {__LINE__, h, "x", 6, -1, FL_ALT, 255, "  0xff"},
      {__LINE__, h, "x", 6, -1, FL_ALT | FL_ZERO, 255, "0x00ff"},
      {__LINE__, h, "x", 6, -1, FL_ALT | FL_LEFT, 255, "0xff  "},
      {__LINE__, h, "x", 8, 4, FL_ALT, 255, "  0x00ff"},
      {__LINE__, h, "x", -1, 1, 0, 0xabc, "a00"},
      {__LINE__, h, "x", -1, -1, FL_INT64, (1ULL << 63) + 171, "80000000000000ab"},
      {__LINE__, h, "X", -1, -1, FL_INT64, (1ULL << 63) + 171, "80000000000000AB"},
      {__LINE__, h, "X", -1, -1, FL_SHORT, 0x1BEEF, "BEEF"},
      {__LINE__, h, "x", -1, -1, FL_PLUS | FL_SPACE, 10, "a"},
      // A name that is none of o, x, X: empty digits and no prefix.
      {__LINE__, h, "q", -1, -1, FL_ALT, 255, ""},
      {__LINE__, h, "", 3, -1, FL_ALT, 255, "   "},
  });
}

// Every form reports the units it needs, writes nothing when they do not
// fit together with a terminator, and fills exactly the room when they do.
TEST(IntegerFormatters, OverflowReportsTheNeededLengthAndWritesNothing) {
  struct Case {
    int line;
    GTFormatFn fn;
    const char *name;
    int32_t width;
    int32_t precision;
    int32_t flags;
    uint64_t bits;
    // Counted without the terminator. Sign and prefix are included: precision 6 on -42 needs 7
    // units, and precision 4 on octal 8 with its prefix gives 00010, which is 5.
    size_t needed;
  } cases[] = {
      {__LINE__, formatInteger, "d", 10, -1, 0, 123, 10},
      {__LINE__, formatInteger, "d", -1, -1, FL_PLUS, 42, 3},
      {__LINE__, formatInteger, "d", -1, 6, 0, kMinus42, 7},
      {__LINE__, formatUnsigned, "u", -1, -1, FL_INT64, UINT64_MAX, 20},
      {__LINE__, formatOctHex, "x", 3, -1, FL_ALT, 255, 4},
      {__LINE__, formatOctHex, "o", -1, 4, FL_ALT, 8, 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    // A room equal to the needed length is the tightest failing case, because the terminator wants
    // one unit more.
    Outcome small = callInt(c.fn, c.name, c.width, c.precision, c.flags, c.bits, c.needed);
    EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, small.rc);
    EXPECT_EQ(c.needed, small.remaining);
    EXPECT_TRUE(small.untouched);
    // With no room at all the call must still compute and report the same length, which lets a
    // caller ask for the size first.
    Outcome none = callInt(c.fn, c.name, c.width, c.precision, c.flags, c.bits, 0);
    EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, none.rc);
    EXPECT_EQ(c.needed, none.remaining);
    EXPECT_TRUE(none.untouched);
    // One unit more is enough. On success the length holds the units written without the
    // terminator, not the room that is left.
    Outcome fits = callInt(c.fn, c.name, c.width, c.precision, c.flags, c.bits, c.needed + 1);
    EXPECT_EQ(GT_SUCCESS, fits.rc);
    EXPECT_EQ(c.needed, fits.remaining);
    EXPECT_TRUE(fits.inBounds);
  }
}

// Widths and precisions up to INT_MAX are counted, never written into a
// fixed buffer: a huge one reports its exact length, a large one that
// fits is written whole.
TEST(IntegerFormatters, HugeWidthsAndPrecisions) {
  // Held as size_t so that kMax + 1 and kMax + 2 below are not computed in int, where they would
  // overflow.
  const size_t kMax = INT_MAX;
  struct Case {
    int line;
    GTFormatFn fn;
    const char *name;
    int32_t width;
    int32_t precision;
    int32_t flags;
    uint64_t bits;
    // When width and precision are both INT_MAX, the larger total counts: the plus sign on top of
    // INT_MAX digits gives kMax + 1. The 0x prefix adds 2 in the same way, but only to a
    // precision, since a width already includes it.
    size_t needed;
  } cases[] = {
      {__LINE__, formatInteger, "d", INT_MAX, -1, 0, 5, kMax},
      {__LINE__, formatInteger, "d", -1, INT_MAX, 0, kMinus42, kMax + 1},
      {__LINE__, formatInteger, "d", INT_MAX, INT_MAX, FL_PLUS | FL_ZERO, 5, kMax + 1},
      {__LINE__, formatUnsigned, "u", INT_MAX, INT_MAX, 0, 5, kMax},
      {__LINE__, formatOctHex, "x", -1, INT_MAX, FL_ALT, 5, kMax + 2},
      {__LINE__, formatOctHex, "X", INT_MAX, -1, FL_ALT | FL_LEFT, 5, kMax},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Outcome o = callInt(c.fn, c.name, c.width, c.precision, c.flags, c.bits, 300);
    EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, o.rc);
    EXPECT_EQ(c.needed, o.remaining);
    EXPECT_TRUE(o.untouched);
  }

  const int32_t kLarge = 100000;
  // The width covers prefix and digits, so the text is exactly kLarge units and one more holds the
  // terminator.
  Outcome wide = callInt(formatOctHex, "x", kLarge, -1, FL_ALT, 255, kLarge + 1);
  ASSERT_EQ(GT_SUCCESS, wide.rc);
  EXPECT_EQ(std::u16string(kLarge - 4, u' ') + u"0xff", wide.text);
  EXPECT_TRUE(wide.inBounds);
  // The minus sign comes on top of the kLarge digits, so this text is kLarge + 1 units long and
  // the room must be kLarge + 2.
  Outcome deep = callInt(formatInteger, "d", -1, kLarge, 0, kMinus42, kLarge + 2);
  ASSERT_EQ(GT_SUCCESS, deep.rc);
  EXPECT_EQ(u"-" + std::u16string(kLarge - 2, u'0') + u"42", deep.text);
  EXPECT_TRUE(deep.inBounds);
}

TEST(IntegerFormatters, NegativeWidthOrPrecisionCountsAsNone) {
  Outcome o = callInt(formatInteger, "d", -5, -3, 0, 42);
  EXPECT_EQ(u"42", o.text);
  // INT_MIN is the extreme case because it cannot be negated in an int. Even with FL_ZERO it must
  // lead to no fill.
  o = callInt(formatInteger, "d", INT_MIN, INT_MIN, FL_ZERO, 42);
  EXPECT_EQ(u"42", o.text);
}

TEST(IntegerFormatters, MissingSlotIsABadArgument) {
  size_t remaining = 10;
  GTUChar out[10];
  void *empty[1] = {nullptr};
  for (GTFormatFn fn : {formatInteger, formatUnsigned, formatOctHex}) {
    EXPECT_EQ(GT_ERR_BAD_ARGUMENT, fn("x", -1, -1, 0, nullptr, nullptr, empty, &remaining, out));
    EXPECT_EQ(GT_ERR_BAD_ARGUMENT,
              fn("x", -1, -1, 0, nullptr, nullptr, nullptr, &remaining, out));
  }
  // A bad argument leaves the length as it was, unlike a buffer that is too small, where it is
  // replaced by the needed length.
  EXPECT_EQ(10u, remaining);
}

}  // namespace

namespace {

// Through the engine: sizes follow the modifiers, "*" takes its argument.
TEST(IntegerForms, ThroughGTFormatString) {
  gtest_support::Library lib;
  ASSERT_EQ(GT_SUCCESS, lib.rc);
  GTUChar out[128];
  size_t length = 128;
  // The star takes its width, -5, before its value, 42. A negative star width counts as none, so
  // the text is plain 42, not left-aligned as printf would make it. The arguments must have the
  // sizes the forms read, which is why the ones for %!u and %l are 64-bit constants.
  int32_t rc = GTFormatString(nullptr, false, &length, out,
                              "%5d[1]|%-6x[2]|%!u[3]|%hd[4]|%l[5]|%#o[6]|%*d[7]|%.2d[8]", 42,
                              255u, UINT64_MAX, 0xFFFF, INT64_MIN, 8u, -5, 42, 12345);
  ASSERT_EQ(GT_SUCCESS, rc);
  EXPECT_EQ(Wide("   42|ff    |18446744073709551615|-1|-9223372036854775808|010|42|12000"),
            gtest_support::U16(out, length));

  // A "*" width of INT_MAX is counted, not written.
  length = 16;
  // The field alone takes INT_MAX units and the exclamation mark adds one, so the total no longer
  // fits an int.
  rc = GTFormatString(nullptr, false, &length, out, "%*d[1]!", INT_MAX, 7);
  EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, rc);
  EXPECT_EQ(static_cast<size_t>(INT_MAX) + 1, length);
}

}  // namespace

namespace {

// The digit loops give, for 16- and 32-bit values, exactly what the C
// library's conversions of the same size give.
TEST(NumToUCS2, MatchesPrintfForShortAndIntValues) {
  struct Kind {
    Flag_t kind;
    const char *fmt16;
    const char *fmt32;
  } kinds[] = {{FT_d, "%hd", "%d"}, {FT_u, "%hu", "%u"}, {FT_o, "%ho", "%o"},
               {FT_x, "%hx", "%x"}, {FT_X, "%hX", "%X"}};
  // Compares unit by unit without building strings, as it runs several million times in this test.
  auto same = [](const char *expect, const GTUChar *got) {
    size_t i = 0;
    for (; expect[i] != 0; ++i)
      if (got[i] != static_cast<unsigned char>(expect[i])) return false;
    // Both texts must end together; otherwise 1234 would pass where 123 is expected.
    return got[i] == 0;
  };
  char want[32];
  GTUChar got[24];
  for (const Kind &k : kinds) {
    SCOPED_TRACE(k.fmt32);
    // The counter is wider than the values it covers. A 16-bit one would wrap from 0xFFFF to 0 and
    // the loop would never end.
    for (uint32_t v = 0; v <= 0xFFFF; ++v) {
      uint16_t s = static_cast<uint16_t>(v);
      // For d the bits are first read as signed, so 0xFFFF is passed as -1. The other kinds pass
      // it as 65535.
      snprintf(want, sizeof want, k.fmt16, k.kind == FT_d ? static_cast<int>(static_cast<int16_t>(s))
                                                          : static_cast<int>(s));
      numToUCS2(got, k.kind, FL_SHORT, &s);
      ASSERT_TRUE(same(want, got)) << v;
    }
    uint32_t v = 0;
    // Unsigned arithmetic wraps modulo 2^32, so this walks a fixed, scattered sequence that starts
    // 0, 977. Being the same on every run, it makes a failure repeatable.
    for (int i = 0; i < 100000; ++i, v = v * 2654435761u + 977u) {
      // The shifts leave at most 25 and 12 bits, which brings in shorter numbers as well. The
      // constants cover zero and the edges of the signed and unsigned ranges.
      for (uint32_t x : {v, v >> 7, v >> 20, 0u, 0x80000000u, 0xFFFFFFFFu, 0x7FFFFFFFu}) {
        snprintf(want, sizeof want, k.fmt32, x);
        numToUCS2(got, k.kind, 0, &x);
        ASSERT_TRUE(same(want, got)) << x;
      }
    }
  }
}

}  // namespace
