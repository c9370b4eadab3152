// UCS-2 helpers, character iteration and the locale queries.
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "charsets_support.h"
#include "test_support.h"
#include "charset/ucs2.h"

using namespace gtest_support;
using namespace charsets_support;

namespace {

// Exercises the UTF-16 string functions, the character iterators and the locale queries through
// their results and their effect on caller-owned buffers. The string tests wrap literals with W
// and read buffers back with U16. The multibyte tests pass a code page and a writable text,
// because GTNextChar shortens that text in place; walk joins GTFirstChar and GTNextChar into a
// full pass. The locale tests change process-wide state, so LocaleEnv sets it before the queries
// and undoes it when its scope ends.
TEST(UCS2Helpers, LengthCopyConcatenate) {
  EXPECT_EQ(0u, GTUCS2strlen(W(u"")));
  EXPECT_EQ(3u, GTUCS2strlen(W(u"a\U0001F600")));  // a pair counts as two units
  GTUChar buf[16];
  // The filler makes a stray write visible: copying "ab" fills units 0 to 2 with a, b and the
  // terminator, so unit 3 must still hold 0xA5A5.
  for (GTUChar &c : buf) c = 0xA5A5;
  GTUCS2strcpy(buf, W(u"ab"));
  EXPECT_EQ(u"ab", U16(buf));
  EXPECT_EQ(0xA5A5, buf[3]) << "strcpy writes the text and one terminator only";
  // U+FFFF has all bits set and must count as ordinary content, neither as an end mark nor as -1.
  GTUCS2strcat(buf, W(u"\uFFFFc"));
  EXPECT_EQ(u"ab\uFFFFc", U16(buf));
  GTUCS2strcat(buf, W(u""));
  EXPECT_EQ(u"ab\uFFFFc", U16(buf));
  GTUChar empty[8] = {0};
  GTUCS2strcat(empty, W(u"xyz"));
  EXPECT_EQ(u"xyz", U16(empty));
}

// The length is read eight units at a time from aligned blocks: every
// start within a block, every length around a block's end, and units with
// one zero byte, which are no terminator.
TEST(UCS2Helpers, LengthAtEveryAlignment) {
  // With 16-byte alignment, an index into the buffer modulo eight is also the unit's place within
  // its block, so start runs through all eight places.
  alignas(16) GTUChar buffer[64];
  // 0x0041 and 0x00FF have a zero high byte, 0x0100 and 0xFF00 a zero low byte. A test for single
  // zero bytes would end the text too early on each of them.
  for (GTUChar filler : {GTUChar{0x0041}, GTUChar{0x0100}, GTUChar{0x00FF}, GTUChar{0xFF00}}) {
    for (size_t start = 0; start < 8; ++start) {
      for (size_t length = 0; length + start < 48; ++length) {
        SCOPED_TRACE(std::to_string(filler) + " " + std::to_string(start) + " " +
                     std::to_string(length));
        // The reset also supplies the terminator, which the next loop does not write. Without it,
        // the 47 fillers left by start 0 would make the empty text at start 1 count as 46 units.
        for (GTUChar &u : buffer) u = 0;  // zeros before the text are not its end
        for (size_t i = 0; i < length; ++i) buffer[start + i] = filler;
        EXPECT_EQ(length, GTUCS2strlen(buffer + start));
      }
    }
  }
}

// A text that ends at the last unit of a page before an unreadable page.
TEST(UCS2Helpers, LengthStopsAtThePageEnd) {
  long page = sysconf(_SC_PAGESIZE);
  char *map = static_cast<char *>(
      mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(MAP_FAILED, static_cast<void *>(map));
  // With the second page set to PROT_NONE, reading even one byte past the first page faults
  // instead of quietly returning data.
  ASSERT_EQ(0, mprotect(map + page, page, PROT_NONE));
  GTUChar *end = reinterpret_cast<GTUChar *>(map + page);
  for (size_t length = 0; length < 20; ++length) {
    SCOPED_TRACE(length);
    // The terminator lands on end - 1, the last readable unit. For length 3 the text starts at end
    // - 4, its units fill end - 4 to end - 2, and a block read must not run on from there.
    GTUChar *text = end - length - 1;
    for (size_t i = 0; i < length; ++i) text[i] = 0x4E00;
    text[length] = 0;
    EXPECT_EQ(length, GTUCS2strlen(text));
  }
  munmap(map, 2 * page);
}

// The wanted values are exact, so returning the difference of two units would fail: "z" against
// "a" would give 25, not 1. U+8000 against U+7FFF needs unsigned units, since as a signed 16-bit
// value 0x8000 is negative.
TEST(UCS2Helpers, CompareIsUnsignedAndExactlyOneZeroMinusOne) {
  struct Case {
    int line;
    const char16_t *a, *b;
    int32_t want;
  } cases[] = {
      {__LINE__, u"abc", u"abc", 0},     {__LINE__, u"", u"", 0},
      {__LINE__, u"ab", u"abc", -1},     {__LINE__, u"abc", u"ab", 1},
      {__LINE__, u"", u"a", -1},         {__LINE__, u"a", u"b", -1},
      {__LINE__, u"z", u"a", 1},         {__LINE__, u"\u8000", u"\u7FFF", 1},
      {__LINE__, u"\uFFFF", u"a", 1},    {__LINE__, u"a\u0100", u"a\uFF00", -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.want, GTUCS2strcmp(W(c.a), W(c.b)));
  }
}

TEST(UCharIteration, FirstAndNext) {
  EXPECT_EQ(0, GTFirstUChar(nullptr));
  EXPECT_EQ(0, GTFirstUChar(W(u"")));
  EXPECT_EQ(0, GTNextUChar(nullptr));
  GTUChar text[] = {'a', 'b', 'c', 0};
  EXPECT_EQ('a', GTFirstUChar(text));
  EXPECT_EQ(u"abc", U16(text)) << "GTFirstUChar leaves the text";
  // GTNextUChar removes the first unit by changing the array itself, then returns the unit that is
  // now first.
  EXPECT_EQ('b', GTNextUChar(text));
  EXPECT_EQ(u"bc", U16(text));
  EXPECT_EQ('c', GTNextUChar(text));
  EXPECT_EQ(u"c", U16(text));
  // With one unit left there is no next one, so the result is 0 and the text is kept. A loop must
  // therefore end on the 0, not on an empty text.
  EXPECT_EQ(0, GTNextUChar(text));
  EXPECT_EQ(u"c", U16(text)) << "the last unit stays";
  GTUChar none[] = {0};
  EXPECT_EQ(0, GTNextUChar(none));
}

// Iteration state is the text itself, so each walk runs on a heap copy of
// exactly its own size: a write past it is caught by the sanitizers.
std::vector<int32_t> walk(const char *codePage, const std::string &bytes, std::string *left) {
  std::unique_ptr<char[]> text(new char[bytes.size() + 1]);
  memcpy(text.get(), bytes.c_str(), bytes.size() + 1);
  std::vector<int32_t> codes;
  // GTFirstChar only looks, and each GTNextChar drops one character. The limit of 64 codes ends
  // the walk if an iterator never returns 0, as can happen when the text is not shortened.
  for (int32_t c = GTFirstChar(codePage, text.get()); c != 0 && codes.size() < 64;
       c = GTNextChar(codePage, text.get()))
    codes.push_back(c);
  *left = text.get();
  return codes;
}

// A code is the character's bytes put together with the first byte highest: 0x94 0x4C gives
// 0x944C, and 0x8F 0xB0 0xA1 gives 0x8FB0A1. The last character stays in the text, which is what
// left holds. Literals are split where a following letter such as b would be read as part of the
// hex escape.
TEST(MultibyteIteration, WalksMixedTexts) {
  struct Case {
    int line;
    const char *codePage;
    std::string bytes;
    std::vector<int32_t> codes;
    std::string left;
  } cases[] = {
      {__LINE__, "shift_jis", "a\x94\x4C" "b\x82\x6E", {0x61, 0x944C, 0x62, 0x826E}, "\x82\x6E"},
      {__LINE__, "MS932", "\xB1\x87\x40z", {0xB1, 0x8740, 0x7A}, "z"},
      {__LINE__, "EUC-JP", "\xC6\xFC\x8F\xB0\xA1\x8E\xB1", {0xC6FC, 0x8FB0A1, 0x8EB1}, "\x8E\xB1"},
      {__LINE__, "GB18030", "\xC3\xA8" "a", {0xC3A8, 0x61}, "a"},
      {__LINE__, "ISO-8859-1", "\xE9t\xE9", {0xE9, 0x74, 0xE9}, "\xE9"},
      {__LINE__, "shift_jis", "x", {0x78}, "x"},
      {__LINE__, "shift_jis", "", {}, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    std::string left;
    EXPECT_EQ(c.codes, walk(c.codePage, c.bytes, &left));
    EXPECT_EQ(c.left, left);
  }
}

TEST(MultibyteIteration, NextCharDropsTheFirstCharacter) {
  char text[] = "\x61\x94\x4C\x62";
  EXPECT_EQ(0x61, GTFirstChar("shift_jis", text));
  EXPECT_EQ(0x944C, GTNextChar("shift_jis", text));
  EXPECT_STREQ("\x94\x4C\x62", text);
}

// When the rest of the text converts back to more bytes than the text has
// (substituted illegal input), the text stays as it was: it never grows.
TEST(MultibyteIteration, NextCharNeverGrowsTheText) {
  // In "\xFF\xFF" the rest after the first character is one illegal byte. Its substitute U+FFFD
  // takes three bytes, EF BF BD, but the text has only two, so the code is reported and the text
  // is not shortened.
  struct Case {
    int line;
    std::string bytes;
    int32_t next;
  } cases[] = {{__LINE__, "\xFF\xFF", 0xEFBFBD}, {__LINE__, "a\xFF", 0xEFBFBD}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    std::unique_ptr<char[]> text(new char[c.bytes.size() + 1]);
    memcpy(text.get(), c.bytes.c_str(), c.bytes.size() + 1);
    EXPECT_EQ(c.next, GTNextChar("UTF-8", text.get()));
    EXPECT_EQ(c.bytes, std::string(text.get()));
  }
}

// The result 0 also marks the end of a walk, so the value alone does not tell a caller whether the
// call failed.
TEST(MultibyteIteration, FailuresGiveZeroAndKeepTheText) {
  char text[] = "ab";
  EXPECT_EQ(0, GTFirstChar("no-such-code-page", text));
  EXPECT_EQ(0, GTNextChar("no-such-code-page", text));
  EXPECT_EQ(0, GTFirstChar(nullptr, text));
  EXPECT_EQ(0, GTNextChar(nullptr, text));
  EXPECT_EQ(0, GTFirstChar("shift_jis", nullptr));
  EXPECT_EQ(0, GTNextChar("shift_jis", nullptr));
  EXPECT_STREQ("ab", text);
}

// Each scratch allocation fails in turn. GTFirstChar then gives 0; so does
// GTNextChar, except when only its last allocation (the byte scratch for
// the shortened text) fails: it still gives the next character and leaves
// the text.
TEST(MultibyteIteration, AllocationFailures) {
  AllocFailures heap{ZEDTEST_HEAP_ALLOC, 8};
  // The callback returns true only for the complete result. A run with a failed allocation must
  // give 0 and returns false.
  AllocSweepResult first = failEachAllocation(heap, [](uint64_t n) {
    int32_t c = GTFirstChar("shift_jis", "\x94\x4C" "a");
    if (c == 0x944C) return true;
    EXPECT_EQ(0, c) << "allocation " << n;
    return false;
  });
  EXPECT_EQ(3u, first.allocs) << "one scratch of its own and two of GTUCharToMBChar";

  AllocSweepResult next = failEachAllocation(heap, [](uint64_t n) {
    // The text is built anew in each run, because a successful call shortens it.
    char text[] = "\x94\x4C" "ab";
    int32_t c = GTNextChar("shift_jis", text);
    if (c == 'a' && strcmp(text, "ab") == 0) return true;
    SCOPED_TRACE(n);
    EXPECT_STREQ("\x94\x4C" "ab", text);
    // Allocations 1 to 3 come before the next character is known, so their failure gives 0. The
    // fourth only serves to shorten the text.
    EXPECT_EQ(n == 4 ? 'a' : 0, c);
    return false;
  });
  EXPECT_EQ(4u, next.allocs);
}

// Sets LC_ALL for one scope; the character-type locale returns to C.
class LocaleEnv {
 public:
  // LC_ALL outranks LC_CTYPE and LANG, so the tested value decides whatever else the environment
  // holds.
  explicit LocaleEnv(const char *value) { setenv("LC_ALL", value, 1); }
  ~LocaleEnv() {
    unsetenv("LC_ALL");
    // Removing the variable does not undo a locale already selected in the process, so that is
    // reset separately.
    setlocale(LC_CTYPE, "C");
  }
};

TEST(Locale, QueriesFollowTheEnvironment) {
  struct Case {
    int line;
    const char *env;
    const char *full, *shortName, *charSet;
  } cases[] = {
      {__LINE__, "C", "C", "C", "ANSI_X3.4-1968"},
      {__LINE__, "C.UTF-8", "C.UTF-8", "C.UTF", "UTF-8"},
      {__LINE__, "C.utf8", "C.utf8", "C.utf", "UTF-8"},
      {__LINE__, "xx_YY.no-such-codeset", "", "", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    LocaleEnv env(c.env);
    char full[GT_LOCALE_NAME_MAX], shortName[GT_LOCALE_NAME_MAX], charSet[GT_LOCALE_NAME_MAX];
    // The fill leaves no terminator in the buffers, so an empty result passes only if the query
    // wrote one.
    memset(full, 'x', sizeof full);
    memset(shortName, 'x', sizeof shortName);
    EXPECT_EQ(0, GTGetSystemFullLocale(full));
    EXPECT_STREQ(c.full, full);
    EXPECT_EQ(0, GTGetSystemLocale(shortName));
    EXPECT_STREQ(c.shortName, shortName);
    EXPECT_EQ(0, GTGetSystemCharSet(charSet));
    if (c.charSet != nullptr) {
      EXPECT_STREQ(c.charSet, charSet);
    }
  }
  LocaleEnv posix("POSIX");
  char full[GT_LOCALE_NAME_MAX];
  GTGetSystemFullLocale(full);
  // A null locale argument asks for the current name without changing it. The expected name is not
  // fixed here because a platform may report POSIX as C.
  EXPECT_STREQ(setlocale(LC_CTYPE, nullptr), full) << "the name as the platform reports it";
}

TEST(Locale, CharSetNameRewriteAndBounds) {
  struct Case {
    int line;
    std::string in, out;
  } cases[] = {
      {__LINE__, "646", "ISO8859-1"},     {__LINE__, "6460", "6460"},
      {__LINE__, "ISO646", "ISO646"},     {__LINE__, "UTF-8", "UTF-8"},
      {__LINE__, "", ""},
      {__LINE__, std::string(300, 'n'), std::string(GT_LOCALE_NAME_MAX - 1, 'n')},
      {__LINE__, std::string(GT_LOCALE_NAME_MAX, 'n'), std::string(GT_LOCALE_NAME_MAX - 1, 'n')},
      {__LINE__, std::string(GT_LOCALE_NAME_MAX - 1, 'n'),
       std::string(GT_LOCALE_NAME_MAX - 1, 'n')},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    // Sixteen guard bytes follow the permitted size. Names that are too long are cut to
    // GT_LOCALE_NAME_MAX - 1 bytes, leaving room for the terminator.
    std::vector<char> buf(GT_LOCALE_NAME_MAX + 16, '#');
    copyCharSetName(c.in.c_str(), buf.data());
    EXPECT_EQ(c.out, std::string(buf.data()));
    for (size_t i = GT_LOCALE_NAME_MAX; i < buf.size(); ++i) ASSERT_EQ('#', buf[i]) << i;
    std::vector<char> loc(GT_LOCALE_NAME_MAX + 16, '#');
    copyLocaleName(c.in.c_str(), loc.data());
    // copyLocaleName cuts at the same length but rewrites nothing: "646" stays "646" here, while
    // copyCharSetName turns it into "ISO8859-1".
    EXPECT_EQ(c.in.substr(0, GT_LOCALE_NAME_MAX - 1), std::string(loc.data()));
    for (size_t i = GT_LOCALE_NAME_MAX; i < loc.size(); ++i) ASSERT_EQ('#', loc[i]) << i;
  }
}

}  // namespace
