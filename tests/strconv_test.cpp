// Code-page conversion: whole texts, chained conversions through UTF-8,
// single characters, the length and terminator rules, failures, and the
// per-thread converter cache.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "charsets_support.h"
#include "charset/strconv.h"
#include "test_support.h"

using namespace gtest_support;
using namespace charsets_support;

namespace {

// One text in one code page, with its UCS-2 form.
struct Sample {
  // Holds __LINE__ of the row; the tests pass it to SCOPED_TRACE, so a failure inside a loop names
  // the row that caused it.
  int line;
  const char *codePage;
  // Built from a C literal and later passed on through c_str(), so a row can't contain a zero
  // byte: the text would end there.
  std::string bytes;
  std::u16string text;
};

// Each row must convert both ways without loss, because the same pair serves as input and as
// expected output. Rows must also be non-empty: ExactFitAndOneShort uses n - 1 as a capacity,
// which would wrap for n = 0, and ZeroCapacityIsNeverWritten expects row 0 to overflow.
const std::vector<Sample> &samples() {
  static const std::vector<Sample> rows = {
      {__LINE__, "shift_jis", "cat\x94\x4C\x82\x6E\x82\x6A", u"cat\u732B\uFF2F\uFF2B"},
      {__LINE__, "shift_jis", "\xB1\xB2", u"\uFF71\uFF72"},  // half-width katakana
      {__LINE__, "cp932", "\x87\x40\x81\x60", u"\u2460\uFF5E"},
      {__LINE__, "MS932", "\x87\x40\x81\x60", u"\u2460\uFF5E"},
      {__LINE__, "EUC-JP", "\xC6\xFC\xCB\xDC", u"\u65E5\u672C"},
      {__LINE__, "EUC-JP", "a\x8F\xB0\xA1z", u"a\u4E02z"},  // three-byte JIS X 0212
      {__LINE__, "EUC-JP", "\x8E\xB1", u"\uFF71"},
      {__LINE__, "ISO-8859-1", "caf\xE9 \xFF", u"caf\u00E9 \u00FF"},
      {__LINE__, "windows-1252", "\x80 \x93q\x94", u"\u20AC \u201Cq\u201D"},
      {__LINE__, "UTF-8", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"\u00E9\u20AC\U0001F600"},
      {__LINE__, "GB18030", "\xC3\xA8\x81\x30\x81\x30", u"\u732B\u0080"},
      {__LINE__, "GB18030", "\x90\x30\x81\x30x", u"\U00010000x"},  // four bytes, a pair
  };
  return rows;
}

// The closure copies src, so a temporary string may be passed. For cp it copies only the pointer,
// so the name must outlive the closure; literals and the samples' names do. *len goes in as the
// capacity in units and comes back as the result's length.
Convert toUCS2(const char *cp, const std::string &src) {
  return [=](size_t *len, void *dst) {
    return GTMultiByteToUCS2(cp, 0, 0, src.c_str(), len, static_cast<GTUChar *>(dst));
  };
}

Convert toMB(const char *cp, const std::u16string &src) {
  return [=](size_t *len, void *dst) {
    // The vector that units() returns is a temporary that lives until the end of this full
    // expression, so data() stays valid for the whole call.
    return GTUCS2ToMultiByte(cp, 0, 0, units(src).data(), len, static_cast<char *>(dst));
  };
}

Convert utf8ToUCS2(const std::string &src) {
  return [=](size_t *len, void *dst) {
    return GTUTF8ToUCS2(src.c_str(), len, static_cast<GTUChar *>(dst));
  };
}

Convert ucs2ToUTF8(const std::u16string &src) {
  return [=](size_t *len, void *dst) {
    return GTUCS2ToUTF8(units(src).data(), len, static_cast<char *>(dst));
  };
}

// Goes from the code page to UTF-8 in one library call, so *len counts bytes here, whereas in
// toUCS2 it counts 16-bit units.
Convert mbToUTF8(const char *cp, const std::string &src) {
  return [=](size_t *len, void *dst) {
    return GTMultiByteToUTF8(cp, 0, 0, src.c_str(), len, static_cast<char *>(dst));
  };
}

Convert utf8ToMB(const char *cp, const std::string &src) {
  return [=](size_t *len, void *dst) {
    return GTUTF8ToMultiByte(cp, 0, 0, src.c_str(), len, static_cast<char *>(dst));
  };
}

// Every whole-text function on one sample, with the units it must write.
struct Direction {
  const char *name;
  Convert fn;
  // Bytes per output unit: 2 for UCS-2, 1 for bytes. It turns unit counts into byte offsets in
  // Outcome::dst.
  size_t unit;
  // Leaves out the terminator, so a capacity of n is an exact fit and n + 1 is the smallest one
  // that gets a terminator.
  size_t n;  // units of the expected output
};

// The lengths differ by direction even for one text: the first sample is 6 units in UCS-2, 9 bytes
// in shift_jis and 12 bytes in UTF-8. The UTF-8 form comes from the test's own encoder, not from
// the library under test.
std::vector<Direction> directions(const Sample &s) {
  std::string utf8 = Utf8(s.text);
  return {
      {"GTMultiByteToUCS2", toUCS2(s.codePage, s.bytes), 2, s.text.size()},
      {"GTUCS2ToMultiByte", toMB(s.codePage, s.text), 1, s.bytes.size()},
      {"GTUTF8ToUCS2", utf8ToUCS2(utf8), 2, s.text.size()},
      {"GTUCS2ToUTF8", ucs2ToUTF8(s.text), 1, utf8.size()},
      {"GTMultiByteToUTF8", mbToUTF8(s.codePage, s.bytes), 1, utf8.size()},
      {"GTUTF8ToMultiByte", utf8ToMB(s.codePage, utf8), 1, s.bytes.size()},
  };
}

TEST(Conversion, ConvertsSamplesInEveryDirection) {
  for (const Sample &s : samples()) {
    SCOPED_TRACE(s.line);
    std::string utf8 = Utf8(s.text);
    Outcome r = run(toUCS2(s.codePage, s.bytes), 2, 64);
    EXPECT_EQ(GT_SUCCESS, r.rc);
    EXPECT_EQ(s.text.size(), r.length);
    // Both sides are turned into UTF-8 so that a mismatch prints as readable text. That encoder
    // maps lone surrogates to U+FFFD, but no sample has one.
    EXPECT_EQ(Utf8(s.text), Utf8(unitsOf(r)));

    r = run(toMB(s.codePage, s.text), 1, 64);
    EXPECT_EQ(GT_SUCCESS, r.rc);
    EXPECT_EQ(s.bytes.size(), r.length);
    EXPECT_EQ(s.bytes, bytesOf(r));

    r = run(mbToUTF8(s.codePage, s.bytes), 1, 64);
    EXPECT_EQ(GT_SUCCESS, r.rc);
    EXPECT_EQ(utf8, bytesOf(r));
    EXPECT_EQ(utf8.size(), r.length);

    r = run(utf8ToMB(s.codePage, utf8), 1, 64);
    EXPECT_EQ(GT_SUCCESS, r.rc);
    EXPECT_EQ(s.bytes, bytesOf(r));
    EXPECT_EQ(s.bytes.size(), r.length);

    // The two functions without a code page argument. Their lengths are not checked here;
    // ExactFitAndOneShort does that for all six directions.
    r = run(utf8ToUCS2(utf8), 2, 64);
    EXPECT_EQ(GT_SUCCESS, r.rc);
    EXPECT_EQ(Utf8(s.text), Utf8(unitsOf(r)));
    r = run(ucs2ToUTF8(s.text), 1, 64);
    EXPECT_EQ(GT_SUCCESS, r.rc);
    EXPECT_EQ(utf8, bytesOf(r));
  }
}

// A result that exactly fills the capacity is not terminated; one unit
// less overflows, empties the destination and keeps the length; nothing
// is ever written past the capacity.
TEST(Conversion, ExactFitAndOneShort) {
  for (const Sample &s : samples()) {
    SCOPED_TRACE(s.line);
    for (const Direction &d : directions(s)) {
      SCOPED_TRACE(d.name);
      Outcome fit = run(d.fn, d.unit, d.n);
      EXPECT_EQ(GT_SUCCESS, fit.rc);
      EXPECT_EQ(d.n, fit.length);
      EXPECT_TRUE(untouchedFrom(fit, d.n, d.unit)) << "no terminator when exactly full";

      Outcome room = run(d.fn, d.unit, d.n + 1);
      EXPECT_EQ(GT_SUCCESS, room.rc);
      // The terminator is one whole unit, so both bytes of a UCS-2 zero are checked. For the first
      // sample converted to UCS-2, n is 6 and unit is 2, which gives bytes 12 and 13.
      for (size_t i = 0; i < d.unit; ++i) EXPECT_EQ(0, room.dst[d.n * d.unit + i]);
      EXPECT_TRUE(untouchedFrom(room, d.n + 1, d.unit));

      Outcome shortBy1 = run(d.fn, d.unit, d.n - 1);
      EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, shortBy1.rc);
      EXPECT_EQ(d.n - 1, shortBy1.length);
      // With n = 1 the short capacity is 0 and there is no room even for the emptying zero, so the
      // loop is skipped and the next check covers the first unit too. The EUC-JP row with the
      // single unit U+FF71 reaches this case.
      for (size_t i = 0; i < d.unit && d.n > 1; ++i) EXPECT_EQ(0, shortBy1.dst[i]);
      EXPECT_TRUE(untouchedFrom(shortBy1, d.n - 1, d.unit));
    }
  }
}

