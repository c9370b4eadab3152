// glot.hpp: typed arguments checked against every form, exact output,
// catalogs with fallback, and the release of everything the wrappers take.
#include <gtest/gtest.h>

#include <unicode/ustring.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "glot.hpp"
#include "test_support.h"

using namespace gtest_support;
using namespace std::chrono;

namespace {

// Data files of the catalog tests, reached by going up two directories from GLOT_TEST_DATA. The
// trailing slash is needed because the tests append file names directly.
const std::string kCatalogs = std::string(GLOT_TEST_DATA) + "/../../examples/catalog/";

// Fixture for tests that need a running library. GoogleTest builds a new fixture for each test, so
// the library is held from before the test body starts until after it ends. The constructor checks
// nothing, so each test asserts lib.ok() itself, or has SetUp do it.
class Cpp : public ::testing::Test {
 protected:
  glot::Library lib;
};

// One sample of each argument type; every integer is 7, so acceptance
// below depends on the type alone.
const auto kSamples = std::make_tuple(
    int8_t{7}, int16_t{7}, int32_t{7}, int64_t{7}, uint8_t{7}, uint16_t{7}, uint32_t{7},
    uint64_t{7}, 1.5f, 2.5, 3.5L, 'a', u'b', "text", std::string("text"), std::string_view("text"),
    u"text", std::u16string(u"text"), std::u16string_view(u"text"),
    system_clock::time_point(seconds(1136214245)));
// Ties the table below to the samples: a new sample needs one more character in every takes
// string, in the same place.
constexpr size_t kTypes = std::tuple_size<decltype(kSamples)>::value;

// For each form, which sample types it takes (y) and refuses (.), in the
// order of kSamples: 8 integers, float double long-double, char char16_t,
// 3 UTF-8 strings, 3 UCS-2 strings, a time point.
struct FormRow {
  // The row's own __LINE__, put in the trace so that a failure points at the table row and not at
  // the shared loop.
  int line;
  const char *format;
  const char *takes;
};
// Each format must hold one conversion and end in exactly "[1]": MismatchedTranslationsNeverCrash
// cuts off the last three characters to get the bare form, so "%hd[1]" becomes "%hd".
const FormRow kForms[] = {
    {__LINE__, "%d[1]", "yyyyyyyy............"},
    {__LINE__, "%hd[1]", "yyyyyyyy............"},
    {__LINE__, "%ld[1]", "yyyyyyyy............"},
    {__LINE__, "%!d[1]", "yyyyyyyy............"},
    {__LINE__, "%u[1]", "yyyyyyyy............"},
    {__LINE__, "%hu[1]", "yyyyyyyy............"},
    {__LINE__, "%!u[1]", "yyyyyyyy............"},
    {__LINE__, "%x[1]", "yyyyyyyy............"},
    {__LINE__, "%X[1]", "yyyyyyyy............"},
    {__LINE__, "%o[1]", "yyyyyyyy............"},
    {__LINE__, "%EID[1]", "yyyyyyyy............"},
    {__LINE__, "%f[1]", "........yyy........."},
    {__LINE__, "%Lf[1]", "........yyy........."},
    {__LINE__, "%c[1]", "...........yy......."},
    {__LINE__, "%lc[1]", "...........yy......."},
    {__LINE__, "%s[1]", ".............yyyyyy."},
    {__LINE__, "%E[1]", ".............yyyyyy."},
    {__LINE__, "%IP[1]", ".............yyyyyy."},
    {__LINE__, "%U[1]", ".............yyyyyy."},
    {__LINE__, "%DND[1]", ".............yyyyyy."},
    {__LINE__, "%DNS[1]", ".............yyyyyy."},
    {__LINE__, "%DT[1]", ".............yyyyyyy"},
    {__LINE__, "%D[1]", ".............yyyyyyy"},
    {__LINE__, "%T[1]", ".............yyyyyyy"},
};

// Walks kSamples by recursion, because std::get needs its index at compile time. Each step formats
// one sample, compares the result with takes[I] and goes on to I + 1.
template <size_t I = 0>
void checkEveryType(const char *format, const char *takes) {
  // This has to be if constexpr: with a plain if, the step for I == kTypes would still instantiate
  // std::get past the end of the tuple and not compile.
  if constexpr (I < kTypes) {
    SCOPED_TRACE(I);
    auto r = glot::format(format, std::get<I>(kSamples));
    if (takes[I] == 'y') {
      // Only the type is judged here, so success is not asserted. "text" has an accepted type for
      // %D or %IP, yet its value need not be a date or an address, and a refusal of the value does
      // not count as a message fault.
      EXPECT_FALSE(r.message_fault()) << r.reason();
    } else {
      // A refused type must be reported in full: the code, the blame on the message, the position
      // both as a number and in the reason, and no partial output.
      EXPECT_EQ(GT_ERR_BAD_ARGUMENT, r.code());
      EXPECT_TRUE(r.message_fault());
      EXPECT_EQ(1u, r.position());
      EXPECT_NE(std::string::npos, r.reason().find("position 1")) << r.reason();
      EXPECT_TRUE(r.value().empty());
    }
    checkEveryType<I + 1>(format, takes);
  }
}

TEST_F(Cpp, EveryArgumentTypeAgainstEveryForm) {
  ASSERT_TRUE(lib.ok());
  for (const FormRow &row : kForms) {
    SCOPED_TRACE(row.line);
    // Must come before checkEveryType, which reads takes[0] to takes[kTypes - 1]; a shorter string
    // would be read past its end.
    ASSERT_EQ(kTypes, strlen(row.takes));
    checkEveryType(row.format, row.takes);
  }
}

// One formatting call with what it should give. The call runs while the array is being built, so
// all results of a table exist before the first one is compared.
struct Outcome {
  int line;
  glot::Result<std::string> result;
  int32_t code;
  const char *text;  // the output, or a part of the reason
};

// Each case's code, and its exact output or a part of its reason.
template <size_t N>
void expectOutcomes(const Outcome (&cases)[N]) {
  // The array is taken by reference so that N is deduced and no count has to be kept by hand. The
  // checks are EXPECTs, so one wrong row does not hide the rows after it.
  for (const Outcome &c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.code, c.result.code()) << c.result.reason();
    // Chosen by the actual result, not the expected code: a success is compared as a whole, a
    // failure only needs the text somewhere in its reason. A row that succeeds unexpectedly
    // therefore fails on both the code and the text.
    if (c.result.ok())
      EXPECT_EQ(c.text, c.result.value());
    else
      EXPECT_NE(std::string::npos, c.result.reason().find(c.text)) << c.result.reason();
  }
}

