// The directory-name (DND, DNS), entry-id (EID), error (E) and IP forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "formatters/formatters.h"
#include "fmt_call.h"
#include "core/glot_internal.h"
#include "test_support.h"

using namespace gtest_support;

namespace {

using fmt_call::kCanary;
using fmt_call::Outcome;
using fmt_call::Wide;

// An encoder that must never be called by these forms.
int32_t failingEncoder(const void *, int32_t, size_t *, GTUChar *) {
  // Records a failure as soon as it runs, so passing it to a form proves that the form does not
  // turn to the encoder.
  ADD_FAILURE() << "encoder called";
  return -1;
}

// Calls a formatter as the output builder does (see fmt_call.h), with the
// arguments these forms use first.
Outcome call(GTFormatFn fn, const char *name, int32_t flags, const void *value, size_t room = 4096,
             int32_t width = -1, int32_t precision = -1, GTEncodeFn encoder = nullptr) {
  return fmt_call::call(fn, name, width, precision, flags, value, room, encoder);
}

// --------------------------------------------------------------- DND, DNS

TEST(FormatDN, ConvertsEveryNotation) {
  // One delimiter at either end is dropped: of three dots one remains, standing between two empty
  // components, hence "." and "/". Reversal swaps components, not characters: a.b/c is split at
  // the dot alone, so its slashed form is b/c/a. In CN=a,,OU=b the skip after the first comma runs
  // over the second comma and OU to the next '=', so b follows a and no empty component arises.
  struct Case {
    int line;
    const char16_t *name;
    const char16_t *dnd;
    const char16_t *dns;
  } cases[] = {
      {__LINE__, u"admin.dept.hq", u"admin.dept.hq", u"hq/dept/admin"},
      {__LINE__, u"hq/dept/admin", u"admin.dept.hq", u"hq/dept/admin"},
      {__LINE__, u"CN=admin,OU=dept,O=hq", u"admin.dept.hq", u"hq/dept/admin"},
      // '=' comes first, so the dots belong to one value.
      {__LINE__, u"CN=admin.OU=dept.O=hq", u"admin.OU=dept.O=hq", u"admin.OU=dept.O=hq"},
      {__LINE__, u".admin.dept.", u"admin.dept", u"dept/admin"},
      {__LINE__, u"/hq/dept", u"dept.hq", u"hq/dept"},
      {__LINE__, u"a..b", u"a..b", u"b//a"},
      {__LINE__, u"a//b", u"b..a", u"a//b"},
      {__LINE__, u"admin..", u"admin.", u"/admin"},
      {__LINE__, u"admin", u"admin", u"admin"},
      {__LINE__, u"a,b", u"a,b", u"a,b"},
      {__LINE__, u"", u"", u""},
      {__LINE__, u".", u"", u""},
      {__LINE__, u"/", u"", u""},
      {__LINE__, u"..", u"", u""},
      {__LINE__, u"...", u".", u"/"},
      {__LINE__, u"CN=", u"", u""},
      {__LINE__, u"=a", u"a", u"a"},
      // Only the first delimiter chooses the notation.
      {__LINE__, u"a.b/c", u"a.b/c", u"b/c/a"},
      {__LINE__, u"a/b.c", u"b.c.a", u"a/b.c"},
      {__LINE__, u"x/CN=a", u"CN=a.x", u"x/CN=a"},
      // Typed: after each ',' the type is skipped up to its '='.
      {__LINE__, u"CN=a=b,OU=c", u"a=b.c", u"c/a=b"},
      {__LINE__, u"CN=a,", u"a", u"a"},
      {__LINE__, u"CN=a,b", u"a", u"a"},
      {__LINE__, u"CN=a,OU=", u"a", u"a"},
      {__LINE__, u"CN=,OU=b", u".b", u"b/"},
      {__LINE__, u"CN=a,,OU=b", u"a.b", u"b/a"},
      {__LINE__, u"CN=a/b,O=c", u"a/b.c", u"c/a/b"},
      // Units beyond ASCII are plain text.
      {__LINE__, u"\u00e9quipe.\u6771\u4eac", u"\u00e9quipe.\u6771\u4eac",
       u"\u6771\u4eac/\u00e9quipe"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    for (const char *form : {"DND", "DNS"}) {
      SCOPED_TRACE(form);
      std::u16string expected = form[2] == 'S' ? c.dns : c.dnd;
      Outcome o = call(formatDN, form, 0, W(c.name));
      ASSERT_EQ(GT_SUCCESS, o.rc);
      EXPECT_EQ(Utf8(expected), Utf8(o.text));
      EXPECT_TRUE(o.inBounds);
      o = call(formatDN, form, FL_TAGS, W(c.name));
      ASSERT_EQ(GT_SUCCESS, o.rc);
      EXPECT_EQ(Utf8(u"<DN>" + expected + u"</DN>"), Utf8(o.text));

      // _formatDN is given no room count, so the block must be large enough. The input's length
      // plus a terminator suffices, as types are dropped and separators replaced one for one.
      std::vector<GTUChar> result(std::char_traits<char16_t>::length(c.name) + 1, kCanary);
      EXPECT_EQ(GT_SUCCESS, _formatDN(W(c.name), form[2] == 'S' ? FT_DNS : FT_DND, result.data()));
      EXPECT_EQ(Utf8(expected), Utf8(result.data()));
    }
  }
}

TEST(FormatDN, NameDecidesTheKindSafely) {
  // Only a third character 'S' gives the slashed notation; short names of
  // a caller's own form are not read past their end.
  struct Case {
    int line;
    const char *name;
    const char *expected;
  } cases[] = {
      {__LINE__, "DNS", "c/b/a"}, {__LINE__, "DND", "a.b.c"}, {__LINE__, "xxS", "c/b/a"},
      {__LINE__, "DNs", "a.b.c"}, {__LINE__, "D", "a.b.c"},   {__LINE__, "", "a.b.c"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    std::string name = c.name;  // exactly sized for AddressSanitizer
    Outcome o = call(formatDN, name.c_str(), 0, W(u"a.b.c"));
    ASSERT_EQ(GT_SUCCESS, o.rc);
    EXPECT_EQ(c.expected, Utf8(o.text));
  }
}

// Beyond 255 units and 48 components the whole name is still rendered.
TEST(FormatDN, RendersLongNamesInFull) {
  struct Case {
    int line;
    size_t components;
    size_t unitsEach;
  } cases[] = {
      {__LINE__, 48, 4},   {__LINE__, 49, 1},    {__LINE__, 300, 3},
      {__LINE__, 1, 5000}, {__LINE__, 20000, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::u16string> parts;
    // Neighbouring components get different letters, so a wrong order would show; the letters
    // repeat only after 26 components.
    for (size_t i = 0; i < c.components; ++i)
      parts.push_back(Wide(std::string(c.unitsEach, static_cast<char>('a' + i % 26))));
    // Builds one notation of the same name. reverse puts the last component first, as the slashed
    // form requires, and typePrefix goes before each component, so typed becomes OU=aaa,OU=bbb and
    // so on for components of three units.
    auto join = [&](bool reverse, char16_t sep, const std::u16string &typePrefix) {
      std::u16string s;
      for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) s += sep;
        s += typePrefix + parts[reverse ? parts.size() - 1 - i : i];
      }
      return s;
    };
    const std::u16string dotted = join(false, u'.', u""), slashed = join(true, u'/', u"");
    const std::u16string typed = join(false, u',', u"OU=");
    // The three notations of a name must give the same two results. With a single component there
    // is no separator, so the dotted and slashed inputs coincide.
    for (const std::u16string *input : {&dotted, &slashed, &typed}) {
      for (const char *form : {"DND", "DNS"}) {
        SCOPED_TRACE(form);
        const std::u16string &expected = form[2] == 'S' ? slashed : dotted;
        // The opening tag takes 4 units, the closing one 5 and the terminator 1, hence 10. With 9
        // the call must fail and report the length without the terminator, which then equals the
        // room.
        Outcome o = call(formatDN, form, FL_TAGS, input->c_str(), expected.size() + 10);
        ASSERT_EQ(GT_SUCCESS, o.rc);
        EXPECT_TRUE(o.inBounds);
        EXPECT_EQ(u"<DN>" + expected + u"</DN>", o.text);
        o = call(formatDN, form, FL_TAGS, input->c_str(), expected.size() + 9);
        EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, o.rc);
        EXPECT_EQ(expected.size() + 9, o.remaining);
        EXPECT_TRUE(o.untouched);
      }
    }
  }
}

TEST(FormatDN, ReportsTheLengthItNeedsWhenTheRoomIsShort) {
  // admin.dept.hq has 5 + 1 + 4 + 1 + 2 = 13 units, and the tags add 9 to make 22. The typed name
  // counts by its converted text, not by its own 21 units.
  struct Case {
    int line;
    const char *form;
    const char16_t *name;
    int32_t flags;
    size_t units;
  } cases[] = {
      {__LINE__, "DND", u"admin.dept.hq", FL_TAGS, 22},
      {__LINE__, "DNS", u"CN=admin,OU=dept,O=hq", 0, 13},
      {__LINE__, "DND", u"", FL_TAGS, 9},
      {__LINE__, "DND", u"", 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Outcome fits = call(formatDN, c.form, c.flags, W(c.name), c.units + 1);
    EXPECT_EQ(GT_SUCCESS, fits.rc);
    EXPECT_EQ(c.units, fits.remaining);
    EXPECT_TRUE(fits.inBounds);
    // An empty text fits in a room of 1, so the failing rooms of the loop do not apply to it.
    if (c.units == 0) continue;
    for (size_t room : {c.units, size_t{1}, size_t{0}}) {
      SCOPED_TRACE(room);
      Outcome o = call(formatDN, c.form, c.flags, W(c.name), room);
      EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, o.rc);
      EXPECT_EQ(c.units, o.remaining);
      EXPECT_TRUE(o.untouched);
    }
  }
  // An empty result still needs the terminator's unit.
  Outcome o = call(formatDN, "DND", 0, W(u"."), 0);
  // Here the reported length is 0 although the call failed, so only the return code tells that the
  // text did not fit.
  EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, o.rc);
  EXPECT_EQ(0u, o.remaining);
}

