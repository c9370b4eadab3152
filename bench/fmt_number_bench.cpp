// The number, character and string formatters against the C library
// doing the same rendering (snprintf plus widening to UCS-2), and s
// against its conversion alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "glot.h"

namespace {

// Times each formatter on one fixed value and, next to it, a peer that does the same job.
// Formatters that read a number go through runFormatter and their snprintf peers through
// runPrintf, while the string cases build their argument slot themselves. Both sides write UCS-2
// units into a stack buffer of kRoom units, so a pair is comparable only while its width,
// precision and flags say the same as its printf format.
constexpr size_t kRoom = 512;

// snprintf's text widened to UCS-2, as a caller without glot would do it.
template <typename T>
size_t printfWide(GTUChar *out, const char *fmt, T value) {
  // snprintf returns the full length even when it truncates, so the text must stay under kRoom for
  // the loop below to remain inside both buffers. The longest here, 1e300 under %f, takes 308
  // characters.
  char text[kRoom];
  int n = snprintf(text, sizeof text, fmt, value);
  // Going through unsigned char keeps a byte above 127 from being sign-extended into a wrong unit.
  for (int i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(text[i]);
  return static_cast<size_t>(n);
}

template <typename T>
void runFormatter(benchmark::State &state, GTFormatFn fn, const char *name, int32_t width,
                  int32_t precision, int32_t flags, T value) {
  GTUChar out[kRoom];
  // The slot holds the address of the number, so T must have the size the flags announce: the
  // 64-bit callers pass FL_INT64 with a 64-bit value.
  void *slot[2] = {&value, nullptr};
  for (auto _ : state) {
    // The room is passed by pointer, so it is set anew to give each call the whole buffer.
    size_t remaining = kRoom;
    benchmark::DoNotOptimize(
        fn(name, width, precision, flags, nullptr, nullptr, slot, &remaining, out));
    benchmark::DoNotOptimize(out);
  }
}

template <typename T>
void runPrintf(benchmark::State &state, const char *fmt, T value) {
  GTUChar out[kRoom];
  for (auto _ : state) {
    benchmark::DoNotOptimize(printfWide(out, fmt, value));
    benchmark::DoNotOptimize(out);
  }
}

void BM_formatInteger32(benchmark::State &state) {
  runFormatter(state, formatInteger, "d", 8, -1, 0, int32_t{-123456});
}
void BM_printfInteger32(benchmark::State &state) { runPrintf(state, "%8d", -123456); }

void BM_formatInteger64(benchmark::State &state) {
  runFormatter(state, formatInteger, "d", -1, -1, FL_INT64, int64_t{-1234567890123456789});
}
void BM_printfInteger64(benchmark::State &state) {
  runPrintf(state, "%lld", -1234567890123456789LL);
}

void BM_formatHex64(benchmark::State &state) {
  // FL_ALT is the counterpart of the # in the peer's %#llx.
  runFormatter(state, formatOctHex, "x", -1, -1, FL_INT64 | FL_ALT, uint64_t{0xDEADBEEFCAFEF00D});
}
void BM_printfHex64(benchmark::State &state) {
  runPrintf(state, "%#llx", 0xDEADBEEFCAFEF00DULL);
}

void BM_formatDouble(benchmark::State &state) {
  runFormatter(state, formatDouble, "f", 12, 3, 0, 3.14159265358979);
}
void BM_printfDouble(benchmark::State &state) { runPrintf(state, "%12.3f", 3.14159265358979); }

void BM_formatDoubleLong(benchmark::State &state) {
  runFormatter(state, formatDouble, "f", -1, -1, 0, 1e300);
}
void BM_printfDoubleLong(benchmark::State &state) { runPrintf(state, "%f", 1e300); }

void BM_formatUCS2Str(benchmark::State &state) {
  static const GTUChar text[] = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', 0};
  GTUChar out[kRoom];
  // A string's slot holds the text pointer itself, not the address of a variable as in
  // runFormatter.
  void *slot[2] = {const_cast<GTUChar *>(text), nullptr};
  for (auto _ : state) {
    size_t remaining = kRoom;
    benchmark::DoNotOptimize(
        formatUCS2Str("U", 20, -1, 0, nullptr, nullptr, slot, &remaining, out));
    benchmark::DoNotOptimize(out);
  }
}
void BM_printfString(benchmark::State &state) { runPrintf(state, "%20s", "hello world"); }

void BM_formatUTF8Str(benchmark::State &state) {
  // Start-up and clean-up stay outside the loop and so are not timed.
  GTInit();
  const char *text = "h\xC3\xA9llo w\xC3\xB6rld";
  GTUChar out[kRoom];
  void *slot[2] = {const_cast<char *>(text), nullptr};
  for (auto _ : state) {
    size_t remaining = kRoom;
    benchmark::DoNotOptimize(
        formatUTF8Str("s", 20, -1, 0, nullptr, nullptr, slot, &remaining, out));
    benchmark::DoNotOptimize(out);
  }
  GTClean();
}
void BM_convertUTF8Only(benchmark::State &state) {
  const char *text = "h\xC3\xA9llo w\xC3\xB6rld";
  GTUChar out[kRoom];
  for (auto _ : state) {
    // Same 13-byte, 11-character text as BM_formatUTF8Str but with no width, so the gap between
    // the two is what the formatter adds to the conversion.
    size_t length = kRoom;
    benchmark::DoNotOptimize(GTUTF8ToUCS2(text, &length, out));
    benchmark::DoNotOptimize(out);
  }
}

}  // namespace

BENCHMARK(BM_formatInteger32);
BENCHMARK(BM_printfInteger32);
BENCHMARK(BM_formatInteger64);
BENCHMARK(BM_printfInteger64);
BENCHMARK(BM_formatHex64);
BENCHMARK(BM_printfHex64);
BENCHMARK(BM_formatDouble);
BENCHMARK(BM_printfDouble);
BENCHMARK(BM_formatDoubleLong);
BENCHMARK(BM_printfDoubleLong);
BENCHMARK(BM_formatUCS2Str);
BENCHMARK(BM_printfString);
BENCHMARK(BM_formatUTF8Str);
BENCHMARK(BM_convertUTF8Only);

BENCHMARK_MAIN();
