// Conversion speed per call, for a 32-byte and a 64 KiB text: the library
// beside the same conversion done directly with ICU (a converter opened per
// call, and one converter reused) and with glibc iconv (reused), in the
// same run. Prints the library's time as a ratio of each peer's at the end.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "glot.h"

namespace {

// The first `size` bytes of a pattern repeated; patterns hold whole
// characters and divide both sizes.
std::string repeat(const std::string &pattern, size_t size) {
  // Whole patterns are appended until the text is long enough. For 32 bytes the 4-byte Shift-JIS
  // pattern goes in 8 times and the 8-byte UTF-8 one 4 times.
  std::string s;
  while (s.size() < size) s += pattern;
  // Cuts nothing while the pattern divides size; any other pattern could end here in half a
  // character, which the converters may reject.
  s.resize(size);
  return s;
}

const std::string &sjisText(size_t size) {
  // A std::map never moves its elements, so the pointers a Caller takes from one text stay valid
  // when another size is added.
  static std::map<size_t, std::string> texts;
  std::string &t = texts[size];
  if (t.empty()) t = repeat("ab\x94\x4C", size);  // two letters and a kanji
  return t;
}

const std::string &utf8Text(size_t size) {
  static std::map<size_t, std::string> texts;
  std::string &t = texts[size];
  if (t.empty()) t = repeat("abcde\xE7\x8C\xAB", size);
  return t;
}

const std::vector<GTUChar> &ucs2Text(size_t size) {
  static std::map<size_t, std::vector<GTUChar>> texts;
  std::vector<GTUChar> &t = texts[size];
  if (t.empty()) {
    // Built from the Shift-JIS text, so 32 bytes (8 times two letters and a kanji) become 24
    // units.
    const std::string &s = sjisText(size);
    // A character of one or two Shift-JIS bytes gives one unit, so the byte count plus a
    // terminator is always enough room.
    t.resize(s.size() + 1);
    size_t len = t.size();
    if (GTMultiByteToUCS2("shift_jis", 0, 0, s.c_str(), &len, t.data()) != GT_SUCCESS) abort();
    // len went in as capacity and came back as units written. The extra unit keeps the terminator,
    // by which the peers measure this text.
    t.resize(len + 1);
  }
  return t;
}

// The values index kConvNames, and main and printRatios cast 0 to 2 to them, so enum, names and
// loops must change together.
enum Conv { kSjisToUcs2, kUcs2ToSjis, kUtf8ToUcs2 };
const char *const kConvNames[] = {"Shift-JIS to UCS-2", "UCS-2 to Shift-JIS", "UTF-8 to UCS-2"};
enum Way { kGlot, kIcuOpenPerCall, kIcuReused, kIconvReused };
const char *const kWayNames[] = {"glot", "icu_open_per_call", "icu_reused", "iconv_reused"};

// ICU converter name and iconv (to, from) names of a conversion.
const char *icuName(Conv c) { return c == kUtf8ToUcs2 ? "utf-8" : "shift_jis"; }
// Naming the byte order keeps iconv from writing a byte order mark, which plain UTF-16 would add
// to the output.
const char *iconvTo(Conv c) { return c == kUcs2ToSjis ? "SHIFT_JIS" : "UTF-16LE"; }
const char *iconvFrom(Conv c) {
  return c == kUcs2ToSjis ? "UTF-16LE" : c == kUtf8ToUcs2 ? "UTF-8" : "SHIFT_JIS";
}

// One call of the conversion; returns the units written.
struct Caller {
  Conv conv;
  size_t size;
  UConverter *icu = nullptr;
  // The value iconv_open returns on failure also marks a descriptor that is not open yet.
  iconv_t cd = reinterpret_cast<iconv_t>(-1);
  // Destinations shared by every way of one size, so that all of them
  // write to the same addresses.
  std::vector<GTUChar> &units;
  std::vector<char> &bytes;

  // Sources, looked up once.
  const char *sjis;
  const char *utf8;
  const GTUChar *ucs2;

  // All texts are built or looked up here, before the timed loop starts.
  Caller(Conv c, size_t n)
      : conv(c),
        size(n),
        units(unitsOf(n)),
        bytes(bytesOf(n)),
        sjis(sjisText(n).c_str()),
        utf8(utf8Text(n).c_str()),
        ucs2(ucs2Text(n).data()) {}

  static std::vector<GTUChar> &unitsOf(size_t n) {
    static std::map<size_t, std::vector<GTUChar>> all;
    std::vector<GTUChar> &v = all[n];
    // Neither source gives more units than it has bytes, so n + 1 holds text and terminator.
    // Resizing to the same size again leaves the buffer where it is.
    v.resize(n + 1);
    return v;
  }
  static std::vector<char> &bytesOf(size_t n) {
    static std::map<size_t, std::vector<char>> all;
    std::vector<char> &v = all[n];
    // Allows two Shift-JIS bytes for each of up to n units, plus a terminator: 65 bytes for n =
    // 32.
    v.resize(2 * n + 1);
    return v;
  }
  ~Caller() {
    if (icu != nullptr) ucnv_close(icu);
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }

  int64_t glot() {
    size_t len;
    int32_t rc;
    switch (conv) {
      case kSjisToUcs2:
        // len is capacity on the way in and the written count on the way out, so it must be set
        // again before each call.
        len = units.size();
        rc = GTMultiByteToUCS2("shift_jis", 0, 0, sjis, &len, units.data());
        break;
      case kUcs2ToSjis:
        len = bytes.size();
        rc = GTUCS2ToMultiByte("shift_jis", 0, 0, ucs2, &len, bytes.data());
        break;
      default:
        len = units.size();
        rc = GTUTF8ToUCS2(utf8, &len, units.data());
    }
    return rc == GT_SUCCESS ? static_cast<int64_t>(len) : -1;
  }