// Width, precision, the other flags and the encoder change nothing here.
TEST(FormatterInputs, OnlyTagsAndSizeModifiersCount) {
  // FL_SHORT and FL_INT64 are left out, because they tell formatEID how many bytes to read at the
  // slot; with FL_INT64 it would read 8 bytes where id has 4.
  const int32_t noise =
      FL_LEFT | FL_PLUS | FL_SPACE | FL_ALT | FL_ZERO | FL_ENCODE | FL_LONG | FL_LONGDBL;
  Outcome o = call(formatDN, "DNS", noise | FL_TAGS, W(u"a.b"), 100, 20, 1, failingEncoder);
  ASSERT_EQ(GT_SUCCESS, o.rc);
  EXPECT_EQ(u"<DN>b/a</DN>", o.text);
  uint32_t id = 0x1A2B;
  o = call(formatEID, "EID", noise, &id, 100, 20, 1, failingEncoder);
  ASSERT_EQ(GT_SUCCESS, o.rc);
  EXPECT_EQ(u"0X00001A2B", o.text);
  // formatError needs a started library, unlike the two forms above, which are called before it is
  // started.
  Library lib;
  ASSERT_EQ(GT_SUCCESS, lib.rc);
  o = call(formatError, "E", noise, "disk full", 100, 20, 1, failingEncoder);
  ASSERT_EQ(GT_SUCCESS, o.rc);
  EXPECT_EQ(u"disk full", o.text);
}

