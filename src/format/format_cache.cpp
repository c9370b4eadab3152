// The per-thread cache of checked formats.
//
// Programs format the same messages over and over, so each thread keeps the
// last formats it checked against the shared table: their bytes, their
// UCS-2 form, the parameter array and the slot count, for one value of
// tags. Only calls without a caller's table are kept: a caller's table may
// change between calls, while the shared table's forms never do (its
// encoder, the one part that changes, is read on every call). Such a call
// runs only built-in formatters and no encoder, so no callback can format
// on the same thread while an entry is in use. Entries live on the process
// heap, outside the library's memory tag, and go with the thread.

#include "format/format_cache.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/tls.h"

namespace {

constexpr size_t kCachedFormatBytes = 256;  // longer formats are not kept
constexpr int kCachedFormats = 8;

struct CachedFormat {
  size_t bytes = 0;
  bool tags = false;
  size_t positions = 0;  // entries before the all-zero one
  size_t slotCount = 0;
  char *block = nullptr;  // params, then UCS-2 format, then the UTF-8 bytes
  const GTParameter *params() const { return reinterpret_cast<const GTParameter *>(block); }
  const GTUChar *units() const {
    return reinterpret_cast<const GTUChar *>(block + (positions + 1) * sizeof(GTParameter));
  }
  const char *text() const { return reinterpret_cast<const char *>(units() + bytes + 1); }
};

class FormatCache {
 public:
  FormatCache() = default;
  ~FormatCache() {
    for (CachedFormat &e : entries_) free(e.block);
  }
  FormatCache(const FormatCache &) = delete;
  FormatCache &operator=(const FormatCache &) = delete;

  const CachedFormat *find(const char *format, size_t bytes, bool tags) const {
    for (const CachedFormat &e : entries_)
      if (e.block != nullptr && e.bytes == bytes && e.tags == tags &&
          memcmp(e.text(), format, bytes) == 0)
        return &e;
    return nullptr;
  }

  // Keeps a copy of a checked format, replacing the oldest entry; a copy
  // that cannot be allocated is simply not kept.
  void keep(const char *format, size_t bytes, bool tags, const GTParameter *params,
            const GTUChar *units, size_t slotCount) {
    size_t positions = 0;
    while (params[positions].form != nullptr) ++positions;
    size_t paramBytes = (positions + 1) * sizeof(GTParameter);
    size_t unitBytes = (bytes + 1) * sizeof(GTUChar);
    char *block = static_cast<char *>(malloc(paramBytes + unitBytes + bytes + 1));
    if (block == nullptr) return;
    memcpy(block, params, paramBytes);
    memcpy(block + paramBytes, units, unitBytes);
    memcpy(block + paramBytes + unitBytes, format, bytes + 1);
    CachedFormat &e = entries_[next_];
    next_ = (next_ + 1) % kCachedFormats;
    free(e.block);
    e.bytes = bytes;
    e.tags = tags;
    e.positions = positions;
    e.slotCount = slotCount;
    e.block = block;
  }

 private:
  CachedFormat entries_[kCachedFormats];
  int next_ = 0;
};

// This thread's cache, made on first use and freed at thread exit; null
// when it cannot be made or the thread is ending.
GLOT_HOT_TLS thread_local FormatCache *threadCache = nullptr;
GLOT_HOT_TLS thread_local bool threadCacheGone = false;

struct FormatCacheOwner {
  ~FormatCacheOwner() {
    delete threadCache;
    threadCache = nullptr;
    threadCacheGone = true;
  }
};

FormatCache *formatCache() {
  if (threadCache != nullptr || threadCacheGone) return threadCache;
  static thread_local FormatCacheOwner owner;  // frees the cache at thread exit
  (void)owner;
  threadCache = new (std::nothrow) FormatCache;
  return threadCache;
}

}  // namespace

bool cacheableFormat(size_t bytes) { return bytes <= kCachedFormatBytes; }

bool findCheckedFormat(const char *format, size_t bytes, bool tags, CheckedFormat *found) {
  FormatCache *cache = formatCache();
  if (cache == nullptr) return false;
  const CachedFormat *e = cache->find(format, bytes, tags);
  if (e == nullptr) return false;
  *found = CheckedFormat{e->params(), e->units(), e->positions, e->slotCount};
  return true;
}

void keepCheckedFormat(const char *format, size_t bytes, bool tags, const GTParameter *params,
                       const GTUChar *units, size_t slotCount) {
  if (FormatCache *cache = formatCache()) cache->keep(format, bytes, tags, params, units, slotCount);
}
