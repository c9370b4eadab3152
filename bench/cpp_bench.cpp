// glot::format (typed arguments, checked against the message before the
// engine runs) against GTFormatString on the same message and arguments.
// "X/glot" is the C++ call, "X/GTFormatString" the C one doing the same
// job: BM_Typed_* give a new std::u16string on both sides (the C call
// formats into a buffer and the string is made of it), BM_TypedInto_*
// write into storage the caller keeps (glot::format_to reusing a string,
// the C call a stack buffer).
#include <benchmark/benchmark.h>

#include <string>

#include "glot.hpp"

namespace {

constexpr size_t kCapacity = 128;

const char kTwoArgs[] = "Folder %s[2] holds %d[1] files now";
const char kFiveArgs[] = "%s[1]: copied %d[2] of %u[3] files (%s[4]) to %U[5]";
const GTUChar kTarget[] = {'b', 'a', 'c', 'k', 'u', 'p', 0};

struct Started {
  glot::Library library;
};
Started started;

void twoArgsC(benchmark::State &state) {
  GTUChar out[kCapacity];
  for (auto _ : state) {
    size_t length = kCapacity;
    benchmark::DoNotOptimize(GTFormatString(nullptr, false, &length, out, kTwoArgs, 1234,
                                            "Documents"));
    benchmark::ClobberMemory();
  }
}

void twoArgsCpp(benchmark::State &state) {
  for (auto _ : state) {
    auto r = glot::format(kTwoArgs, 1234, "Documents");
    benchmark::DoNotOptimize(r.value().data());
  }
}

void twoArgsInto(benchmark::State &state) {
  std::u16string out;
  for (auto _ : state) {
    benchmark::DoNotOptimize(glot::format_to(out, kTwoArgs, 1234, "Documents").code());
    benchmark::ClobberMemory();
  }
}

void twoArgsCString(benchmark::State &state) {
  GTUChar out[kCapacity];
  for (auto _ : state) {
    size_t length = kCapacity;
    GTFormatString(nullptr, false, &length, out, kTwoArgs, 1234, "Documents");
    std::u16string text(reinterpret_cast<const char16_t *>(out), length);
    benchmark::DoNotOptimize(text.data());
  }
}

void fiveArgsCString(benchmark::State &state) {
  GTUChar out[kCapacity];
  for (auto _ : state) {
    size_t length = kCapacity;
    GTFormatString(nullptr, false, &length, out, kFiveArgs, "sync", 17, 20u, "skipped 3", kTarget);
    std::u16string text(reinterpret_cast<const char16_t *>(out), length);
    benchmark::DoNotOptimize(text.data());
  }
}

void fiveArgsC(benchmark::State &state) {
  GTUChar out[kCapacity];
  for (auto _ : state) {
    size_t length = kCapacity;
    benchmark::DoNotOptimize(GTFormatString(nullptr, false, &length, out, kFiveArgs, "sync", 17,
                                            20u, "skipped 3", kTarget));
    benchmark::ClobberMemory();
  }
}

void fiveArgsCpp(benchmark::State &state) {
  for (auto _ : state) {
    auto r = glot::format(kFiveArgs, "sync", 17, 20u, "skipped 3", u"backup");
    benchmark::DoNotOptimize(r.value().data());
  }
}

void fiveArgsInto(benchmark::State &state) {
  std::u16string out;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        glot::format_to(out, kFiveArgs, "sync", 17, 20u, "skipped 3", u"backup").code());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(twoArgsCpp)->Name("BM_Typed_TwoArgs/glot");
BENCHMARK(twoArgsCString)->Name("BM_Typed_TwoArgs/GTFormatString");
BENCHMARK(twoArgsInto)->Name("BM_TypedInto_TwoArgs/glot");
BENCHMARK(twoArgsC)->Name("BM_TypedInto_TwoArgs/GTFormatString");
BENCHMARK(fiveArgsCpp)->Name("BM_Typed_FiveArgs/glot");
BENCHMARK(fiveArgsCString)->Name("BM_Typed_FiveArgs/GTFormatString");
BENCHMARK(fiveArgsInto)->Name("BM_TypedInto_FiveArgs/glot");
BENCHMARK(fiveArgsC)->Name("BM_TypedInto_FiveArgs/GTFormatString");

}  // namespace

BENCHMARK_MAIN();
