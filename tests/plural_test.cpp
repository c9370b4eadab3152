// Plural categories: the written-out tables of a few languages, language
// names, decimal texts, agreement with ICU's own selection on a sample of
// numbers in every locale ICU has rules for (the whole range is
// tests/plural_sweep.cpp), the numbers where ICU loses digits, keywords,
// samples, the rule compiler, argument checks and the cache.
#include <gtest/gtest.h>
#include <unicode/numberformatter.h>
#include <unicode/plurrule.h>

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "plural/cache.h"
#include "plural/language.h"
#include "plural/rules.h"
#include "plural_oracle.h"
#include "test_support.h"

using namespace gtest_support;
using namespace plural_oracle;

namespace {

// Checks plural selection from several independent sides: tables written by hand, ICU as the
// oracle, and the internal parser, compiler and cache called directly. In most table and ICU tests
// a number travels as text through categoryOf, which asks the public calls that can take it and
// requires them to agree, and nameOf turns the answer into a word for comparison. The ICU side
// comes from Rules, Formatter and icuLocales of plural_oracle.h, so those loops cover whatever
// locales the linked ICU data lists. Tests on the Plural fixture rely on a started library, and
// the cache counts they check are exact only if each test begins with an empty cache.
constexpr int32_t kCardinal = GT_PLURAL_CARDINAL;
constexpr int32_t kOrdinal = GT_PLURAL_ORDINAL;
// Short names keep the expectation tables readable in columns. All six are non-negative, which
// leaves -1 free to mean "no answer" throughout the tests.
constexpr int32_t ZERO = GT_PLURAL_ZERO, ONE = GT_PLURAL_ONE, TWO = GT_PLURAL_TWO,
                  FEW = GT_PLURAL_FEW, MANY = GT_PLURAL_MANY, OTHER = GT_PLURAL_OTHER;

// The category of a number given as text; an integer text of 64 bits also
// through GTPluralSelect or GTPluralSelectUnsigned, which must agree. -1
// when a call fails.
int32_t categoryOf(const char *language, int32_t type, const std::string &number) {
  // Starts at a value that is no category, so a call that reports success without writing its
  // output cannot pass for a right answer.
  int32_t viaText = -1;
  if (GTPluralSelectDecimal(language, type, number.c_str(), &viaText) != GT_SUCCESS) return -1;
  // A text with a point has visible fraction digits that the integer calls cannot be given, so the
  // text answer stands alone. This holds for "1.0" as well, although its value is whole.
  if (number.find('.') != std::string::npos) return viaText;
  int32_t viaInteger = -1;
  char *end = nullptr;
  // strtoll and strtoull set errno on overflow but do not clear it on success, so an old error
  // would otherwise make an ordinary number look out of range.
  errno = 0;
  // Negative texts need a branch of their own because strtoull accepts a minus sign and wraps the
  // value around. "-0" comes here too and reaches GTPluralSelect as plain 0.
  if (number[0] == '-') {
    const long long n = strtoll(number.c_str(), &end, 10);
    // A number beyond 64 bits, such as 10^24, can be selected by its text only, so there is
    // nothing to compare it with.
    if (errno != 0) return viaText;
    EXPECT_EQ(GT_SUCCESS, GTPluralSelect(language, type, n, &viaInteger));
  } else {
    const unsigned long long n = strtoull(number.c_str(), &end, 10);
    if (errno != 0) return viaText;
    EXPECT_EQ(GT_SUCCESS, GTPluralSelectUnsigned(language, type, n, &viaInteger));
    // Numbers up to 2^63 - 1 fit both integer calls and go through both. From 2^63 on only the
    // unsigned call can take them, and the cast below would change the value.
    if (n <= INT64_MAX) {
      int32_t signedToo = -1;
      EXPECT_EQ(GT_SUCCESS, GTPluralSelect(language, type, static_cast<int64_t>(n), &signedToo));
      EXPECT_EQ(viaInteger, signedToo) << language << " " << number;
    }
  }
  EXPECT_EQ(viaText, viaInteger) << language << " " << number;
  return viaText;
}

// Comparing names instead of numbers makes a failed expectation print "few" against "many". The -1
// of a failed call becomes "unknown", which differs from every real category name.
std::string nameOf(int32_t category) { return GTPluralCategoryName(category); }

// Tests on this fixture call the library without a GTInit of their own. Tests that use plain TEST
// either need no started library or, as PluralLifecycle does, start and stop it themselves.
class Plural : public StartedLibrary {};

// ------------------------------------------------------------ written out

TEST_F(Plural, CardinalTables) {
  // The numbers separate the rules by last digit and last two digits. In Russian 21 is "one"
  // because 21 % 10 = 1 and 21 % 100 = 21, while 11 and 111 are "many" because both leave 11 by
  // 100. 1.5 shows what a visible fraction digit changes.
  const char *numbers[] = {"0", "1", "2", "3", "5", "11", "21", "22", "101", "111", "1.5"};
  struct Row {
    // Holds the source line of the row, which SCOPED_TRACE adds to a failure message; without it a
    // failure would point at the shared loop and not at the row.
    int line;
    const char *language;
    // Entry k is the category of numbers[k], so the two arrays and the bound 11 of the loop below
    // must change together.
    int32_t want[11];
  } rows[] = {
      {__LINE__, "ru", {MANY, ONE, FEW, FEW, MANY, MANY, ONE, FEW, ONE, MANY, OTHER}},
      {__LINE__, "pl", {MANY, ONE, FEW, FEW, MANY, MANY, MANY, FEW, MANY, MANY, OTHER}},
      {__LINE__, "ar", {ZERO, ONE, TWO, FEW, FEW, MANY, MANY, MANY, OTHER, MANY, OTHER}},
      {__LINE__, "cy", {ZERO, ONE, TWO, FEW, OTHER, OTHER, OTHER, OTHER, OTHER, OTHER, OTHER}},
      {__LINE__, "cs", {OTHER, ONE, FEW, FEW, OTHER, OTHER, OTHER, OTHER, OTHER, OTHER, MANY}},
      {__LINE__, "fr", {ONE, ONE, OTHER, OTHER, OTHER, OTHER, OTHER, OTHER, OTHER, OTHER, ONE}},
      {__LINE__, "ja", {OTHER, OTHER, OTHER, OTHER, OTHER, OTHER, OTHER, OTHER, OTHER, OTHER, OTHER}},
      {__LINE__, "en", {OTHER, ONE, OTHER, OTHER, OTHER, OTHER, OTHER, OTHER, OTHER, OTHER, OTHER}},
  };
  for (const Row &r : rows)
    for (size_t k = 0; k < 11; ++k) {
      SCOPED_TRACE(r.line);
      EXPECT_EQ(nameOf(r.want[k]), nameOf(categoryOf(r.language, kCardinal, numbers[k])))
          << r.language << " " << numbers[k];
    }
}

TEST_F(Plural, EnglishOrdinals) {
  struct Row {
    int line;
    int64_t n;
    int32_t want;
  } rows[] = {
      {__LINE__, 1, ONE},    {__LINE__, 2, TWO},    {__LINE__, 3, FEW},     {__LINE__, 4, OTHER},
      {__LINE__, 11, OTHER}, {__LINE__, 12, OTHER}, {__LINE__, 13, OTHER},  {__LINE__, 21, ONE},
      {__LINE__, 22, TWO},   {__LINE__, 23, FEW},   {__LINE__, 101, ONE},   {__LINE__, 111, OTHER},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    // Going through text makes each row test the decimal, signed and unsigned calls at once. The
    // rows pair 1, 2, 3 with 11, 12, 13 because the teens are exceptions: 21 is "one" but 111 is
    // "other".
    EXPECT_EQ(nameOf(r.want), nameOf(categoryOf("en", kOrdinal, std::to_string(r.n))));
  }
}

// Visible fraction digits count: "1" and "1.0" differ in English, and
// the sign never counts.
TEST_F(Plural, VisibleDigitsAndSigns) {
  // The Latvian rows show that the count of fraction digits matters, not just their value. "0.1"
  // has one digit, 1, and is "one"; "0.10" has two digits that read 10 and is "other"; "0.11"
  // reads 11 and is "zero"; "0.21" reads 21 and is "one" again.
  struct Row {
    int line;
    const char *language;
    const char *number;
    int32_t want;
  } rows[] = {
      {__LINE__, "en", "1", ONE},          {__LINE__, "en", "1.0", OTHER},
      {__LINE__, "en", "-1", ONE},         {__LINE__, "en", "+1", ONE},
      {__LINE__, "en", "  1  ", ONE},      {__LINE__, "en", "1.", ONE},
      {__LINE__, "en", "01", ONE},         {__LINE__, "ru", "21.0", OTHER},
      {__LINE__, "ru", "-0", MANY},        {__LINE__, "ru", "-0.0", OTHER},
      {__LINE__, "fr", "1.99", ONE},       {__LINE__, "fr", "2.0", OTHER},
      {__LINE__, "cs", "1.50", MANY},      {__LINE__, "sr", "0.21", ONE},
      {__LINE__, "sr", "0.11", OTHER},     {__LINE__, "sr", "0.2", FEW},
      {__LINE__, "lv", "0.1", ONE},        {__LINE__, "lv", "0.10", OTHER},
      {__LINE__, "lv", "0.11", ZERO},      {__LINE__, "lv", "0.21", ONE},
      {__LINE__, "ar", "3.0", FEW},        {__LINE__, "ar", "3.5", OTHER},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    int32_t c = -1;
    // Calls the text function directly, since the rows are about spelling: blanks, a plus sign, a
    // bare point and leading zeros must be accepted with GT_SUCCESS, not merely give some
    // category.
    EXPECT_EQ(GT_SUCCESS, GTPluralSelectDecimal(r.language, kCardinal, r.number, &c));
    EXPECT_EQ(nameOf(r.want), nameOf(c)) << r.language << " \"" << r.number << "\"";
  }
}

// ---------------------------------------------------------- language names

TEST(PluralLanguage, LocaleIds) {
  // Each part gets its own letter case: "ZH_HANT_tw" becomes "zh_Hant_TW". A charset, a modifier
  // and variants are dropped, so "de_AT.UTF-8@euro" gives "de_AT" and "de-CH-1996" gives "de_CH".
  // An empty part, as in "en--US" or "en_US.", refuses the whole name instead of being skipped.
  struct Row {
    int line;
    const char *name;
    const char *id;  // null: refused
  } rows[] = {
      {__LINE__, "ru", "ru"},
      {__LINE__, "RU", "ru"},
      {__LINE__, "pt-BR", "pt_BR"},
      {__LINE__, "pt_br", "pt_BR"},
      {__LINE__, "PT-pt", "pt_PT"},
      {__LINE__, "zh-Hant-TW", "zh_Hant_TW"},
      {__LINE__, "ZH_HANT_tw", "zh_Hant_TW"},
      {__LINE__, "sr-Latn", "sr_Latn"},
      {__LINE__, "sr-latn-RS", "sr_Latn_RS"},
      {__LINE__, "es-419", "es_419"},
      {__LINE__, "ast", "ast"},
      {__LINE__, "de_AT.UTF-8@euro", "de_AT"},
      {__LINE__, "de_DE.utf8", "de_DE"},
      {__LINE__, "sr_RS@latin", "sr_RS"},
      {__LINE__, "ca-ES-valencia", "ca_ES"},
      {__LINE__, "de-CH-1996", "de_CH"},
      {__LINE__, "en-US-posix", "en_US"},
      {__LINE__, "", "root"},
      {__LINE__, "C", "root"},
      {__LINE__, "C.UTF-8", "root"},
      {__LINE__, "POSIX", "root"},
      {__LINE__, "root", "root"},
      {__LINE__, "und", "und"},
      {__LINE__, "xx", "xx"},
      {__LINE__, "e", nullptr},
      {__LINE__, "english", nullptr},
      {__LINE__, "en-", nullptr},
      {__LINE__, "-en", nullptr},
      {__LINE__, "en--US", nullptr},
      {__LINE__, "en US", nullptr},
      {__LINE__, "en_USA", nullptr},
      {__LINE__, "en-u-nu-arab", nullptr},
      {__LINE__, "en_US.", nullptr},
      {__LINE__, "en_US@", nullptr},
      {__LINE__, "en_US.UTF 8", nullptr},
      {__LINE__, ".UTF-8", nullptr},
      {__LINE__, "12", nullptr},
      {__LINE__, "C-US", nullptr},
      {__LINE__, "en-a-b-c-d-e-f-g-h", nullptr},
      {__LINE__, "en\xC3\xA9", nullptr},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    char id[kLocaleIdSize];
    const bool ok = localeIdOf(r.name, id);
    EXPECT_EQ(r.id != nullptr, ok) << "\"" << r.name << "\"";
    // The text is compared only if the name was accepted and should have been. EXPECT_EQ above
    // does not stop the test, so without this guard a wrongly refused name would lead to reading
    // an id that may never have been filled.
    if (ok && r.id != nullptr) {
      EXPECT_STREQ(r.id, id);
    }
  }
}

// Every spelling of a language selects as the language; unknown ones by
// the root rules; malformed ones are refused, also when they are long.
TEST_F(Plural, NamesSelectAsTheirLanguage) {
  // Zero is the probe because it tells close relatives apart: "one" in pt, "other" in pt_PT,
  // "many" in ru and "zero" in lv. A wrong fallback from pt_PT to pt would show at once.
  struct Row {
    int line;
    const char *name;
    int32_t rc;
    int32_t zero;  // the category of 0
  } rows[] = {
      {__LINE__, "pt", GT_SUCCESS, ONE},           {__LINE__, "pt-BR", GT_SUCCESS, ONE},
      {__LINE__, "pt_PT", GT_SUCCESS, OTHER},      {__LINE__, "pt-pt", GT_SUCCESS, OTHER},
      {__LINE__, "pt_PT.UTF-8@euro", GT_SUCCESS, OTHER},
      {__LINE__, "ru_RU.KOI8-R", GT_SUCCESS, MANY}, {__LINE__, "lv", GT_SUCCESS, ZERO},
      {__LINE__, "", GT_SUCCESS, OTHER},           {__LINE__, "C", GT_SUCCESS, OTHER},
      {__LINE__, "xx", GT_SUCCESS, OTHER},         {__LINE__, "qq-ZZ", GT_SUCCESS, OTHER},
      {__LINE__, "english", GT_ERR_BAD_ARGUMENT, -1},
      {__LINE__, "en_US.UTF-8@euro and more", GT_ERR_BAD_ARGUMENT, -1},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    for (int round = 0; round < 2; ++round) {  // first use, then the kept entry
      // Set back to -1 in every round, so the -1 expected in the refused rows proves that the
      // failing call left its output alone, the second time as well as the first.
      int32_t c = -1;
      EXPECT_EQ(r.rc, GTPluralSelect(r.name, kCardinal, 0, &c));
      EXPECT_EQ(r.zero, c) << r.name;
    }
  }
}

// Names ICU has no entry for select by the entry ICU falls back to: a
// language with a region or script it does not list, an unknown language.
TEST_F(Plural, FallBackAsIcuDoes) {
  // One Formatter serves the whole test because it keeps an ICU formatter for each number of
  // fraction digits; making a new one for each locale would open them all again.
  Formatter formatter;
  const char *numbers[] = {"0", "1", "2", "3", "5", "11", "21", "101", "1.5", "0.1", "2.00"};
  for (int32_t type : {kCardinal, kOrdinal}) {
    std::vector<std::string> names = {"xx", "qq-ZZ", "und", "zz_Latn_419", "en-ZZ-1996"};
    for (const std::string &id : icuLocales(type)) {
      // Only bare language IDs are extended. An ID such as "pt_PT" already has a region, and a
      // suffix would give it a second one.
      if (id.find('_') != std::string::npos || id == "root") continue;
      // The suffixes stand for a region, a script, a script with a region, and a numeric region.
      // They also mix "-" with "_" and use lower case, so the spelling is normalised on the way.
      for (const char *suffix : {"-ZZ", "_Cyrl", "-latn-BR", "-419"}) names.push_back(id + suffix);
    }
    for (const std::string &name : names) {
      SCOPED_TRACE(name + (type == kOrdinal ? " ordinal" : " cardinal"));
      char id[kLocaleIdSize];
      // ICU is given the normalised ID while categoryOf gets the name as spelled. Both then mean
      // the same locale, and a difference below can only come from the fallback or the selection.
      // ASSERT is needed because id is used right after.
      ASSERT_TRUE(localeIdOf(name.c_str(), id));
      Rules icu(id, type);
      for (const char *n : numbers)
        ASSERT_EQ(nameOf(selectText(icu, formatter, n)), nameOf(categoryOf(name.c_str(), type, n)))
            << n;
    }
  }
}

// ------------------------------------------------------------ decimal texts

TEST(PluralOperands, DecimalTexts) {
  struct Row {
    int line;
    const char *text;
    bool ok;
    // These are CLDR's operands: i is the integer part, f the visible fraction digits, t the same
    // without trailing zeros, v and w the digit counts of f and t. "1.50" gives i 1, f 50, t 5, v
    // 2, w 1, and " 007.500 " gives i 7, f 500, t 5, v 3, w 1.
    uint64_t i, f, t, v, w;
  } rows[] = {
      {__LINE__, "0", true, 0, 0, 0, 0, 0},
      {__LINE__, "1.50", true, 1, 50, 5, 2, 1},
      {__LINE__, "-3", true, 3, 0, 0, 0, 0},
      {__LINE__, "+1.05", true, 1, 5, 5, 2, 2},
      {__LINE__, " 007.500 ", true, 7, 500, 5, 3, 1},
      {__LINE__, "7.", true, 7, 0, 0, 0, 0},
      {__LINE__, "1.000", true, 1, 0, 0, 3, 0},
      {__LINE__, "9999999999999999999", true, 9999999999999999999u, 0, 0, 0, 0},
      {__LINE__, "", false, 0, 0, 0, 0, 0},
      {__LINE__, "-", false, 0, 0, 0, 0, 0},
      {__LINE__, ".5", false, 0, 0, 0, 0, 0},
      {__LINE__, "1e3", false, 0, 0, 0, 0, 0},
      {__LINE__, "1c3", false, 0, 0, 0, 0, 0},
      {__LINE__, "1,5", false, 0, 0, 0, 0, 0},
      {__LINE__, "1 000", false, 0, 0, 0, 0, 0},
      {__LINE__, "1.2.3", false, 0, 0, 0, 0, 0},
      {__LINE__, "--1", false, 0, 0, 0, 0, 0},
      {__LINE__, "inf", false, 0, 0, 0, 0, 0},
      {__LINE__, "-nan", false, 0, 0, 0, 0, 0},
      {__LINE__, "0x10", false, 0, 0, 0, 0, 0},
      {__LINE__, "\t1", false, 0, 0, 0, 0, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    PluralOperands o;
    ASSERT_EQ(r.ok, decimalOperands(r.text, &o)) << "\"" << r.text << "\"";
    // For a refused text only the return value is checked; what the operands hold then is not part
    // of the contract tested here.
    if (!r.ok) continue;
    // Holds for the row of nineteen nines too: that number still fits in 64 bits, so it is kept
    // whole.
    EXPECT_FALSE(o.values[opI].big);
    EXPECT_EQ(r.i, o.values[opI].digits);
    EXPECT_EQ(r.f, o.values[opF].digits);
    EXPECT_EQ(r.t, o.values[opT].digits);
    EXPECT_EQ(r.v, o.values[opV].digits);
    EXPECT_EQ(r.w, o.values[opW].digits);
    // A number is fractional by its value, not by its digits: "1.000" shows three of them, but t
    // is 0, so a rule on n may still treat it as the integer 1.
    EXPECT_EQ(r.t != 0, o.fractional);
  }
}

// Past 19 significant digits an operand is big and keeps its last 18;
// leading zeros do not count.
TEST(PluralOperands, LongDigitRuns) {
  PluralOperands o;
  // A number of 34 digits. In the text below, f is these digits followed by 7000, 38 in all, and t
  // drops the three trailing zeros and has 35; the last 18 digits of each read 1237000 and 1237.
  const std::string big = "1" + std::string(30, '0') + "123";
  ASSERT_TRUE(decimalOperands((big + "." + big + "7000").c_str(), &o));
  EXPECT_TRUE(o.values[opI].big);
  EXPECT_EQ(123u, o.values[opI].digits);
  EXPECT_TRUE(o.values[opF].big);
  EXPECT_EQ(1237000u, o.values[opF].digits);
  EXPECT_TRUE(o.values[opT].big);
  EXPECT_EQ(1237u, o.values[opT].digits);
  EXPECT_EQ(38u, o.values[opV].digits);
  EXPECT_EQ(35u, o.values[opW].digits);
  // f has 44 visible digits but only four after its leading zeros, so it is not big, while v still
  // counts all 44.
  ASSERT_TRUE(decimalOperands(("0." + std::string(40, '0') + "7000").c_str(), &o));
  EXPECT_FALSE(o.values[opF].big);
  EXPECT_EQ(7000u, o.values[opF].digits);
  EXPECT_EQ(44u, o.values[opV].digits);
  // The largest 64-bit value would fit, yet the limit goes by digits: twenty of them make it big,
  // and the leading 18 is cut off. Keeping 18 digits is enough for remainders, because the
  // compiler accepts only moduli that divide 10^18.
  ASSERT_TRUE(decimalOperands("18446744073709551615", &o));  // 20 digits
  EXPECT_TRUE(o.values[opI].big);
  EXPECT_EQ(446744073709551615u, o.values[opI].digits);
  ASSERT_TRUE(decimalOperands(("0000000000000000000000" + std::string("42")).c_str(), &o));
  EXPECT_FALSE(o.values[opI].big);
  EXPECT_EQ(42u, o.values[opI].digits);
}

// --------------------------------------------------------- agreement with ICU

// A fixed sample of numbers for every locale: the small integers, the
// edges of the table and the period, large integers up to 2^53 (ICU's
// exact range), negatives, and decimals of 1 to 15 significant digits.
struct Sample {
  std::vector<int64_t> integers;
  // Kept as text because trailing zeros count: "1.000" and "1" are the same double but may be
  // different categories.
  std::vector<std::string> decimals;
};

// The result is the same on every run and platform, so a failure can be repeated: the seed is
// fixed, the standard fixes the engine's output, and plain remainders are used in place of library
// distributions, whose results may differ between implementations.
Sample sampleNumbers() {
  Sample s;
  for (int64_t n = 0; n <= 130; ++n) s.integers.push_back(n);
  // The list type is spelled out because the values have different integer types, and a bare
  // braced list would not compile. The numbers sit around powers of ten, 1024 and 2^32.
  for (int64_t n : std::initializer_list<int64_t>{1000, 1001, 1002, 1003, 1011, 1021, 1023, 1024, 1025, 1100, 1101, 1111, 10000,
                    100000, 100001, 1000000, 1000001, 2000000, 1234567, 999999999, 1000000000,
                    4294967296, 1000000000000000, 9007199254740992})
    s.integers.push_back(n);
  std::mt19937_64 random(42);
  // Shifting by 11 leaves 53 bits, so each value is below 2^53 and converts to a double without
  // rounding. With more bits ICU could be asked about a neighbouring number.
  for (int k = 0; k < 30; ++k) s.integers.push_back(static_cast<int64_t>(random() >> 11));
  for (int64_t n = 1; n <= 25; ++n) s.integers.push_back(-n);
  s.integers.push_back(-1000000);
  for (uint64_t k = 0; k <= 25; ++k) s.decimals.push_back(scaledText(k, 1));
  // Steps of 23 hundredths give 0.00, 0.23, 0.46 and so on to 2.30, which varies the last digit
  // without taking all 231 texts.
  for (uint64_t k = 0; k <= 230; k += 23) s.decimals.push_back(scaledText(k, 2));
  for (const char *d : {"0.001", "1.000", "1.010", "21.0", "101.50", "-1.5", "-0.0", "1000000.0"})
    s.decimals.push_back(d);
  for (int k = 0; k < 30; ++k) {  // up to 15 significant digits
    const int digits = 1 + static_cast<int>(random() % 15);
    // May be anything from 0 to digits. 0 gives an integer text, which categoryOf then also sends
    // through the integer calls; digits puts every digit behind the point.
    const int fraction = static_cast<int>(random() % static_cast<uint64_t>(digits + 1));
    uint64_t value = random() % 1000000000000000ull;
    // Cuts a value of at most 15 digits down to at most digits of them. With digits 3 it divides
    // twelve times, so 123456789012345 becomes 123, which with a fraction of 3 is written "0.123".
    for (int d = digits; d < 15; ++d) value /= 10;
    s.decimals.push_back(scaledText(value, fraction));
  }
  return s;
}

TEST_F(Plural, AgreesWithIcuOnASample) {
  const Sample sample = sampleNumbers();
  Formatter formatter;
  size_t checks = 0;
  for (int32_t type : {kCardinal, kOrdinal}) {
    const std::vector<std::string> ids = icuLocales(type);
    // icuLocales returns a short or empty list when ICU's data cannot be opened. Without this
    // floor the loops would run over nothing and the test would pass.
    ASSERT_GT(ids.size(), type == kCardinal ? 200u : 100u);
    for (const std::string &id : ids) {
      SCOPED_TRACE(id + (type == kOrdinal ? " ordinal" : " cardinal"));
      Rules icu(id.c_str(), type);
      // The select calls of Rules hand their ICU pointer on unchecked, so rules that did not open
      // must end the test here.
      ASSERT_TRUE(icu.ok());
      for (int64_t n : sample.integers) {
        const int32_t want = icu.select(static_cast<double>(n));
        // ASSERT rather than EXPECT: one wrong rule usually spoils many numbers, and the first is
        // enough to find it.
        ASSERT_EQ(nameOf(want), nameOf(categoryOf(id.c_str(), type, std::to_string(n)))) << n;
        ++checks;
      }
      for (const std::string &d : sample.decimals) {
        const int32_t want = selectText(icu, formatter, d);
        ASSERT_EQ(nameOf(want), nameOf(categoryOf(id.c_str(), type, d))) << d;
        ++checks;
      }
    }
  }
  printf("[ plural ] %zu numbers equal to ICU's selection\n", checks);
}

// The integer ends, -0 and 1e15 in every locale. Beyond 2^53 ICU selects
// with doubles; there the oracle is ICU's category of 10^6 + n mod 10^6,
// which has the same remainder by every modulus of the rules (all divide
// 10^6) and is beyond every bound without a modulus.
TEST_F(Plural, IntegerEdgesInEveryLocale) {
  for (int32_t type : {kCardinal, kOrdinal})
    for (const std::string &id : icuLocales(type)) {
      SCOPED_TRACE(id + (type == kOrdinal ? " ordinal" : " cardinal"));
      Rules icu(id.c_str(), type);
      const PluralRuleSet *set = nullptr;
      // Fetches the compiled rules the library keeps for this locale. The set belongs to the cache
      // and is only read here, while the library is started.
      ASSERT_EQ(GT_SUCCESS, pluralRulesOf(id.c_str(), type, &set));
      uint64_t period, threshold;
      integerPeriod(set->program, &period, &threshold);
      // These two checks carry the oracle. If the period divides 10^6 and the threshold is not
      // above it, 10^6 + m % 10^6 falls in the same category as m. Data with a larger bound or
      // another modulus stops here instead of yielding a false expectation.
      ASSERT_EQ(0u, 1000000 % period);
      ASSERT_LE(threshold, 1000000u);
      // The values are 2^63 - 1, 2^63, 2^64 - 1, 10^17 + 1 and 2^53 + 1: the ends of both integer
      // types and two numbers that a double cannot hold.
      for (uint64_t m : {uint64_t{INT64_MAX}, uint64_t{INT64_MAX} + 1, UINT64_MAX,
                         uint64_t{100000000000000001}, uint64_t{9007199254740993}}) {
        // For 9007199254740993 ICU is asked about 1740993, and for 100000000000000001 about
        // 1000001; both are small enough for an exact double.
        const int32_t want = icu.select(static_cast<double>(1000000 + m % 1000000));
        int32_t c = -1;
        EXPECT_EQ(GT_SUCCESS, GTPluralSelectUnsigned(id.c_str(), type, m, &c));
        EXPECT_EQ(nameOf(want), nameOf(c)) << m;
        EXPECT_EQ(nameOf(want), nameOf(categoryOf(id.c_str(), type, std::to_string(m)))) << m;
        if (m <= uint64_t{INT64_MAX} + 1) {
          // The subtraction is unsigned and so well defined even at 2^63, where it gives 2^63
          // again and the cast yields INT64_MIN. Larger values have no signed negative, hence the
          // condition above.
          EXPECT_EQ(GT_SUCCESS, GTPluralSelect(id.c_str(), type, static_cast<int64_t>(0 - m), &c));
          EXPECT_EQ(nameOf(want), nameOf(c)) << "-" << m;
        }
      }
      int32_t c = -1;
      EXPECT_EQ(GT_SUCCESS, GTPluralSelect(id.c_str(), type, INT64_MIN, &c));
      // The magnitude of INT64_MIN, 2^63, ends in 775808. It does not fit in int64_t, so a
      // selection that simply negated its argument would go wrong at this number.
      EXPECT_EQ(nameOf(icu.select(1000000.0 + 775808)), nameOf(c)) << "INT64_MIN";
      EXPECT_EQ(nameOf(icu.select(1e15)), nameOf(categoryOf(id.c_str(), type, "1000000000000000")));
      EXPECT_EQ(nameOf(icu.select(0.0)), nameOf(categoryOf(id.c_str(), type, "-0")));
    }
}

// Where ICU's doubles and 18-digit truncations lose digits, selection
// follows CLDR's definition: the numbers below are written out by the
// rules, beside what ICU says (another category for the first three).
TEST_F(Plural, ExactWhereIcuLosesDigits) {
  struct Row {
    int line;
    const char *language;
    const char *number;
    int32_t want;
    int32_t icu;  // what ICU 72 says
  } rows[] = {
      // i % 10 = 1, i % 100 = 1: "one"; the double is 10^17.
      {__LINE__, "ru", "100000000000000001", ONE, MANY},
      // i = 10^24, a multiple of 10^6: "many"; ICU keeps the last 18 digits, 0.
      {__LINE__, "fr", "1000000000000000000000000", MANY, ONE},
      // f = 10^21 + 1: f % 10 = 1 and f % 100 = 1; ICU truncates f.
      {__LINE__, "sr", "0.1000000000000000000001", ONE, OTHER},
      // 2^60 + 1 ends in 7, its double in 6.
      {__LINE__, "ru", "1152921504606846977", MANY, MANY},
      {__LINE__, "uk", "18446744073709551615", MANY, MANY},
  };
  Formatter formatter;
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    EXPECT_EQ(nameOf(r.want), nameOf(categoryOf(r.language, kCardinal, r.number)));
    Rules icu(r.language, kCardinal);
    // ICU's own answer is checked as well, so the table cannot go stale unnoticed: if a linked ICU
    // starts to answer differently, this line fails and not the one above.
    EXPECT_EQ(nameOf(r.icu), nameOf(selectText(icu, formatter, r.number)));
  }
}

TEST_F(Plural, KeywordsAreIcus) {
  for (int32_t type : {kCardinal, kOrdinal})
    for (const std::string &id : icuLocales(type)) {
      SCOPED_TRACE(id);
      uint32_t set = 0;
      ASSERT_EQ(GT_SUCCESS, GTPluralCategories(id.c_str(), type, &set));
      // The temporary Rules lives until the end of the statement, and keywords() returns plain
      // bits, so nothing refers to the closed rules afterwards.
      EXPECT_EQ(Rules(id.c_str(), type).keywords(), set);
      EXPECT_NE(0u, set & GT_PLURAL_BIT(GT_PLURAL_OTHER));
    }
  uint32_t set = 0;
  ASSERT_EQ(GT_SUCCESS, GTPluralCategories("ru", kCardinal, &set));
  EXPECT_EQ(GT_PLURAL_BIT(ONE) | GT_PLURAL_BIT(FEW) | GT_PLURAL_BIT(MANY) | GT_PLURAL_BIT(OTHER), set);
  ASSERT_EQ(GT_SUCCESS, GTPluralCategories("ja", kCardinal, &set));
  EXPECT_EQ(GT_PLURAL_BIT(OTHER), set);
}

// ------------------------------------------------------------------ samples

std::vector<std::string> samplesOf(const char *language, int32_t type, int32_t category) {
  // A capacity of 0 with a null buffer asks for the size. The call reports the text length without
  // its terminator, which is why the buffer below gets one more.
  size_t length = 0;
  EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, GTPluralSamples(language, type, category, nullptr, &length));
  std::string text(length + 1, '#');
  size_t room = text.size();
  // The marker is not empty and is no number, so a caller cannot take a failed call for a category
  // without samples.
  if (GTPluralSamples(language, type, category, &text[0], &room) != GT_SUCCESS) return {"(failed)"};
  EXPECT_EQ(length, room);
  EXPECT_EQ(0, text[length]);
  text.resize(length);
  std::vector<std::string> items;
  // Cuts the text at its spaces. For "1 21" the first item ends at 1 and the next starts at 2; the
  // last one finds no space, ends at 4 and moves at to 5, past the end. An empty text gives no
  // items at all.
  for (size_t at = 0; at < text.size();) {
    size_t space = text.find(' ', at);
    if (space == std::string::npos) space = text.size();
    items.push_back(text.substr(at, space - at));
    at = space + 1;
  }
  return items;
}

