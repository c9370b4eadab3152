// The per-thread cache of checked formats.
//
// Programs format the same messages over and over, so each thread keeps
// the formats it checked against the shared table: their bytes, their
// UCS-2 form, the parameter array and the slot count, for one value of
// tags. Only calls without a caller's table are kept: a caller's table may
// change between calls, while the shared table's forms never do (its
// encoder, the one part that changes, is read on every call). Such a call
// runs only built-in formatters and no encoder, so no callback can format
// on the same thread while an entry is in use.
//
// The table is set-associative: a hash of the text picks a set of four
// places, and a hit needs equal hash, length, tags and bytes. Copies live
// on the process heap, outside the library's memory tag, and go with the
// thread.
#include "format/format_cache.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/thread_exit.h"
#include "core/tls.h"

namespace {

constexpr size_t kWays = 4;
constexpr size_t kSets = kFormatCacheEntries / kWays;
static_assert((kSets & (kSets - 1)) == 0, "the set is taken from the hash's top bits");
constexpr int kSetBits = __builtin_ctzll(kSets);

std::atomic<int64_t> liveCopies{0};

// One kept format in one block: this header, the parameter array, the
// UCS-2 format and the UTF-8 bytes.
struct Copy {
  size_t size;  // bytes of the whole block
  size_t bytes;
  size_t unitCount;
  size_t positions;
  size_t slotCount;
  bool tags;

  GTParameter *params() { return reinterpret_cast<GTParameter *>(this + 1); }
  GTUChar *units() { return reinterpret_cast<GTUChar *>(params() + positions + 1); }
  char *text() { return reinterpret_cast<char *>(units() + unitCount + 1); }
};
static_assert(sizeof(Copy) % alignof(GTParameter) == 0, "parameters follow the header");

size_t copySize(size_t bytes, size_t unitCount, size_t positions) {
  return sizeof(Copy) + (positions + 1) * sizeof(GTParameter) + (unitCount + 1) * sizeof(GTUChar) +
         bytes + 1;
}

uint64_t wordAt(const char *p) {
  uint64_t w;
  memcpy(&w, p, sizeof w);
  return w;
}

// Folds 16 bytes into the hash with one wide multiply.
uint64_t fold(uint64_t h, uint64_t a, uint64_t b) {
  unsigned __int128 m = static_cast<unsigned __int128>(a ^ h ^ 0xA0761D6478BD642Full) *
                        (b ^ 0xE7037ED1A0B428DBull);
  return static_cast<uint64_t>(m) ^ static_cast<uint64_t>(m >> 64);
}

// A hash of the length, the tags and the text: every byte of a text of up
// to kWholeHash bytes, else its head, its tail and words spread between
// (a hit compares the whole text anyway).
constexpr size_t kWholeHash = 256;
constexpr size_t kSpreadWords = 16;

uint64_t hashText(const char *s, size_t n, bool tags) {
  uint64_t h = n * 2 + tags;
  if (n < sizeof(uint64_t)) {
    uint64_t w = 0;
    memcpy(&w, s, n);
    return fold(h, w, h);
  }
  if (n <= kWholeHash) {
    size_t i = 0;
    for (; i + 16 < n; i += 16) h = fold(h, wordAt(s + i), wordAt(s + i + 8));
    return fold(h, wordAt(s + (i + 8 < n ? i : n - 8)), wordAt(s + n - 8));
  }
  for (size_t i = 0; i < 64; i += 8) h = fold(h, wordAt(s + i), wordAt(s + n - 8 - i));
  for (size_t k = 1; k < kSpreadWords; k += 2)
    h = fold(h, wordAt(s + (n - 8) / kSpreadWords * k), wordAt(s + (n - 8) / kSpreadWords * (k + 1)));
  return h;
}

// memcmp(a, b, n) == 0; texts of up to 32 bytes (most messages) are
// compared a word at a time in place, longer ones by memcmp.
bool sameBytes(const char *a, const char *b, size_t n) {
  if (n > 32) return memcmp(a, b, n) == 0;
  if (n >= 8) {
    uint64_t diff = wordAt(a + n - 8) ^ wordAt(b + n - 8);
    for (size_t i = 0; i + 8 < n; i += 8) diff |= wordAt(a + i) ^ wordAt(b + i);
    return diff == 0;
  }
  uint64_t x = 0, y = 0;
  memcpy(&x, a, n);
  memcpy(&y, b, n);
  return x == y;
}

struct Place {
  uint64_t key;
  Copy *copy;  // null: empty
};

class FormatCache {
 public:
  FormatCache() = default;
  ~FormatCache() { clear(); }
  FormatCache(const FormatCache &) = delete;
  FormatCache &operator=(const FormatCache &) = delete;

