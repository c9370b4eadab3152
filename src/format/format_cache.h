// The per-thread cache of checked formats.
#ifndef GLOT_FORMAT_CACHE_H
#define GLOT_FORMAT_CACHE_H

#include <cstddef>
#include <cstdint>

#include "format/engine.h"

// A checked format: its UCS-2 text and its numbered parameter array. From
// the cache, valid until the thread's next keepCheckedFormat.
struct CheckedFormat {
  const GTParameter *params;
  const GTUChar *units;  // the UCS-2 format
  size_t unitCount;      // units before its terminator
  size_t positions;      // entries of params before the all-zero one
  size_t slotCount;
};

// Bounds of one thread's cache: formats of up to kCachedFormatBytes bytes
// are kept, in kFormatCacheEntries places (a table of 16 bytes each), and
// all their copies together take at most kFormatCacheBudget bytes (one
// copy of the longest format fits). Older copies make way for new ones.
constexpr size_t kCachedFormatBytes = 64 * 1024;
constexpr size_t kFormatCacheEntries = 1024;
constexpr size_t kFormatCacheBudget = 1024 * 1024;

// Whether a format of this many bytes may be kept.
inline bool cacheableFormat(size_t bytes) { return bytes <= kCachedFormatBytes; }

// This thread's entry for exactly these bytes and tags, or false. The
// text is compared in full, so a format whose text changed is never
// served from an entry of its old text.
bool findCheckedFormat(const char *format, size_t bytes, bool tags, CheckedFormat *found);

// Keeps a copy of a format checked against the shared table; a copy that
// cannot be made is simply not kept.
void keepCheckedFormat(const char *format, size_t bytes, bool tags, const CheckedFormat &checked);

// Test seams: this thread's kept formats and the bytes of their copies;
// dropping them all; copies alive in the whole process.
size_t formatCacheEntries();
size_t formatCacheBytes();
void formatCacheClear();
int64_t cachedFormatCopies();

#endif  // GLOT_FORMAT_CACHE_H
