/*
 * zed_testctl.h - test control of the platform layer. Not part of libglot's
 * interface: tests use it to make chosen platform calls fail, to change
 * what a file read delivers, and to read the memory accounting.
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
  ZEDTEST_CLEANUP, /* counted only; never fails */
  ZEDTEST_OP_COUNT
} ZEDTest_Op;

/* Counts the calls of op from now on and makes call number n (1-based)
 * fail with code (ignored for ZED_malloc, which returns null). n = 0 only
 * counts. With sticky set, every call from the nth on fails. */
ZED_API void ZEDTest_Fail(ZEDTest_Op op, uint64_t n, int32_t code, int sticky);
/* Calls of op counted since its last ZEDTest_Fail (0 when not armed). */
ZED_API uint64_t ZEDTest_Calls(ZEDTest_Op op);
/* Disarms every op and removes the read hook. */
ZED_API void ZEDTest_Reset(void);

/* Called after each successful ZED_FileRead with the read position, the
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
/* Mutexes created and not destroyed. */
ZED_API int64_t ZEDTest_LiveMutexes(void);
/* Files open. */
ZED_API int64_t ZEDTest_OpenFiles(void);

#ifdef __cplusplus
}
#endif

#endif /* ZED_TESTCTL_H */
