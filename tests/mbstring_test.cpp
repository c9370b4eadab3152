// Multibyte string functions: results by UCS-2 unit in real code pages,
// their edge cases, and every scratch allocation failing in turn.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "test_support.h"

using namespace gtest_support;

namespace {

// A writable buffer of exactly n bytes, so that the sanitizers catch any
// write past it; filled with 'x'.
struct Exact {
  // The fill character makes a missing terminator visible, because no zero byte is there by
  // chance.
  explicit Exact(size_t n) : p(new char[n]), size(n) { memset(p.get(), 'x', n); }
  std::unique_ptr<char[]> p;
  size_t size;
  char *get() { return p.get(); }
};

// Reduces a comparison result to -1, 0 or 1, so that the tables state only the order and not the
// size of the difference.
int sign(int64_t v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

TEST(MultibyteCompare, ByUnitAcrossCodePages) {
  // The first two rows spell the same character, U+732B, in four code pages, and the third does so
  // with U+2460; they compare equal because the units are compared, not the bytes. In the fifth
  // row U+00C9 sorts before U+00E9, giving -1, but the two are equal once case is ignored. A text
  // that is a prefix of the other sorts first.
  struct Case {
    int line;
    const char *cp1, *t1, *cp2, *t2;
    int cmp, icmp;
  } cases[] = {
      {__LINE__, "shift_jis", "a\x94\x4C", "EUC-JP", "a\xC7\xAD", 0, 0},
      {__LINE__, "UTF-8", "\xE7\x8C\xAB", "GB18030", "\xC3\xA8", 0, 0},
      {__LINE__, "MS932", "\x87\x40", "UTF-8", "\xE2\x91\xA0", 0, 0},
      {__LINE__, "ISO-8859-1", "abc", "ISO-8859-1", "ABC", 1, 0},
      {__LINE__, "ISO-8859-1", "\xC9T\xC9", "UTF-8", "\xC3\xA9t\xC3\xA9", -1, 0},
      {__LINE__, "ISO-8859-1", "ab", "ISO-8859-1", "abc", -1, -1},
      {__LINE__, "ISO-8859-1", "", "ISO-8859-1", "", 0, 0},
      {__LINE__, "shift_jis", "\x94\x4C", "shift_jis", "z", 1, 1},  // U+732B > z
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.cmp, sign(GTMultiByteStrcmp(c.cp1, c.t1, c.cp2, c.t2)));
    EXPECT_EQ(c.icmp, sign(GTMultiByteStricmp(c.cp1, c.t1, c.cp2, c.t2)));
  }
  // The exact value, -2, is checked here, since the table above only looks at the sign.
  EXPECT_EQ('a' - 'c', GTMultiByteStrcmp("ISO-8859-1", "a", "ISO-8859-1", "c"))
      << "ICU's value is returned unchanged";
}

TEST(MultibyteCompare, Failures) {
  for (auto fn : {GTMultiByteStrcmp, GTMultiByteStricmp}) {
    EXPECT_EQ(GT_ERR_CONVERTER_OPEN, fn("no-such-cp", "a", "UTF-8", "a"));
    EXPECT_EQ(GT_ERR_CONVERTER_OPEN, fn("UTF-8", "a", "no-such-cp", "a"));
    // ICU itself takes a null converter name to mean the default converter; here it is refused
    // like an unknown name. A null text has a different code, so callers can tell the two mistakes
    // apart.
    EXPECT_EQ(GT_ERR_CONVERTER_OPEN, fn(nullptr, "a", "UTF-8", "a"));
    EXPECT_EQ(GT_ERR_ILLEGAL_ARGUMENT, fn("UTF-8", nullptr, "UTF-8", "a"));
    EXPECT_EQ(GT_ERR_ILLEGAL_ARGUMENT, fn("UTF-8", "a", "UTF-8", nullptr));
  }
}

TEST(MultibyteLength, BytesAndUnits) {
  // The first text has 3 single-byte letters and 3 double-byte characters: 3 + 6 = 9 bytes but 6
  // units. The byte length needs no code page, so it is still 3 in the row whose code page does
  // not exist.
  struct Case {
    int line;
    const char *cp, *text;
    size_t bytes;
    int64_t units;
  } cases[] = {
      {__LINE__, "shift_jis", "cat\x94\x4C\x82\x6E\x82\x6A", 9, 6},
      {__LINE__, "EUC-JP", "\x8F\xB0\xA1", 3, 1},
      {__LINE__, "GB18030", "\x90\x30\x81\x30", 4, 2},  // a surrogate pair
      {__LINE__, "UTF-8", "", 0, 0},
      {__LINE__, "no-such-cp", "abc", 3, GT_ERR_CONVERTER_OPEN},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.bytes, GTMultiByteStrblen(c.text));
    EXPECT_EQ(c.units, GTMultiByteStrclen(c.cp, c.text));
  }
  // A null text counts as 0 bytes, because the unsigned result has no room for an error code; the
  // unit count returns one instead.
  EXPECT_EQ(0u, GTMultiByteStrblen(nullptr));
  EXPECT_EQ(GT_ERR_ILLEGAL_ARGUMENT, GTMultiByteStrclen("UTF-8", nullptr));
}

