// The platform layer on POSIX: tagged memory with atomic accounting,
// pthread mutexes, an atomic spin lock and buffered file reads, plus the
// test-control hooks that let tests fail chosen calls.
#include "zed.h"
#include "zed_testctl.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <new>

namespace {

// ---------------------------------------------------------------- testctl

struct FaultPoint {
  std::atomic<bool> armed{false};
  std::atomic<uint64_t> calls{0};
  std::atomic<uint64_t> failAt{0};
  std::atomic<int32_t> code{0};
  std::atomic<bool> sticky{false};
};

FaultPoint faults[ZEDTEST_OP_COUNT];
std::atomic<int> armedCount{0};  // fast test: is any op armed?

std::atomic<ZEDTest_ReadHook> readHook{nullptr};
std::atomic<void *> readHookContext{nullptr};

std::atomic<int64_t> liveTags{0};
std::atomic<int64_t> liveMutexes{0};
std::atomic<int64_t> openFiles{0};

// Result is 0 when the call goes ahead, else the code it must fail with.
int32_t faultCheck(ZEDTest_Op op) {
  if (armedCount.load(std::memory_order_relaxed) == 0) return 0;
  FaultPoint &f = faults[op];
  if (!f.armed.load(std::memory_order_acquire)) return 0;
  uint64_t n = f.calls.fetch_add(1, std::memory_order_relaxed) + 1;
  uint64_t at = f.failAt.load(std::memory_order_relaxed);
  if (at == 0) return 0;
  if (n == at || (n > at && f.sticky.load(std::memory_order_relaxed))) {
    int32_t c = f.code.load(std::memory_order_relaxed);
    return c != 0 ? c : ZED_ERR_NO_MEMORY;
  }
  return 0;
}

}  // namespace

// ------------------------------------------------------------ memory tags
//
// A tag counts its live blocks and bytes in shards: one per thread that
// allocates or frees under it. Only the owning thread writes a shard, so
// the hot path is a plain load and store with no locked instruction; the
// totals are the sum over all shards (a shard may go negative when blocks
// are freed by another thread than the one that took them). A thread gives
// its shards up at exit and a later thread adopts them, counts and all.

