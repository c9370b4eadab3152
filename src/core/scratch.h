// Process-heap scratch buffers of the character-set functions. All their
// scratch goes through here so that tests can make any allocation fail.
#ifndef GLOT_SCRATCH_H
#define GLOT_SCRATCH_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>

void *scratchAlloc(size_t bytes);  // null on failure
void scratchFree(void *p);

// Test seam: fail allocation number n (1-based) from now on, and with
// sticky every one after it; n = 0 only counts. scratchCalls() tells how
// many allocations were made since the last arming.
void scratchFailNth(uint64_t n, bool sticky);
void scratchDisarm();
uint64_t scratchCalls();
int64_t scratchLive();  // allocations not yet freed, counted while armed

// Owns a scratch array of T, freed at scope exit.
template <typename T>
class Scratch {
 public:
  explicit Scratch(size_t count)
      : p_(count > SIZE_MAX / sizeof(T) ? nullptr
                                        : static_cast<T *>(scratchAlloc(count * sizeof(T)))) {}
  ~Scratch() { scratchFree(p_); }
  Scratch(const Scratch &) = delete;
  Scratch &operator=(const Scratch &) = delete;
  T *get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T *p_;
};

#endif  // GLOT_SCRATCH_H