TEST(MultibyteStrrchr, CopiesTheTailFromTheLastOccurrence) {
  // The code holds the character's bytes with the first one highest: 0x944C stands for 94 4C. It
  // may come from another code page than the text, as with 0xC7AD from EUC-JP, while the tail is
  // written in the code page of the text.
  struct Case {
    int line;
    const char *cp;
    std::string text;
    const char *charCp;
    int32_t code;
    const char *tail;  // null: no result
  } cases[] = {
      {__LINE__, "shift_jis", "a\x94\x4C" "b\x94\x4C" "c", "shift_jis", 0x944C, "\x94\x4C" "c"},
      {__LINE__, "shift_jis", "a\x94\x4C" "b", "EUC-JP", 0xC7AD, "\x94\x4C" "b"},
      {__LINE__, "shift_jis", "xyz", "shift_jis", 'x', "xyz"},
      {__LINE__, "shift_jis", "xyz", "shift_jis", 'z', "z"},
      {__LINE__, "EUC-JP", "\x8F\xB0\xA1!", "UTF-8", 0xE4B8, nullptr},  // incomplete code
      {__LINE__, "shift_jis", "", "shift_jis", 'a', nullptr},
      {__LINE__, "shift_jis", "abc", "shift_jis", 'd', nullptr},
      {__LINE__, "shift_jis", "abc", "shift_jis", 0, nullptr},
      {__LINE__, "no-such-cp", "abc", "shift_jis", 'a', nullptr},
      {__LINE__, "shift_jis", "abc", "no-such-cp", 'a', nullptr},
      // The tail converts back to as many bytes as the buffer holds, with no
      // room for a terminator: no result rather than an unterminated one.
      {__LINE__, "UTF-8", "\xFF\xFF", "UTF-8", 0xFF, nullptr},
      {__LINE__, "UTF-8", "\xFF\xFF" "a", "UTF-8", 0xFF, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    // The function is not told the buffer's size, so the caller has to supply the text's bytes
    // plus one. In the row with two FF bytes that makes 3, and the tail, one substitute character
    // of 3 bytes in UTF-8, fills them without leaving room for the terminator.
    Exact out(c.text.size() + 1);
    char *r = GTMultiByteStrrchr(c.cp, c.text.c_str(), c.charCp, c.code, out.get());
    if (c.tail == nullptr) {
      EXPECT_EQ(nullptr, r);
    } else {
      EXPECT_EQ(out.get(), r);
      EXPECT_STREQ(c.tail, out.get());
    }
  }
  char out[4];
  EXPECT_EQ(nullptr, GTMultiByteStrrchr("UTF-8", nullptr, "UTF-8", 'a', out));
  EXPECT_EQ(nullptr, GTMultiByteStrrchr("UTF-8", "a", "UTF-8", 'a', nullptr));
}

TEST(MultibyteStrstr, PointsIntoTheText) {
  // Offsets count bytes of the original text, although the search runs on units. In the first row
  // three letters, one double-byte character and d come before the match: 3 + 2 + 1 = 6.
  struct Case {
    int line;
    const char *cp1;
    std::string text;
    const char *cp2, *sub;
    long offset;  // -1: null
  } cases[] = {
      {__LINE__, "shift_jis", "abc\x94\x4C" "d\x82\x6E" "e", "shift_jis", "\x82\x6E", 6},
      {__LINE__, "shift_jis", "abc\x94\x4C" "d\x82\x6E" "e", "UTF-8", "\xE7\x8C\xAB" "d", 3},
      {__LINE__, "EUC-JP", "\x8F\xB0\xA1\xC7\xAD", "shift_jis", "\x94\x4C", 3},
      {__LINE__, "GB18030", "\x90\x30\x81\x30x", "ISO-8859-1", "x", 4},
      {__LINE__, "shift_jis", "abc", "shift_jis", "", 0},
      {__LINE__, "shift_jis", "", "shift_jis", "", 0},
      {__LINE__, "shift_jis", "abc", "shift_jis", "abcd", -1},
      {__LINE__, "shift_jis", "abc", "shift_jis", "d", -1},
      {__LINE__, "no-such-cp", "abc", "shift_jis", "a", -1},
      {__LINE__, "shift_jis", "abc", "no-such-cp", "a", -1},
      // Substituted illegal bytes: an offset is given only while the tail
      // converts back inside the text.
      {__LINE__, "UTF-8", "a\xFF\xFF" "b", "UTF-8", "b", 3},
      {__LINE__, "UTF-8", "a\xFF\xFF" "b", "UTF-8", "\xFF", -1},
      {__LINE__, "UTF-8", "\xFF\xFF", "UTF-8", "\xFF", -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    const char *text = c.text.c_str();
    // Illegal bytes make the converted tail longer than the original. In a FF FF b the tail from b
    // is 1 byte, which gives 4 - 1 = 3. The tail from the first FF is 3 + 3 + 1 = 7 bytes, more
    // than the text's 4, so there is no offset to return.
    char *r = GTMultiByteStrstr(c.cp1, text, c.cp2, c.sub);
    if (c.offset < 0) {
      EXPECT_EQ(nullptr, r);
    } else {
      EXPECT_EQ(text + c.offset, r);
    }
  }
  EXPECT_EQ(nullptr, GTMultiByteStrstr("UTF-8", nullptr, "UTF-8", "a"));
  EXPECT_EQ(nullptr, GTMultiByteStrstr("UTF-8", "a", "UTF-8", nullptr));
}

TEST(MultibyteStrupr, UpperCasesByUnit) {
  // Sharp s would become two units, and a change in the number of units is refused. U+0250 grows
  // from 2 bytes to 3 in upper case: followed by a it needs 3 + 1 = 4 bytes, just what the buffer
  // holds, while two of them need 6 and the buffer has 5.
  struct Case {
    int line;
    const char *cp;
    std::string src;
    int64_t rc;
    std::string out;  // the bytes written, for rc >= 0
  } cases[] = {
      {__LINE__, "ISO-8859-1", "abc", 3, "ABC"},
      {__LINE__, "ISO-8859-1", "\xE9t\xE9", 3, "\xC9T\xC9"},
      {__LINE__, "shift_jis", "\x82\x81z\x94\x4C", 5, "\x82\x60Z\x94\x4C"},  // fullwidth a
      {__LINE__, "UTF-8", "", 0, ""},
      {__LINE__, "UTF-8", "\xC3\x9F", GT_ERR_UNICODE_FAILURE, ""},  // sharp s: SS
      {__LINE__, "no-such-cp", "abc", GT_ERR_CONVERTER_OPEN, ""},
      // Same units, more bytes: exactly full is unterminated (the result
      // gives the length); beyond that the buffer is too small.
      {__LINE__, "UTF-8", "\xC9\x90" "a", 4, "\xE2\xB1\xAF" "A"},
      {__LINE__, "UTF-8", "\xC9\x90\xC9\x90", GT_ERR_BUFFER_TOO_SMALL, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Exact out(c.src.size() + 1);
    // A start value that no row produces, so that a length written on a failed call is noticed.
    size_t len = 77;
    int64_t rc = GTMultiByteStrupr(c.cp, c.src.c_str(), &len, out.get());
    EXPECT_EQ(c.rc, rc);
    if (rc >= 0) {
      EXPECT_EQ(static_cast<size_t>(rc), len);
      // Built with an explicit length because a result that exactly fills the buffer has no
      // terminator; the check below asks for one only where a byte is left for it.
      EXPECT_EQ(c.out, std::string(out.get(), len));
      if (len < out.size) {
        EXPECT_EQ(0, out.get()[len]);
      }
    } else {
      EXPECT_EQ(77u, len) << "the length is kept on failure";
    }
  }
  size_t len = 0;
  char out[4];
  EXPECT_EQ(GT_ERR_ILLEGAL_ARGUMENT, GTMultiByteStrupr("UTF-8", nullptr, &len, out));
  EXPECT_EQ(GT_ERR_ILLEGAL_ARGUMENT, GTMultiByteStrupr("UTF-8", "a", nullptr, out));
  EXPECT_EQ(GT_ERR_ILLEGAL_ARGUMENT, GTMultiByteStrupr("UTF-8", "a", &len, nullptr));
}

TEST(MultibyteStrncpy, CopiesLeadingUnits) {
  // The count is in units, so 2 copies a and one double-byte character, 3 bytes in all. The value
  // 2^32 + 1 has the low 32 bits 1 and would copy only "a" if it were cut down.
  struct Case {
    int line;
    const char *cp;
    std::string src;
    size_t count;
    const char *out;  // null: no result
  } cases[] = {
      {__LINE__, "shift_jis", "a\x94\x4C" "b", 2, "a\x94\x4C"},
      {__LINE__, "shift_jis", "a\x94\x4C" "b", 3, "a\x94\x4C" "b"},
      {__LINE__, "shift_jis", "a\x94\x4C" "b", 99, "a\x94\x4C" "b"},
      {__LINE__, "shift_jis", "a\x94\x4C" "b", 0, ""},
      {__LINE__, "shift_jis", "", 5, ""},
      {__LINE__, "EUC-JP", "\x8F\xB0\xA1\xC7\xAD", 1, "\x8F\xB0\xA1"},
      // Counts beyond 32 bits copy the whole text, not what their low bits say.
      {__LINE__, "shift_jis", "abc", SIZE_MAX, "abc"},
      {__LINE__, "shift_jis", "abc", (size_t{1} << 32) + 1, "abc"},
      {__LINE__, "no-such-cp", "abc", 1, nullptr},
      // One substituted byte converts back to three: no room for a terminator.
      {__LINE__, "UTF-8", "\xFF\xFF", 1, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Exact out(c.src.size() + 1);
    char *r = GTMultiByteStrncpy(out.get(), c.cp, c.src.c_str(), c.count);
    if (c.out == nullptr) {
      EXPECT_EQ(nullptr, r);
    } else {
      EXPECT_EQ(out.get(), r);
      EXPECT_STREQ(c.out, out.get());
    }
  }
  char out[4];
  EXPECT_EQ(nullptr, GTMultiByteStrncpy(nullptr, "UTF-8", "a", 1));
  EXPECT_EQ(nullptr, GTMultiByteStrncpy(out, "UTF-8", nullptr, 1));
}

// Fails each scratch allocation of op in turn; op returns true on its
// normal result and checks its failure form itself otherwise.
void failEachAllocation(const char *what, uint64_t allocs, const std::function<bool()> &op) {
  SCOPED_TRACE(what);
  // The outer name is qualified because this wrapper is called the same. The number of the run is
  // dropped, as the operations behave alike in each.
  AllocSweepResult r = gtest_support::failEachAllocation({ZEDTEST_HEAP_ALLOC}, [&](uint64_t) { return op(); });
  // The first count is the scratch allocations of a normal run, the second the runs that reported
  // a failure. They must be equal, so a failed allocation that the function passed over in silence
  // is noticed. A change in the number of scratch buffers means changing the figures below.
  EXPECT_EQ(allocs, r.allocs);
  EXPECT_EQ(allocs, r.failedRuns);
}

TEST(MultibyteAllocationFailure, EveryScratchInTurn) {
  const char *sj = "shift_jis";
  // One double-byte character between two letters: 4 bytes and 3 units. The literal is split so
  // that b is not read as a further hex digit.
  const char *text = "a\x94\x4C" "b";
  // Turns a numeric result into the answer the sweep needs: true for the wanted value, otherwise
  // false after checking that the code is the one for lack of memory.
  auto numeric = [](int64_t rc, int64_t want) {
    if (rc == want) return true;
    EXPECT_EQ(GT_ERR_NO_MEMORY, rc);
    return false;
  };
  failEachAllocation("GTMultiByteStrcmp", 2, [&] {
    return numeric(GTMultiByteStrcmp(sj, text, sj, text), 0);
  });
  failEachAllocation("GTMultiByteStricmp", 2, [&] {
    return numeric(GTMultiByteStricmp(sj, "abc", sj, "ABC"), 0);
  });
  failEachAllocation("GTMultiByteStrclen", 1, [&] {
    return numeric(GTMultiByteStrclen(sj, text), 3);
  });
  failEachAllocation("GTMultiByteStrupr", 2, [&] {
    char out[8] = "";
    size_t len = 99;
    bool ok = numeric(GTMultiByteStrupr(sj, text, &len, out), 4);
    // A failed call must leave the caller's length alone, here at its start value 99.
    if (!ok) {
      EXPECT_EQ(99u, len);
    }
    return ok && std::string(out) == "A\x94\x4C" "B";
  });
  failEachAllocation("GTMultiByteStrrchr", 3, [&] {
    char out[8];
    char *r = GTMultiByteStrrchr(sj, text, sj, 0x944C, out);
    // Failure is a null pointer for the functions that return one, so the comparison alone yields
    // false on such a run. The text is only looked at once the pointer has matched.
    return r == out && std::string(out) == "\x94\x4C" "b";
  });
  failEachAllocation("GTMultiByteStrstr", 3, [&] {
    return GTMultiByteStrstr(sj, text, sj, "b") == text + 3;
  });
  failEachAllocation("GTMultiByteStrncpy", 2, [&] {
    char out[8];
    char *r = GTMultiByteStrncpy(out, sj, text, 2);
    return r == out && std::string(out) == "a\x94\x4C";
  });
}

}  // namespace
