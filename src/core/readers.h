// Read sections without a shared lock: each reading thread announces its
// sections in a slot of its own, and a writer that has unlinked something
// waits until every reader that might still see it has left its section.
#ifndef GLOT_READERS_H
#define GLOT_READERS_H

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/tls.h"
#include "zed.h"

// One reading thread. Only the owner writes phase: odd while it is inside
// a section, and every enter and leave adds 1, so a writer that saw an odd
// value knows the section ended once the value changes. A cache line of
// its own keeps one reader's writes off the others' lines.
struct alignas(64) ReaderSlot {
  std::atomic<uint64_t> phase{0};
  ReaderSlot *next = nullptr;  // in the process-wide list; under its mutex
};

// This thread's slot, made on first use and released at thread exit; null
// when it cannot be made or the thread is ending.
inline GLOT_HOT_TLS thread_local ReaderSlot *threadSlot = nullptr;

// Makes and lists this thread's slot (the slow path of ReadSection).
ReaderSlot *claimReaderSlot();

// Returns once every section that was open when it was called has ended.
// A writer calls it after unlinking (a sequentially consistent store, read
// by sections with sequentially consistent loads) and before freeing what
// it unlinked. Slots live on the ordinary heap, apart from the library's
// start and stop, so threads may outlive GTClean and read again after the
// next GTInit.
void waitForReaders();

// Slots listed now: one per thread that has read and not yet ended.
size_t readerSlotCount();

// Lets this thread read what writers unlink under `fallback` for the life
// of the guard. A thread without a slot holds `fallback` instead, which
// writers hold while they unlink and free.
class ReadSection {
 public:
  explicit ReadSection(ZED_LMutex fallback) : slot_(threadSlot), fallback_(fallback) {
    if (slot_ == nullptr) slot_ = claimReaderSlot();
    if (slot_ == nullptr) {
      ZED_LMutexAcquire(fallback_);
      return;
    }
    phase_ = slot_->phase.load(std::memory_order_relaxed) + 1;
    // Sequentially consistent, like the writer's unlinking and its reads of
    // the phases: either the writer sees this section open, or this section
    // sees the unlinking.
    slot_->phase.store(phase_, std::memory_order_seq_cst);
  }
  ~ReadSection() {
    if (slot_ == nullptr)
      ZED_LMutexRelease(fallback_);
    else
      slot_->phase.store(phase_ + 1, std::memory_order_release);
  }
  ReadSection(const ReadSection &) = delete;
  ReadSection &operator=(const ReadSection &) = delete;

 private:
  ReaderSlot *slot_;
  ZED_LMutex fallback_;
  uint64_t phase_ = 0;
};

#endif  // GLOT_READERS_H
