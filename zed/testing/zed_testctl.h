/*
 * zed_testctl.h - test control of the platform layer, present only in its
 * test build (the zed_testing library); the shipped libzed.so.1 has none
 * of it. Tests use it to make chosen platform calls fail, to change what a
 * file read delivers, and to read the memory accounting. It is the one
 * fault-injection mechanism of the project: the library's scratch goes
 * through ZED_HeapAlloc, and a test's own fault point (such as an
 * interposed malloc) asks ZEDTest_Check.
 */
#ifndef ZED_TESTCTL_H
#define ZED_TESTCTL_H

#include "zed.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum ZEDTest_Op {
  ZEDTEST_MALLOC = 0, /* ZED_malloc and ZED_calloc */
  ZEDTEST_LMUTEX_CREATE,
  ZEDTEST_STARTUP,
  ZEDTEST_ALLOC_MEMTAG,
  ZEDTEST_FILE_OPEN,
  ZEDTEST_FILE_READ,
  ZEDTEST_CLEANUP,      /* counted only; never fails */
  ZEDTEST_HEAP_ALLOC,   /* ZED_HeapAlloc: the character-set functions' scratch */
  ZEDTEST_PROCESS_HEAP, /* no platform call: checked through ZEDTest_Check */
  ZEDTEST_FILE_PEEK,
  ZEDTEST_FILE_MAP,
  ZEDTEST_OP_COUNT
} ZEDTest_Op;

/* Counts the calls of op from now on and makes call number n (1-based)
 * fail with code (ignored for the allocations, which return null). n = 0
 * only counts. With sticky set, every call from the nth on fails. */
ZED_API void ZEDTest_Fail(ZEDTest_Op op, uint64_t n, int32_t code, int sticky);
/* Calls of op counted since its last ZEDTest_Fail (0 when not armed). */
ZED_API uint64_t ZEDTest_Calls(ZEDTest_Op op);
/* Counts one call of op as the platform calls do: 0 when it goes ahead,
 * else the code it must fail with (ZED_ERR_NO_MEMORY when none was
 * given). Allocates nothing and takes no lock, so an interposed malloc
 * may call it. */
ZED_API int32_t ZEDTest_Check(ZEDTest_Op op);
/* Disarms every op and removes the read hook. */
ZED_API void ZEDTest_Reset(void);

/* Called after each successful ZED_FileRead (not ZED_FilePeek) with the read position, the
 * buffer, its capacity and the delivered count, which it may change (up to
 * the capacity), together with the bytes. */
typedef void (*ZEDTest_ReadHook)(void *context, uint64_t position,
                                 unsigned char *buffer, uint64_t capacity,
                                 uint64_t *count);
ZED_API void ZEDTest_SetReadHook(ZEDTest_ReadHook hook, void *context);

/* Live blocks and bytes of a tag, or of all tags when tag is null. */
ZED_API int64_t ZEDTest_LiveBlocks(ZED_MemTag tag);
ZED_API int64_t ZEDTest_LiveBytes(ZED_MemTag tag);
/* Tags allocated and not freed. */
ZED_API int64_t ZEDTest_LiveTags(void);
/* Tag records the layer holds (live, reusable, or kept for the blocks of a
 * freed tag) and the per-thread counter blocks (shards) of all of them:
 * both stay flat over any number of tag allocations and frees. */
ZED_API int64_t ZEDTest_TagRecords(void);
ZED_API int64_t ZEDTest_Shards(void);
/* Blocks of ZED_HeapAlloc not yet given back. */
ZED_API int64_t ZEDTest_LiveHeapBlocks(void);
/* Mutexes created and not destroyed. */
ZED_API int64_t ZEDTest_LiveMutexes(void);
/* Files open. */
ZED_API int64_t ZEDTest_OpenFiles(void);
/* Mappings of ZED_FileMap not yet unmapped. */
ZED_API int64_t ZEDTest_LiveMaps(void);

#ifdef __cplusplus
}
#endif

#endif /* ZED_TESTCTL_H */