TEST_F(Plural, SamplesWrittenOut) {
  struct Row {
    int line;
    const char *language;
    int32_t type, category;
    const char *text;
  } rows[] = {
      {__LINE__, "ru", kCardinal, ONE, "1 21 31 41 51 61 71 81 101 1001"},
      {__LINE__, "en", kOrdinal, TWO, "2 22 32 42 52 62 72 82 102 1002"},
      {__LINE__, "ar", kCardinal, ZERO, "0 0.0 0.00 0.000 0.0000"},
      {__LINE__, "fr", kCardinal, MANY, "1000000"},  // ICU's "1c6" and the like left out
      {__LINE__, "en", kCardinal, ONE, "1"},
      {__LINE__, "ja", kCardinal, ONE, ""},  // not a category of Japanese
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    char text[256];
    size_t length = sizeof text;
    ASSERT_EQ(GT_SUCCESS, GTPluralSamples(r.language, r.type, r.category, text, &length));
    EXPECT_STREQ(r.text, text);
    // On success length is the count without the terminator. For a category the language does not
    // use, that means success with an empty text and length 0, not an error.
    EXPECT_EQ(strlen(r.text), length);
  }
}

// Every sample of every category of every locale selects that category,
// by these calls and by ICU, and each category the language uses has some.
TEST_F(Plural, SamplesSelectTheirCategory) {
  Formatter formatter;
  for (int32_t type : {kCardinal, kOrdinal})
    for (const std::string &id : icuLocales(type)) {
      SCOPED_TRACE(id + (type == kOrdinal ? " ordinal" : " cardinal"));
      Rules icu(id.c_str(), type);
      uint32_t set = 0;
      ASSERT_EQ(GT_SUCCESS, GTPluralCategories(id.c_str(), type, &set));
      for (int32_t c = 0; c < GT_PLURAL_CATEGORY_COUNT; ++c) {
        const std::vector<std::string> items = samplesOf(id.c_str(), type, c);
        // Works both ways: a category in the set must have samples, and one outside it must have
        // none.
        EXPECT_EQ((set & GT_PLURAL_BIT(c)) != 0, !items.empty()) << nameOf(c);
        for (const std::string &s : items) {
          EXPECT_EQ(nameOf(c), nameOf(categoryOf(id.c_str(), type, s))) << s;
          EXPECT_EQ(nameOf(c), nameOf(selectText(icu, formatter, s))) << s;
        }
      }
    }
}

