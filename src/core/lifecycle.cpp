// Library start-up and tear-down with reference counting.
#include <clocale>

#include "core/glot_internal.h"

std::atomic<bool> glotInitialized{false};
int32_t glotRefCount = 0;
ZED_SpinLock gtpLock = 0;
intptr_t glbZEDHandle = 0;
ZED_MemTag glbResHandle = nullptr;
ZED_LMutex tableListMutex = nullptr;
ZED_LMutex formTableMutex = nullptr;
ZED_LMutex refCountMutex = nullptr;

namespace {

// Steps 3 to 6 of the start-up: the registry's handle, or 0 at the first
// failure.
intptr_t createState(intptr_t handle) {
  if (ZED_Startup(handle, 0) != 0) return 0;
  if (ZED_AllocMemTag(handle, &glbResHandle) != 0) return 0;
  ZED_LMutex *mutexes[] = {&tableListMutex, &formTableMutex, &refCountMutex};
  for (ZED_LMutex *m : mutexes)
    if (ZED_LMutexCreate(m, 1000) != 0) return 0;
  return startCatalogs();
}

}  // namespace

intptr_t GlotInit(intptr_t handle) {
  if (glbZEDHandle != 0) return glbZEDHandle;
  glbZEDHandle = handle;
  intptr_t registry = createState(handle);
  if (registry == 0) {
    GlotClean();
    return 0;
  }
  glotInitialized.store(true, std::memory_order_release);
  return registry;
}

void GlotClean() {
  stopCatalogs();
  stopPlurals();  // its blocks are under the memory tag
  ZED_LMutex *mutexes[] = {&tableListMutex, &formTableMutex, &refCountMutex};
  for (ZED_LMutex *m : mutexes)
    if (*m != nullptr) ZED_LMutexDestroy(m);
  if (glbResHandle != nullptr) ZED_FreeMemTag(&glbResHandle);
  if (glbZEDHandle != 0) {
    ZED_Cleanup(glbZEDHandle);
    glbZEDHandle = 0;
  }
  glotInitialized.store(false, std::memory_order_release);
}

extern "C" {

GT_API int32_t GTInit(void) {
  SpinGuard lock(&gtpLock);
  int32_t result = GT_SUCCESS;
  if (++glotRefCount == 1) {
    if (GlotInit(0) == 0) {
      glotRefCount = 0;
      result = GT_ERR_NOT_INITIALIZED;
    }
    setlocale(LC_CTYPE, "");
  }
  return result;
}

// The spin lock is held across the decrement and the tear-down, so no
// GTInit can run while the last GTClean dismantles the state. The count
// never drops below zero: an unbalanced GTClean does nothing.
GT_API int32_t GTClean(void) {
  SpinGuard lock(&gtpLock);
  if (refCountMutex != nullptr) ZED_LMutexAcquire(refCountMutex);
  bool last = false;
  if (glotRefCount > 0) last = --glotRefCount == 0;
  if (refCountMutex != nullptr) ZED_LMutexRelease(refCountMutex);
  if (last) GlotClean();
  return GT_SUCCESS;
}

}  // extern "C"
