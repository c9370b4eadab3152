// Reader slots and the writers' wait for them.
#include "core/readers.h"

#include <mutex>
#include <new>
#include <thread>

#include "core/thread_exit.h"

namespace {

// Guards the slot list. Taken by a thread's first read, by its exit and by
// waitForReaders, never around a read section, so a writer that waits
// while holding it cannot block the reader it waits for.
std::mutex slotsMutex;
ReaderSlot *slots = nullptr;

void unlistSlot(ReaderSlot *slot) {
  std::lock_guard<std::mutex> lock(slotsMutex);
  for (ReaderSlot **p = &slots; *p != nullptr; p = &(*p)->next) {
    if (*p != slot) continue;
    *p = slot->next;
    break;
  }
}

// Releases the thread's slot at its exit; reads after that take the
// fallback lock.
void releaseReaderSlot() {
  ReaderSlot *slot = threadSlot;
  threadSlot = nullptr;
  if (slot == nullptr) return;
  unlistSlot(slot);
  delete slot;
}

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Spins briefly, then yields: a reader preempted inside its section may
// need the processor this writer is spinning on.
void waitUntilLeft(const ReaderSlot &slot) {
  uint64_t seen = slot.phase.load(std::memory_order_seq_cst);
  if ((seen & 1) == 0) return;
  for (unsigned spins = 0; slot.phase.load(std::memory_order_seq_cst) == seen; ++spins) {
    if (spins < 64)
      cpuRelax();
    else
      std::this_thread::yield();
  }
}

}  // namespace

ReaderSlot *claimReaderSlot() {
  if (!atThreadExit(releaseReaderSlot)) return nullptr;
  ReaderSlot *slot = new (std::nothrow) ReaderSlot;
  if (slot == nullptr) return nullptr;
  {
    std::lock_guard<std::mutex> lock(slotsMutex);
    slot->next = slots;
    slots = slot;
  }
  threadSlot = slot;
  return slot;
}

void waitForReaders() {
  std::lock_guard<std::mutex> lock(slotsMutex);
  for (const ReaderSlot *s = slots; s != nullptr; s = s->next) waitUntilLeft(*s);
}

size_t readerSlotCount() {
  std::lock_guard<std::mutex> lock(slotsMutex);
  size_t n = 0;
  for (const ReaderSlot *s = slots; s != nullptr; s = s->next) ++n;
  return n;
}
