// Differential runs: the library's conversions (cached converters, and the
// string functions of the UTF-8 paths) against a converter opened for each
// call, over generated valid and invalid texts at several capacities. Every
// code, length and destination byte must agree.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "charsets_support.h"
#include "charset/strconv.h"

using namespace charsets_support;

namespace {

// Several names may stand for one converter; mapCharSet gives the name under which the comparison
// converter is opened.
const char *const kCodePages[] = {"shift_jis",    "cp932", "MS932",   "EUC-JP",     "ISO-8859-1",
                                  "windows-1252", "UTF-8", "GB18030", "ISO-2022-JP"};
constexpr int kTextsPerKind = 1500;

using Rng = std::mt19937;

// Returns 0 to n - 1. n must be at least 1, since n - 1 wraps around for 0.
size_t pick(Rng &rng, size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); }

// Bytes without zeros, half of them printable ASCII.
std::string randomBytes(Rng &rng) {
  std::string s(pick(rng, 40), 'a');
  for (char &c : s)
    c = static_cast<char>(pick(rng, 2) == 0 ? 0x20 + pick(rng, 0x5F) : 1 + pick(rng, 0xFF));
  return s;
}

// UTF-8 built from well-formed and ill-formed pieces.
std::string randomUtf8(Rng &rng) {
  // Pieces are joined without separators, so a cut-off sequence followed by a lone continuation
  // byte can also form a complete character.
  static const char *const pieces[] = {
      "a",  "\x7F", "\xC3\xA9", "\xE7\x8C\xAB", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF",
      "\x80", "\xBF", "\xC3", "\xE7\x8C", "\xF0\x9F\x98", "\xC0\xAF", "\xC1\xBF",
      "\xE0\x80\xAF", "\xED\xA0\x80", "\xED\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80",
      "\xF8\x88\x80\x80\x80", "\xFE", "\xFF", "\xEF\xBF\xBF", "\xEF\xBB\xBF"};
  std::string s;
  // The count is drawn once, in the loop's initializer, and gives 0 to 15 pieces.
  for (size_t i = pick(rng, 16); i > 0; --i) s += pieces[pick(rng, std::size(pieces))];
  return s;
}

// UCS-2 from ranges that code pages map, partly or not at all, with
// paired and lone surrogates.
std::u16string randomUnits(Rng &rng) {
  struct Range {
    char16_t lo, hi;
  };
  // No range contains zero, which would end the text. The two surrogate ranges are drawn from
  // separately, so they mostly give lone halves; two neighbouring draws can still form a pair by
  // chance.
  static const Range ranges[] = {{0x20, 0x7E},     {0x01, 0x1F},     {0xA0, 0xFF},
                                 {0x100, 0x24F},   {0x2000, 0x2BFF}, {0x3000, 0x30FF},
                                 {0x4E00, 0x9FFF}, {0xAC00, 0xD7A3}, {0xD800, 0xDBFF},
                                 {0xDC00, 0xDFFF}, {0xE000, 0xF8FF}, {0xFF01, 0xFF9F},
                                 {0xFFFD, 0xFFFF}, {0x0001, 0xFFFF}};
  std::u16string s;
  for (size_t i = pick(rng, 24); i > 0; --i) {
    // About one step in eight adds two units instead of one, so the at most 23 steps give up to 46
    // units.
    if (pick(rng, 8) == 0) {  // a well-formed pair
      s.push_back(static_cast<char16_t>(0xD800 + pick(rng, 0x400)));
      s.push_back(static_cast<char16_t>(0xDC00 + pick(rng, 0x400)));
      continue;
    }
    const Range &r = ranges[pick(rng, std::size(ranges))];
    // Both ends are included: 0x20 to 0x7E has 0x5F values. The difference is computed as int, so
    // adding 1 does not wrap even for the widest range.
    s.push_back(static_cast<char16_t>(r.lo + pick(rng, r.hi - r.lo + 1)));
  }
  return s;
}

std::string hex(const std::string &s) {
  std::string r;
  char b[4];
  // Each byte takes three characters and a NUL, which just fills b. Reading it as unsigned char
  // matters: a negative char would be widened and print as FFFFFFE7 instead of E7.
  for (unsigned char c : s) snprintf(b, sizeof b, "%02X ", c), r += b;
  return r;
}

