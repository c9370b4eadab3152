// The full comparison of the plural selection with ICU's own, too long for
// every test run (two minutes): in every locale ICU has
// rules for, cardinal and ordinal, every integer from 0 to 1,000,000
// through GTPluralSelect and through GTPluralSelectDecimal against
// uplrules_select, and 0.0 to 100.0 in steps of 0.1 and of 0.01 (one and
// two visible fraction digits) through GTPluralSelectDecimal against
// uplrules_selectFormatted. Prints one line per type and exits 1 on any
// difference. Run: make plural-sweep (or build/tests/plural_sweep
// [THREADS]). One thread is the fastest: ICU's selection takes a
// process-wide lock, and eight threads took two and a half times as long.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "glot.h"
#include "plural_oracle.h"

using namespace plural_oracle;

namespace {

constexpr uint64_t kLastInteger = 1000000;
constexpr uint64_t kLastDecimal = 100;  // 0.0 to 100.0, 0.00 to 100.00

struct Tally {
  std::atomic<uint64_t> checks{0};
  std::atomic<uint64_t> differences{0};
  std::mutex printing;
};

void report(Tally &tally, const std::string &id, int32_t type, const std::string &number,
            int32_t ours, int32_t icu) {
  if (tally.differences.fetch_add(1) >= 20) return;
  std::lock_guard<std::mutex> lock(tally.printing);
  printf("  %s %s %s: glot %s, ICU %s\n", id.c_str(), type == GT_PLURAL_ORDINAL ? "ordinal" : "cardinal",
         number.c_str(), GTPluralCategoryName(ours), GTPluralCategoryName(icu));
}

// Every number of the sweep in one locale.
void sweepLocale(const std::string &id, int32_t type, Tally &tally) {
  Rules icu(id.c_str(), type);
  Formatter formatter;
  uint64_t checks = 0;
  for (uint64_t n = 0; n <= kLastInteger; ++n) {
    const int32_t want = icu.select(static_cast<double>(n));
    int32_t viaInteger = -1, viaText = -1;
    const std::string text = std::to_string(n);
    GTPluralSelect(id.c_str(), type, static_cast<int64_t>(n), &viaInteger);
    GTPluralSelectDecimal(id.c_str(), type, text.c_str(), &viaText);
    if (viaInteger != want) report(tally, id, type, text, viaInteger, want);
    if (viaText != want) report(tally, id, type, "\"" + text + "\"", viaText, want);
    checks += 2;
  }
  for (int digits = 1; digits <= 2; ++digits) {
    const uint64_t last = kLastDecimal * (digits == 1 ? 10 : 100);
    for (uint64_t k = 0; k <= last; ++k) {
      const std::string text = scaledText(k, digits);
      const int32_t want = selectText(icu, formatter, text);
      int32_t ours = -1;
      GTPluralSelectDecimal(id.c_str(), type, text.c_str(), &ours);
      if (ours != want) report(tally, id, type, text, ours, want);
      ++checks;
    }
  }
  tally.checks += checks;
}

}  // namespace

int main(int argc, char **argv) {
  const unsigned threads = argc > 1 ? static_cast<unsigned>(atoi(argv[1])) : 1;
  if (GTInit() != GT_SUCCESS) {
    fprintf(stderr, "plural_sweep: GTInit failed\n");
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  uint64_t allDifferences = 0;
  for (int32_t type : {GT_PLURAL_CARDINAL, GT_PLURAL_ORDINAL}) {
    const std::vector<std::string> ids = icuLocales(type);
    Tally tally;
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < (threads == 0 ? 1 : threads); ++t)
      workers.emplace_back([&] {
        for (size_t k; (k = next.fetch_add(1)) < ids.size();) sweepLocale(ids[k], type, tally);
      });
    for (std::thread &w : workers) w.join();
    printf("plural sweep %s: %zu locales, %llu checks, %llu differences\n",
           type == GT_PLURAL_ORDINAL ? "ordinal" : "cardinal", ids.size(),
           static_cast<unsigned long long>(tally.checks.load()),
           static_cast<unsigned long long>(tally.differences.load()));
    allDifferences += tally.differences.load();
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  printf("plural sweep: %s in %.0f s\n", allDifferences == 0 ? "equal to ICU" : "DIFFERENT", seconds);
  GTClean();
  return allDifferences == 0 ? 0 : 1;
}
