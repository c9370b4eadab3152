// Process-wide state of the library and the helpers every module shares.
#ifndef GLOT_INTERNAL_H
#define GLOT_INTERNAL_H

#include <atomic>
#include <cstdint>

#include "glot.h"
#include "zed.h"

// All zero while the library is stopped (see lifecycle.cpp).
extern std::atomic<bool> glotInitialized;  // read without a lock everywhere
extern int32_t glotRefCount;               // guarded by gtpLock
extern ZED_SpinLock gtpLock;
extern intptr_t glbZEDHandle;
extern ZED_MemTag glbResHandle;
extern ZED_LMutex tableListMutex;
extern ZED_LMutex formTableMutex;
extern ZED_LMutex refCountMutex;

// Creates the state; non-zero on success. handle is the caller's platform
// handle (0 from GTInit).
intptr_t GlotInit(intptr_t handle);
// Destroys whatever part of the state exists.
void GlotClean();

// The catalog subsystem's own start and stop (catalog/msgtable.cpp), which
// the start-up calls after it created the locks and the tear-down before
// it destroys them. startCatalogs creates the registry of message tables
// and returns it as a non-zero handle, or 0 when it cannot be made;
// stopCatalogs destroys it, if there is one, with every table still
// registered.
intptr_t startCatalogs();
void stopCatalogs();
// Frees the plural module's per-language cache; run at tear-down, after
// stopCatalogs and before the memory tag goes.
void stopPlurals();

inline bool glotReady() { return glotInitialized.load(std::memory_order_acquire); }

// Holds a platform spin lock for the life of the guard.
class SpinGuard {
 public:
  explicit SpinGuard(ZED_SpinLock *l) : l_(l) { ZED_EnterSpinLock(l_); }
  ~SpinGuard() { ZED_LeaveSpinLock(l_); }
  SpinGuard(const SpinGuard &) = delete;
  SpinGuard &operator=(const SpinGuard &) = delete;

 private:
  ZED_SpinLock *l_;
};

// Holds a platform mutex for the life of the guard.
class MutexGuard {
 public:
  explicit MutexGuard(ZED_LMutex m) : m_(m) { ZED_LMutexAcquire(m_); }
  ~MutexGuard() { ZED_LMutexRelease(m_); }
  MutexGuard(const MutexGuard &) = delete;
  MutexGuard &operator=(const MutexGuard &) = delete;

 private:
  ZED_LMutex m_;
};

// A block from ZED_malloc under glbResHandle, freed when the guard ends
// unless released.
template <typename T>
class ZedBlock {
 public:
  ZedBlock() = default;
  explicit ZedBlock(T *p) : p_(p) {}
  ~ZedBlock() {
    if (p_ != nullptr) ZED_free(p_);  // most guards of a formatting call stay empty
  }
  ZedBlock(const ZedBlock &) = delete;
  ZedBlock &operator=(const ZedBlock &) = delete;
  T *get() const { return p_; }
  T *release() {
    T *p = p_;
    p_ = nullptr;
    return p;
  }
  void reset(T *p) {
    ZED_free(p_);
    p_ = p;
  }

 private:
  T *p_ = nullptr;
};

#endif  // GLOT_INTERNAL_H