TEST_F(Cpp, ValuesMustFitTheirConversion) {
  ASSERT_TRUE(lib.ok());
  // One third has no finite binary form, so where long double is wider than double its extra
  // digits are lost in a double. That makes %f refuse it while %Lf prints it.
  const long double third = 1.0L / 3;
  // Most rows come in pairs on both sides of a limit: 32767 passes %hd and 32768 is refused rather
  // than wrapped to -32768. What counts is the value, not the argument's type, so an int64_t of
  // 2147483647 still passes %d. A star takes its argument before the value: "%*d[1]" with 4 and 7
  // is 7 in a width of 4. In the last row 2.25 lies exactly between 2.2 and 2.3 and comes out as
  // 2.2, padded to 6.
  const Outcome cases[] = {
      {__LINE__, glot::format_utf8("%hd[1]", 32767), GT_SUCCESS, "32767"},
      {__LINE__, glot::format_utf8("%hd[1]", -32768), GT_SUCCESS, "-32768"},
      {__LINE__, glot::format_utf8("%hd[1]", 32768), GT_ERR_BAD_ARGUMENT, "32768 does not fit"},
      {__LINE__, glot::format_utf8("%hd[1]", -32769), GT_ERR_BAD_ARGUMENT, "16-bit signed"},
      {__LINE__, glot::format_utf8("%hu[1]", 65535u), GT_SUCCESS, "65535"},
      {__LINE__, glot::format_utf8("%hu[1]", 65536u), GT_ERR_BAD_ARGUMENT, "16-bit unsigned"},
      {__LINE__, glot::format_utf8("%d[1]", INT64_C(2147483647)), GT_SUCCESS, "2147483647"},
      {__LINE__, glot::format_utf8("%d[1]", INT64_C(2147483648)), GT_ERR_BAD_ARGUMENT,
       "32-bit signed"},
      {__LINE__, glot::format_utf8("%d[1]", 4000000000u), GT_ERR_BAD_ARGUMENT, "does not fit"},
      {__LINE__, glot::format_utf8("%u[1]", -1), GT_ERR_BAD_ARGUMENT, "the value -1"},
      {__LINE__, glot::format_utf8("%x[1]", UINT32_MAX), GT_SUCCESS, "ffffffff"},
      {__LINE__, glot::format_utf8("%x[1]", UINT64_C(4294967296)), GT_ERR_BAD_ARGUMENT,
       "32-bit unsigned"},
      {__LINE__, glot::format_utf8("%!x[1]", UINT64_MAX), GT_SUCCESS, "ffffffffffffffff"},
      {__LINE__, glot::format_utf8("%!d[1]", INT64_MIN), GT_SUCCESS, "-9223372036854775808"},
      {__LINE__, glot::format_utf8("%!d[1]", UINT64_MAX), GT_ERR_BAD_ARGUMENT, "64-bit signed"},
      {__LINE__, glot::format_utf8("%ld[1]", INT64_MAX), GT_ERR_BAD_ARGUMENT, "32-bit signed"},
      {__LINE__, glot::format_utf8("%l[1]", INT64_MAX), GT_SUCCESS, "9223372036854775807"},
      {__LINE__, glot::format_utf8("%ul[1]", UINT64_MAX), GT_SUCCESS, "18446744073709551615"},
      {__LINE__, glot::format_utf8("%.1f[1]", 2.5L), GT_SUCCESS, "2.5"},
      {__LINE__, glot::format_utf8("%f[1]", third), GT_ERR_BAD_ARGUMENT, "no double holds"},
      {__LINE__, glot::format_utf8("%.3Lf[1]", third), GT_SUCCESS, "0.333"},
      {__LINE__, glot::format_utf8("%c[1]", u'\u00e9'), GT_SUCCESS, "\xc3\xa9"},
      {__LINE__, glot::format_utf8("%c[1]", u'\u20ac'), GT_ERR_BAD_ARGUMENT, "above U+00FF"},
      {__LINE__, glot::format_utf8("%lc[1]", u'\u20ac'), GT_SUCCESS, "\xe2\x82\xac"},
      {__LINE__, glot::format_utf8("%lc[1]", '\xe9'), GT_SUCCESS, "\xc3\xa9"},
      {__LINE__, glot::format_utf8("%D[1]", system_clock::time_point(seconds(-1))),
       GT_ERR_BAD_ARGUMENT, "before 1970"},
      {__LINE__, glot::format_utf8("%s[1]", system_clock::time_point(seconds(1))),
       GT_ERR_BAD_ARGUMENT, "a time point was given"},
      {__LINE__, glot::format_utf8("%*d[1]", 4, 7), GT_SUCCESS, "   7"},
      {__LINE__, glot::format_utf8("%*d[1]", INT64_C(1) << 40, 7), GT_ERR_BAD_ARGUMENT,
       "an int width"},
      {__LINE__, glot::format_utf8("%*.*f[1]", 6, 1, 2.25), GT_SUCCESS, "   2.2"},
  };
  expectOutcomes(cases);
}

