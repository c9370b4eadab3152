// The seconds path of the date-time forms against the C library's
// gmtime_r + snprintf, and the day-to-year step against a walk that
// subtracts one year at a time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>

#include "formatters/formatters.h"

namespace {

void callDT(const char *name, const char *text, int32_t flags, GTUChar *out) {
  void *slot[2] = {const_cast<char *>(text), nullptr};
  size_t room = 200;
  int32_t rc = formatDateTime(name, -1, -1, flags, nullptr, nullptr, slot, &room, out);
  benchmark::DoNotOptimize(rc);
}

void BM_FormatDateTime_Seconds2006(benchmark::State &state) {
  GTUChar out[200];
  for (auto _ : state) {
    callDT("DT", "1142418030", 0, out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_FormatDateTime_Seconds2006);

// Peer: the same date text through the C library.
void BM_Peer_GmtimeSnprintf2006(benchmark::State &state) {
  char out[64];
  for (auto _ : state) {
    time_t t = static_cast<time_t>(strtoll("1142418030", nullptr, 10));
    struct tm tm;
    gmtime_r(&t, &tm);
    int n = snprintf(out, sizeof out, "%d/%d/%d %d:%d:%d", tm.tm_mon + 1, tm.tm_mday,
                     tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_Peer_GmtimeSnprintf2006);

void BM_FormatDateTime_Iso(benchmark::State &state) {
  GTUChar out[200];
  for (auto _ : state) {
    callDT("DT", "2006-03-15'T10:20:30Z", FL_TAGS, out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_FormatDateTime_Iso);

// The last accepted second, in the year 5881459.
void BM_FormatDateTime_LargestYear(benchmark::State &state) {
  GTUChar out[200];
  for (auto _ : state) {
    callDT("DT", "185542587187199", 0, out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_FormatDateTime_LargestYear);

// Peer: the same day number turned into a year one year at a time.
void BM_Peer_YearByYear_LargestYear(benchmark::State &state) {
  for (auto _ : state) {
    int32_t days = 2147483647;
    benchmark::DoNotOptimize(days);
    int year = 1970;
    while (days >= (year % 4 == 0 ? 366 : 365)) days -= (year++ % 4 == 0 ? 366 : 365);
    benchmark::DoNotOptimize(year);
    benchmark::DoNotOptimize(days);
  }
}
BENCHMARK(BM_Peer_YearByYear_LargestYear);

}  // namespace

BENCHMARK_MAIN();