  // Both ICU calls reset the converter first, so a reused one carries no state over. Source
  // lengths are measured within the call, as the library also gets just a terminated pointer.
  int64_t icuWith(UConverter *cnv) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t n;
    if (conv == kUcs2ToSjis) {
      const UChar *src = reinterpret_cast<const UChar *>(ucs2);
      n = ucnv_fromUChars(cnv, bytes.data(), static_cast<int32_t>(bytes.size()), src,
                          u_strlen(src), &status);
    } else {
      const char *src = conv == kSjisToUcs2 ? sjis : utf8;
      n = ucnv_toUChars(cnv, reinterpret_cast<UChar *>(units.data()),
                        static_cast<int32_t>(units.size()), src, static_cast<int32_t>(strlen(src)),
                        &status);
    }
    return U_SUCCESS(status) ? n : -1;
  }

  int64_t icuOpenPerCall() {
    UErrorCode status = U_ZERO_ERROR;
    UConverter *cnv = ucnv_open(icuName(conv), &status);
    int64_t n = icuWith(cnv);
    ucnv_close(cnv);
    return n;
  }

  int64_t icuReused() {
    // Opened by the first call and kept until the destructor, so the cost of opening is spread
    // over all iterations of a run.
    if (icu == nullptr) {
      UErrorCode status = U_ZERO_ERROR;
      icu = ucnv_open(icuName(conv), &status);
    }
    return icuWith(icu);
  }

  int64_t iconvReused() {
    if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open(iconvTo(conv), iconvFrom(conv));
    // Null buffers put the descriptor back into its initial shift state before it is used again.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char *in, *out;
    size_t inLeft, outLeft;
    if (conv == kUcs2ToSjis) {
      in = reinterpret_cast<char *>(const_cast<GTUChar *>(ucs2));
      inLeft = GTUCS2strlen(ucs2) * 2;
      out = bytes.data();
      outLeft = bytes.size();
    } else {
      in = const_cast<char *>(conv == kSjisToUcs2 ? sjis : utf8);
      inLeft = strlen(in);
      out = reinterpret_cast<char *>(units.data());
      outLeft = units.size() * 2;
    }
    // iconv moves out forward as it writes, so the start is kept to work out the length.
    char *start = out;
    if (iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1)) return -1;
    // This counts bytes, so 24 UTF-16 units come back as 48; bench looks only at the sign.
    return out - start;
  }
};

void bench(benchmark::State &state, Conv conv, Way way, size_t size) {
  Caller c(conv, size);
  for (auto _ : state) {
    int64_t n = way == kGlot             ? c.glot()
                : way == kIcuOpenPerCall ? c.icuOpenPerCall()
                : way == kIcuReused      ? c.icuReused()
                                         : c.iconvReused();
    if (n < 0) {
      // SkipWithError does not leave the loop by itself, hence the break.
      state.SkipWithError("conversion failed");
      break;
    }
    benchmark::DoNotOptimize(n);
  }
  // size is the length of the Shift-JIS or UTF-8 text. For UCS-2 to Shift-JIS that is the output,
  // not the source.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// Also the key of the medians, for example "UTF-8 to UCS-2/32/glot"; registration and lookup must
// both build it here.
std::string benchName(Conv conv, Way way, size_t size) {
  return std::string(kConvNames[conv]) + "/" + std::to_string(size) + "/" + kWayNames[way];
}

// Collects the median time of each benchmark while printing as usual.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &r : runs)
      if (r.aggregate_name == "median") medians_[r.run_name.function_name] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }

  void printRatios() const {
    printf("\nglot time / peer time (medians of this run):\n");
    printf("%-22s %8s %12s %12s %12s\n", "conversion", "text", "icu reused", "icu open",
           "iconv");
    for (int conv = 0; conv < 3; ++conv)
      for (size_t size : {size_t{32}, size_t{65536}}) {
        double glot = at(static_cast<Conv>(conv), kGlot, size);
        // Below 1 the library is faster: 50 ns against 100 ns prints 0.50. The column order
        // differs from the order of Way.
        printf("%-22s %7zuB %12.2f %12.2f %12.2f\n", kConvNames[conv], size,
               glot / at(static_cast<Conv>(conv), kIcuReused, size),
               glot / at(static_cast<Conv>(conv), kIcuOpenPerCall, size),
               glot / at(static_cast<Conv>(conv), kIconvReused, size));
      }
    printf("goals: at most 1.05 (32 B) and 1.00 (64 KiB) against the reused ICU converter\n");
  }

 private:
  double at(Conv conv, Way way, size_t size) const {
    auto it = medians_.find(benchName(conv, way, size));
    // A benchmark left out by a filter has no median and counts as 0, so its ratio prints as inf,
    // or nan if the library's own is missing too.
    return it == medians_.end() ? 0.0 : it->second;
  }
  std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char **argv) {
  for (int conv = 0; conv < 3; ++conv)
    for (size_t size : {size_t{32}, size_t{65536}})
      for (int way = 0; way < 4; ++way)
        benchmark::RegisterBenchmark(
            benchName(static_cast<Conv>(conv), static_cast<Way>(way), size).c_str(), bench,
            static_cast<Conv>(conv), static_cast<Way>(way), size)
            ->Repetitions(15)
            ->ReportAggregatesOnly(true);
  // Repetitions of all benchmarks run interleaved in random order, so that
  // load changes of a shared machine fall on every peer alike.
  std::vector<char *> args(argv, argv + argc);
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  // Placed right after the program name, ahead of the user's own arguments.
  args.insert(args.begin() + 1, interleave);
  // Counted before the closing null is added, since argc must not include it.
  argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The medians are complete only after the run has returned.
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