TEST_F(Cpp, CountsAndFormatsAreCheckedBeforeTheEngine) {
  ASSERT_TRUE(lib.ok());
  // Arguments go by position and output by the order in the text: "%s[2] %d[1]" with 5 and "five"
  // gives "five 5". %N and %O hold positions but take no argument, so in "%N[1]%s[2]%O[3]" the
  // single argument belongs to %s. Null strings print as nothing. The view "bcd" is followed by
  // "ef" in memory, so reading on to a terminator would show. The time point is 2006-01-02
  // 15:04:05 UTC, printed without leading zeros.
  const Outcome cases[] = {
      {__LINE__, glot::format_utf8("%d[1] %s[2]", 1), GT_ERR_BAD_ARGUMENT, "takes 2 arguments, 1"},
      {__LINE__, glot::format_utf8("%d[1]", 1, 2), GT_ERR_BAD_ARGUMENT, "takes 1 argument, 2"},
      {__LINE__, glot::format_utf8("plain"), GT_SUCCESS, "plain"},
      {__LINE__, glot::format_utf8("plain", 1), GT_ERR_BAD_ARGUMENT, "takes 0 arguments"},
      {__LINE__, glot::format_utf8("%s[2] %d[1]", 5, "five"), GT_SUCCESS, "five 5"},
      {__LINE__, glot::format_utf8("%s[2] %d[1]", "five", 5), GT_ERR_BAD_ARGUMENT,
       "position 1 (%d)"},
      {__LINE__, glot::format_utf8("%N[1]%s[2]%O[3] 100%%", "a<b"), GT_SUCCESS, "a<b 100%"},
      {__LINE__, glot::format_utf8("%q[1]", 1), GT_ERR_BAD_FORMAT, "no known form 'q'"},
      {__LINE__, glot::format_utf8("%9999999999d[1]", 1), GT_ERR_BAD_FORMAT, "width"},
      {__LINE__, glot::format_utf8("%d[1] %d[1]", 1, 2), GT_ERR_BAD_FORMAT, "twice"},
      {__LINE__, glot::format_utf8("%s[1] %U[2]", u"\u00e9t\u00e9", "caf\xc3\xa9"), GT_SUCCESS,
       "\xc3\xa9t\xc3\xa9 caf\xc3\xa9"},
      {__LINE__, glot::format_utf8("%s[1]|%U[2]", static_cast<const char *>(nullptr),
                                   static_cast<const char16_t *>(nullptr)),
       GT_SUCCESS, "|"},
      {__LINE__, glot::format_utf8("%s[1]", std::string_view("abcdef").substr(1, 3)), GT_SUCCESS,
       "bcd"},
      {__LINE__, glot::format_utf8("%DT[1]", system_clock::time_point(seconds(1136214245))),
       GT_SUCCESS, "1/2/2006 15:4:5"},
  };
  expectOutcomes(cases);
}

// Text an argument cannot carry becomes U+FFFD, as the library's
// conversion makes it, and the result says so.
TEST_F(Cpp, ReplacedCharactersAreReported) {
  ASSERT_TRUE(lib.ok());
  // 0xD800 is the first half of a surrogate pair, and the 'b' after it cannot be the second half,
  // so it stands for no character.
  const char16_t lone[] = {u'a', 0xD800, u'b', 0};
  struct Row {
    int line;
    glot::Result<std::string> result;
    const char *text;
    bool replaced;
  };
  // The number of U+FFFD matters as well as the flag. The cut-off sequence e2 82 gives one, while
  // c0 80 gives two and ed a0 80, an encoded surrogate, gives three, because none of their bytes
  // begins a valid sequence. Where %IP gets "\xff" it writes nothing, so no replacement reaches
  // the output and the flag stays false. The rows with a genuine U+FFFD show that the flag does
  // not come from searching the output.
  const Row rows[] = {
      {__LINE__, glot::format_utf8("%s[1]", "caf\xc3\xa9"), "caf\xc3\xa9", false},
      {__LINE__, glot::format_utf8("%s[1]", "caf\xe9"), "caf\xef\xbf\xbd", true},
      {__LINE__, glot::format_utf8("%s[1]", std::string("\xc0\x80")), "\xef\xbf\xbd\xef\xbf\xbd",
       true},
      {__LINE__, glot::format_utf8("%s[1]", std::string_view("ok\xe2\x82", 4)), "ok\xef\xbf\xbd",
       true},
      {__LINE__, glot::format_utf8("%s[1]", "\xef\xbf\xbd"), "\xef\xbf\xbd", false},
      {__LINE__, glot::format_utf8("%U[1]", "\xed\xa0\x80!"), "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd!",
       true},
      {__LINE__, glot::format_utf8("%E[1]", "disk \xff"), "disk \xef\xbf\xbd", true},
      {__LINE__, glot::format_utf8("%d[1]%IP[2]", 1, "\xff"), "1", false},
      {__LINE__, glot::format_utf8("%s[1]", lone), "a\xef\xbf\xbd" "b", true},
      {__LINE__, glot::format_utf8("%U[1]", lone), "a\xef\xbf\xbd" "b", true},
      {__LINE__, glot::format_utf8("%s[1]", u"\U0001F600"), "\xf0\x9f\x98\x80", false},
      // A U+FFFD that was there all along is no replacement.
      {__LINE__, glot::format_utf8("\xef\xbf\xbd %s[1]", "ok"), "\xef\xbf\xbd ok", false},
      {__LINE__, glot::format_utf8("%s[1]%IP[2]", "\xef\xbf\xbd", "\xff"), "\xef\xbf\xbd", false},
      {__LINE__, glot::format_utf8("%U[1] %s[2]", u"\uFFFD", "\xff"), "\xef\xbf\xbd \xef\xbf\xbd", true},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    ASSERT_TRUE(r.result.ok()) << r.result.reason();
    EXPECT_EQ(r.text, r.result.value());
    EXPECT_EQ(r.replaced, r.result.replaced());
  }
  // UCS-2 output keeps an unpaired surrogate as it is.
  auto units = glot::format("%U[1]", lone);
  ASSERT_TRUE(units.ok());
  // The expected string is built up to the terminating 0, so it holds three units: a, the lone
  // surrogate and b. Both sides are 16-bit, so no conversion takes place that could replace
  // anything.
  EXPECT_EQ(std::u16string(lone), units.value());
  EXPECT_FALSE(units.replaced());
  auto bad = glot::format("%s[1]", "\xff");
  EXPECT_EQ(u"\uFFFD", bad.value());
  EXPECT_TRUE(bad.replaced());
  EXPECT_TRUE(glot::format("%d[1] %s[2]", 1, "\xff").replaced());
  // The same string serves both calls, so a verdict left over from the first would show up in the
  // second.
  std::u16string out;
  EXPECT_TRUE(glot::format_to(out, "%s[1]", "\xff").replaced());
  EXPECT_FALSE(glot::format_to(out, "%s[1]", "ok").replaced()) << "a new call, a new verdict";
}