TEST_F(Plural, SamplesBufferProtocol) {
  const std::string ru = "1 21 31 41 51 61 71 81 101 1001";
  struct Row {
    int line;
    // The text has 31 characters, so a capacity of 31 is still too small and 32 is the first that
    // fits, the extra one being for the terminator.
    size_t capacity;
    int32_t rc;
    size_t length;
  } rows[] = {
      {__LINE__, 0, GT_ERR_BUFFER_TOO_SMALL, ru.size()},
      {__LINE__, ru.size(), GT_ERR_BUFFER_TOO_SMALL, ru.size()},
      {__LINE__, ru.size() + 1, GT_SUCCESS, ru.size()},
      {__LINE__, 200, GT_SUCCESS, ru.size()},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    // The real buffer is larger than every capacity but the last, so a write in a refused call
    // would land in it and be seen by the comparison of all 200 characters.
    std::string out(200, '#');
    size_t length = r.capacity;
    EXPECT_EQ(r.rc, GTPluralSamples("ru", kCardinal, ONE, &out[0], &length));
    EXPECT_EQ(r.length, length);
    if (r.rc == GT_SUCCESS)
      EXPECT_EQ(ru, out.c_str());
    else
      EXPECT_EQ(std::string(200, '#'), out) << "nothing written";
  }
  size_t length = 0;
  EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, GTPluralSamples("ru", kCardinal, ONE, nullptr, &length));
  EXPECT_EQ(ru.size(), length);
  length = 0;  // an empty text still needs its terminator
  EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, GTPluralSamples("ja", kCardinal, ONE, nullptr, &length));
  EXPECT_EQ(0u, length);
}

