// GTFormatString against positional swprintf (and, when the build has it,
// fmt with wide output and a runtime format string) producing the same
// text, in the same run, and the ratio of the two. Pairs named X/glot and
// X/PEER go into bench/run.sh's table by their names.
#include <benchmark/benchmark.h>

#ifdef GLOT_BENCH_FMT
#include <fmt/xchar.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "glot.h"

namespace {

// Times paired calls that write the same message through GTFormatString and through swprintf or
// fmt. Small wrapper functions hide the argument lists, so one pair of signatures serves both the
// timing loops and the equality check. main first runs the pairs through the check, which also
// builds the shared message sets before anything is timed, and stops if a pair differs. The
// reporter then keeps one time per benchmark name while the table is printed, and printRatio looks
// those names up afterwards, so a renamed benchmark must be renamed in main too.
constexpr size_t kCapacity = 128;

// The number in brackets picks the argument, so the text names argument 2 before argument 1. With
// 1234 and "Documents" it gives "Folder Documents holds 1234 files now".
const char kTwoArgs[] = "Folder %s[2] holds %d[1] files now";
const wchar_t kTwoArgsW[] = L"Folder %2$ls holds %1$d files now";
// %U[5] takes a string of GTUChar where %s takes a char string, so the fifth argument must be
// kTarget and not a plain literal.
const char kFiveArgs[] = "%s[1]: copied %d[2] of %u[3] files (%s[4]) to %U[5]";
const wchar_t kFiveArgsW[] = L"%1$ls: copied %2$d of %3$u files (%4$ls) to %5$ls";
const GTUChar kTarget[] = {'b', 'a', 'c', 'k', 'u', 'p', 0};

// length carries the capacity in and the text length out, so it has to be set again before each
// call. Left alone, the second call would see the length of the first text as its room.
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

// The fifth string is an ordinary wide literal here, spelling out the same word as kTarget so that
// the two texts match.
int fiveArgsW(wchar_t *out) {
  return swprintf(out, kCapacity, kFiveArgsW, L"sync", 17, 20u, L"skipped 3", L"backup");
}

void BM_GTFormatString_TwoArgs(benchmark::State &state) {
  GTUChar out[kCapacity];
  size_t length;
  for (auto _ : state) {
    // DoNotOptimize keeps the returned status alive and ClobberMemory makes the writes to out
    // count as observed. Without them the compiler could drop work whose result nobody reads.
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
  // A string slot holds the char pointer itself, while the integer slot holds the address of the
  // int. The slots follow the order of the text, string first, and not the argument numbers.
  void *slots[] = {text, &value, nullptr};
  for (auto _ : state) {
    // room is passed by address, so it is set afresh before both calls. Both write at the start of
    // out, the integer over the string, since the joined text is not needed here.
    size_t room = kCapacity;
    benchmark::DoNotOptimize(formatUTF8Str("s", -1, -1, 0, nullptr, nullptr, &slots[0], &room, out));
    room = kCapacity;
    benchmark::DoNotOptimize(formatInteger("d", -1, -1, 0, nullptr, nullptr, &slots[1], &room, out));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_formattersOnly_TwoArgs);

// ------------------------------------------------------------ a catalog
// 256 distinct messages taking turns, as a program's catalog does: each
// call formats the next one.
constexpr int kCatalogSize = 256;

// formats[i] and wide[i] describe the same message in the two notations and must stay in step,
// because the equality check and the benchmarks pair them by index.
struct Catalog {
  std::vector<std::string> formats;
  std::vector<std::wstring> wide;
  Catalog() {
    for (int i = 0; i < kCatalogSize; ++i) {
      char n[8];
      // Numbers 0 to 255 padded to three digits always fill exactly n[0] to n[2], for example 7
      // gives "007". The wide copy below relies on that when it takes the range n to n + 3.
      snprintf(n, sizeof n, "%03d", i);
      formats.push_back(std::string("Message ") + n + ": folder %s[2] holds %d[1] files");
      wide.push_back(L"Message " + std::wstring(n, n + 3) + L": folder %2$ls holds %1$d files");
    }
  }
};

const Catalog &catalog() {
  // Built on the first call and kept until exit. The text check in main makes that call, so
  // construction does not fall into a timed loop.
  static const Catalog c;
  return c;
}

void BM_Catalog256_glot(benchmark::State &state) {
  const Catalog &c = catalog();
  GTUChar out[kCapacity];
  int i = 0;
  for (auto _ : state) {
    size_t length = kCapacity;
    benchmark::DoNotOptimize(GTFormatString(nullptr, false, &length, out,
                                            c.formats[i].c_str(), 1234, "Documents"));
    benchmark::ClobberMemory();
    // Index 255 is followed by 0, so the walk stays inside the vectors however many iterations the
    // library chooses.
    i = (i + 1) % kCatalogSize;
  }
}
BENCHMARK(BM_Catalog256_glot)->Name("Catalog256/glot");

void BM_Catalog256_swprintf(benchmark::State &state) {
  const Catalog &c = catalog();
  wchar_t out[kCapacity];
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(swprintf(out, kCapacity, c.wide[i].c_str(), 1234, L"Documents"));
    benchmark::ClobberMemory();
    i = (i + 1) % kCatalogSize;
  }
}
BENCHMARK(BM_Catalog256_swprintf)->Name("Catalog256/swprintf");

// ------------------------------------------------------------ long texts
// A 4 KiB message: paragraphs of literal text with eight conversions among
// them; literal text alone of 4 Ki and 64 Ki units; one %s of 64 Ki units.

struct LongTexts {
  std::string format4k;
  std::wstring wide4k;
  std::string literal4k, literal64k, string64k;
  std::wstring wideLiteral4k, wideLiteral64k, wideString64k;
  // Builds the narrow format first and derives the wide one from it, so a change to the words or
  // the conversions reaches both sides.
  LongTexts() {
    const std::string words = "The quick brown fox jumps over the lazy dog, again and again. ";
    // words has 62 characters, so a paragraph with its conversion takes 8 * 62 + 6 = 502. Eight of
    // them reach 4016, still under 4032, and a ninth without a conversion brings the size to 4512.
    for (int pos = 1; format4k.size() < 4096 - 64; ++pos) {
      for (int k = 0; k < 8; ++k) format4k += words;
      if (pos <= 8) {
        // Odd positions are integers and even ones strings. The argument lists of format4k and
        // format4kW must alternate the same way.
        format4k += (pos % 2 != 0 ? "%d[" : "%s[") + std::to_string(pos) + "] ";
        wide4k += std::wstring(8 * words.size(), L' ');
      }
    }
    // Cuts 4512 back to 4096. The last conversion ends before 4016, so the cut falls in plain
    // words and splits no placeholder.
    format4k.resize(4096, '.');
    // The wide twin: the same text with "%N$d" and "%N$ls".
    wide4k.clear();
    for (size_t i = 0; i < format4k.size(); ++i) {
      if (format4k[i] == '%') {
        char kind = format4k[i + 1];
        size_t close = format4k.find(']', i);
        // The digits start three characters after the percent sign and end before the bracket. For
        // "%s[2]" the bracket is at i + 4, the length is 1, and the result is "%2$ls".
        std::string pos = format4k.substr(i + 3, close - i - 3);
        wide4k += L"%" + std::wstring(pos.begin(), pos.end()) + (kind == 'd' ? L"$d" : L"$ls");
        // Leaves i on the closing bracket, and the loop's own increment then steps past it.
        i = close;
        continue;
      }
      wide4k += static_cast<wchar_t>(format4k[i]);
    }
    // The words contain no percent sign, so these texts can be passed directly as format strings
    // without arguments.
    literal4k = repeat(words, 4096);
    literal64k = repeat(words, 65536);
    string64k = literal64k;
    wideLiteral4k.assign(literal4k.begin(), literal4k.end());
    wideLiteral64k.assign(literal64k.begin(), literal64k.end());
    wideString64k = wideLiteral64k;
  }
  // Appends whole copies and trims the excess: 67 copies of 62 characters make 4154, cut to 4096.
  // s must not be empty, or the loop would never end.
  static std::string repeat(const std::string &s, size_t n) {
    std::string r;
    while (r.size() < n) r += s;
    r.resize(n);
    return r;
  }
};

const LongTexts &longTexts() {
  static const LongTexts t;
  return t;
}

// Has to exceed 65536, since the longest text needs room for its terminator as well.
constexpr size_t kLongCapacity = 65536 + 4096;

int32_t format4k(GTUChar *out, size_t *length) {
  *length = kLongCapacity;
  return GTFormatString(nullptr, false, length, out, longTexts().format4k.c_str(), 1, "two", 3,
                        "four", 5, "six", 7, "eight");
}
int format4kW(wchar_t *out) {
  return swprintf(out, kLongCapacity, longTexts().wide4k.c_str(), 1, L"two", 3, L"four", 5,
                  L"six", 7, L"eight");
}
int32_t literal4k(GTUChar *out, size_t *length) {
  *length = kLongCapacity;
  return GTFormatString(nullptr, false, length, out, longTexts().literal4k.c_str());
}
int literal4kW(wchar_t *out) { return swprintf(out, kLongCapacity, longTexts().wideLiteral4k.c_str()); }
int32_t literal64k(GTUChar *out, size_t *length) {
  *length = kLongCapacity;
  return GTFormatString(nullptr, false, length, out, longTexts().literal64k.c_str());
}
int literal64kW(wchar_t *out) {
  return swprintf(out, kLongCapacity, longTexts().wideLiteral64k.c_str());
}
int32_t string64k(GTUChar *out, size_t *length) {
  *length = kLongCapacity;
  // The short format leaves nearly all the work to copying one argument, in contrast to
  // literal64k, where the same characters are the format itself.
  return GTFormatString(nullptr, false, length, out, "%s[1]", longTexts().string64k.c_str());
}
int string64kW(wchar_t *out) {
  return swprintf(out, kLongCapacity, L"%1$ls", longTexts().wideString64k.c_str());
}

// Allocates and zero-fills the buffer before the loop, so neither is timed. The wrapper sets
// length itself, which is why it starts uninitialised here. Both runners call through a function
// pointer and so carry the same extra cost.
void runGlot(benchmark::State &state, int32_t (*call)(GTUChar *, size_t *)) {
  std::vector<GTUChar> out(kLongCapacity);
  size_t length;
  for (auto _ : state) {
    benchmark::DoNotOptimize(call(out.data(), &length));
    benchmark::ClobberMemory();
  }
}
void runWide(benchmark::State &state, int (*call)(wchar_t *)) {
  std::vector<wchar_t> out(kLongCapacity);
  for (auto _ : state) {
    benchmark::DoNotOptimize(call(out.data()));
    benchmark::ClobberMemory();
  }
}

// Name replaces the default name made from the runner and the capture label, which would not put
// the two sides under a common prefix.
BENCHMARK_CAPTURE(runGlot, 4k, format4k)->Name("Format4KiB/glot");
BENCHMARK_CAPTURE(runWide, 4k, format4kW)->Name("Format4KiB/swprintf");
BENCHMARK_CAPTURE(runGlot, l4k, literal4k)->Name("Literal4Ki/glot");
BENCHMARK_CAPTURE(runWide, l4k, literal4kW)->Name("Literal4Ki/swprintf");
BENCHMARK_CAPTURE(runGlot, l64k, literal64k)->Name("Literal64Ki/glot");
BENCHMARK_CAPTURE(runWide, l64k, literal64kW)->Name("Literal64Ki/swprintf");
BENCHMARK_CAPTURE(runGlot, s64k, string64k)->Name("String64Ki/glot");
BENCHMARK_CAPTURE(runWide, s64k, string64kW)->Name("String64Ki/swprintf");

// ------------------------------------------------------------ against fmt
// 1, 5 and 20 arguments; fmt gets a runtime wide format string and wide
// strings, the engine its UTF-8 format and strings.

const char kOneArg[] = "Deleted %d[1] files";
int32_t oneArg(GTUChar *out, size_t *length) {
  *length = kCapacity;
  return GTFormatString(nullptr, false, length, out, kOneArg, 1234);
}

// Positions run in argument order, and the conversions mix signed, unsigned and string. The
// argument list must match them type by type, as variadic arguments are not converted to fit the
// format.
const char kTwentyArgs[] =
    "%d[1] %s[2] %u[3] %d[4] %s[5] | %u[6] %d[7] %s[8] %u[9] %d[10] | "
    "%s[11] %u[12] %d[13] %s[14] %u[15] | %d[16] %s[17] %u[18] %d[19] %s[20]";
int32_t twentyArgs(GTUChar *out, size_t *length) {
  *length = kCapacity * 2;
  return GTFormatString(nullptr, false, length, out, kTwentyArgs, 1, "two", 3u, -4, "five", 6u,
                        7, "eight", 9u, 10, "eleven", 12u, 13, "fourteen", 15u, -16, "seventeen",
                        18u, 19, "twenty");
}

// The buffer from runGlot is larger, but the wrapper still announces its own smaller capacity to
// the engine.
void BM_Args1_glot(benchmark::State &state) { runGlot(state, oneArg); }
BENCHMARK(BM_Args1_glot)->Name("Args1/glot");
void BM_Args5_glot(benchmark::State &state) { runGlot(state, fiveArgs); }
BENCHMARK(BM_Args5_glot)->Name("Args5/glot");
void BM_Args20_glot(benchmark::State &state) { runGlot(state, twentyArgs); }
BENCHMARK(BM_Args20_glot)->Name("Args20/glot");

#ifdef GLOT_BENCH_FMT
// Formats into out (capacity n) and terminates the text, as the engine does.
// A wide format given as a string view is parsed at run time.
template <typename... Args>
size_t fmtInto(wchar_t *out, size_t n, const wchar_t *format, const Args &...args) {
  // At most n - 1 units are written, which leaves one for the terminator, so n must be at least 1.
  // r.out points just past the last unit written.
  auto r = fmt::format_to_n(out, n - 1, fmt::wstring_view(format), args...);
  *r.out = 0;
  // This is the size of the whole text, even when it was cut to fit.
  return r.size;
}

// fmt counts arguments from 0, so {0} here stands opposite %d[1]. The int result gives the wrapper
// the signature that runWide and sameText expect.
int oneArgFmt(wchar_t *out) {
  return static_cast<int>(fmtInto(out, kCapacity, L"Deleted {0} files", 1234));
}
int fiveArgsFmt(wchar_t *out) {
  return static_cast<int>(fmtInto(out, kCapacity, L"{0}: copied {1} of {2} files ({3}) to {4}",
                                  L"sync", 17, 20u, L"skipped 3", L"backup"));
}
int twentyArgsFmt(wchar_t *out) {
  return static_cast<int>(fmtInto(
      out, kCapacity * 2,
      L"{0} {1} {2} {3} {4} | {5} {6} {7} {8} {9} | {10} {11} {12} {13} {14} | {15} {16} {17} "
      L"{18} {19}",
      1, L"two", 3u, -4, L"five", 6u, 7, L"eight", 9u, 10, L"eleven", 12u, 13, L"fourteen", 15u,
      -16, L"seventeen", 18u, 19, L"twenty"));
}

void BM_Args1_fmt(benchmark::State &state) { runWide(state, oneArgFmt); }
BENCHMARK(BM_Args1_fmt)->Name("Args1/fmt");
void BM_Args5_fmt(benchmark::State &state) { runWide(state, fiveArgsFmt); }
BENCHMARK(BM_Args5_fmt)->Name("Args5/fmt");
void BM_Args20_fmt(benchmark::State &state) { runWide(state, twentyArgsFmt); }
BENCHMARK(BM_Args20_fmt)->Name("Args20/fmt");
#endif

// Both sides must produce the same text, or the comparison means nothing.
bool sameText(int32_t (*gt)(GTUChar *, size_t *), int (*sw)(wchar_t *)) {
  std::vector<GTUChar> a(kLongCapacity);
  std::vector<wchar_t> b(kLongCapacity);
  size_t length;
  // Relies on the wrapper to set length to the capacity before the call. A failure on either side
  // counts as a mismatch, without a message.
  if (gt(a.data(), &length) != GT_SUCCESS || sw(b.data()) < 0) return false;
  // Widens unit by unit up to the reported length, while the other text is read up to its
  // terminator. A wrong length therefore shows up as a difference too.
  std::wstring wa(a.data(), a.data() + length);
  if (wa != b.data()) {
    fprintf(stderr, "texts differ: %ls / %ls\n", wa.c_str(), b.data());
    return false;
  }
  return true;
}

// Formats the messages with the same arguments as the catalog benchmarks. It has its own loop
// because sameText takes calls that have no index.
bool sameCatalogTexts() {
  const Catalog &c = catalog();
  for (int i = 0; i < kCatalogSize; ++i) {
    GTUChar a[kCapacity];
    wchar_t b[kCapacity];
    size_t length = kCapacity;
    if (GTFormatString(nullptr, false, &length, a, c.formats[i].c_str(), 1234, "Documents") !=
            GT_SUCCESS ||
        swprintf(b, kCapacity, c.wide[i].c_str(), 1234, L"Documents") < 0 ||
        std::wstring(a, a + length) != b)
      return false;
  }
  return true;
}

bool allSameTexts() {
  // Stops at the first pair that differs. When all pass, catalog() and longTexts() have been built
  // as a side effect.
  bool same = sameText(twoArgs, twoArgsW) && sameText(fiveArgs, fiveArgsW) &&
              sameCatalogTexts() && sameText(format4k, format4kW) &&
              sameText(literal4k, literal4kW) && sameText(literal64k, literal64kW) &&
              sameText(string64k, string64kW);
#ifdef GLOT_BENCH_FMT
  // The one- and twenty-argument messages have no swprintf twin, so they are checked only when fmt
  // is built in.
  same = same && sameText(oneArg, oneArgFmt) && sameText(fiveArgs, fiveArgsFmt) &&
         sameText(twentyArgs, twentyArgsFmt);
#endif
  return same;
}

// Keeps the mean real time of each benchmark for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &r : runs) {
      // With --benchmark_repetitions the median stands for the benchmark.
      if (r.run_type == Run::RT_Iteration && medians.count(r.run_name.function_name) == 0)
        times[r.run_name.function_name] = r.GetAdjustedRealTime();
      // A median overwrites whatever single runs left behind, and its entry in medians keeps later
      // single runs from replacing it.
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        medians[r.run_name.function_name] = true;
        times[r.run_name.function_name] = r.GetAdjustedRealTime();
      }
    }
    // The base class prints the usual table; without this call the run would show only the ratios.
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
  std::map<std::string, bool> medians;
};

// Prints nothing if either name has no time, as when a filter left that benchmark out, or if the
// divisor is not positive. Times of 150 and 300 give 0.50, so a value below 1 means the first is
// faster.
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
  if (!allSameTexts()) return 1;
  benchmark::Initialize(&argc, argv);
  RatioReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  printRatio(rep, "GTFormatString, two arguments", "BM_GTFormatString_TwoArgs",
             "BM_swprintf_TwoArgs");
  printRatio(rep, "GTFormatString, five arguments", "BM_GTFormatString_FiveArgs",
             "BM_swprintf_FiveArgs");
  // Set beside the two-argument ratio above, this shows how much of that time the formatters
  // account for and how much the engine adds.
  printRatio(rep, "its two formatter calls alone", "BM_formattersOnly_TwoArgs",
             "BM_swprintf_TwoArgs");
  // printRatio starts its line with a newline and does not end it, so the last one is ended here.
  printf("\n");
  benchmark::Shutdown();
  GTClean();
  return 0;
}
