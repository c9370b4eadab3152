/*
 * Forwards allocation and release unchanged to the platform layer's paired heap calls.
 */
#include "core/scratch.h"

#include "zed.h"

void *scratchAlloc(size_t bytes) { return ZED_HeapAlloc(bytes); }
void scratchFree(void *p) { ZED_HeapFree(p); }