// ------------------------------------------------------------ the compiler

// Rules in ICU's own syntax, beyond what CLDR's data uses ("within", "is",
// "not", "%", "=", "!=", the operand t), compiled by ICU and written out, then compiled here:
// both select alike on integers and on decimals of 1 to 3 digits.
TEST(PluralCompiler, AgreesWithIcuOnEveryForm) {
  const char16_t *texts[] = {
      u"one: n within 1..2; few: n is 5 or n is not 6 and n mod 10 within 3..4; other:",
      u"zero: n mod 100 is 0; one: n not within 0..10; other:",
      u"one: t mod 10 in 1..3 and v not in 0..0; two: v is 2; many: f within 10..20; other:",
      u"few: i mod 1000 not in 100..199, 300..399 and n in 0..5000; other:",
      u"one: n = 1 or n = 3..4,9; two: n != 2 and i % 100 = 11; other:",
  };
  UErrorCode status = U_ZERO_ERROR;
  for (const char16_t *text : texts) {
    std::string utf8;
    SCOPED_TRACE(icu::UnicodeString(text).toUTF8String(utf8));
    std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::createRules(text, status));
    ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    // What is compiled below is the text ICU writes back from its parsed rules, not the literal
    // above, because that is the syntax the compiler has to read.
    std::string written;
    rules->getRules().toUTF8String(written);
    PluralProgram program;
    ASSERT_TRUE(compilePluralRules(written.data(), written.size(), &program)) << written;
    for (int digits = 0; digits <= 3; ++digits) {
      icu::UnicodeString skeleton(u"group-off ");
      // The skeleton fixes the visible digits: "precision-integer" for none and ".000" for three,
      // so ICU sees the same v and f as decimalOperands reads from the text.
      skeleton += digits == 0 ? icu::UnicodeString(u"precision-integer")
                              : icu::UnicodeString(u".") + icu::UnicodeString(digits, u'0', digits);
      icu::number::LocalizedNumberFormatter f =
          icu::number::NumberFormatter::forSkeleton(skeleton, status).locale("en");
      // Integers are taken one by one up to 2500. Decimals go in steps of 7, which shares no
      // factor with 10, so all final digits still turn up; with three digits the last text is
      // "2.499".
      for (uint64_t k = 0; k <= 2500; k += digits == 0 ? 1 : 7) {
        const std::string number = scaledText(k, digits);
        icu::number::FormattedNumber formatted = f.formatDecimal(number.c_str(), status);
        std::string keyword;
        rules->select(formatted, status).toUTF8String(keyword);
        PluralOperands o;
        ASSERT_TRUE(decimalOperands(number.c_str(), &o));
        // ICU's keyword is compared with the name of the category, which needs no mapping from
        // ICU's words to the constants.
        ASSERT_EQ(keyword, nameOf(evaluatePlural(program, o))) << number;
      }
    }
  }
}