// replaced() is set exactly when ICU finds the argument's UTF-8 ill-formed,
// for every string of one and two bytes and the three- and four-byte
// sequences around every lead byte.
TEST_F(Cpp, ReplacedAgreesWithICUOnEveryShortSequence) {
  ASSERT_TRUE(lib.ok());
  std::vector<std::string> inputs;
  for (int a = 0; a < 256; ++a) {
    inputs.push_back(std::string(1, static_cast<char>(a)));
    for (int b = 0; b < 256; ++b) {
      std::string two{static_cast<char>(a), static_cast<char>(b)};
      inputs.push_back(two);
      // Bytes from E0 up can lead sequences of three bytes or more. The third byte is the lowest
      // continuation byte, the highest one, or 'A', which is none, so complete, broken and cut-off
      // sequences all occur.
      if (a >= 0xE0)
        for (char c : {'\x80', '\xBF', 'A'}) inputs.push_back(two + c);
      if (a >= 0xF0) inputs.push_back(two + "\x80\x80");
    }
  }
  size_t mismatches = 0;
  for (const std::string &in : inputs) {
    // ICU gets the text only up to the first NUL, while format() below gets the whole view. For
    // the bytes 00 ff the test thus expects no replacement, since the text ends before the ff.
    // Without a NUL, find() returns npos and substr() keeps everything.
    std::string text = in.substr(0, in.find('\0'));
    // Must be reset for every input: ICU functions return at once when the status they are given
    // already holds an error, so one bad input would spoil all later ones.
    UErrorCode status = U_ZERO_ERROR;
    // Inputs have at most four bytes and UTF-8 never yields more UTF-16 units than it has bytes,
    // so eight units always suffice and the status cannot be an overflow.
    UChar sink[8];
    int32_t n = 0;
    u_strFromUTF8(sink, 8, &n, text.data(), static_cast<int32_t>(text.size()), &status);
    bool illFormed = status == U_INVALID_CHAR_FOUND;
    auto r = glot::format("%s[1]", std::string_view(in));
    ASSERT_TRUE(r.ok());
    // Counts every disagreement but prints only the first five, since a systematic error could
    // otherwise produce tens of thousands of failures. The count goes up only on a mismatch
    // because && stops at the first false side.
    if (r.replaced() != illFormed && ++mismatches <= 5) ADD_FAILURE() << testing::PrintToString(in);
  }
  EXPECT_EQ(0u, mismatches);
}

#if defined(__cpp_char8_t) && defined(__cpp_lib_char8_t)
// Under C++20, char8_t strings are UTF-8 arguments.
TEST_F(Cpp, Char8StringsAreUtf8) {
  ASSERT_TRUE(lib.ok());
  const std::u8string word = u8"Gr\u00fc\u00dfe";
  // The precision of %.3U counts characters, not bytes: three characters of the word are "Gr" and
  // the u umlaut, which take four bytes in UTF-8.
  const Outcome cases[] = {
      {__LINE__, glot::format_utf8("%s[1]", u8"Gr\u00fc\u00dfe"), GT_SUCCESS, "Gr\xc3\xbc\xc3\x9f" "e"},
      {__LINE__, glot::format_utf8("%s[1]", word), GT_SUCCESS, "Gr\xc3\xbc\xc3\x9f" "e"},
      {__LINE__, glot::format_utf8("%.3U[1]", std::u8string_view(word)), GT_SUCCESS, "Gr\xc3\xbc"},
      {__LINE__, glot::format_utf8("%s[1]", static_cast<const char8_t *>(nullptr)), GT_SUCCESS, ""},
      {__LINE__, glot::format_utf8("%d[1]", u8"7"), GT_ERR_BAD_ARGUMENT, "a UTF-8 string was given"},
  };
  expectOutcomes(cases);
}
#endif

TEST_F(Cpp, LongOutputAndFormatToReuseTheCallersString) {
  ASSERT_TRUE(lib.ok());
  auto r = glot::format("%300d[1]|%s[2]", 42, std::string(1000, 'x'));
  ASSERT_TRUE(r.ok()) << r.reason();
  // 300 columns for the number, one bar and 1000 letters make 1301 units. The number is
  // right-aligned, so its digits sit at 298 and 299, the bar at 300 and the first x at 301.
  EXPECT_EQ(1301u, r.value().size());
  EXPECT_EQ(u"42|x", r.value().substr(298, 4));

  std::u16string out;
  // Room for more than the 1500 units written below, so the string never has a reason to grow. A
  // changed data() pointer would then mean that format_to had replaced the buffer.
  out.reserve(2000);
  const char16_t *storage = out.data();
  ASSERT_TRUE(glot::format_to(out, "%d[1] %s[2]", 1, "one").ok());
  EXPECT_EQ(u"1 one", out);
  ASSERT_TRUE(glot::format_to(out, "%1500d[1]", 2).ok());
  EXPECT_EQ(1500u, out.size());
  EXPECT_EQ(storage, out.data()) << "the string's own storage is reused";
  glot::Status bad = glot::format_to(out, "%d[1]", "two");
  EXPECT_EQ(GT_ERR_BAD_ARGUMENT, bad.code());
}

