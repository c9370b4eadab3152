// GTFormatString against positional swprintf producing the same text, in
// the same run, and the ratio of the two.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include "glot.h"

namespace {

constexpr size_t kCapacity = 128;

const char kTwoArgs[] = "Folder %s[2] holds %d[1] files now";
const wchar_t kTwoArgsW[] = L"Folder %2$ls holds %1$d files now";
const char kFiveArgs[] = "%s[1]: copied %d[2] of %u[3] files (%s[4]) to %U[5]";
const wchar_t kFiveArgsW[] = L"%1$ls: copied %2$d of %3$u files (%4$ls) to %5$ls";
const GTUChar kTarget[] = {'b', 'a', 'c', 'k', 'u', 'p', 0};

int32_t twoArgs(GTUChar *out, size_t *length) {
  *length = kCapacity;
  return GTFormatString(nullptr, false, length, out, kTwoArgs, 1234, "Documents");
}

int twoArgsW(wchar_t *out) { return swprintf(out, kCapacity, kTwoArgsW, 1234, L"Documents"); }

int32_t fiveArgs(GTUChar *out, size_t *length) {
  *length = kCapacity;
  return GTFormatString(nullptr, false, length, out, kFiveArgs, "sync", 17, 20u, "skipped 3",
                        kTarget);
}

int fiveArgsW(wchar_t *out) {
  return swprintf(out, kCapacity, kFiveArgsW, L"sync", 17, 20u, L"skipped 3", L"backup");
}

void BM_GTFormatString_TwoArgs(benchmark::State &state) {
  GTUChar out[kCapacity];
  size_t length;
  for (auto _ : state) {
    benchmark::DoNotOptimize(twoArgs(out, &length));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_GTFormatString_TwoArgs);

void BM_swprintf_TwoArgs(benchmark::State &state) {
  wchar_t out[kCapacity];
  for (auto _ : state) {
    benchmark::DoNotOptimize(twoArgsW(out));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_swprintf_TwoArgs);

void BM_GTFormatString_FiveArgs(benchmark::State &state) {
  GTUChar out[kCapacity];
  size_t length;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fiveArgs(out, &length));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_GTFormatString_FiveArgs);

void BM_swprintf_FiveArgs(benchmark::State &state) {
  wchar_t out[kCapacity];
  for (auto _ : state) {
    benchmark::DoNotOptimize(fiveArgsW(out));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_swprintf_FiveArgs);

// The two formatter calls of the two-argument message alone, as the
// engine makes them: the part of GTFormatString that is not the engine's.
void BM_formattersOnly_TwoArgs(benchmark::State &state) {
  GTUChar out[kCapacity];
  int32_t value = 1234;
  char text[] = "Documents";
  void *slots[] = {text, &value, nullptr};
  for (auto _ : state) {
    size_t room = kCapacity;
    benchmark::DoNotOptimize(formatUTF8Str("s", -1, -1, 0, nullptr, nullptr, &slots[0], &room, out));
    room = kCapacity;
    benchmark::DoNotOptimize(formatInteger("d", -1, -1, 0, nullptr, nullptr, &slots[1], &room, out));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_formattersOnly_TwoArgs);

// Both sides must produce the same text, or the comparison means nothing.
bool sameText(int32_t (*gt)(GTUChar *, size_t *), int (*sw)(wchar_t *)) {
  GTUChar a[kCapacity];
  wchar_t b[kCapacity];
  size_t length;
  if (gt(a, &length) != GT_SUCCESS || sw(b) < 0) return false;
  std::wstring wa(a, a + length);
  if (wa != b) {
    fprintf(stderr, "texts differ: %ls / %ls\n", wa.c_str(), b);
    return false;
  }
  return true;
}

// Keeps the mean real time of each benchmark for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &r : runs) {
      // With --benchmark_repetitions the median stands for the benchmark.
      if (r.run_type == Run::RT_Iteration && medians.count(r.run_name.function_name) == 0)
        times[r.run_name.function_name] = r.GetAdjustedRealTime();
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        medians[r.run_name.function_name] = true;
        times[r.run_name.function_name] = r.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
  std::map<std::string, bool> medians;
};

void printRatio(const RatioReporter &rep, const char *what, const std::string &gt,
                const std::string &sw) {
  auto a = rep.times.find(gt), b = rep.times.find(sw);
  if (a == rep.times.end() || b == rep.times.end() || b->second <= 0) return;
  printf("\nratio %s/swprintf: %.2f (%.0f ns / %.0f ns)", what,
         a->second / b->second, a->second, b->second);
}

}  // namespace

int main(int argc, char **argv) {
  if (GTInit() != GT_SUCCESS) return 1;
  if (!sameText(twoArgs, twoArgsW) || !sameText(fiveArgs, fiveArgsW)) return 1;
  benchmark::Initialize(&argc, argv);
  RatioReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  printRatio(rep, "GTFormatString, two arguments", "BM_GTFormatString_TwoArgs",
             "BM_swprintf_TwoArgs");
  printRatio(rep, "GTFormatString, five arguments", "BM_GTFormatString_FiveArgs",
             "BM_swprintf_FiveArgs");
  printRatio(rep, "its two formatter calls alone", "BM_formattersOnly_TwoArgs",
             "BM_swprintf_TwoArgs");
  printf("\n");
  benchmark::Shutdown();
  GTClean();
  return 0;
}