TEST(PluralCompiler, RefusesWhatItCannotRead) {
  const std::string refused[] = {
      "one: n in 1..1; one: n in 2..2",   // a category twice
      "single: n in 1..1",                // not a CLDR category
      "one: n mod 7 in 1..1",             // a modulus that does not divide 10^18
      "one: n mod 0 in 1..1",
      "one: n in 2..1",                   // an empty range
      "one: n in 1..4294967296",          // beyond 32 bits
      "one: x in 1..1",                   // no such operand
      "one: n inside 1..1",
      "one: n in 1..1 and",
      "one n in 1..1",
      "one: n in 1..1 @integer 1",        // samples are not part of a condition
      "one: ; other: ",                   // only "other" may hold always
      "one: i = 1 or",
      std::string("one: ") + [] {         // more relations than a program holds
        std::string s = "n in 1..1";
        // With the first relation this makes kMaxRelations + 1, one more than fits, so the limit
        // itself is tested and not some far larger number.
        for (size_t k = 1; k <= kMaxRelations; ++k) s += " and n in 1..1";
        return s;
      }(),
  };
  for (const std::string &text : refused) {
    SCOPED_TRACE(text);
    PluralProgram program;
    EXPECT_FALSE(compilePluralRules(text.data(), text.size(), &program));
  }
  PluralProgram program;
  const std::string data = "one: i = 1 and v = 0; few: n % 100 != 12..14, 20 and n % 10 = 2..4";
  ASSERT_TRUE(compilePluralRules(data.data(), data.size(), &program));
  // 22 leaves 22 by 100, which is not excluded, and 2 by 10, so it is "few". 12 also leaves 2 by
  // 10 but lies in the excluded 12..14, and 20 is excluded by name.
  EXPECT_EQ(FEW, evaluatePlural(program, integerOperands(22)));
  EXPECT_EQ(OTHER, evaluatePlural(program, integerOperands(12)));
  EXPECT_EQ(OTHER, evaluatePlural(program, integerOperands(20)));
  const std::string ok = "many: n mod 1000000 in 0..0; other: ";
  ASSERT_TRUE(compilePluralRules(ok.data(), ok.size(), &program));
  EXPECT_EQ(GT_PLURAL_BIT(MANY) | GT_PLURAL_BIT(OTHER), pluralCategoriesOf(program));
  const std::string empty;
  // Rules without any text are valid, and a number that no condition claims falls to "other".
  ASSERT_TRUE(compilePluralRules(empty.data(), 0, &program));
  EXPECT_EQ(OTHER, evaluatePlural(program, integerOperands(1)));
}