TEST(Conversion, EmptySourceGivesEmptyText) {
  Sample empty{__LINE__, "shift_jis", "", u""};
  for (const Direction &d : directions(empty)) {
    SCOPED_TRACE(d.name);
    Outcome r = run(d.fn, d.unit, 8);
    EXPECT_EQ(GT_SUCCESS, r.rc);
    EXPECT_EQ(0u, r.length);
    // An empty result still gets its terminator when there is room: exactly one zero unit, and
    // nothing after it.
    for (size_t i = 0; i < d.unit; ++i) EXPECT_EQ(0, r.dst[i]);
    EXPECT_TRUE(untouchedFrom(r, 1, d.unit));
  }
}

// Capacity 0 must never be written to, whatever the outcome.
TEST(Conversion, ZeroCapacityIsNeverWritten) {
  for (const Direction &d : directions(samples()[0])) {
    SCOPED_TRACE(d.name);
    Outcome r = run(d.fn, d.unit, 0);
    EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, r.rc);
    EXPECT_EQ(0u, r.length);
    EXPECT_TRUE(untouchedFrom(r, 0, d.unit));
  }
  // An empty text needs 0 units, so capacity 0 is an exact fit: it succeeds and, like other exact
  // fits, gets no terminator. The same capacity is an overflow for the non-empty sample above.
  Sample empty{__LINE__, "shift_jis", "", u""};
  for (const Direction &d : directions(empty)) {
    SCOPED_TRACE(d.name);
    Outcome r = run(d.fn, d.unit, 0);
    EXPECT_EQ(GT_SUCCESS, r.rc);
    EXPECT_EQ(0u, r.length);
    EXPECT_TRUE(untouchedFrom(r, 0, d.unit));
  }
}

