// Plural selection against ICU's own, on Russian cardinals (three
// categories with remainders by 10 and 100), each call a number of 256
// taken in turn:
//  - SelectInteger: counts below 1000 through GTPluralSelect, against
//    uplrules_select on an open UPluralRules (goal: at most 30 ns);
//  - SelectLargeInteger: integers up to 10^12;
//  - SelectDecimal: texts with one or two fraction digits through
//    GTPluralSelectDecimal, against the way a C program gets ICU to see
//    visible digits: unumf_formatDecimal, then uplrules_selectFormatted;
//  - FirstUse: a language's first use from an empty cache, against
//    uplrules_open, one uplrules_select and uplrules_close.
#include <benchmark/benchmark.h>
#include <unicode/unumberformatter.h>
#include <unicode/upluralrules.h>

#include <random>
#include <string>
#include <vector>

#include "glot.h"
#include "plural/cache.h"

namespace {

// Times the choice of a plural category through the library and through ICU on identical inputs.
// The numbers or texts are drawn before the timing loop and then walked in a ring, so both sides
// see the same sequence. The selection benchmarks warm up once and reuse their rules, while the
// first-use pair pays for setup in every iteration. main initialises the library before any
// benchmark runs and cleans up after the last.
constexpr size_t kValues = 256;
const char kLanguage[] = "ru";

// The fixed seed yields the same numbers for both sides and on each run. Values lie from 0 to
// limit - 1, and limit must be positive because it is the divisor.
std::vector<int64_t> integers(int64_t limit) {
  std::mt19937_64 random(7);
  std::vector<int64_t> v(kValues);
  for (int64_t &n : v) n = static_cast<int64_t>(random() % static_cast<uint64_t>(limit));
  return v;
}

std::vector<std::string> decimals() {
  std::mt19937_64 random(7);
  std::vector<std::string> v(kValues);
  for (std::string &s : v) {
    const uint64_t n = random() % 10000;
    // A second draw picks the form: 1234 becomes "12.34" or "123.4". Digits are written one by one
    // so that zeros survive, as in 1230 giving "12.30", because plural rules can depend on visible
    // fraction digits.
    s = random() % 2 ? std::to_string(n / 100) + "." + std::to_string(n / 10 % 10) + std::to_string(n % 10)
                     : std::to_string(n / 10) + "." + std::to_string(n % 10);
  }
  return v;
}

// An open UPluralRules for the peer, closed at scope exit.
struct IcuRules {
  UPluralRules *rules;
  IcuRules() {
    UErrorCode status = U_ZERO_ERROR;
    rules = uplrules_open(kLanguage, &status);
  }
  ~IcuRules() { uplrules_close(rules); }
};

void selectIntegers(benchmark::State &state, int64_t limit) {
  const std::vector<int64_t> v = integers(limit);
  size_t k = 0;
  for (auto _ : state) {
    int32_t category;
    benchmark::DoNotOptimize(GTPluralSelect(kLanguage, GT_PLURAL_CARDINAL, v[k], &category));
    benchmark::DoNotOptimize(category);
    k = (k + 1) % kValues;
  }
}

void icuIntegers(benchmark::State &state, int64_t limit) {
  const std::vector<int64_t> v = integers(limit);
  IcuRules icu;
  size_t k = 0;
  for (auto _ : state) {
    // ICU functions return at once when status already holds an error, so each call starts with a
    // clean one.
    UErrorCode status = U_ZERO_ERROR;
    UChar keyword[16];
    // ICU takes a double here. The integers stay below 10^12, well under 2^53, so the conversion
    // is exact.
    benchmark::DoNotOptimize(
        uplrules_select(icu.rules, static_cast<double>(v[k]), keyword, 16, &status));
    benchmark::DoNotOptimize(keyword);
    k = (k + 1) % kValues;
  }
}

void BM_SelectInteger_glot(benchmark::State &state) { selectIntegers(state, 1000); }
void BM_SelectInteger_icu(benchmark::State &state) { icuIntegers(state, 1000); }
void BM_SelectLargeInteger_glot(benchmark::State &state) { selectIntegers(state, 1000000000000); }
void BM_SelectLargeInteger_icu(benchmark::State &state) { icuIntegers(state, 1000000000000); }

void BM_SelectDecimal_glot(benchmark::State &state) {
  const std::vector<std::string> v = decimals();
  size_t k = 0;
  for (auto _ : state) {
    int32_t category;
    benchmark::DoNotOptimize(
        GTPluralSelectDecimal(kLanguage, GT_PLURAL_CARDINAL, v[k].c_str(), &category));
    benchmark::DoNotOptimize(category);
    k = (k + 1) % kValues;
  }
}

void BM_SelectDecimal_icu(benchmark::State &state) {
  const std::vector<std::string> v = decimals();
  IcuRules icu;
  UErrorCode status = U_ZERO_ERROR;
  // The two skeletons fix one and two fraction digits, so trailing zeros stay visible to the
  // rules, and group-off leaves out thousands separators. Both formatters and the result object
  // are opened outside the loop, so only formatting and selection are timed.
  UNumberFormatter *one = unumf_openForSkeletonAndLocale(u".0 group-off", -1, "en", &status);
  UNumberFormatter *two = unumf_openForSkeletonAndLocale(u".00 group-off", -1, "en", &status);
  UFormattedNumber *result = unumf_openResult(&status);
  size_t k = 0;
  for (auto _ : state) {
    const std::string &s = v[k];
    // The difference counts the dot and the digits after it: "123.4" gives 5 - 3 = 2 and takes the
    // one-digit formatter, "12.34" gives 3 and takes the other. It relies on decimals() putting a
    // dot in every text.
    UNumberFormatter *f = s.size() - s.find('.') == 2 ? one : two;
    unumf_formatDecimal(f, s.data(), static_cast<int32_t>(s.size()), result, &status);
    UChar keyword[16];
    benchmark::DoNotOptimize(uplrules_selectFormatted(icu.rules, result, keyword, 16, &status));
    benchmark::DoNotOptimize(keyword);
    k = (k + 1) % kValues;
  }
  unumf_closeResult(result);
  unumf_close(two);
  unumf_close(one);
}

void BM_FirstUse_glot(benchmark::State &state) {
  for (auto _ : state) {
    // Clearing is part of the timed work, much as uplrules_close is on the ICU side. Without it,
    // only the first iteration would meet an empty cache.
    pluralCacheClear();
    int32_t category;
    // 21 ends in 1 but not in 11, so Russian rules put it in the "one" category and have to look
    // at both remainders.
    benchmark::DoNotOptimize(GTPluralSelect(kLanguage, GT_PLURAL_CARDINAL, 21, &category));
    benchmark::DoNotOptimize(category);
  }
}

void BM_FirstUse_icu(benchmark::State &state) {
  for (auto _ : state) {
    UErrorCode status = U_ZERO_ERROR;
    UPluralRules *rules = uplrules_open(kLanguage, &status);
    UChar keyword[16];
    // The same number as on the other side, so both evaluate the same rule after their setup.
    benchmark::DoNotOptimize(uplrules_select(rules, 21.0, keyword, 16, &status));
    uplrules_close(rules);
  }
}

}  // namespace

// The part before the slash must be the same on both sides of a pair, as it is what ties their
// rows together.
BENCHMARK(BM_SelectInteger_glot)->Name("BM_SelectInteger/glot");
BENCHMARK(BM_SelectInteger_icu)->Name("BM_SelectInteger/uplrules_select");
BENCHMARK(BM_SelectLargeInteger_glot)->Name("BM_SelectLargeInteger/glot");
BENCHMARK(BM_SelectLargeInteger_icu)->Name("BM_SelectLargeInteger/uplrules_select");
BENCHMARK(BM_SelectDecimal_glot)->Name("BM_SelectDecimal/glot");
BENCHMARK(BM_SelectDecimal_icu)->Name("BM_SelectDecimal/unumf+selectFormatted");
BENCHMARK(BM_FirstUse_glot)->Name("BM_FirstUse/glot");
BENCHMARK(BM_FirstUse_icu)->Name("BM_FirstUse/uplrules_open");

int main(int argc, char **argv) {
  // Comes before the benchmarks because they call the library without initialising it themselves.
  if (GTInit() != GT_SUCCESS) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  GTClean();
  return 0;
}
