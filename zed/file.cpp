// Files: a non-blocking open of regular files only, reads served from a
// read-ahead block, direct reads of a few bytes, and read-only mappings.
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>

#include "internal.h"

namespace {
constexpr size_t kReadAhead = 64 * 1024;
}

// A file, its size when it was opened, and its read-ahead block
// [cacheStart, cacheStart + cacheLen).
struct ZED_FileRec {
  int fd = -1;
  uint64_t size = 0;
  unsigned char *cache = nullptr;
  uint64_t cacheStart = 0;
  size_t cacheLen = 0;
};

namespace {

int32_t errnoToZed(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR:
      return ZED_ERR_NOT_FOUND;
    case EACCES:
    case EPERM:
      return ZED_ERR_ACCESS;
    case ENOMEM:
      return ZED_ERR_NO_MEMORY;
    case ENXIO:  // a socket, or a device without its driver
      return ZED_ERR_NOT_FILE;
    default:
      return ZED_ERR_IO;
  }
}

// Opens path for reading without ever blocking: O_NONBLOCK keeps a FIFO
// with no writer (or a device that waits) from stalling the open, and
// the descriptor is kept only when fstat shows a regular file, where
// O_NONBLOCK has no effect on reads. Result: 0 with *fd and *size set, or
// a code.
int32_t openRegular(const char *path, int *fd, uint64_t *size) {
  int d;
  do {
    d = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (d < 0 && errno == EINTR);
  if (d < 0) return errnoToZed(errno);
  struct stat st;
  if (fstat(d, &st) != 0) {
    int e = errno;
    close(d);
    return errnoToZed(e);
  }
  if (!S_ISREG(st.st_mode)) {
    close(d);
    return ZED_ERR_NOT_FILE;
  }
  *fd = d;
  *size = static_cast<uint64_t>(st.st_size);
  return ZED_OK;
}

// pread until want bytes are in or the file ends. Result: bytes read, or a
// failure.
int64_t preadAll(int fd, uint64_t pos, unsigned char *dst, uint64_t want) {
  uint64_t done = 0;
  while (done < want && pos + done <= static_cast<uint64_t>(INT64_MAX)) {
    ssize_t n = pread(fd, dst + done, want - done, static_cast<off_t>(pos + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errnoToZed(errno);
    if (n == 0) break;
    done += static_cast<uint64_t>(n);
  }
  return static_cast<int64_t>(done);
}

// Maps size bytes of fd at want when that range is free, never over another
// mapping, else where the kernel chooses; MAP_FAILED on failure.
void *mapShared(int fd, size_t size, void *want) {
  if (want != nullptr) {
    void *map = mmap(want, size, PROT_READ, MAP_SHARED | MAP_FIXED_NOREPLACE, fd, 0);
    if (map == want) return map;
    // Kernels before 4.17 take the flag as a mere hint.
    if (map != MAP_FAILED) munmap(map, size);
  }
  return mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
}

// Loads the read-ahead block at pos. Result: 0, ZED_ERR_EOF or a failure.
int32_t refill(ZED_FileRec *f, uint64_t pos) {
  if (f->cache == nullptr) {
    f->cache = static_cast<unsigned char *>(malloc(kReadAhead));
    if (f->cache == nullptr) return ZED_ERR_NO_MEMORY;
  }
  f->cacheStart = pos;
  f->cacheLen = 0;
  if (pos > static_cast<uint64_t>(INT64_MAX)) return ZED_ERR_EOF;
  for (;;) {
    ssize_t n = pread(f->fd, f->cache, kReadAhead, static_cast<off_t>(pos));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errnoToZed(errno);
    if (n == 0) return ZED_ERR_EOF;
    f->cacheLen = static_cast<size_t>(n);
    return ZED_OK;
  }
}

// Copies up to want bytes at pos from the read-ahead block, refilling it
// as needed. Result: bytes copied (0 at the end of the file) or a failure.
int64_t readAt(ZED_FileRec *f, uint64_t pos, unsigned char *dst, uint64_t want) {
  uint64_t done = 0;
  while (done < want) {
    uint64_t at = pos + done;
    if (f->cacheLen == 0 || at < f->cacheStart || at >= f->cacheStart + f->cacheLen) {
      int32_t rc = refill(f, at);
      if (rc == ZED_ERR_EOF) break;
      if (rc != ZED_OK) return rc;
    }
    uint64_t off = at - f->cacheStart;
    uint64_t n = f->cacheLen - off;
    if (n > want - done) n = want - done;
    memcpy(dst + done, f->cache + off, n);
    done += n;
  }
  return static_cast<int64_t>(done);
}

}  // namespace

extern "C" {

ZED_API int32_t ZED_FileOpen(const char *path, int32_t mode, int32_t, int32_t,
                             ZED_File *file) {
  if (path == nullptr || file == nullptr || mode != ZED_FILE_READ) return ZED_ERR_BAD_ARG;
  if (int32_t rc = zedFault(ZEDTEST_FILE_OPEN)) return rc;
  int fd = -1;
  uint64_t size = 0;
  if (int32_t rc = openRegular(path, &fd, &size)) return rc;
  ZED_FileRec *f = new (std::nothrow) ZED_FileRec;
  if (f == nullptr) {
    close(fd);
    return ZED_ERR_NO_MEMORY;
  }
  f->fd = fd;
  f->size = size;
  zedCount(Counted::files, 1);
  *file = f;
  return ZED_OK;
}

ZED_API int32_t ZED_FileRead(ZED_File file, uint64_t *position, void *buffer,
                             uint64_t *count) {
  if (file == nullptr || position == nullptr || count == nullptr ||
      (buffer == nullptr && *count != 0))
    return ZED_ERR_BAD_ARG;
  if (int32_t rc = zedFault(ZEDTEST_FILE_READ)) return rc;
  uint64_t capacity = *count;
  unsigned char *dst = static_cast<unsigned char *>(buffer);
  int64_t got = readAt(file, *position, dst, capacity);
  if (got < 0) return static_cast<int32_t>(got);
  uint64_t delivered = static_cast<uint64_t>(got);
  zedReadHook(*position, dst, capacity, &delivered);
  if (delivered > capacity) delivered = capacity;
  if (delivered == 0 && capacity != 0) return ZED_ERR_EOF;
  *position += delivered;
  *count = delivered;
  return ZED_OK;
}

ZED_API int32_t ZED_FilePeek(ZED_File file, uint64_t position, void *buffer, uint64_t *count) {
  if (file == nullptr || count == nullptr || (buffer == nullptr && *count != 0))
    return ZED_ERR_BAD_ARG;
  if (int32_t rc = zedFault(ZEDTEST_FILE_PEEK)) return rc;
  int64_t got = preadAll(file->fd, position, static_cast<unsigned char *>(buffer), *count);
  if (got < 0) return static_cast<int32_t>(got);
  if (got == 0 && *count != 0) return ZED_ERR_EOF;
  *count = static_cast<uint64_t>(got);
  return ZED_OK;
}

ZED_API int32_t ZED_FileMap(ZED_File file, void *want, const void **address, uint64_t *size) {
  if (file == nullptr || address == nullptr || size == nullptr) return ZED_ERR_BAD_ARG;
  if (int32_t rc = zedFault(ZEDTEST_FILE_MAP)) return rc;
  if (file->size == 0) return ZED_ERR_EOF;
  if (file->size > SIZE_MAX) return ZED_ERR_NO_MEMORY;
  long page = sysconf(_SC_PAGESIZE);
  if (page <= 0 || reinterpret_cast<uintptr_t>(want) % static_cast<uintptr_t>(page) != 0)
    want = nullptr;
  void *map = mapShared(file->fd, static_cast<size_t>(file->size), want);
  if (map == MAP_FAILED) return errnoToZed(errno);
  zedCount(Counted::maps, 1);
  *address = map;
  *size = file->size;
  return ZED_OK;
}

ZED_API int32_t ZED_FileUnmap(const void *address, uint64_t size) {
  if (address == nullptr || size == 0 || size > SIZE_MAX) return ZED_ERR_BAD_ARG;
  if (munmap(const_cast<void *>(address), static_cast<size_t>(size)) != 0) return errnoToZed(errno);
  zedCount(Counted::maps, -1);
  return ZED_OK;
}

ZED_API int32_t ZED_FileClose(ZED_File *file) {
  if (file == nullptr || *file == nullptr) return ZED_ERR_BAD_ARG;
  ZED_FileRec *f = *file;
  close(f->fd);
  free(f->cache);
  delete f;
  *file = nullptr;
  zedCount(Counted::files, -1);
  return ZED_OK;
}

}  // extern "C"