// -------------------------------------------------------------------- EID

TEST(FormatEID, RendersTheLow32BitsAsEightHexDigits) {
  // FL_SHORT wins when FL_INT64 is set too, and its value is widened without sign: 0x8001 gives
  // 0X00008001. From 8 bytes the upper half is dropped, so 0xFFFFFFFF00000000 renders as eight
  // zeros.
  struct Case {
    int line;
    int32_t flags;
    uint64_t value;  // stored in exactly the slot size the flags say
    const char16_t *expected;
  } cases[] = {
      {__LINE__, 0, 0x1A2B, u"0X00001A2B"},
      {__LINE__, 0, 0, u"0X00000000"},
      {__LINE__, 0, 4294967295u, u"0XFFFFFFFF"},
      {__LINE__, 0, 0xabcdef01, u"0XABCDEF01"},
      {__LINE__, FL_SHORT, 0xFFFF, u"0X0000FFFF"},
      {__LINE__, FL_SHORT, 0x8001, u"0X00008001"},
      {__LINE__, FL_SHORT | FL_INT64, 0x1234, u"0X00001234"},
      {__LINE__, FL_INT64, 0x123456789ABCDEF0ull, u"0X9ABCDEF0"},
      {__LINE__, FL_INT64, 0xFFFFFFFF00000000ull, u"0X00000000"},
      {__LINE__, FL_TAGS, 0x1A2B, u"<EID>0X00001A2B</EID>"},
      {__LINE__, FL_TAGS | FL_SHORT, 7, u"<EID>0X00000007</EID>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    // A block of exactly the slot's size, so an over-read shows.
    size_t size = (c.flags & FL_SHORT) ? 2 : (c.flags & FL_INT64) ? 8 : 4;
    std::vector<unsigned char> block(size);
    // The value is narrowed to the slot's type before the copy, because taking the first bytes of
    // the 64-bit value would give its low part only on a little-endian machine.
    if (size == 2) {
      uint16_t v = static_cast<uint16_t>(c.value);
      memcpy(block.data(), &v, 2);
    } else if (size == 4) {
      uint32_t v = static_cast<uint32_t>(c.value);
      memcpy(block.data(), &v, 4);
    } else {
      memcpy(block.data(), &c.value, 8);
    }
    Outcome o = call(formatEID, "EID", c.flags, block.data());
    ASSERT_EQ(GT_SUCCESS, o.rc);
    EXPECT_EQ(Utf8(c.expected), Utf8(o.text));
  }
}

TEST(FormatEID, ReportsTheLengthItNeedsWhenTheRoomIsShort) {
  uint32_t id = 0x1A2B;
  for (int32_t flags : {0, FL_TAGS}) {
    // 0X and eight digits make 10 units; the opening tag adds 5 and the closing tag 6.
    size_t units = flags ? 21 : 10;
    SCOPED_TRACE(units);
    Outcome fits = call(formatEID, "EID", flags, &id, units + 1);
    EXPECT_EQ(GT_SUCCESS, fits.rc);
    EXPECT_EQ(units, fits.remaining);
    EXPECT_TRUE(fits.inBounds);
    for (size_t room : {units, size_t{0}}) {
      Outcome o = call(formatEID, "EID", flags, &id, room);
      EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, o.rc);
      EXPECT_EQ(units, o.remaining);
      EXPECT_TRUE(o.untouched);
    }
  }
}

