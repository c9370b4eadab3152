// The platform allocator against plain malloc/free, on one thread and on
// several at once: ZED_malloc and ZED_free sit on every formatting call.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "zed.h"

namespace {

ZED_MemTag sharedTag() {
  static ZED_MemTag tag = [] {
    ZED_MemTag t = nullptr;
    ZED_AllocMemTag(0, &t);
    return t;
  }();
  return tag;
}

void zedPairs(benchmark::State &state) {
  ZED_MemTag tag = sharedTag();
  size_t size = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    void *p = ZED_malloc(tag, size);
    benchmark::DoNotOptimize(p);
    ZED_free(p);
  }
}

void mallocPairs(benchmark::State &state) {
  size_t size = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    void *p = malloc(size);
    benchmark::DoNotOptimize(p);
    free(p);
  }
}

// One thread, then eight threads on the same tag: the per-pair CPU time
// must not grow with the threads.
void BM_ZedMallocFree(benchmark::State &state) { zedPairs(state); }
void BM_MallocFree(benchmark::State &state) { mallocPairs(state); }
void BM_ZedMallocFree8Threads(benchmark::State &state) { zedPairs(state); }
void BM_MallocFree8Threads(benchmark::State &state) { mallocPairs(state); }
BENCHMARK(BM_ZedMallocFree)->Arg(64)->Arg(512);
BENCHMARK(BM_MallocFree)->Arg(64)->Arg(512);
BENCHMARK(BM_ZedMallocFree8Threads)->Arg(64)->Threads(8);
BENCHMARK(BM_MallocFree8Threads)->Arg(64)->Threads(8);

}  // namespace

BENCHMARK_MAIN();
