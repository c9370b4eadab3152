// What the exported calls of the formatting engine share: a converted and
// checked format owned by one call, the check's verdict in words, and the
// byte offsets of the caller's UTF-8 text.
#ifndef GLOT_DRIVER_H
#define GLOT_DRIVER_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/glot_internal.h"
#include "format/engine.h"

// A converted and checked format, owned by one call. One block holds the
// parameter array, the UCS-2 format and, for the variadic entry points,
// room in which the slots of a typical call fit. The array is sized for
// the most positions the format could hold (no more than its "%" signs,
// nor than a fifth of its units), so it never grows; a UTF-8 sequence
// never yields more UCS-2 units than it has bytes, and a "%" byte always
// becomes one "%" unit.
//
// A format from the cache needs no block: its slot room is on the stack
// when it fits there.
constexpr size_t kSlotAlign = alignof(long double);
constexpr size_t kStackRoomBytes = 1024;

struct Job {
  ZedBlock<char> block;
  const GTParameter *params = nullptr;
  const GTUChar *format = nullptr;
  size_t units = 0;          // of the format, before its terminator
  char *slotRoom = nullptr;  // aligned for any slot copy
  size_t slotRoomBytes = 0;
  size_t slotCount = 0;
  alignas(kSlotAlign) char stackRoom[kStackRoomBytes];
};

// Converts and checks format (not null) against table into a block of its
// own, numbering its slots without markup; the thread's cache is neither
// read nor filled. With a problem record, the reason of a failure is kept
// there. GT_SUCCESS or the code the formatting functions give.
int32_t prepareChecked(const char *format, const formTable *table, Job *job,
                       FormatProblem *problem);

// Positions of a checked parameter array (entries before the all-zero one).
size_t positionCount(const GTParameter *params);

// Fills a GTCheckFormat verdict for format from a failed check's code and
// problem.
void describeProblem(const char *format, int32_t code, const FormatProblem &problem,
                     GTFormatCheck *result);

// Byte offsets in a UTF-8 text of unit offsets in its UCS-2 conversion,
// asked for in increasing order: one pass over the text for all of them.
// A well-formed sequence is 1 unit (2 above U+FFFF); an ill-formed one
// stands for one U+FFFD over its maximal subpart, as the converter reads
// it.
class ByteOffsets {
 public:
  explicit ByteOffsets(const char *text) : text_(reinterpret_cast<const unsigned char *>(text)) {}
  // Bytes that make up the first `units` units (at least the last asked).
  size_t at(size_t units);

 private:
  const unsigned char *text_;
  size_t byte_ = 0;
  size_t unit_ = 0;
};

// Writes record i of a caller's array whose records are `size` bytes
// apart (at least sizeof(T)); bytes past this version's record are
// zero-filled.
template <typename T>
inline void putRecord(void *array, size_t size, size_t i, const T &record) {
  char *at = static_cast<char *>(array) + i * size;
  memcpy(at, &record, sizeof record);
  if (size > sizeof record) memset(at + sizeof record, 0, size - sizeof record);
}

#endif  // GLOT_DRIVER_H
