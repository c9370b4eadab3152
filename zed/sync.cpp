// Start-up and clean-up, pthread mutexes and the atomic spin lock.
#include <pthread.h>
#include <sched.h>

#include <new>

#include "internal.h"

// Wraps a pthread mutex in a heap record behind an opaque handle, and offers a spin lock on a word
// the caller owns. Create hands out the handle, acquire and release work on it, and destroy frees
// the record and nulls the caller's variable, so the mutex must be unlocked and out of use by
// then. Start-up and clean-up only pass through their fault points.
struct ZED_LMutexRec {
  pthread_mutex_t m;
};

extern "C" {

ZED_API int32_t ZED_Startup(ZED_Handle, int32_t) { return zedFault(ZEDTEST_STARTUP); }

ZED_API int32_t ZED_Cleanup(ZED_Handle) {
  zedFault(ZEDTEST_CLEANUP);
  return ZED_OK;
}

ZED_API int32_t ZED_LMutexCreate(ZED_LMutex *mutex, int32_t) {
  if (mutex == nullptr) return ZED_ERR_BAD_ARG;
  if (int32_t rc = zedFault(ZEDTEST_LMUTEX_CREATE)) return rc;
  ZED_LMutexRec *r = new (std::nothrow) ZED_LMutexRec;
  if (r == nullptr) return ZED_ERR_NO_MEMORY;
  if (pthread_mutex_init(&r->m, nullptr) != 0) {
    delete r;
    return ZED_ERR_IO;
  }
  zedCount(Counted::mutexes, 1);
  *mutex = r;
  return ZED_OK;
}

ZED_API int32_t ZED_LMutexDestroy(ZED_LMutex *mutex) {
  if (mutex == nullptr || *mutex == nullptr) return ZED_ERR_BAD_ARG;
  pthread_mutex_destroy(&(*mutex)->m);
  delete *mutex;
  *mutex = nullptr;
  zedCount(Counted::mutexes, -1);
  return ZED_OK;
}

ZED_API int32_t ZED_LMutexAcquire(ZED_LMutex mutex) {
  if (mutex == nullptr) return ZED_ERR_BAD_ARG;
  return pthread_mutex_lock(&mutex->m) == 0 ? ZED_OK : ZED_ERR_IO;
}

ZED_API int32_t ZED_LMutexRelease(ZED_LMutex mutex) {
  if (mutex == nullptr) return ZED_ERR_BAD_ARG;
  return pthread_mutex_unlock(&mutex->m) == 0 ? ZED_OK : ZED_ERR_IO;
}

ZED_API int32_t ZED_EnterSpinLock(ZED_SpinLock *lock) {
  if (lock == nullptr) return ZED_ERR_BAD_ARG;
  for (unsigned spins = 0;; ++spins) {
    // A failed exchange overwrites expected with the value it found, so each try starts from zero
    // again.
    int32_t expected = 0;
    if (__atomic_compare_exchange_n(lock, &expected, 1, false, __ATOMIC_ACQUIRE,
                                    __ATOMIC_RELAXED))
      return ZED_OK;
    // Failures 1 to 64 (spins 0 to 63) retry at once; later ones yield the processor, which gives
    // a preempted holder a chance to run.
    if (spins >= 64) sched_yield();
  }
}

ZED_API int32_t ZED_LeaveSpinLock(ZED_SpinLock *lock) {
  if (lock == nullptr) return ZED_ERR_BAD_ARG;
  __atomic_store_n(lock, 0, __ATOMIC_RELEASE);
  return ZED_OK;
}

}  // extern "C"
