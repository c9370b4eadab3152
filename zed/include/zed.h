/*
 * zed.h - the platform layer under libglot: start-up, tagged memory,
 * locks and file access, on POSIX.
 *
 * All functions return 0 on success or a negative ZED_ERR_* code, unless
 * their comment says otherwise.
 */
#ifndef ZED_H
#define ZED_H

#include <stddef.h>
#include <stdint.h>

#if defined(ZED_BUILDING_LIBRARY)
#define ZED_API __attribute__((visibility("default")))
#else
#define ZED_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define ZED_OK 0
#define ZED_ERR_ACCESS (-5991)    /* permission denied */
#define ZED_ERR_NOT_FOUND (-5993) /* no such file */
#define ZED_ERR_NOT_FILE (-5994)  /* the path names no regular file */
#define ZED_ERR_EOF (-5995)       /* nothing left to read */
#define ZED_ERR_IO (-5997)        /* any other operating-system failure */
#define ZED_ERR_BAD_ARG (-5998)   /* null handle, path or count */
#define ZED_ERR_NO_MEMORY (-5999) /* allocation failed */

#define ZED_FILE_READ 1 /* mode of ZED_FileOpen: read only */

typedef intptr_t ZED_Handle;          /* caller's platform handle; 0 = none */
typedef struct ZED_MemTagRec *ZED_MemTag;
typedef struct ZED_LMutexRec *ZED_LMutex;
typedef struct ZED_FileRec *ZED_File;
typedef int32_t ZED_SpinLock;         /* zero-initialised lock word */

/* Start-up and clean-up; both count their calls and keep no other state. */
ZED_API int32_t ZED_Startup(ZED_Handle handle, int32_t flags);
ZED_API int32_t ZED_Cleanup(ZED_Handle handle);

/* Memory tags: every block allocated under a tag is counted in it. */
ZED_API int32_t ZED_AllocMemTag(ZED_Handle handle, ZED_MemTag *tag);
/* Sets *tag to 0. A tag that still has live blocks stays valid for their
 * ZED_free calls and is never reused; a tag whose blocks are all back is
 * reused by a later ZED_AllocMemTag, so allocating and freeing tags costs
 * no memory over time. */
ZED_API int32_t ZED_FreeMemTag(ZED_MemTag *tag);
/* A block of at least size bytes, aligned for any type, or null. */
ZED_API void *ZED_malloc(ZED_MemTag tag, size_t size);
/* Like ZED_malloc, but zero-filled; large blocks come from fresh zero pages
 * so that untouched parts never cost memory. */
ZED_API void *ZED_calloc(ZED_MemTag tag, size_t size);
/* Releases a block of ZED_malloc or ZED_calloc; null is ignored. */
ZED_API void ZED_free(void *block);

/* Untagged blocks of the process heap (malloc and free), for scratch that
 * needs no start-up. A size of 0 gives a block of 1 byte. */
ZED_API void *ZED_HeapAlloc(size_t size);
ZED_API void ZED_HeapFree(void *block);

/* Long-term mutexes (not recursive). spinCount is accepted and unused. */
ZED_API int32_t ZED_LMutexCreate(ZED_LMutex *mutex, int32_t spinCount);
ZED_API int32_t ZED_LMutexDestroy(ZED_LMutex *mutex);
ZED_API int32_t ZED_LMutexAcquire(ZED_LMutex mutex);
ZED_API int32_t ZED_LMutexRelease(ZED_LMutex mutex);

/* Spin lock on a word that is zero when unlocked; needs no creation. */
ZED_API int32_t ZED_EnterSpinLock(ZED_SpinLock *lock);
ZED_API int32_t ZED_LeaveSpinLock(ZED_SpinLock *lock);

/* Files. Open takes ZED_FILE_READ and two reserved zeros; it never blocks
 * and opens regular files only: a directory, FIFO, socket or device gives
 * ZED_ERR_NOT_FILE. Read copies up to *count bytes from *position into
 * buffer, sets *count to the bytes delivered and advances *position; fewer
 * bytes than asked only at the end of the file; ZED_ERR_EOF when nothing is
 * left. Reads are served from a read-ahead block, so small sequential
 * reads cost few system calls. */
ZED_API int32_t ZED_FileOpen(const char *path, int32_t mode, int32_t reserved1,
                             int32_t reserved2, ZED_File *file);
ZED_API int32_t ZED_FileRead(ZED_File file, uint64_t *position, void *buffer,
                             uint64_t *count);
ZED_API int32_t ZED_FileClose(ZED_File *file);
/* Reads up to *count bytes at position straight from the file, past the
 * read-ahead block, for the few bytes a caller needs once (a header before
 * mapping the file); *count receives the bytes delivered, fewer than asked
 * only at the end of the file; ZED_ERR_EOF when nothing is left there. */
ZED_API int32_t ZED_FilePeek(ZED_File file, uint64_t position, void *buffer,
                             uint64_t *count);
/* Maps the whole file read-only, its pages shared with every process that
 * maps it: at want (page-aligned; null for no preference) when that range
 * is free, never over another mapping, and elsewhere otherwise. *address
 * and *size (the size the file had when it was opened) receive the
 * mapping, which outlives ZED_FileClose until ZED_FileUnmap. An empty file
 * gives ZED_ERR_EOF; no room for the mapping, ZED_ERR_NO_MEMORY. A file
 * truncated while mapped faults the process that reads past its end. */
ZED_API int32_t ZED_FileMap(ZED_File file, void *want, const void **address,
                            uint64_t *size);
/* Releases a mapping of ZED_FileMap, given its address and size. */
ZED_API int32_t ZED_FileUnmap(const void *address, uint64_t size);

#ifdef __cplusplus
}
#endif

#endif /* ZED_H */