// Unknown, empty and null names: the direct functions touch nothing, the
// chained ones empty the destination, the single-character ones give 0.
TEST(Conversion, CodePageThatCannotBeOpened) {
  struct Case {
    int line;
    const char *codePage;
  } cases[] = {{__LINE__, "no-such-code-page"}, {__LINE__, ""}, {__LINE__, nullptr},
               {__LINE__, "a-name-far-longer-than-any-converter-name-could-ever-be"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Outcome r = run(toUCS2(c.codePage, "abc"), 2, 8);
    EXPECT_EQ(GT_ERR_CONVERTER_OPEN, r.rc);
    EXPECT_EQ(8u, r.length);
    EXPECT_TRUE(untouchedFrom(r, 0, 2));
    r = run(toMB(c.codePage, u"abc"), 1, 8);
    EXPECT_EQ(GT_ERR_CONVERTER_OPEN, r.rc);
    EXPECT_EQ(8u, r.length);
    EXPECT_TRUE(untouchedFrom(r, 0, 1));
    // The chained functions differ from the direct ones in one byte: dst[0] becomes 0. The length
    // still keeps the capacity of 8, so a caller can't read it as the length of a result.
    for (const Convert &fn : {mbToUTF8(c.codePage, "abc"), utf8ToMB(c.codePage, "abc")}) {
      r = run(fn, 1, 8);
      EXPECT_EQ(GT_ERR_CONVERTER_OPEN, r.rc);
      EXPECT_EQ(8u, r.length);
      EXPECT_EQ(0, r.dst[0]);
      EXPECT_TRUE(untouchedFrom(r, 1, 1));
    }
    // The return value alone doesn't tell failure from success, since code 0 also converts to 0,
    // as the last row of ConvertsBothWays shows.
    EXPECT_EQ(0, GTMBCharToUChar(c.codePage, 0x61));
    EXPECT_EQ(0, GTUCharToMBChar(c.codePage, 0x61));
  }
}

TEST(Conversion, NullBuffersAreRejected) {
  GTUChar u[4] = {'a', 0};
  char b[4] = "a";
  size_t len = 4;
  EXPECT_EQ(GT_ERR_ILLEGAL_ARGUMENT, GTMultiByteToUCS2("UTF-8", 0, 0, nullptr, &len, u));
  EXPECT_EQ(GT_ERR_ILLEGAL_ARGUMENT, GTMultiByteToUCS2("UTF-8", 0, 0, b, nullptr, u));
  EXPECT_EQ(GT_ERR_ILLEGAL_ARGUMENT, GTMultiByteToUCS2("UTF-8", 0, 0, b, &len, nullptr));
  EXPECT_EQ(GT_ERR_ILLEGAL_ARGUMENT, GTUCS2ToMultiByte("UTF-8", 0, 0, nullptr, &len, b));
  EXPECT_EQ(GT_ERR_ILLEGAL_ARGUMENT, GTUCS2ToMultiByte("UTF-8", 0, 0, u, &len, nullptr));
  EXPECT_EQ(GT_ERR_ILLEGAL_ARGUMENT, GTUTF8ToUCS2(nullptr, &len, u));
  EXPECT_EQ(GT_ERR_ILLEGAL_ARGUMENT, GTUCS2ToUTF8(u, nullptr, b));
  EXPECT_EQ(GT_ERR_ILLEGAL_ARGUMENT, GTMultiByteToUTF8("UTF-8", 0, 0, b, &len, nullptr));
  EXPECT_EQ(GT_ERR_ILLEGAL_ARGUMENT, GTUTF8ToMultiByte("UTF-8", 0, 0, nullptr, &len, b));
  // Checked once after all the calls, because a change made by an earlier one would still show.
  // Converting "a" would have stored a length of 1, so 4 means that no call got that far.
  EXPECT_EQ(4u, len);
  EXPECT_EQ('a', u[0]);
  EXPECT_STREQ("a", b);
}

TEST(Conversion, MapCharSetRewritesExactlyMS932) {
  struct Case {
    int line;
    const char *name;
    const char *opened;
  } cases[] = {{__LINE__, "MS932", "cp932"}, {__LINE__, "ms932", "ms932"},
               {__LINE__, "Ms932", "Ms932"}, {__LINE__, "MS932 ", "MS932 "},
               {__LINE__, "cp932", "cp932"}, {__LINE__, "", ""}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_STREQ(c.opened, mapCharSet(c.name));
    if (strcmp(c.name, "MS932") != 0) {
      // EXPECT_EQ on two char pointers compares addresses, not text: a name that isn't rewritten
      // must come back as the very pointer passed in. The rows with other letter case or a
      // trailing space show that the match is exact.
      EXPECT_EQ(c.name, mapCharSet(c.name));
    }
  }
}

// Illegal input in either direction: what ICU substitutes is ICU's, so it
// is compared with a converter opened for the call; lengths, terminators
// and codes follow the library's rules at every capacity.
TEST(Conversion, IllegalInputMatchesFreshConverter) {
  struct ToUnits {
    int line;
    const char *codePage;
    std::string bytes;
  } toUnits[] = {
      {__LINE__, "shift_jis", "ab\x82"},         {__LINE__, "shift_jis", "\x82\x20z"},
      {__LINE__, "shift_jis", "\xFD\xFE\xFF"},   {__LINE__, "cp932", "\x85\x40"},
      {__LINE__, "EUC-JP", "\x8F\xB0"},          {__LINE__, "EUC-JP", "\xA1\x41\xFF"},
      {__LINE__, "UTF-8", "\xC3"},               {__LINE__, "UTF-8", "a\xED\xA0\x80z"},
      {__LINE__, "UTF-8", "\xF4\x90\x80\x80"},   {__LINE__, "UTF-8", "\xC0\xAF\xFF\xFE"},
      {__LINE__, "GB18030", "\x81\x30\x81"},     {__LINE__, "GB18030", "\x81\x7F"},
      {__LINE__, "windows-1252", "\x81\x8D\x90"},
  };
  for (const ToUnits &c : toUnits) {
    SCOPED_TRACE(c.line);
    Convert mine = toUCS2(c.codePage, c.bytes);
    // Captures by reference, which is enough because the closure is used only within this
    // iteration of the loop.
    Convert fresh = [&](size_t *len, void *dst) {
      return freshToUChars(c.codePage, c.bytes.c_str(), len, static_cast<GTUChar *>(dst));
    };
    // A roomy run finds the full length, from which the capacities below are derived; hence the
    // ASSERT on its result. A row must yield at least one unit, or full.length - 1 would wrap
    // around.
    Outcome full = run(fresh, 2, 32);
    ASSERT_EQ(GT_SUCCESS, full.rc);
    // The capacities cover plenty of room, room for just the terminator, an exact fit, one unit
    // short, and a single unit. Substitution must not shift any of these limits.
    for (size_t cap : {size_t{32}, full.length + 1, full.length, full.length - 1, size_t{1}})
      EXPECT_EQ(run(fresh, 2, cap), run(mine, 2, cap)) << "capacity " << cap;
    // The UTF-8 functions that take no code page must treat illegal input just as a fresh UTF-8
    // converter does, including the one-short overflow.
    if (strcmp(c.codePage, "UTF-8") == 0) {
      Convert viaUtf8 = utf8ToUCS2(c.bytes);
      for (size_t cap : {size_t{32}, full.length, full.length - 1})
        EXPECT_EQ(run(fresh, 2, cap), run(viaUtf8, 2, cap)) << "capacity " << cap;
    }
  }

  struct ToBytes {
    int line;
    const char *codePage;
    std::u16string text;
  } toBytes[] = {
      {__LINE__, "shift_jis", u"a\xD800"},        {__LINE__, "shift_jis", u"\xDC00z"},
      {__LINE__, "shift_jis", u"\u00E9\U0001F600"}, {__LINE__, "ISO-8859-1", u"\u20AC\xD83D"},
      {__LINE__, "EUC-JP", u"\xDBFF\xDBFF"},      {__LINE__, "GB18030", u"\xD800x\xDFFF"},
      {__LINE__, "UTF-8", u"\xD83D"},             {__LINE__, "UTF-8", u"\xDE00\xD83D\xDE00"},
      {__LINE__, "windows-1252", u"\u0100\uFFFF"},
  };
  for (const ToBytes &c : toBytes) {
    SCOPED_TRACE(c.line);
    // Kept in a variable because fresh refers to it and runs once for each capacity; a temporary
    // would be gone by then.
    std::vector<GTUChar> src = units(c.text);
    Convert mine = toMB(c.codePage, c.text);
    Convert fresh = [&](size_t *len, void *dst) {
      return freshFromUChars(c.codePage, src.data(), len, static_cast<char *>(dst));
    };
    Outcome full = run(fresh, 1, 32);
    ASSERT_EQ(GT_SUCCESS, full.rc);
    for (size_t cap : {size_t{32}, full.length + 1, full.length, full.length - 1, size_t{1}})
      EXPECT_EQ(run(fresh, 1, cap), run(mine, 1, cap)) << "capacity " << cap;
    if (strcmp(c.codePage, "UTF-8") == 0) {
      Convert viaUtf8 = ucs2ToUTF8(c.text);
      for (size_t cap : {size_t{32}, full.length, full.length - 1})
        EXPECT_EQ(run(fresh, 1, cap), run(viaUtf8, 1, cap)) << "capacity " << cap;
    }
  }
}

TEST(Conversion, ReservedArgumentsAreIgnored) {
  const Sample &s = samples()[0];
  std::vector<GTUChar> text = units(s.text);
  std::string utf8 = Utf8(s.text);
  Outcome plain = run(toUCS2(s.codePage, s.bytes), 2, 16);
  // Capacity 16 holds the longest form of this sample, 12 bytes of UTF-8, so a complete result is
  // compared and not merely two overflows. The type order of the two ignored arguments differs
  // between the functions, hence the swapped values further down.
  Outcome odd = run(
      [&](size_t *len, void *dst) {
        return GTMultiByteToUCS2(s.codePage, 0xFFFF, '\x80', s.bytes.c_str(), len,
                                 static_cast<GTUChar *>(dst));
      },
      2, 16);
  EXPECT_EQ(plain, odd);
  plain = run(toMB(s.codePage, s.text), 1, 16);
  odd = run(
      [&](size_t *len, void *dst) {
        return GTUCS2ToMultiByte(s.codePage, '\xFF', 0x8000, text.data(), len,
                                 static_cast<char *>(dst));
      },
      1, 16);
  EXPECT_EQ(plain, odd);
  plain = run(mbToUTF8(s.codePage, s.bytes), 1, 16);
  odd = run(
      [&](size_t *len, void *dst) {
        return GTMultiByteToUTF8(s.codePage, '\xFF', 'x', s.bytes.c_str(), len,
                                 static_cast<char *>(dst));
      },
      1, 16);
  EXPECT_EQ(plain, odd);
  plain = run(utf8ToMB(s.codePage, utf8), 1, 16);
  odd = run(
      [&](size_t *len, void *dst) {
        return GTUTF8ToMultiByte(s.codePage, 'x', '\x80', utf8.c_str(), len,
                                 static_cast<char *>(dst));
      },
      1, 16);
  EXPECT_EQ(plain, odd);
}

TEST(SingleCharacter, ConvertsBothWays) {
  struct Case {
    int line;
    const char *codePage;
    // The character's bytes packed with the first one highest: 94 4C is 0x944C. A one-byte
    // character has a zero high byte, which is not part of the text, so 0x63 is just "c".
    int32_t code;
    GTUChar unit;
  } cases[] = {
      {__LINE__, "shift_jis", 0x944C, 0x732B}, {__LINE__, "shift_jis", 0x63, 0x63},
      {__LINE__, "shift_jis", 0xB1, 0xFF71},   {__LINE__, "MS932", 0x8740, 0x2460},
      {__LINE__, "cp932", 0x8160, 0xFF5E},     {__LINE__, "EUC-JP", 0xB0A1, 0x4E9C},
      {__LINE__, "EUC-JP", 0x8EB1, 0xFF71},    {__LINE__, "ISO-8859-1", 0xE9, 0xE9},
      {__LINE__, "windows-1252", 0x80, 0x20AC}, {__LINE__, "GB18030", 0xC3A8, 0x732B},
      {__LINE__, "UTF-8", 0xC3A9, 0xE9},       {__LINE__, "shift_jis", 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.unit, GTMBCharToUChar(c.codePage, c.code));
    EXPECT_EQ(c.code, GTUCharToMBChar(c.codePage, c.unit));
  }
}

TEST(SingleCharacter, CodeEdges) {
  // Bits 16 to 31 are ignored.
  EXPECT_EQ(0x732B, GTMBCharToUChar("shift_jis", 0x7FFF944C));
  // The literal doesn't fit int32_t, so it needs the cast, and the code becomes negative. The sign
  // must be dropped with the other high bits, leaving 0x944C.
  EXPECT_EQ(0x732B, GTMBCharToUChar("shift_jis", static_cast<int32_t>(0x8001944C)));
  // The low 16 bits are zero, so this is the same as code 0, although the argument itself is not
  // zero.
  EXPECT_EQ(0, GTMBCharToUChar("shift_jis", 0x10000));
  // Two one-byte characters: the first is returned.
  EXPECT_EQ('a', GTMBCharToUChar("shift_jis", 0x6162));
  // A zero low byte ends the bytes after the high one.
  EXPECT_EQ('a', GTMBCharToUChar("shift_jis", 0x6100));
}

// A three-byte character fills the three-byte scratch without room for a
// terminator; its bytes are packed by the length the conversion reports.
// Four bytes overflow the scratch.
TEST(SingleCharacter, LongMultibyteForms) {
  // The bytes 8F B0 A1 are packed as 0x8F << 16 | 0xB0 << 8 | 0xA1.
  EXPECT_EQ(0x8FB0A1, GTUCharToMBChar("EUC-JP", 0x4E02));
  EXPECT_EQ(0xE78CAB, GTUCharToMBChar("UTF-8", 0x732B));
  // U+0080 takes the four bytes 81 30 81 30 in GB18030, as in the sample table, so the result is 0
  // rather than a code cut to three bytes.
  EXPECT_EQ(0, GTUCharToMBChar("GB18030", 0x0080));
  // The code of a three-byte character keeps its low 16 bits on the way back.
  EXPECT_EQ(GTMBCharToUChar("EUC-JP", 0xB0A1), GTMBCharToUChar("EUC-JP", 0x8FB0A1));
}

// Fails each scratch allocation of an operation in turn until it succeeds.
// failedWell checks the failure form of the run that lost an allocation.
void failEachAllocation(const char *what, const std::function<bool()> &op,
                        const std::function<void()> &failedWell, uint64_t expectedAllocs) {
  SCOPED_TRACE(what);
  // The namespace must be spelled out: inside this function the plain name finds only the local
  // function. The braces set just op, so one allocation fails per run, and a run that lost one may
  // not succeed.
  AllocSweepResult r = gtest_support::failEachAllocation({ZEDTEST_HEAP_ALLOC}, [&](uint64_t) {
    bool ok = op();
    // Runs inside the callback, while the buffers still hold what the failed call left; the next
    // run fills them again.
    if (!ok) failedWell();
    return ok;
  });
  EXPECT_EQ(expectedAllocs, r.allocs);
  // With 2 expected allocations, runs 1 and 2 each lose one and fail, and run 3 makes only 2 and
  // succeeds. Both counts are then 2.
  EXPECT_EQ(expectedAllocs, r.failedRuns);
}

TEST(AllocationFailure, ChainedAndSingleCharacter) {
  char out[32];
  size_t len = 0;
  // Needed before each run: a successful call replaces len with the result's length, and the 'x'
  // fill is what shows whether a failed call wrote anything.
  auto reset = [&] {
    memset(out, 'x', sizeof out);
    len = sizeof out;
  };
  // Running out of memory leaves even the first byte alone, unlike a code page that can't be
  // opened, where the chained functions write a zero there.
  auto untouched = [&] {
    EXPECT_EQ('x', out[0]);
    EXPECT_EQ(sizeof out, len);
  };
  failEachAllocation(
      "GTMultiByteToUTF8",
      [&] {
        reset();
        int32_t rc = GTMultiByteToUTF8("shift_jis", 0, 0, "a\x94\x4C", &len, out);
        if (rc != GT_SUCCESS) {
          EXPECT_EQ(GT_ERR_NO_MEMORY, rc);
        }
        return rc == GT_SUCCESS && std::string(out) == "a\xE7\x8C\xAB";
      },
      untouched, 1);
  failEachAllocation(
      "GTUTF8ToMultiByte",
      [&] {
        reset();
        int32_t rc = GTUTF8ToMultiByte("shift_jis", 0, 0, "a\xE7\x8C\xAB", &len, out);
        if (rc != GT_SUCCESS) {
          EXPECT_EQ(GT_ERR_NO_MEMORY, rc);
        }
        return rc == GT_SUCCESS && std::string(out) == "a\x94\x4C";
      },
      untouched, 1);
  // No failure check is passed, since there is no buffer to inspect: any result other than the
  // expected code counts as a failed run. These functions make two scratch allocations, the
  // chained ones above only one.
  failEachAllocation(
      "GTMBCharToUChar", [] { return GTMBCharToUChar("shift_jis", 0x944C) == 0x732B; }, [] {},
      2);
  failEachAllocation(
      "GTUCharToMBChar", [] { return GTUCharToMBChar("shift_jis", 0x732B) == 0x944C; }, [] {},
      2);
}

// The second step of a chained conversion fails: the destination reads as
// empty and the length keeps the capacity.
TEST(Chained, SecondStepOverflow) {
  // The two characters fit the first step, but need 3 bytes each in UTF-8: 6 against a capacity of
  // 5.
  Outcome r = run(mbToUTF8("shift_jis", "\x94\x4C\x94\x4C"), 1, 5);
  EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, r.rc);
  EXPECT_EQ(5u, r.length);
  EXPECT_EQ(0, r.dst[0]);
  // Only the bytes beyond the capacity are checked. Bytes 1 to 4 may hold part of the text, and
  // the zero in dst[0] makes it read as empty.
  EXPECT_TRUE(untouchedFrom(r, 5, 1));
  // The other direction, also 6 bytes against 5: U+4E02 takes the three bytes 8F B0 A1 in EUC-JP.
  r = run(utf8ToMB("EUC-JP", "\xE4\xB8\x82\xE4\xB8\x82"), 1, 5);
  EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, r.rc);
  EXPECT_EQ(5u, r.length);
  EXPECT_EQ(0, r.dst[0]);
  EXPECT_TRUE(untouchedFrom(r, 5, 1));
}