TEST(FormatEID, MissingValueIsABadArgument) {
  Outcome o = call(formatEID, "EID", 0, nullptr);
  EXPECT_EQ(GT_ERR_BAD_ARGUMENT, o.rc);
  EXPECT_EQ(0u, o.remaining);
  EXPECT_TRUE(o.untouched);
}

// ---------------------------------------------------------------------- E

using FormatError = StartedLibrary;

TEST_F(FormatError, CopiesTheTextUnchanged) {
  // A null text renders as an empty one. The literal is split after \x9f because a hex escape
  // takes in every hex digit that follows, and the e of "er" would be read as part of it.
  struct Case {
    int line;
    const char *text;
    int32_t flags;
    const char16_t *expected;
  } cases[] = {
      {__LINE__, "disk full", 0, u"disk full"},
      {__LINE__, "disk full", FL_TAGS, u"<error>disk full</error>"},
      {__LINE__, "", 0, u""},
      {__LINE__, "", FL_TAGS, u"<error></error>"},
      {__LINE__, nullptr, 0, u""},
      {__LINE__, "-7999", 0, u"-7999"},  // numbers are not looked up
      {__LINE__,
       "Datei gr\xc3\xb6\xc3\x9f"
       "er",
       0, u"Datei gr\u00f6\u00dfer"},
      {__LINE__, "\xe6\x9d\xb1\xe4\xba\xac", FL_TAGS, u"<error>\u6771\u4eac</error>"},
      {__LINE__, "\xf0\x9f\x98\x80!", 0, u"\U0001F600!"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Outcome o = call(formatError, "E", c.flags, c.text);
    ASSERT_EQ(GT_SUCCESS, o.rc);
    EXPECT_EQ(Utf8(c.expected), Utf8(o.text));
    EXPECT_TRUE(o.inBounds);
  }
}

TEST_F(FormatError, ReportsUnitsNotBytesWhenTheRoomIsShort) {
  // Lengths count units after conversion. The opening tag has 7 and the closing one 8, so the
  // tagged disk full needs 9 + 15 = 24. The character of 4 bytes becomes two units, giving 2 + 15
  // = 17.
  struct Case {
    int line;
    const char *text;
    int32_t flags;
    size_t units;
  } cases[] = {
      {__LINE__, "disk full", 0, 9},
      {__LINE__, "disk full", FL_TAGS, 24},
      {__LINE__,
       "gr\xc3\xb6\xc3\x9f"
       "er",
       0, 6},                                       // 8 bytes, 6 units
      {__LINE__, "\xf0\x9f\x98\x80", FL_TAGS, 17},  // 4 bytes, a surrogate pair
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Outcome fits = call(formatError, "E", c.flags, c.text, c.units + 1);
    EXPECT_EQ(GT_SUCCESS, fits.rc);
    EXPECT_EQ(c.units, fits.remaining);
    EXPECT_TRUE(fits.inBounds);
    for (size_t room : {c.units, size_t{0}}) {
      Outcome o = call(formatError, "E", c.flags, c.text, room);
      EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, o.rc);
      EXPECT_EQ(c.units, o.remaining);
      EXPECT_TRUE(o.untouched);
    }
  }
}

