// Process-heap scratch buffers of the character-set functions. All their
// scratch goes through the platform layer's untagged heap blocks, so that
// its test build can make any of these allocations fail and count them.
#ifndef GLOT_SCRATCH_H
#define GLOT_SCRATCH_H

#include <cstddef>
#include <cstdint>

void *scratchAlloc(size_t bytes);  // null on failure
void scratchFree(void *p);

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
