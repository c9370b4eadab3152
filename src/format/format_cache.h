// The per-thread cache of checked formats.
#ifndef GLOT_FORMAT_CACHE_H
#define GLOT_FORMAT_CACHE_H

#include <cstddef>

#include "format/engine.h"

// A checked format as the cache holds it; valid until the thread's next
// keepCheckedFormat.
struct CheckedFormat {
  const GTParameter *params;
  const GTUChar *units;  // the UCS-2 format
  size_t positions;      // entries of params before the all-zero one
  size_t slotCount;
};

// Whether a format of this many bytes may be kept.
bool cacheableFormat(size_t bytes);

// This thread's entry for the format's bytes (and tags), or false.
bool findCheckedFormat(const char *format, size_t bytes, bool tags, CheckedFormat *found);

// Keeps a copy of a format checked against the shared table; a copy that
// cannot be made is simply not kept.
void keepCheckedFormat(const char *format, size_t bytes, bool tags, const GTParameter *params,
                       const GTUChar *units, size_t slotCount);

#endif  // GLOT_FORMAT_CACHE_H