TEST_F(FormatError, FailsCleanlyWhenItsScratchCannotBeAllocated) {
  const char text[] = "disk full";
  AllocFailures everyFromNth{ZEDTEST_MALLOC, 10, true};
  // The body runs with allocations made to fail and returns true once the call has got through,
  // false to go on. Either way the block count must be back at started, so the scratch is released
  // on success as well as on failure.
  AllocSweepResult r = failEachAllocation(everyFromNth, [&](uint64_t) {
    Outcome o = call(formatError, "E", FL_TAGS, text, 100);
    EXPECT_EQ(started, liveBlocks());
    if (o.rc == GT_SUCCESS) {
      EXPECT_EQ(u"<error>disk full</error>", o.text);
      return true;
    }
    EXPECT_EQ(GT_ERR_NO_MEMORY, o.rc);
    // When memory runs out, the reported length is the 9 of the bare text; the tags, which would
    // have made it 24, are not counted.
    EXPECT_EQ(strlen(text), o.remaining);
    EXPECT_TRUE(o.untouched);
    return false;
  });
  EXPECT_EQ(1u, r.allocs);  // one scratch block per call
}

TEST(FormatErrorStopped, NeedsAStartedLibrary) {
  // A plain TEST runs without the StartedLibrary fixture, so the library is not running. The block
  // count shows that the refused call leaves no memory behind.
  int64_t before = liveBlocks();
  Outcome o = call(formatError, "E", 0, "disk full");
  EXPECT_EQ(GT_ERR_NOT_INITIALIZED, o.rc);
  EXPECT_EQ(0u, o.remaining);
  EXPECT_TRUE(o.untouched);
  EXPECT_EQ(before, liveBlocks());
}