// The layout of a format: records by position, each as written, and the
// check's verdict for a refused one.
TEST_F(Cpp, FormatLayoutAsWritten) {
  // The accented letter takes two bytes, so byte offsets and character counts differ. The
  // conversions stand in reverse order of position, and %% has no position at all: three
  // conversions but only two positions.
  const std::string text = "\xc3\xa9 %-5.*hd[2] 100%% %ul[1]";
  glot::FormatLayout layout(std::string_view(text).substr(0, text.size()));
  ASSERT_TRUE(layout.ok());
  EXPECT_EQ(text, layout.text());
  EXPECT_EQ(3u, layout.conversions().size());
  EXPECT_EQ(2u, layout.positions());
  EXPECT_EQ(3u, layout.slots().size());
  // Slots are numbered by position, not by place in the text: %ul[1] comes last but owns slot 0,
  // and %-5.*hd[2] owns slots 1 and 2. The shape drops the flag, the fixed width and the position
  // but keeps the star, because the star takes an argument.
  struct Row {
    int line;
    uint32_t position;
    const char *written, *form, *shape;
    uint32_t firstSlot, slotCount;
  } rows[] = {
      {__LINE__, 1, "%ul[1]", "ul", "%ul", 0, 1},
      {__LINE__, 2, "%-5.*hd[2]", "hd", "%.*hd", 1, 2},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    const GTConversion &c = layout.at(r.position);
    EXPECT_EQ(r.written, layout.written(c));
    EXPECT_EQ(r.form, layout.form(c));
    EXPECT_EQ(r.shape, layout.shape(c));
    EXPECT_EQ(r.firstSlot, c.firstSlot);
    EXPECT_EQ(r.slotCount, c.slotCount);
  }
  // conversions() follows the order of the text, so index 1 is the %% in the middle. Having no
  // position, it cannot be reached through at().
  EXPECT_EQ("%%", layout.written(layout.conversions()[1]));
  // Slot 0 is the 8-byte value of %ul. Position 2 has its precision in slot 1 and its 2-byte value
  // in slot 2, the star's argument coming before the value it applies to.
  EXPECT_EQ(8u, layout.slots()[0].size);
  EXPECT_EQ(static_cast<uint32_t>(GT_SLOT_PRECISION), layout.slots()[1].role);
  EXPECT_EQ(2u, layout.slots()[2].size);

  // Past the first room of sixteen: sized by the counts.
  std::string many;
  // Each conversion takes a width and a value, so twenty positions need forty slots and both
  // counts pass sixteen.
  for (int i = 1; i <= 20; ++i) many += "%*d[" + std::to_string(i) + "]";
  glot::FormatLayout large(many.c_str());
  ASSERT_TRUE(large.ok());
  EXPECT_EQ(20u, large.positions());
  EXPECT_EQ(40u, large.slots().size());
  EXPECT_EQ("%*d[20]", large.written(large.at(20)));

  glot::FormatLayout refused("ab %q[1]");
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(GT_ERR_BAD_FORMAT, refused.code());
  EXPECT_EQ(GT_FMT_UNKNOWN_FORM, refused.check().reason);
  // The offset is that of the percent sign, after "ab" and a space. A refused format exposes no
  // conversions or positions, not even those before the fault.
  EXPECT_EQ(3u, refused.check().offset);
  EXPECT_TRUE(refused.conversions().empty());
  EXPECT_EQ(0u, refused.positions());
  EXPECT_EQ(GT_ERR_BAD_ARGUMENT, glot::FormatLayout(static_cast<const char *>(nullptr)).code());
}

// A plain TEST and not a Cpp fixture, because it needs a moment when nothing holds the library.
TEST(CppStopped, NothingWorksWithoutTheLibraryAndNothingCrashes) {
  EXPECT_EQ(GT_ERR_NOT_INITIALIZED, glot::FormatLayout("%d[1]").code());
  auto r = glot::format("%d[1]", 1);
  EXPECT_EQ(GT_ERR_NOT_INITIALIZED, r.code());
  // The missing library is not blamed on the message, unlike a wrong argument type, although both
  // calls fail.
  EXPECT_FALSE(r.message_fault());
  glot::Catalog catalog;
  EXPECT_EQ(GT_ERR_NOT_INITIALIZED, catalog.load((kCatalogs + "orders_en.xlf").c_str()).code());
  EXPECT_FALSE(catalog.loaded());
}

TEST(CppLibrary, CopiesAreReferences) {
  {
    glot::Library a;
    ASSERT_TRUE(a.ok());
    {
      glot::Library b = a;
      glot::Library c;
      // c starts with a reference of its own and gives it up for one shared with b. When the inner
      // scope ends, b and c release theirs and only a is left.
      c = b;
      EXPECT_TRUE(c.ok());
    }
    EXPECT_TRUE(glot::format("%d[1]", 1).ok()) << "a still holds the library";
  }
  // The last reference went with a, so the library must be down again. This holds only while no
  // other Library object is alive in the process.
  EXPECT_EQ(GT_ERR_NOT_INITIALIZED, glot::format("%d[1]", 1).code());
}

// Adds an English and a German catalog. Members of the base class are built first and destroyed
// last, so both catalogs are released while lib still holds the library.
class CppCatalog : public Cpp {
 protected:
  // A fatal failure here keeps the test body from running, so the tests below need not check the
  // library or the two loads again.
  void SetUp() override {
    ASSERT_TRUE(lib.ok());
    ASSERT_TRUE(en.load((kCatalogs + "orders_en.xlf").c_str()).ok());
    ASSERT_TRUE(de.load((kCatalogs + "orders_de.xlf").c_str()).ok());
  }
  glot::Catalog en, de;
};

TEST_F(CppCatalog, MessagesAndFileFields) {
  EXPECT_EQ("glot orders", de.product_name());
  EXPECT_EQ("1.0", de.product_version());
  EXPECT_EQ("de", de.language());
  EXPECT_EQ("DE", de.country());
  auto m = de.message(2);
  ASSERT_TRUE(m.ok());
  EXPECT_EQ("Summe: %.2f[1] EUR", m.value());
  // German lacks message 3, which English has; the fallback tests rely on that gap. No message has
  // the number 0.
  EXPECT_EQ(GT_ERR_MSG_NOT_FOUND, de.message(3).code());
  EXPECT_EQ(GT_ERR_MSG_NOT_FOUND, de.message(0).code());
  glot::Catalog raw;
  ASSERT_TRUE(raw.load_raw((kCatalogs + "orders_en.xlf").c_str()).ok());
  // The raw text has no "[1]" after the conversion, whereas the text from load() above carries its
  // position.
  EXPECT_EQ("Total: %.2f EUR", raw.message(2).value());
  glot::Catalog missing;
  EXPECT_EQ(GT_ERR_FILE_NOT_FOUND, missing.load("/nonexistent/orders.xlf").code());
  EXPECT_EQ(GT_ERR_TABLE_NOT_FOUND, missing.format(1, "x", 1).code());
}