// --------------------------------------------------------------- arguments

TEST(PluralCategoryNames, BothWays) {
  for (int32_t c = 0; c < GT_PLURAL_CATEGORY_COUNT; ++c) {
    SCOPED_TRACE(c);
    int32_t back = -1;
    EXPECT_EQ(GT_SUCCESS, GTPluralCategoryFromName(GTPluralCategoryName(c), &back));
    EXPECT_EQ(c, back);
  }
  EXPECT_STREQ("zero", GTPluralCategoryName(GT_PLURAL_ZERO));
  EXPECT_STREQ("other", GTPluralCategoryName(GT_PLURAL_OTHER));
  for (int32_t bad : {-1, 6, INT32_MAX, INT32_MIN}) EXPECT_STREQ("unknown", GTPluralCategoryName(bad));
  // Names must match exactly: no other case, no blank at the end, and not "unknown" either,
  // although GTPluralCategoryName returns that word.
  for (const char *bad : {"One", "ONE", "", "others", "unknown", "one "}) {
    int32_t c = 99;
    EXPECT_EQ(GT_ERR_BAD_ARGUMENT, GTPluralCategoryFromName(bad, &c)) << bad;
    EXPECT_EQ(99, c);
  }
  int32_t c = 99;
  EXPECT_EQ(GT_ERR_BAD_ARGUMENT, GTPluralCategoryFromName(nullptr, &c));
  EXPECT_EQ(GT_ERR_BAD_ARGUMENT, GTPluralCategoryFromName("one", nullptr));
}

