// The test build's fault points, counters and read hook (zed_testctl.h).
#include <atomic>

#include "internal.h"

namespace {

// Lets a test make chosen operations fail, counts live objects and holds one read hook, all in
// atomics. ZEDTest_Fail fills a fault point and then arms it; from there each zedFault call of
// that op takes a number and compares it with the failing one. The library reports creations and
// releases through zedCount, and the live-object queries read those totals back, while block,
// byte, record and shard queries go to the memory accounting.
struct FaultPoint {
  std::atomic<bool> armed{false};
  std::atomic<uint64_t> calls{0};
  std::atomic<uint64_t> failAt{0};
  std::atomic<int32_t> code{0};
  std::atomic<bool> sticky{false};
};

FaultPoint faults[ZEDTEST_OP_COUNT];
std::atomic<int> armedCount{0};  // fast test: is any op armed?

std::atomic<ZEDTest_ReadHook> readHook{nullptr};
std::atomic<void *> readHookContext{nullptr};

// One slot per enumerator of Counted, indexed by its value, so a new enumerator needs a larger
// array.
std::atomic<int64_t> counts[5];  // by Counted

std::atomic<int64_t> &counter(Counted what) { return counts[static_cast<int>(what)]; }

bool validOp(ZEDTest_Op op) { return op >= 0 && op < ZEDTEST_OP_COUNT; }

}  // namespace

int32_t zedFault(ZEDTest_Op op) {
  if (armedCount.load(std::memory_order_relaxed) == 0) return 0;
  FaultPoint &f = faults[op];
  if (!f.armed.load(std::memory_order_acquire)) return 0;
  // fetch_add returns the count before this call; adding 1 makes the number 1-based, like failAt.
  uint64_t n = f.calls.fetch_add(1, std::memory_order_relaxed) + 1;
  uint64_t at = f.failAt.load(std::memory_order_relaxed);
  if (at == 0) return 0;
  // With failAt 3, calls 1 and 2 pass and call 3 fails; call 4 fails only when sticky is set.
  if (n == at || (n > at && f.sticky.load(std::memory_order_relaxed))) {
    int32_t c = f.code.load(std::memory_order_relaxed);
    // Callers take 0 as leave to go ahead, so a code of 0 is replaced by a real error.
    return c != 0 ? c : ZED_ERR_NO_MEMORY;
  }
  return 0;
}

void zedCount(Counted what, int delta) { counter(what).fetch_add(delta, std::memory_order_relaxed); }

void zedReadHook(uint64_t position, unsigned char *buffer, uint64_t capacity, uint64_t *count) {
  if (ZEDTest_ReadHook hook = readHook.load(std::memory_order_acquire))
    hook(readHookContext.load(std::memory_order_relaxed), position, buffer, capacity, count);
}

extern "C" {

ZED_API void ZEDTest_Fail(ZEDTest_Op op, uint64_t n, int32_t code, int sticky) {
  if (!validOp(op)) return;
  FaultPoint &f = faults[op];
  // Disarming first lets calls that start meanwhile pass while the fields change. The release
  // store of armed below then publishes them to the acquire load in zedFault, and wasArmed keeps a
  // second arming from counting the op twice in armedCount.
  bool wasArmed = f.armed.exchange(false, std::memory_order_acq_rel);
  f.calls.store(0, std::memory_order_relaxed);
  f.failAt.store(n, std::memory_order_relaxed);
  f.code.store(code, std::memory_order_relaxed);
  f.sticky.store(sticky != 0, std::memory_order_relaxed);
  f.armed.store(true, std::memory_order_release);
  if (!wasArmed) armedCount.fetch_add(1, std::memory_order_relaxed);
}

ZED_API uint64_t ZEDTest_Calls(ZEDTest_Op op) {
  if (!validOp(op)) return 0;
  return faults[op].armed.load(std::memory_order_acquire)
             ? faults[op].calls.load(std::memory_order_relaxed)
             : 0;
}

// Goes through the fault point itself, so on an armed op it takes a call number and can use up the
// failing one.
ZED_API int32_t ZEDTest_Check(ZEDTest_Op op) { return validOp(op) ? zedFault(op) : 0; }

ZED_API void ZEDTest_Reset(void) {
  for (FaultPoint &f : faults) {
    if (f.armed.exchange(false, std::memory_order_acq_rel))
      armedCount.fetch_sub(1, std::memory_order_relaxed);
    f.calls.store(0, std::memory_order_relaxed);
    f.failAt.store(0, std::memory_order_relaxed);
  }
  readHook.store(nullptr, std::memory_order_release);
  readHookContext.store(nullptr, std::memory_order_relaxed);
}

ZED_API void ZEDTest_SetReadHook(ZEDTest_ReadHook hook, void *context) {
  // The context is stored before the hook, so a read that loads the new hook also sees its
  // context.
  readHookContext.store(context, std::memory_order_relaxed);
  readHook.store(hook, std::memory_order_release);
}

ZED_API int64_t ZEDTest_LiveBlocks(ZED_MemTag tag) { return zedLiveBlocks(tag); }
ZED_API int64_t ZEDTest_LiveBytes(ZED_MemTag tag) { return zedLiveBytes(tag); }
ZED_API int64_t ZEDTest_TagRecords(void) { return zedTagRecords(); }
ZED_API int64_t ZEDTest_Shards(void) { return zedShards(); }

ZED_API int64_t ZEDTest_LiveTags(void) { return counter(Counted::tags).load(std::memory_order_relaxed); }
ZED_API int64_t ZEDTest_LiveMutexes(void) {
  return counter(Counted::mutexes).load(std::memory_order_relaxed);
}
ZED_API int64_t ZEDTest_OpenFiles(void) { return counter(Counted::files).load(std::memory_order_relaxed); }
ZED_API int64_t ZEDTest_LiveMaps(void) { return counter(Counted::maps).load(std::memory_order_relaxed); }
ZED_API int64_t ZEDTest_LiveHeapBlocks(void) {
  return counter(Counted::heapBlocks).load(std::memory_order_relaxed);
}

}  // extern "C"