  Copy *find(const char *format, size_t bytes, bool tags) {
    if (format == lastFormat_ && matches(last_, format, bytes, tags)) return last_;
    uint64_t key = hashText(format, bytes, tags);
    Place *set = setOf(key);
    for (size_t w = 0; w < kWays; ++w) {
      if (set[w].key == key && matches(set[w].copy, format, bytes, tags)) {
        lastFormat_ = format;
        last_ = set[w].copy;
        return last_;
      }
    }
    return nullptr;
  }

  void keep(const char *format, size_t bytes, bool tags, const CheckedFormat &checked) {
    size_t size = copySize(bytes, checked.unitCount, checked.positions);
    if (size > kFormatCacheBudget) return;
    uint64_t key = hashText(format, bytes, tags);
    Place &place = victim(setOf(key), key);
    drop(&place);
    while (used_ + size > kFormatCacheBudget) sweep();
    Copy *c = static_cast<Copy *>(malloc(size));
    if (c == nullptr) return;
    *c = Copy{size, bytes, checked.unitCount, checked.positions, checked.slotCount, tags};
    memcpy(c->params(), checked.params, (checked.positions + 1) * sizeof(GTParameter));
    memcpy(c->units(), checked.units, (checked.unitCount + 1) * sizeof(GTUChar));
    memcpy(c->text(), format, bytes + 1);
    place = Place{key, c};
    used_ += size;
    ++count_;
    liveCopies.fetch_add(1, std::memory_order_relaxed);
  }

  void clear() {
    for (Place &p : places_) drop(&p);
  }

  size_t entries() const { return count_; }
  size_t bytes() const { return used_; }

 private:
  Place *setOf(uint64_t key) { return places_ + (key >> (64 - kSetBits)) * kWays; }

  static bool matches(Copy *c, const char *format, size_t bytes, bool tags) {
    return c != nullptr && c->bytes == bytes && c->tags == tags &&
           sameBytes(c->text(), format, bytes);
  }

  // The place for a new copy in its set: the same text's, an empty one,
  // or the next in turn.
  Place &victim(Place *set, uint64_t key) {
    for (size_t w = 0; w < kWays; ++w)
      if (set[w].copy == nullptr || set[w].key == key) return set[w];
    size_t setIndex = static_cast<size_t>(set - places_) / kWays;
    return set[turn_[setIndex]++ % kWays];
  }

  // Frees the copy under the clock hand and moves the hand on.
  void sweep() {
    drop(&places_[hand_]);
    hand_ = (hand_ + 1) % kFormatCacheEntries;
  }

  void drop(Place *p) {
    if (p->copy == nullptr) return;
    if (p->copy == last_) last_ = nullptr;
    used_ -= p->copy->size;
    --count_;
    free(p->copy);
    liveCopies.fetch_sub(1, std::memory_order_relaxed);
    *p = Place{0, nullptr};
  }

  Place places_[kFormatCacheEntries] = {};
  uint8_t turn_[kSets] = {};
  // The copy of the last hit and the address it was found for: a program
  // that repeats one message skips the hash. Its bytes are compared all
  // the same.
  const char *lastFormat_ = nullptr;
  Copy *last_ = nullptr;
  size_t hand_ = 0;
  size_t used_ = 0;  // bytes of all copies, at most kFormatCacheBudget
  size_t count_ = 0;
};

// This thread's cache, made on first use and freed at thread exit; null
// when it cannot be made or the thread is ending.
GLOT_HOT_TLS thread_local FormatCache *threadCache = nullptr;

void releaseFormatCache() {
  delete threadCache;
  threadCache = nullptr;
}

FormatCache *formatCache() {
  if (threadCache != nullptr || !atThreadExit(releaseFormatCache)) return threadCache;
  threadCache = new (std::nothrow) FormatCache;
  return threadCache;
}

}  // namespace

bool findCheckedFormat(const char *format, size_t bytes, bool tags, CheckedFormat *found) {
  FormatCache *cache = formatCache();
  if (cache == nullptr) return false;
  Copy *c = cache->find(format, bytes, tags);
  if (c == nullptr) return false;
  *found = CheckedFormat{c->params(), c->units(), c->unitCount, c->positions, c->slotCount};
  return true;
}

void keepCheckedFormat(const char *format, size_t bytes, bool tags, const CheckedFormat &checked) {
  if (FormatCache *cache = formatCache()) cache->keep(format, bytes, tags, checked);
}

size_t formatCacheEntries() { return threadCache != nullptr ? threadCache->entries() : 0; }
size_t formatCacheBytes() { return threadCache != nullptr ? threadCache->bytes() : 0; }
void formatCacheClear() {
  if (threadCache != nullptr) threadCache->clear();
}
int64_t cachedFormatCopies() { return liveCopies.load(std::memory_order_relaxed); }
