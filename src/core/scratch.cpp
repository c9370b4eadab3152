#include "core/scratch.h"

#include <atomic>

namespace {
std::atomic<bool> armed{false};
std::atomic<uint64_t> calls{0};
std::atomic<uint64_t> failAt{0};
std::atomic<bool> sticky{false};
std::atomic<int64_t> live{0};
}  // namespace

void *scratchAlloc(size_t bytes) {
  if (armed.load(std::memory_order_relaxed)) {
    uint64_t n = calls.fetch_add(1, std::memory_order_relaxed) + 1;
    uint64_t at = failAt.load(std::memory_order_relaxed);
    if (at != 0 && (n == at || (n > at && sticky.load(std::memory_order_relaxed))))
      return nullptr;
    void *p = malloc(bytes == 0 ? 1 : bytes);
    if (p != nullptr) live.fetch_add(1, std::memory_order_relaxed);
    return p;
  }
  return malloc(bytes == 0 ? 1 : bytes);
}

void scratchFree(void *p) {
  if (p != nullptr && armed.load(std::memory_order_relaxed))
    live.fetch_sub(1, std::memory_order_relaxed);
  free(p);
}

void scratchFailNth(uint64_t n, bool isSticky) {
  calls.store(0, std::memory_order_relaxed);
  live.store(0, std::memory_order_relaxed);
  failAt.store(n, std::memory_order_relaxed);
  sticky.store(isSticky, std::memory_order_relaxed);
  armed.store(true, std::memory_order_release);
}

void scratchDisarm() { armed.store(false, std::memory_order_release); }
uint64_t scratchCalls() { return calls.load(std::memory_order_relaxed); }
int64_t scratchLive() { return live.load(std::memory_order_relaxed); }