// Every failure leaves the output alone.
TEST_F(Plural, BadArguments) {
  int32_t c = 99;
  uint32_t set = 99;
  // Has to be non-zero: with 0 and a null buffer GTPluralSamples would answer a size request, and
  // the row that passes a null text would no longer be a bad argument.
  size_t length = 16;
  char text[16] = "#";
  // The calls run while the table is being built, in the order written, and all share the same
  // outputs. One look at those outputs after the loop therefore covers every row.
  struct Row {
    int line;
    int32_t rc;
    int32_t got;
  } rows[] = {
      {__LINE__, GT_ERR_BAD_ARGUMENT, GTPluralSelect(nullptr, kCardinal, 1, &c)},
      {__LINE__, GT_ERR_BAD_ARGUMENT, GTPluralSelect("en", kCardinal, 1, nullptr)},
      {__LINE__, GT_ERR_BAD_ARGUMENT, GTPluralSelect("en", 2, 1, &c)},
      {__LINE__, GT_ERR_BAD_ARGUMENT, GTPluralSelect("en", -1, 1, &c)},
      {__LINE__, GT_ERR_BAD_ARGUMENT, GTPluralSelect("e n", kCardinal, 1, &c)},
      {__LINE__, GT_ERR_BAD_ARGUMENT, GTPluralSelectUnsigned(nullptr, kOrdinal, 1, &c)},
      {__LINE__, GT_ERR_BAD_ARGUMENT, GTPluralSelectUnsigned("en", 7, 1, &c)},
      {__LINE__, GT_ERR_BAD_ARGUMENT, GTPluralSelectDecimal("en", kCardinal, nullptr, &c)},
      {__LINE__, GT_ERR_BAD_ARGUMENT, GTPluralSelectDecimal("en", kCardinal, "1e3", &c)},
      {__LINE__, GT_ERR_BAD_ARGUMENT, GTPluralSelectDecimal("en", kCardinal, "nan", &c)},
      {__LINE__, GT_ERR_BAD_ARGUMENT, GTPluralSelectDecimal("en", kCardinal, "1", nullptr)},
      {__LINE__, GT_ERR_BAD_ARGUMENT, GTPluralSelectDecimal(nullptr, kCardinal, "1", &c)},
      {__LINE__, GT_ERR_BAD_ARGUMENT, GTPluralCategories("en", kCardinal, nullptr)},
      {__LINE__, GT_ERR_BAD_ARGUMENT, GTPluralCategories("en", 3, &set)},
      {__LINE__, GT_ERR_BAD_ARGUMENT, GTPluralSamples("en", kCardinal, 6, text, &length)},
      {__LINE__, GT_ERR_BAD_ARGUMENT, GTPluralSamples("en", kCardinal, -1, text, &length)},
      {__LINE__, GT_ERR_BAD_ARGUMENT, GTPluralSamples("en", kCardinal, ONE, nullptr, &length)},
      {__LINE__, GT_ERR_BAD_ARGUMENT, GTPluralSamples("en", kCardinal, ONE, text, nullptr)},
      {__LINE__, GT_ERR_BAD_ARGUMENT, GTPluralSamples("english", kCardinal, ONE, text, &length)},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    EXPECT_EQ(r.rc, r.got);
  }
  EXPECT_EQ(99, c);
  EXPECT_EQ(99u, set);
  EXPECT_EQ(16u, length);
  EXPECT_STREQ("#", text);
}