std::string hex(const std::u16string &s) {
  std::string r;
  char b[8];
  for (char16_t c : s) snprintf(b, sizeof b, "%04X ", static_cast<unsigned>(c)), r += b;
  return r;
}

// Compares mine with fresh at the capacities that matter for a result of
// the size fresh gives with ample room. Returns the mismatches.
int compareAt(const Convert &mine, const Convert &fresh, size_t unit, size_t ample, Rng &rng,
              const std::string &what) {
  Outcome full = run(fresh, unit, ample);
  // If the fresh converter fails even with ample room there is no result size, so the capacities
  // are placed around ample instead.
  size_t n = full.rc == GT_SUCCESS ? full.length : ample;
  // For n = 5 the capacities are ample, 6, 5, a random one from 0 to 6, then 4 and 1. They cover
  // room to spare, an exact fit, one unit short and almost no room. For n = 0 the two extra ones
  // are left out.
  std::vector<size_t> caps = {ample, n + 1, n, pick(rng, n + 2)};
  if (n > 0) caps.push_back(n - 1);
  if (n > 1) caps.push_back(1);
  int bad = 0;
  for (size_t cap : caps) {
    Outcome want = run(fresh, unit, cap);
    Outcome got = run(mine, unit, cap);
    if (got == want) continue;
    // Only the first three mismatches of a text are printed, but the returned count includes the
    // rest.
    if (++bad <= 3)
      ADD_FAILURE() << what << " capacity " << cap << ": rc " << got.rc << " vs " << want.rc
                    << ", length " << got.length << " vs " << want.length;
  }
  return bad;
}

TEST(Differential, MultibyteToUCS2MatchesFreshConverter) {
  // The fixed seed repeats the same texts on every run with the same standard library, so a
  // failure can be reproduced.
  Rng rng(20240501);
  for (const char *cp : kCodePages) {
    SCOPED_TRACE(cp);
    const char *opened = mapCharSet(cp);
    int bad = 0;
    // The loop stops once ten mismatches are reached, so a broken code page does not flood the
    // log. The count starts anew for each code page.
    for (int i = 0; i < kTextsPerKind * 2 && bad < 10; ++i) {
      std::string src;
      if (i % 2 == 0) {
        src = randomBytes(rng);
      } else {  // valid text of the code page, encoded by ICU itself
        std::vector<GTUChar> u = units(randomUnits(rng));
        std::vector<char> b(200);
        size_t len = b.size();
        // len goes in as the capacity of b and comes out as the length written. Units that do not
        // convert into b with success are skipped, as they give no valid source text.
        if (freshFromUChars(opened, u.data(), &len, b.data()) != GT_SUCCESS) continue;
        src.assign(b.data(), len);
        // The source is passed on as a C string, so it is cut at the first zero byte to keep its
        // size and hex dump equal to what is converted.
        if (src.find('\0') != std::string::npos) src.resize(src.find('\0'));
      }
      // Both lambdas read the same source and differ only in the converter, so run can repeat them
      // at each capacity.
      Convert mine = [&](size_t *len, void *dst) {
        return GTMultiByteToUCS2(cp, 0, 0, src.c_str(), len, static_cast<GTUChar *>(dst));
      };
      Convert fresh = [&](size_t *len, void *dst) {
        return freshToUChars(opened, src.c_str(), len, static_cast<GTUChar *>(dst));
      };
      // Capacities count destination units, here two bytes wide. The constant 4 leaves room even
      // for an empty source.
      bad += compareAt(mine, fresh, 2, 2 * src.size() + 4, rng, hex(src));
    }
    EXPECT_EQ(0, bad);
  }
}