namespace {

struct Shard {
  std::atomic<int64_t> blocks{0};
  std::atomic<int64_t> bytes{0};
  std::atomic<bool> owned{true};
  Shard *next = nullptr;  // immutable once published
};

// Adds to a shard that only this thread writes.
inline void bump(std::atomic<int64_t> &counter, int64_t delta) {
  counter.store(counter.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
}

}  // namespace

struct ZED_MemTagRec {
  std::atomic<Shard *> shards{nullptr};
  std::atomic<int64_t> blocks{0};  // for threads whose shard table is gone
  std::atomic<int64_t> bytes{0};
  ZED_MemTagRec *nextTag = nullptr;  // all tags ever made, for the totals
};

namespace {

std::mutex tagListMutex;
ZED_MemTagRec *tagList = nullptr;

// This thread's shards, most recently used first. Plain data in
// initial-exec TLS, so the hot path is a couple of loads; the releaser
// below gives the shards up when the thread ends.
struct ShardCache {
  static constexpr int kSlots = 4;
  ZED_MemTagRec *tag[kSlots];
  Shard *shard[kSlots];
  bool releaserSet;
  bool gone;  // the thread is ending: count in the tag itself
};

__attribute__((tls_model("initial-exec"))) thread_local ShardCache shardCache = {};

void releaseShards() {
  for (Shard *&s : shardCache.shard) {
    if (s != nullptr) s->owned.store(false, std::memory_order_release);
    s = nullptr;
  }
  shardCache.gone = true;
}

struct ShardReleaser {
  ~ShardReleaser() { releaseShards(); }
};

// Adopts a shard another thread gave up, or publishes a new one.
Shard *acquireShard(ZED_MemTagRec *tag) {
  for (Shard *s = tag->shards.load(std::memory_order_acquire); s != nullptr; s = s->next) {
    bool expected = false;
    if (!s->owned.load(std::memory_order_relaxed) &&
        s->owned.compare_exchange_strong(expected, true, std::memory_order_acquire))
      return s;
  }
  Shard *s = new (std::nothrow) Shard;
  if (s == nullptr) return nullptr;
  Shard *head = tag->shards.load(std::memory_order_relaxed);
  do {
    s->next = head;
  } while (!tag->shards.compare_exchange_weak(head, s, std::memory_order_release,
                                              std::memory_order_relaxed));
  return s;
}

// Moves slots 0..from-1 down by one (dropping slot from) and puts the pair
// (tag, shard) first.
void putFirst(ShardCache &c, int from, ZED_MemTagRec *tag, Shard *shard) {
  for (int j = from; j > 0; --j) {
    c.tag[j] = c.tag[j - 1];
    c.shard[j] = c.shard[j - 1];
  }
  c.tag[0] = tag;
  c.shard[0] = shard;
}

// Slow path of findShard: the tag is not among this thread's recent ones.
__attribute__((noinline)) Shard *missShard(ZED_MemTagRec *tag) {
  ShardCache &c = shardCache;
  for (int i = 1; i < ShardCache::kSlots; ++i) {
    if (c.tag[i] != tag) continue;
    Shard *hit = c.shard[i];
    putFirst(c, i, tag, hit);
    return hit;
  }
  if (!c.releaserSet) {
    static thread_local ShardReleaser releaser;  // registers the thread-exit release
    (void)releaser;
    c.releaserSet = true;
  }
  Shard *s = acquireShard(tag);
  if (s == nullptr) return nullptr;
  constexpr int last = ShardCache::kSlots - 1;
  if (c.shard[last] != nullptr) c.shard[last]->owned.store(false, std::memory_order_release);
  putFirst(c, last, tag, s);
  return s;
}

// This thread's shard of tag, or null when none can be had.
inline Shard *findShard(ZED_MemTagRec *tag) {
  ShardCache &c = shardCache;
  if (c.tag[0] == tag && c.shard[0] != nullptr) return c.shard[0];
  if (c.gone) return nullptr;
  return missShard(tag);
}

void account(ZED_MemTagRec *tag, int64_t blocks, int64_t bytes) {
  Shard *s = findShard(tag);
  if (s != nullptr) {
    bump(s->blocks, blocks);
    bump(s->bytes, bytes);
  } else {
    tag->blocks.fetch_add(blocks, std::memory_order_relaxed);
    tag->bytes.fetch_add(bytes, std::memory_order_relaxed);
  }
}

int64_t tagBlocks(const ZED_MemTagRec *tag) {
  int64_t sum = tag->blocks.load(std::memory_order_relaxed);
  for (Shard *s = tag->shards.load(std::memory_order_acquire); s != nullptr; s = s->next)
    sum += s->blocks.load(std::memory_order_relaxed);
  return sum;
}

int64_t tagBytes(const ZED_MemTagRec *tag) {
  int64_t sum = tag->bytes.load(std::memory_order_relaxed);
  for (Shard *s = tag->shards.load(std::memory_order_acquire); s != nullptr; s = s->next)
    sum += s->bytes.load(std::memory_order_relaxed);
  return sum;
}

// Every block carries this header; 16 bytes keep the block aligned for
// any fundamental type.
struct alignas(16) BlockHeader {
  ZED_MemTagRec *tag;
  size_t size;
};
static_assert(sizeof(BlockHeader) == 16, "block header must stay 16 bytes");

void *finishBlock(void *raw, ZED_MemTag tag, size_t size) {
  if (raw == nullptr) return nullptr;
  BlockHeader *h = static_cast<BlockHeader *>(raw);
  h->tag = tag;
  h->size = size;
  account(tag, 1, static_cast<int64_t>(size));
  return h + 1;
}

bool blockSizeOk(ZED_MemTag tag, size_t size) {
  return tag != nullptr && size <= SIZE_MAX - sizeof(BlockHeader);
}

}  // namespace

extern "C" {

ZED_API int32_t ZED_Startup(ZED_Handle, int32_t) { return faultCheck(ZEDTEST_STARTUP); }

ZED_API int32_t ZED_Cleanup(ZED_Handle) {
  faultCheck(ZEDTEST_CLEANUP);
  return ZED_OK;
}

ZED_API int32_t ZED_AllocMemTag(ZED_Handle, ZED_MemTag *tag) {
  if (tag == nullptr) return ZED_ERR_BAD_ARG;
  if (int32_t rc = faultCheck(ZEDTEST_ALLOC_MEMTAG)) return rc;
  ZED_MemTagRec *t = new (std::nothrow) ZED_MemTagRec;
  if (t == nullptr) return ZED_ERR_NO_MEMORY;
  {
    std::lock_guard<std::mutex> g(tagListMutex);
    t->nextTag = tagList;
    tagList = t;
  }
  liveTags.fetch_add(1, std::memory_order_relaxed);
  *tag = t;
  return ZED_OK;
}

// Tags are kept on the list for the life of the process: blocks that
// outlive their tag must still find it in ZED_free.
ZED_API int32_t ZED_FreeMemTag(ZED_MemTag *tag) {
  if (tag == nullptr || *tag == nullptr) return ZED_ERR_BAD_ARG;
  *tag = nullptr;
  liveTags.fetch_sub(1, std::memory_order_relaxed);
  return ZED_OK;
}

ZED_API void *ZED_malloc(ZED_MemTag tag, size_t size) {
  if (!blockSizeOk(tag, size) || faultCheck(ZEDTEST_MALLOC) != 0) return nullptr;
  return finishBlock(malloc(sizeof(BlockHeader) + size), tag, size);
}

ZED_API void *ZED_calloc(ZED_MemTag tag, size_t size) {
  if (!blockSizeOk(tag, size) || faultCheck(ZEDTEST_MALLOC) != 0) return nullptr;
  return finishBlock(calloc(1, sizeof(BlockHeader) + size), tag, size);
}

ZED_API void ZED_free(void *block) {
  if (block == nullptr) return;
  BlockHeader *h = static_cast<BlockHeader *>(block) - 1;
  account(h->tag, -1, -static_cast<int64_t>(h->size));
  free(h);
}

}  // extern "C"

// ---------------------------------------------------------------- mutexes

struct ZED_LMutexRec {
  pthread_mutex_t m;
};

extern "C" {

ZED_API int32_t ZED_LMutexCreate(ZED_LMutex *mutex, int32_t) {
  if (mutex == nullptr) return ZED_ERR_BAD_ARG;
  if (int32_t rc = faultCheck(ZEDTEST_LMUTEX_CREATE)) return rc;
  ZED_LMutexRec *r = new (std::nothrow) ZED_LMutexRec;
  if (r == nullptr) return ZED_ERR_NO_MEMORY;
  if (pthread_mutex_init(&r->m, nullptr) != 0) {
    delete r;
    return ZED_ERR_IO;
  }
  liveMutexes.fetch_add(1, std::memory_order_relaxed);
  *mutex = r;
  return ZED_OK;
}

ZED_API int32_t ZED_LMutexDestroy(ZED_LMutex *mutex) {
  if (mutex == nullptr || *mutex == nullptr) return ZED_ERR_BAD_ARG;
  pthread_mutex_destroy(&(*mutex)->m);
  delete *mutex;
  *mutex = nullptr;
  liveMutexes.fetch_sub(1, std::memory_order_relaxed);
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

// ------------------------------------------------------------- spin lock

ZED_API int32_t ZED_EnterSpinLock(ZED_SpinLock *lock) {
  if (lock == nullptr) return ZED_ERR_BAD_ARG;
  for (unsigned spins = 0;; ++spins) {
    int32_t expected = 0;
    if (__atomic_compare_exchange_n(lock, &expected, 1, false, __ATOMIC_ACQUIRE,
                                    __ATOMIC_RELAXED))
      return ZED_OK;
    if (spins >= 64) sched_yield();
  }
}

ZED_API int32_t ZED_LeaveSpinLock(ZED_SpinLock *lock) {
  if (lock == nullptr) return ZED_ERR_BAD_ARG;
  __atomic_store_n(lock, 0, __ATOMIC_RELEASE);
  return ZED_OK;
}

}  // extern "C"

// ------------------------------------------------------------------ files

namespace {
constexpr size_t kReadAhead = 64 * 1024;
}

// A file and its read-ahead block [cacheStart, cacheStart + cacheLen).
struct ZED_FileRec {
  int fd = -1;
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
    default:
      return ZED_ERR_IO;
  }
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
  if (int32_t rc = faultCheck(ZEDTEST_FILE_OPEN)) return rc;
  int fd;
  do {
    fd = open(path, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errnoToZed(errno);
  ZED_FileRec *f = new (std::nothrow) ZED_FileRec;
  if (f == nullptr) {
    close(fd);
    return ZED_ERR_NO_MEMORY;
  }
  f->fd = fd;
  openFiles.fetch_add(1, std::memory_order_relaxed);
  *file = f;
  return ZED_OK;
}

ZED_API int32_t ZED_FileRead(ZED_File file, uint64_t *position, void *buffer,
                             uint64_t *count) {
  if (file == nullptr || position == nullptr || count == nullptr ||
      (buffer == nullptr && *count != 0))
    return ZED_ERR_BAD_ARG;
  if (int32_t rc = faultCheck(ZEDTEST_FILE_READ)) return rc;
  uint64_t capacity = *count;
  unsigned char *dst = static_cast<unsigned char *>(buffer);
  int64_t got = readAt(file, *position, dst, capacity);
  if (got < 0) return static_cast<int32_t>(got);
  uint64_t delivered = static_cast<uint64_t>(got);
  if (ZEDTest_ReadHook hook = readHook.load(std::memory_order_acquire)) {
    hook(readHookContext.load(std::memory_order_relaxed), *position, dst, capacity,
         &delivered);
    if (delivered > capacity) delivered = capacity;
  }
  if (delivered == 0 && capacity != 0) return ZED_ERR_EOF;
  *position += delivered;
  *count = delivered;
  return ZED_OK;
}

ZED_API int32_t ZED_FileClose(ZED_File *file) {
  if (file == nullptr || *file == nullptr) return ZED_ERR_BAD_ARG;
  ZED_FileRec *f = *file;
  close(f->fd);
  free(f->cache);
  delete f;
  *file = nullptr;
  openFiles.fetch_sub(1, std::memory_order_relaxed);
  return ZED_OK;
}

// ---------------------------------------------------------------- testctl

ZED_API void ZEDTest_Fail(ZEDTest_Op op, uint64_t n, int32_t code, int sticky) {
  if (op < 0 || op >= ZEDTEST_OP_COUNT) return;
  FaultPoint &f = faults[op];
  bool wasArmed = f.armed.exchange(false, std::memory_order_acq_rel);
  f.calls.store(0, std::memory_order_relaxed);
  f.failAt.store(n, std::memory_order_relaxed);
  f.code.store(code, std::memory_order_relaxed);
  f.sticky.store(sticky != 0, std::memory_order_relaxed);
  f.armed.store(true, std::memory_order_release);
  if (!wasArmed) armedCount.fetch_add(1, std::memory_order_relaxed);
}

ZED_API uint64_t ZEDTest_Calls(ZEDTest_Op op) {
  if (op < 0 || op >= ZEDTEST_OP_COUNT) return 0;
  return faults[op].armed.load(std::memory_order_acquire)
             ? faults[op].calls.load(std::memory_order_relaxed)
             : 0;
}

ZED_API void ZEDTest_Reset(void) {
  for (FaultPoint &f : faults) {
    if (f.armed.exchange(false, std::memory_order_acq_rel))
      armedCount.fetch_sub(1, std::memory_order_relaxed);
    f.calls.store(0, std::memory_order_relaxed);
    f.failAt.store(0, std::memory_order_relaxed);
  }
  readHook.store(nullptr, std::memory_order_release);
  readHookContext.store(nullptr, std::memory_order_relaxed);
}

ZED_API void ZEDTest_SetReadHook(ZEDTest_ReadHook hook, void *context) {
  readHookContext.store(context, std::memory_order_relaxed);
  readHook.store(hook, std::memory_order_release);
}

ZED_API int64_t ZEDTest_LiveBlocks(ZED_MemTag tag) {
  if (tag != nullptr) return tagBlocks(tag);
  std::lock_guard<std::mutex> g(tagListMutex);
  int64_t sum = 0;
  for (ZED_MemTagRec *t = tagList; t != nullptr; t = t->nextTag) sum += tagBlocks(t);
  return sum;
}

ZED_API int64_t ZEDTest_LiveBytes(ZED_MemTag tag) {
  if (tag != nullptr) return tagBytes(tag);
  std::lock_guard<std::mutex> g(tagListMutex);
  int64_t sum = 0;
  for (ZED_MemTagRec *t = tagList; t != nullptr; t = t->nextTag) sum += tagBytes(t);
  return sum;
}

ZED_API int64_t ZEDTest_LiveTags(void) { return liveTags.load(std::memory_order_relaxed); }
ZED_API int64_t ZEDTest_LiveMutexes(void) { return liveMutexes.load(std::memory_order_relaxed); }
ZED_API int64_t ZEDTest_OpenFiles(void) { return openFiles.load(std::memory_order_relaxed); }

}  // extern "C"