TEST(PluralLifecycle, NeedsTheLibrary) {
  // Taken before the first start, so the comparison at the end of each round also covers what
  // GTInit itself allocates.
  const int64_t blocks = liveBlocks();
  int32_t c = 99;
  uint32_t set = 99;
  size_t length = 16;
  char text[16] = "#";
  for (int stopped = 0; stopped < 2; ++stopped) {  // before the first start, after a stop
    SCOPED_TRACE(stopped);
    EXPECT_EQ(GT_ERR_NOT_INITIALIZED, GTPluralSelect("en", kCardinal, 1, &c));
    EXPECT_EQ(GT_ERR_NOT_INITIALIZED, GTPluralSelectUnsigned("en", kCardinal, 1, &c));
    EXPECT_EQ(GT_ERR_NOT_INITIALIZED, GTPluralSelectDecimal("en", kCardinal, "1", &c));
    EXPECT_EQ(GT_ERR_NOT_INITIALIZED, GTPluralCategories("en", kCardinal, &set));
    EXPECT_EQ(GT_ERR_NOT_INITIALIZED, GTPluralSamples("en", kCardinal, ONE, text, &length));
    EXPECT_EQ(99, c);
    EXPECT_STREQ("one", GTPluralCategoryName(ONE));  // the mappings need no start
    ASSERT_EQ(GT_SUCCESS, GTInit());
    EXPECT_EQ(GT_SUCCESS, GTPluralSelect("en", kCardinal, 1, &c));
    EXPECT_EQ(ONE, c);
    EXPECT_EQ(GT_SUCCESS, GTPluralSamples("en", kCardinal, ONE, text, &length));
    EXPECT_GT(pluralNameCount(), 0u);
    c = 99;
    // The successful GTPluralSamples call left the text length 1 here. With that as its capacity,
    // the same call in the next round would be refused, since "1" needs two characters.
    length = 16;
    GTClean();
    EXPECT_EQ(0u, pluralNameCount()) << "the last GTClean empties the cache";
    EXPECT_EQ(0u, pluralRuleSetCount());
    EXPECT_EQ(blocks, liveBlocks());
  }
}

// ------------------------------------------------------------------- cache

// Spellings and languages with the same rules share one rule set.
TEST_F(Plural, RuleSetsAreShared) {
  int32_t c;
  for (const char *name : {"ru", "RU", "ru-RU", "uk", "ru_RU.UTF-8@cyrillic", "ru_RU.KOI8-R@modern"})
    ASSERT_EQ(GT_SUCCESS, GTPluralSelect(name, kCardinal, 5, &c)) << name;
  EXPECT_EQ(1u, pluralRuleSetCount());
  // The two long names are kept by their locale ID, the short ones as given.
  EXPECT_EQ(5u, pluralNameCount());
  ASSERT_EQ(GT_SUCCESS, GTPluralSelect("ru", kOrdinal, 5, &c));
  EXPECT_EQ(2u, pluralRuleSetCount()) << "the ordinal rules are a set of their own";
  ASSERT_EQ(GT_SUCCESS, GTPluralSelect("ja", kOrdinal, 5, &c));
  EXPECT_EQ(2u, pluralRuleSetCount()) << "ja and ru ordinals: only \"other\"";
  ASSERT_EQ(GT_SUCCESS, GTPluralSelect("ja", kCardinal, 5, &c));
  EXPECT_EQ(3u, pluralRuleSetCount()) << "ja cardinal: the same rules, another type";
}

// Past kMaxPluralNames names are no longer kept, and still select right.
TEST_F(Plural, NamesBeyondTheLimit) {
  std::vector<std::string> names;
  for (char a = 'a'; a <= 'z' && names.size() < kMaxPluralNames + 20; ++a)
    for (char b = 'a'; b <= 'z' && names.size() < kMaxPluralNames + 20; ++b)
      for (const char *region : {"", "-DE", "-FR"}) names.push_back(std::string{a, b} + region);
  // The loops can make at most 26 * 26 * 3 = 2028 names. Should the limit be raised beyond that,
  // this stops the test instead of letting it pass without reaching the limit.
  ASSERT_GT(names.size(), kMaxPluralNames);
  for (const std::string &name : names) {
    int32_t c = -1;
    ASSERT_EQ(GT_SUCCESS, GTPluralSelect(name.c_str(), kCardinal, 1, &c)) << name;
  }
  EXPECT_EQ(kMaxPluralNames, pluralNameCount());
  int32_t first = -1;
  ASSERT_EQ(GT_SUCCESS, GTPluralSelect("ru-ZW", kCardinal, 1, &first));  // lists ru's rules
  // Measured only after "ru-ZW" has been used once, because that first use may still add the
  // Russian rule set. The name itself is not among those built above, so it finds the cache full.
  const int64_t kept = liveBlocks();
  for (int round = 0; round < 3; ++round) {
    int32_t c = -1;
    ASSERT_EQ(GT_SUCCESS, GTPluralSelect("ru-ZW", kCardinal, 21, &c));
    EXPECT_EQ(ONE, c);
    ASSERT_EQ(GT_SUCCESS, GTPluralSelect("ru-ZW", kCardinal, 25, &c));
    EXPECT_EQ(MANY, c);
  }
  EXPECT_EQ(kept, liveBlocks()) << "a name beyond the limit keeps nothing";
  // More names do not mean more rule sets: languages with equal rules share one, so the count
  // stays small even with the name table full.
  EXPECT_LT(pluralRuleSetCount(), 60u);
}

}  // namespace
