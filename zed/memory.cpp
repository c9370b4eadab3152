// Memory tags and tagged blocks with per-thread accounting, and the
// untagged process-heap blocks.
#include <stdlib.h>

#include <atomic>
#include <mutex>
#include <new>

#include "internal.h"

// ------------------------------------------------------------ memory tags
//
// A tag counts its live blocks and bytes in shards: one per thread that
// allocates or frees under it. Only the owning thread writes a shard, so
// the hot path is a plain load and store with no locked instruction; the
// totals are the sum over all shards (a shard may go negative when blocks
// are freed by another thread than the one that took them). A thread gives
// its shards up at exit and a later thread adopts them, counts and all.
//
// Tag records are never given back to the heap: a block that outlives its
// tag must still find the record in ZED_free, and a thread's cache may
// still name it. A freed tag whose blocks are all back is reused by the
// next ZED_AllocMemTag, shards included, so start-stop cycles cost no
// memory; a tag freed with live blocks is kept and never reused.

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
  ZED_MemTagRec *nextTag = nullptr;   // every record made; immutable once published
  ZED_MemTagRec *nextFree = nullptr;  // the reusable records, under tagListMutex
};

namespace {

std::mutex tagListMutex;
ZED_MemTagRec *tagList = nullptr;   // under tagListMutex
ZED_MemTagRec *freeTags = nullptr;  // under tagListMutex
int64_t tagRecords = 0;             // under tagListMutex
std::atomic<int64_t> shardCount{0};

// This thread's shards, most recently used first. Plain constant-
// initialised data, so reaching it needs no guard; the releaser below
// gives the shards up when the thread ends.
struct ShardCache {
  static constexpr int kSlots = 4;
  ZED_MemTagRec *tag[kSlots];
  Shard *shard[kSlots];
  bool releaserSet;
  bool gone;  // the thread is ending: count in the tag itself
};

ZED_HOT_TLS thread_local ShardCache shardCache = {};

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
  shardCount.fetch_add(1, std::memory_order_relaxed);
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

// The sum of one of the counts above over every record.
int64_t sumTags(int64_t (*count)(const ZED_MemTagRec *)) {
  std::lock_guard<std::mutex> g(tagListMutex);
  int64_t sum = 0;
  for (const ZED_MemTagRec *t = tagList; t != nullptr; t = t->nextTag) sum += count(t);
  return sum;
}

// A reusable record, or a new one put on the list of all records.
ZED_MemTagRec *takeRecord() {
  std::lock_guard<std::mutex> g(tagListMutex);
  if (ZED_MemTagRec *t = freeTags) {
    freeTags = t->nextFree;
    t->nextFree = nullptr;
    return t;
  }
  ZED_MemTagRec *t = new (std::nothrow) ZED_MemTagRec;
  if (t == nullptr) return nullptr;
  t->nextTag = tagList;
  tagList = t;
  ++tagRecords;
  return t;
}

// Makes a freed tag's record reusable once none of its blocks is live.
void giveRecord(ZED_MemTagRec *t) {
  if (tagBlocks(t) != 0 || tagBytes(t) != 0) return;
  std::lock_guard<std::mutex> g(tagListMutex);
  t->nextFree = freeTags;
  freeTags = t;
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

int64_t zedLiveBlocks(const ZED_MemTagRec *tag) {
  return tag != nullptr ? tagBlocks(tag) : sumTags(tagBlocks);
}

int64_t zedLiveBytes(const ZED_MemTagRec *tag) {
  return tag != nullptr ? tagBytes(tag) : sumTags(tagBytes);
}

int64_t zedTagRecords() {
  std::lock_guard<std::mutex> g(tagListMutex);
  return tagRecords;
}

int64_t zedShards() { return shardCount.load(std::memory_order_relaxed); }

extern "C" {

ZED_API int32_t ZED_AllocMemTag(ZED_Handle, ZED_MemTag *tag) {
  if (tag == nullptr) return ZED_ERR_BAD_ARG;
  if (int32_t rc = zedFault(ZEDTEST_ALLOC_MEMTAG)) return rc;
  ZED_MemTagRec *t = takeRecord();
  if (t == nullptr) return ZED_ERR_NO_MEMORY;
  zedCount(Counted::tags, 1);
  *tag = t;
  return ZED_OK;
}

ZED_API int32_t ZED_FreeMemTag(ZED_MemTag *tag) {
  if (tag == nullptr || *tag == nullptr) return ZED_ERR_BAD_ARG;
  giveRecord(*tag);
  *tag = nullptr;
  zedCount(Counted::tags, -1);
  return ZED_OK;
}

ZED_API void *ZED_malloc(ZED_MemTag tag, size_t size) {
  if (!blockSizeOk(tag, size) || zedFault(ZEDTEST_MALLOC) != 0) return nullptr;
  return finishBlock(malloc(sizeof(BlockHeader) + size), tag, size);
}

ZED_API void *ZED_calloc(ZED_MemTag tag, size_t size) {
  if (!blockSizeOk(tag, size) || zedFault(ZEDTEST_MALLOC) != 0) return nullptr;
  return finishBlock(calloc(1, sizeof(BlockHeader) + size), tag, size);
}

ZED_API void ZED_free(void *block) {
  if (block == nullptr) return;
  BlockHeader *h = static_cast<BlockHeader *>(block) - 1;
  account(h->tag, -1, -static_cast<int64_t>(h->size));
  free(h);
}

ZED_API void *ZED_HeapAlloc(size_t size) {
  if (zedFault(ZEDTEST_HEAP_ALLOC) != 0) return nullptr;
  void *p = malloc(size == 0 ? 1 : size);
  if (p != nullptr) zedCount(Counted::heapBlocks, 1);
  return p;
}

ZED_API void ZED_HeapFree(void *block) {
  if (block != nullptr) zedCount(Counted::heapBlocks, -1);
  free(block);
}

}  // extern "C"