// --------------------------------------------------------------------- IP

TEST(FormatIP, ConsumesItsArgumentAndWritesNothing) {
  for (const char *arg : {"10.0.0.1", "", "::1"}) {
    for (int32_t flags : {0, FL_TAGS}) {
      // Even a room of 0 succeeds, since not even a terminator is written. That differs from
      // formatDN, where an empty result still needs one unit.
      for (size_t room : {size_t{0}, size_t{1}, size_t{50}}) {
        Outcome o = call(formatIP, "IP", flags, arg, room);
        EXPECT_EQ(GT_SUCCESS, o.rc);
        EXPECT_EQ(0u, o.remaining);
        EXPECT_TRUE(o.untouched);
      }
    }
  }
}

// ----------------------------------------------------------- end to end

TEST(FormattersEndToEnd, RenderInsideAFormat) {
  Library lib;
  ASSERT_EQ(GT_SUCCESS, lib.rc);
  GTUChar out[300];
  size_t length = 300;
  // 0x12345 is passed as an int and the h modifier keeps its low 16 bits, giving 0X00002345. IP
  // takes up its argument and adds nothing, so a and b end up next to each other.
  ASSERT_EQ(GT_SUCCESS,
            GTFormatString(nullptr, true, &length, out, "%DNS[1] %EID[2] %hEID[3] %E[4] a%IP[5]b",
                           W(u"CN=admin,OU=dept,O=hq"), 0x1A2Bu, 0x12345, "disk full", "10.0.0.1"));
  EXPECT_EQ(
      "<DN>hq/dept/admin</DN> <EID>0X00001A2B</EID> <EID>0X00002345</EID> "
      "<error>disk full</error> ab",
      Utf8(out));
  EXPECT_EQ(GTUCS2strlen(out), length);

  // Width and the other flags change nothing; plain mode has no tags.
  length = 300;
  // The argument of EID has 64 bits here, and its low half is 0x10. The null for E renders as
  // nothing, so the text ends with the second bar.
  ASSERT_EQ(GT_SUCCESS, GTFormatString(nullptr, false, &length, out, "%-20DND[1]|%#08!EID[2]|%E[3]",
                                       W(u"hq/dept/admin"), 0xFFFFFFFF00000010ull,
                                       static_cast<const char *>(nullptr)));
  EXPECT_EQ("admin.dept.hq|0X00000010|", Utf8(out));

  // A name far beyond 255 units and 48 components, in full.
  std::u16string name;
  // Ten parts of 5 units, ninety of 6 and 99 dots make 689 units. Tags and terminator need 10
  // more, which the 20 spare units below cover.
  for (int i = 0; i < 100; ++i) name += (i ? u"." : u"") + Wide("part" + std::to_string(i));
  std::vector<GTUChar> big(name.size() + 20);
  length = big.size();
  ASSERT_EQ(GT_SUCCESS, GTFormatString(nullptr, true, &length, big.data(), "%DND[1]",
                                       reinterpret_cast<const GTUChar *>(name.c_str())));
  EXPECT_EQ(u"<DN>" + name + u"</DN>", U16(big.data()));

  // Too small: the engine reports the length of the whole text.
  length = 5;
  EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, GTFormatString(nullptr, true, &length, out, "id %EID[1]", 1u));
  // The text before the form takes 3 units and the tagged EID 5 + 10 + 6 = 21.
  EXPECT_EQ(24u, length);
}

}  // namespace