TEST(Differential, UCS2ToMultibyteMatchesFreshConverter) {
  Rng rng(7);
  for (const char *cp : kCodePages) {
    SCOPED_TRACE(cp);
    const char *opened = mapCharSet(cp);
    int bad = 0;
    for (int i = 0; i < kTextsPerKind * 2 && bad < 10; ++i) {
      std::u16string text = randomUnits(rng);
      std::vector<GTUChar> src = units(text);
      Convert mine = [&](size_t *len, void *dst) {
        return GTUCS2ToMultiByte(cp, 0, 0, src.data(), len, static_cast<char *>(dst));
      };
      Convert fresh = [&](size_t *len, void *dst) {
        return freshFromUChars(opened, src.data(), len, static_cast<char *>(dst));
      };
      // The destination unit is now one byte, and eight bytes per source unit leave room for long
      // encodings and escape sequences.
      bad += compareAt(mine, fresh, 1, 8 * text.size() + 8, rng, hex(text));
    }
    EXPECT_EQ(0, bad);
  }
}

// Conversions in different code pages interleaved on one thread, so each
// cached converter is reused after others and after its own failures.
TEST(Differential, InterleavedCodePagesMatchFreshConverter) {
  Rng rng(99);
  int bad = 0;
  for (int i = 0; i < kTextsPerKind * 2 && bad < 10; ++i) {
    // The code page is drawn anew for each text, so a converter meets whatever state its own last
    // conversion left, with other code pages used in between.
    const char *cp = kCodePages[pick(rng, std::size(kCodePages))];
    const char *opened = mapCharSet(cp);
    if (pick(rng, 2) == 0) {
      std::string src = randomBytes(rng);
      Convert mine = [&](size_t *len, void *dst) {
        return GTMultiByteToUCS2(cp, 0, 0, src.c_str(), len, static_cast<GTUChar *>(dst));
      };
      Convert fresh = [&](size_t *len, void *dst) {
        return freshToUChars(opened, src.c_str(), len, static_cast<GTUChar *>(dst));
      };
      bad += compareAt(mine, fresh, 2, 2 * src.size() + 4, rng, std::string(cp) + " " + hex(src));
    } else {
      std::vector<GTUChar> src = units(randomUnits(rng));
      Convert mine = [&](size_t *len, void *dst) {
        return GTUCS2ToMultiByte(cp, 0, 0, src.data(), len, static_cast<char *>(dst));
      };
      Convert fresh = [&](size_t *len, void *dst) {
        return freshFromUChars(opened, src.data(), len, static_cast<char *>(dst));
      };
      // The label holds only the code page; the source units are not printed in this direction.
      bad += compareAt(mine, fresh, 1, 8 * src.size() + 8, rng, cp);
    }
  }
  EXPECT_EQ(0, bad);
}

// The UTF-8 functions against the "utf-8" converter, with ill-formed UTF-8
// and lone surrogates.
TEST(Differential, Utf8FunctionsMatchUtf8Converter) {
  Rng rng(314159);
  int bad = 0;
  for (int i = 0; i < kTextsPerKind * 2 && bad < 10; ++i) {
    // One text in three is random bytes; the others are built from UTF-8 pieces, which reach long
    // and nearly valid sequences far more often.
    std::string src = i % 3 == 0 ? randomBytes(rng) : randomUtf8(rng);
    Convert mine = [&](size_t *len, void *dst) {
      return GTUTF8ToUCS2(src.c_str(), len, static_cast<GTUChar *>(dst));
    };
    Convert fresh = [&](size_t *len, void *dst) {
      return freshToUChars("utf-8", src.c_str(), len, static_cast<GTUChar *>(dst));
    };
    bad += compareAt(mine, fresh, 2, 2 * src.size() + 4, rng, hex(src));
  }
  // The count carries over from the first loop, so ten mismatches there skip this direction
  // altogether.
  for (int i = 0; i < kTextsPerKind * 2 && bad < 10; ++i) {
    std::u16string text = randomUnits(rng);
    std::vector<GTUChar> src = units(text);
    Convert mine = [&](size_t *len, void *dst) {
      return GTUCS2ToUTF8(src.data(), len, static_cast<char *>(dst));
    };
    Convert fresh = [&](size_t *len, void *dst) {
      return freshFromUChars("utf-8", src.data(), len, static_cast<char *>(dst));
    };
    // Four bytes per unit are ample: a single unit needs at most three bytes in UTF-8, and a
    // surrogate pair needs four for its two units.
    bad += compareAt(mine, fresh, 1, 4 * text.size() + 8, rng, hex(text));
  }
  EXPECT_EQ(0, bad);
}

}  // namespace