// A failed load names the path, the place and the reason the library's
// check finds, in the result and in one line of text.
TEST_F(Cpp, FailedLoadsNameThePlaceAndTheReason) {
  ASSERT_TRUE(lib.ok());
  const std::string target = dataPath("bad_target.xlf"), tag = dataPath("bad_not_wellformed.xlf");
  struct Row {
    int line;
    std::string path;
    bool raw;
    int32_t code;
    uint32_t atLine, atColumn, message;
    std::string what;
  };
  // Line, column and message number are 0 when the failure has no such place, as with a missing
  // file. The mismatched tag has a line and column but belongs to no message. dataPath("") names a
  // directory. The last path is given with its length, 11, since a plain literal would end at the
  // NUL; both path() and what() must keep the bytes after it.
  const Row rows[] = {
      {__LINE__, kCatalogs + "orders_en.xlf", false, GT_SUCCESS, 0, 0, 0, ""},
      {__LINE__, target, false, GT_ERR_BAD_MSG_FILE, 6, 45, 1,
       target + ":6:45: \"target\" is not an allowed element (GT_ERR_BAD_MSG_FILE, -7996)"},
      {__LINE__, tag, true, GT_ERR_BAD_MSG_FILE, 6, 38, 0,
       tag + ":6:38: mismatched tag (GT_ERR_BAD_MSG_FILE, -7996)"},
      {__LINE__, "/nonexistent/orders.xlf", false, GT_ERR_FILE_NOT_FOUND, 0, 0, 0,
       "/nonexistent/orders.xlf: message file not found (GT_ERR_FILE_NOT_FOUND, -7998)"},
      {__LINE__, dataPath(""), false, -5994, 0, 0, 0,
       dataPath("") + ": not a regular file (ZED_ERR_NOT_FILE, -5994)"},
      {__LINE__, std::string("orders\0.xlf", 11), false, GT_ERR_BAD_ARGUMENT, 0, 0, 0,
       std::string("orders\0", 7) + ".xlf: the path holds a NUL byte (GT_ERR_BAD_ARGUMENT, -7992)"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    glot::Catalog c;
    glot::LoadStatus st = r.raw ? c.load_raw(r.path) : c.load(r.path);
    EXPECT_EQ(r.code, st.code());
    EXPECT_EQ(r.code == GT_SUCCESS, c.loaded());
    EXPECT_EQ(r.path, st.path());
    EXPECT_EQ(r.atLine, st.line());
    EXPECT_EQ(r.atColumn, st.column());
    EXPECT_EQ(r.message, st.message_number());
    EXPECT_EQ(r.what, st.what());
    // Copies only the base part on purpose: code that stores a plain Status from load() must still
    // see the same code.
    glot::Status sliced = st;
    EXPECT_EQ(r.code, sliced.code()) << "a LoadStatus is a Status";
  }
  glot::Catalog c;
  glot::LoadStatus null = c.load(static_cast<const char *>(nullptr));
  EXPECT_EQ(GT_ERR_BAD_ARGUMENT, null.code());
  EXPECT_EQ("the path is null", null.reason());
}

// load() and load_raw() take the usual string types; a view need not be
// terminated.
TEST_F(Cpp, LoadTakesEveryKindOfPath) {
  ASSERT_TRUE(lib.ok());
  const std::string path = kCatalogs + "orders_de.xlf";
  // The view taken from this below ends where "-not-this" begins, so a load that ignored the
  // view's length would try a file that does not exist.
  const std::string longer = path + "-not-this";
  std::vector<char> writable(path.begin(), path.end());
  writable.push_back('\0');
  std::vector<glot::LoadStatus> loads;
  // One catalog takes all the loads, so every call after the first is also a reload over an
  // existing table.
  glot::Catalog c;
  loads.push_back(c.load(path));
  loads.push_back(c.load(path.c_str()));
  loads.push_back(c.load(writable.data()));
  loads.push_back(c.load(std::string_view(longer).substr(0, path.size())));
  loads.push_back(c.load(std::filesystem::path(path)));
  // kCatalogs ends in a slash, so operator/ adds no second one and the result is the same string
  // as path, which the comparison in the loop needs.
  loads.push_back(c.load_raw(std::filesystem::path(kCatalogs) / "orders_de.xlf"));
#if defined(__cpp_char8_t) && defined(__cpp_lib_char8_t)
  const std::u8string u8path(path.begin(), path.end());
  loads.push_back(c.load(u8path));
  loads.push_back(c.load(std::u8string_view(u8path)));
  loads.push_back(c.load(u8path.c_str()));
  // Six loads above and three here. The count catches a load added to one part without the other.
  ASSERT_EQ(9u, loads.size());
#endif
  for (size_t i = 0; i < loads.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(loads[i].ok()) << loads[i].what();
    EXPECT_EQ(path, loads[i].path());
  }
  EXPECT_EQ("glot orders", c.product_name());
}

// A catalog without a table fails at every use with the reason it has
// none, and never falls back: a misspelt path does not quietly serve the
// base language.
TEST_F(CppCatalog, ACatalogWithoutATableSaysSo) {
  int heard = 0;
  glot::Catalog never, failed;
  (void)failed.load("/nonexistent/orders_de.xlf");
  const std::string didNotLoad =
      "the catalog did not load: /nonexistent/orders_de.xlf: message file not found "
      "(GT_ERR_FILE_NOT_FOUND, -7998)";
  for (auto [catalog, reason] :
       {std::pair<glot::Catalog *, std::string>{&never, "no catalog was loaded"},
        std::pair<glot::Catalog *, std::string>{&failed, didNotLoad}}) {
    SCOPED_TRACE(reason);
    // The base holds message 2 and would accept 41.5, so a fallback would succeed and be heard.
    // Only the missing table can explain the failure and the silent callback.
    catalog->with_fallback(en).on_fallback([&](const glot::FallbackEvent &) { ++heard; });
    auto r = catalog->format_utf8(2, 41.5);
    EXPECT_EQ(GT_ERR_TABLE_NOT_FOUND, r.code());
    EXPECT_EQ(reason, r.reason());
    EXPECT_FALSE(r.fell_back());
    EXPECT_EQ(reason, catalog->message(2).reason());
    EXPECT_EQ(reason, catalog->format(2, 41.5).reason()) << "at every use";
  }
  EXPECT_EQ(0, heard);

  // A successful load wipes out the recorded failure, and the failed one after it records a new
  // reason in place of the old.
  ASSERT_TRUE(failed.load(kCatalogs + "orders_de.xlf").ok());
  EXPECT_EQ("Summe: 41.50 EUR", failed.format_utf8(2, 41.5).value());
  EXPECT_EQ(GT_ERR_BAD_MSG_FILE, failed.load(dataPath("bad_target.xlf")).code());
  EXPECT_FALSE(failed.loaded()) << "a failed reload leaves no table";
  EXPECT_EQ("the catalog did not load: " + dataPath("bad_target.xlf") +
                ":6:45: \"target\" is not an allowed element (GT_ERR_BAD_MSG_FILE, -7996)",
            failed.message(2).reason());
  // The reason moves along with the catalog: the new object explains the failed load, and the old
  // one is back to the state of a catalog that never loaded anything.
  glot::Catalog moved = std::move(failed);
  EXPECT_EQ(GT_ERR_TABLE_NOT_FOUND, moved.message(2).code());
  EXPECT_NE(std::string::npos, moved.message(2).reason().find("bad_target.xlf"));
  EXPECT_EQ("no catalog was loaded", failed.message(2).reason());
}

// text() reads the table itself: the message's text, null for a number the
// catalog does not hold, and null from a catalog with no table.
TEST_F(CppCatalog, TextsOfEveryNumber) {
  EXPECT_STREQ("Summe: %.2f[1] EUR", de.text(2));
  // Equal pointers show that message() hands out the table's own characters and not a copy, so its
  // value is tied to the table.
  EXPECT_EQ(de.message(2).value().data(), de.text(2)) << "the table's own text";
  EXPECT_EQ(nullptr, de.text(3));
  EXPECT_EQ(nullptr, de.text(0));
  // Numbers run from 1 to msgCount, so this is the first one past the end. UINT32_MAX covers the
  // far end of the range, where arithmetic on the number could wrap.
  EXPECT_EQ(nullptr, de.text(de.table()->msgCount + 1));
  EXPECT_EQ(nullptr, de.text(UINT32_MAX));
  EXPECT_EQ(nullptr, glot::Catalog().text(1));
}

TEST_F(CppCatalog, BrokenAndMissingMessagesFallBackToTheBase) {
  std::vector<glot::FallbackEvent> heard;
  // Events are copied into the vector, so they can be examined after the calls that raised them.
  de.with_fallback(en).on_fallback([&](const glot::FallbackEvent &e) { heard.push_back(e); });

  auto fine = de.format_utf8(2, 41.5);
  ASSERT_TRUE(fine.ok());
  EXPECT_EQ("Summe: 41.50 EUR", fine.value());
  EXPECT_FALSE(fine.fell_back());

  // The program passes a string and then an int, as English expects. German wants an int first, so
  // its check fails at position 1 and the same arguments are formatted again with the English
  // text.
  auto broken = de.format_utf8(1, "A-17", 3);  // German asks %d[1] %s[2]
  ASSERT_TRUE(broken.ok()) << broken.reason();
  EXPECT_EQ("Order A-17 holds 3 items.", broken.value());
  EXPECT_TRUE(broken.fell_back());

  auto missing = de.format(3, system_clock::time_point(seconds(1136214245)));
  ASSERT_TRUE(missing.ok()) << missing.reason();
  EXPECT_EQ(u"Shipped on 1/2/2006.", missing.value());
  EXPECT_TRUE(missing.fell_back());

  // The successful call raised no event, and the other two raised one each, in call order. An
  // event describes why the first catalog failed, not what the base did.
  ASSERT_EQ(2u, heard.size());
  EXPECT_EQ(1u, heard[0].message);
  EXPECT_EQ(GT_ERR_BAD_ARGUMENT, heard[0].code);
  EXPECT_EQ(1u, heard[0].position);
  EXPECT_EQ(3u, heard[1].message);
  EXPECT_EQ(GT_ERR_MSG_NOT_FOUND, heard[1].code);

  // Arguments that fit neither message fail with the base's reason.
  auto neither = de.format_utf8(1, 2.5);
  EXPECT_EQ(GT_ERR_BAD_ARGUMENT, neither.code());
  // One argument is given where both languages take two. The base was tried, so fell_back() is
  // true even though the call failed.
  EXPECT_TRUE(neither.fell_back());
  // A value the formatter itself refuses is no fault of the message.
  heard.clear();
  en.with_fallback(de).on_fallback([&](const glot::FallbackEvent &e) { heard.push_back(e); });
  // A string is an accepted type for a date form, so the check passes and only the formatter
  // refuses the value. Another language would not help, so de is not tried and no event is raised.
  auto notADate = en.format_utf8(3, "not a date");
  EXPECT_EQ(GT_ERR_BAD_ARGUMENT, notADate.code());
  EXPECT_FALSE(notADate.fell_back());
  EXPECT_TRUE(heard.empty());
}

TEST_F(CppCatalog, WithoutABaseTheFailureIsReturned) {
  // The same mismatch that falls back in the test above; with no base set, its error reaches the
  // caller unchanged.
  auto broken = de.format(1, "A-17", 3);
  EXPECT_EQ(GT_ERR_BAD_ARGUMENT, broken.code());
  EXPECT_FALSE(broken.fell_back());
  EXPECT_EQ(GT_ERR_MSG_NOT_FOUND, de.format(3, 1).code());
}

// Every form put in a translator's place for position 1 or 2 of a message
// the program formats with (int, string): never a crash, only a clean
// refusal or text. Runs under ASan and UBSan with the rest.
TEST_F(Cpp, MismatchedTranslationsNeverCrash) {
  ASSERT_TRUE(lib.ok());
  for (const FormRow &row : kForms) {
    std::string form = std::string(row.format).substr(0, strlen(row.format) - 3);
    // Five mixes for each of the 24 forms. The fourth takes one argument and the fifth three while
    // two are given, so the count check is covered along with the types.
    for (const std::string &f : {form + "[1] %s[2]", "%d[1] " + form + "[2]", form + "[2] %d[1]",
                                 form + "[1]", "%s[2] " + form + "[1] %d[3]"}) {
      SCOPED_TRACE(f);
      auto r = glot::format(f, 12, "x");
      EXPECT_TRUE(r.ok() || r.code() == GT_ERR_BAD_ARGUMENT || r.code() == GT_ERR_BAD_FORMAT)
          << r.code();
    }
  }
}

TEST_F(Cpp, WrappersReleaseWhatTheyTook) {
  ASSERT_TRUE(lib.ok());
  // Taken while the fixture already holds the library, so the library's own blocks are in both
  // counts and cancel out.
  int64_t before = liveBlocks();
  {
    glot::Catalog a;
    ASSERT_TRUE(a.load((kCatalogs + "orders_en.xlf").c_str()).ok());
    ASSERT_TRUE(a.load((kCatalogs + "orders_de.xlf").c_str()).ok()) << "reload frees the first";
    glot::Catalog b = std::move(a);
    EXPECT_FALSE(a.loaded());
    EXPECT_TRUE(b.loaded());
    glot::Catalog c;
    c = std::move(b);
    EXPECT_TRUE(c.format(2, 1.0).ok());
    auto copy = glot::FormTable::builtin_copy();
    ASSERT_TRUE(copy.ok());
    // The result is made an rvalue so that the table is moved out of it. The table then has one
    // owner, which frees it at the end of the scope.
    glot::FormTable moved = std::move(copy).value();
    EXPECT_TRUE(glot::format_with(moved.options(), "%d[1]", 1).ok());
    // Shows that the counter does see the wrappers' blocks; without this, the equality below could
    // hold simply because nothing was counted.
    EXPECT_GT(liveBlocks(), before);
  }
  EXPECT_EQ(before, liveBlocks());
}

// Escapes "<" and "&" as XML does.
struct Escape {
  // Works one UTF-16 unit at a time. That is enough here, since '<' and '&' are single units that
  // never occur inside a surrogate pair.
  void operator()(std::u16string_view text, glot::EncodeSink &out) const {
    for (char16_t c : text) {
      if (c == u'<')
        out.put(u"&lt;");
      else if (c == u'&')
        out.put(u"&amp;");
      else
        out.put(c);
    }
  }
};

void shout(std::u16string_view text, glot::EncodeSink &out) {
  // Capitals lie 32 below the small letters, so 'a' (97) becomes 'A' (65); everything outside a to
  // z passes through. The cast is needed because c - 32 is an int, which would make the whole
  // conditional an int.
  for (char16_t c : text) out.put(c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c);
}

TEST_F(Cpp, FormTablesAndEncoderAdapters) {
  ASSERT_TRUE(lib.ok());
  auto copy = glot::FormTable::builtin_copy();
  ASSERT_TRUE(copy.ok());
  glot::FormTable table = std::move(copy).value();
  table.set_encoder(glot::make_encoder(Escape{}));
  // Only arguments between %N and %O go through the encoder. The "a<b&" and the '<' are escaped,
  // while the angle brackets of the format itself and the last argument, after %O, stay as they
  // are.
  auto r = glot::format_with(table.options(), "<%N[1]%s[2]%c[3]%O[4]> %s[5]", "a<b&", '<', "<");
  ASSERT_TRUE(r.ok()) << r.reason();
  EXPECT_EQ(u"<a&lt;b&amp;&lt;> <", r.value());

  table.set_encoder(glot::encoder<&shout>());
  // The new encoder replaces the escaping one. The precision leaves "abc" of the argument, which
  // comes out as "ABC".
  r = glot::format_with(table.options(), "%N[1]%.3s[2]%O[3]", "abcdef");
  ASSERT_TRUE(r.ok()) << r.reason();
  EXPECT_EQ(u"ABC", r.value());

  auto thrower = [](std::u16string_view, glot::EncodeSink &) { throw 1; };
  table.set_encoder(glot::make_encoder(thrower));
  r = glot::format_with(table.options(), "%N[1]%s[2]%O[3]", "x");
  EXPECT_FALSE(r.ok()) << "an exception in an encoder is a failure, not a crash";

  // A caller's list of forms, with markup on.
  static const uint32_t oneInt[] = {ARG_INT, 0};
  // The entry with the null name ends the list, as the 0 ends oneInt.
  const GTFormatter forms[] = {{"n", 0, 1, oneInt, formatInteger},
                               {nullptr, 0, 0, nullptr, nullptr}};
  glot::FormTable mine(forms);
  // With markup on, the outer brackets are plain text and only the inner pair is the position,
  // hence "[5]".
  r = glot::format_with(mine.options(true), "[%n[1]]", 5);
  ASSERT_TRUE(r.ok()) << r.reason();
  EXPECT_EQ(u"[5]", r.value());
  // The caller's list knows only "n", so %d is refused until set_next() adds the copied built-in
  // table to be searched as well.
  EXPECT_EQ(GT_ERR_BAD_FORMAT, glot::format_with(mine.options(), "%d[1]", 5).code());
  mine.set_next(table);
  EXPECT_TRUE(glot::format_with(mine.options(), "%d[1]", 5).ok());
}

}  // namespace