TEST(ConverterCache, KeepsSuccessfulOpensOnlyAndStaysBounded) {
  // Earlier tests on this thread may have left converters behind, so the cache is emptied before
  // the starting count is taken.
  converterCacheClear();
  int64_t before = cachedConverters();
  GTUChar u[16];
  size_t len = 16;
  ASSERT_EQ(GT_SUCCESS, GTMultiByteToUCS2("shift_jis", 0, 0, "a", &len, u));
  len = 16;
  ASSERT_EQ(GT_SUCCESS, GTMultiByteToUCS2("shift_jis", 0, 0, "b", &len, u));
  EXPECT_EQ(1u, converterCacheSize());
  for (const char *bad : {"no-such-code-page", "", "x-unknown-2"}) {
    len = 16;
    EXPECT_EQ(GT_ERR_CONVERTER_OPEN, GTMultiByteToUCS2(bad, 0, 0, "a", &len, u));
  }
  EXPECT_EQ(1u, converterCacheSize()) << "failed opens are not kept";

  // Together with shift_jis these names must be enough to fill all slots, or the size check below
  // can't hold. Keep that in mind when raising kConverterCacheSlots.
  const char *names[] = {"EUC-JP", "ISO-8859-1", "windows-1252", "UTF-8", "GB18030",
                         "cp932", "ibm-943", "ISO-8859-2", "ISO-8859-5", "KOI8-R"};
  for (const char *name : names) {
    len = 16;
    ASSERT_EQ(GT_SUCCESS, GTMultiByteToUCS2(name, 0, 0, "a", &len, u)) << name;
  }
  EXPECT_EQ(kConverterCacheSlots, converterCacheSize());
  // The total of open converters grows by the slot count and no more, so those pushed out of the
  // cache have been closed, not just forgotten.
  EXPECT_EQ(before + static_cast<int64_t>(kConverterCacheSlots), cachedConverters());
  converterCacheClear();
  EXPECT_EQ(0u, converterCacheSize());
  EXPECT_EQ(before, cachedConverters());
}

// A converter left in the middle of a text (overflow, truncated input) is
// reset, so the next text starts clean.
TEST(ConverterCache, LeftoverStateDoesNotLeak) {
  converterCacheClear();
  // Capacity 4 holds the escape 1B 24 42 and the first byte of the character, 47. The converter
  // stops in a shifted state with output still to come, which must not appear before the "a"
  // below.
  Outcome over = run(toMB("ISO-2022-JP", u"\u732B\u732B\u732B"), 1, 4);
  EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, over.rc);
  Outcome next = run(toMB("ISO-2022-JP", u"a"), 1, 16);
  EXPECT_EQ(GT_SUCCESS, next.rc);
  EXPECT_EQ("a", bytesOf(next));

  Outcome trunc = run(toUCS2("shift_jis", "a\x94"), 2, 16);
  EXPECT_EQ(GT_SUCCESS, trunc.rc);
  // On its own 4C is "L". Joined to the 94 left over from the text before, it would give U+732B
  // instead.
  Outcome after = run(toUCS2("shift_jis", "\x4C"), 2, 16);
  EXPECT_EQ(u"L", unitsOf(after)) << "a dangling lead byte must not join the next text";
}

// A stateful converter ends a text in a shifted state: the next text of
// the cached converter starts unshifted in both directions, whether the
// text before succeeded or failed.
TEST(ConverterCache, ShiftStateEndsWithTheText) {
  converterCacheClear();
  const std::string kanji = "\x1B$BG-";  // U+732B in JIS X 0208, no shift back
  // The second round starts with converters that the first has already used in both directions.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Outcome shifted = run(toUCS2("ISO-2022-JP", kanji), 2, 16);
    EXPECT_EQ(GT_SUCCESS, shifted.rc);
    EXPECT_EQ(u"\u732B", unitsOf(shifted));
    // The same two bytes as in the shifted text: if the shift lasted, they would read as U+732B
    // and not as "G-".
    Outcome plain = run(toUCS2("ISO-2022-JP", "G-"), 2, 16);
    EXPECT_EQ(u"G-", unitsOf(plain));
    Outcome out = run(toMB("ISO-2022-JP", u"\u732B"), 1, 16);
    EXPECT_EQ(GT_SUCCESS, out.rc);
    // The output ends with the escape back to ASCII, so each converted text is complete by itself.
    EXPECT_EQ("\x1B$BG-\x1B(B", bytesOf(out));
  }
  // Room for one of the two characters: the call fails while the converter is shifted, and the
  // plain text that follows must still be read unshifted.
  Outcome over = run(toUCS2("ISO-2022-JP", kanji + kanji), 2, 1);
  EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, over.rc);
  Outcome plain = run(toUCS2("ISO-2022-JP", "G-"), 2, 16);
  EXPECT_EQ(u"G-", unitsOf(plain));
}

}  // namespace
