// The checks a compiled catalog passes before any of it is used. They
// read only inside the image, compute every offset from 32-bit sizes in
// 64 bits (so nothing overflows), and accept exactly the files the writer
// produces; anything else is GT_ERR_BAD_MSG_FILE with a reason.
#include <cstring>

#include "catalog/compiled.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define GLOT_INDEX_AVX2 1
#endif

namespace {

uint64_t align8(uint64_t n) { return (n + 7) & ~uint64_t{7}; }

uint32_t swap32(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

CompiledVerdict refuse(const char *reason, uint32_t msgNumber = 0) {
  CompiledVerdict v;
  v.code = GT_ERR_BAD_MSG_FILE;
  v.reason = reason;
  v.msgNumber = msgNumber;
  return v;
}

bool allZero(const unsigned char *p, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

// language: two non-NUL bytes, then zeros; country: all zero, or the same
// shape (a five-byte "source-language" gives both).
bool codeShape(const char *code, bool mayBeEmpty) {
  if (code[2] != 0 || code[3] != 0) return false;
  if (code[0] == 0 && code[1] == 0) return mayBeEmpty;
  return code[0] != 0 && code[1] != 0;
}

CompiledVerdict checkStrings(const unsigned char *file, const CompiledHeader &h,
                             const CompiledLayout &at) {
  const char *s = reinterpret_cast<const char *>(file + at.strings);
  const void *nul = memchr(s, 0, h.stringsSize);
  if (nul == nullptr || nul == s) return refuse("the product name is empty or not terminated");
  size_t nameBytes = static_cast<size_t>(static_cast<const char *>(nul) - s) + 1;
  size_t rest = h.stringsSize - nameBytes;
  if (rest < 2 || s[nameBytes] == 0 || memchr(s + nameBytes, 0, rest) != s + h.stringsSize - 1)
    return refuse("the product version is empty or does not end the string area");
  uint64_t stringsEnd = at.strings + h.stringsSize;
  if (!allZero(file + stringsEnd, at.index - stringsEnd))
    return refuse("the padding behind the product strings is not zero");
  return CompiledVerdict();
}

// Each row's number rises and lies within msgCount; each text starts at
// least two bytes behind the one before and inside the area, which ends in
// two NULs (checkText). So every text is terminated inside the area: its
// own two NULs are the writer's, and at worst the area's last two stop it.
// The tests need no byte of the texts, so the rows are checked at the speed
// of the index alone.

// The slot array's words from..to-1 are zero.
bool slotsZero(const unsigned char *array, uint64_t from, uint64_t to) {
  return allZero(array + 8 * from, 8 * (to - from));
}

uint64_t slotWord(const unsigned char *array, uint64_t n) {
  uint64_t w;
  memcpy(&w, array + 8 * n, 8);
  return w;
}

// Whether row e may follow a row of number prev whose text ended before
// next: the number rises within msgCount, the text starts at next or
// later (at 0 for the first row) and inside the area. One test without
// branches, so that a valid index runs at the speed of its loads.
bool rowFits(const CompiledEntry &e, uint32_t prev, uint64_t next, uint32_t msgCount,
             uint64_t lastOffset, bool first) {
  bool number = (e.number > prev) & (e.number <= msgCount);
  bool offset = (first ? e.offset == 0 : e.offset >= next) & (e.offset <= lastOffset);
  return number & offset;
}

CompiledVerdict refuseRow(const CompiledEntry &e, uint32_t prev, uint32_t msgCount) {
  if (e.number <= prev || e.number > msgCount)
    return refuse("message numbers are not rising or lie beyond the largest", e.number);
  return refuse("a message text does not start behind the one before, inside the text area",
                e.number);
}

// A dense index (every number from 1 to msgCount present) with a slot
// array: whether every row and slot is as the writer makes it, with no
// branch per row. False says nothing; checkIndex then finds the fault.
struct DenseIndex {
  const unsigned char *rows;
  const unsigned char *array;
  uint64_t textAt;      // where the array sees the text area
  uint64_t lastOffset;  // the largest offset a text may start at
  uint32_t count;       // rows, = msgCount
};

// Rows from..count-1, after a row whose text started at prevOffset.
bool denseRowsFit(const DenseIndex &d, uint32_t from, uint64_t prevOffset) {
  uint64_t bad = 0, next = prevOffset + 2;
  for (uint32_t i = from; i < d.count; ++i) {
    CompiledEntry e;
    memcpy(&e, d.rows + uint64_t{i} * sizeof e, sizeof e);
    bad |= (e.number ^ (i + 1)) | (e.offset < next) | (e.offset > d.lastOffset) |
           (slotWord(d.array, uint64_t{i} + 1) ^ (d.textAt + e.offset));
    next = uint64_t{e.offset} + 2;
  }
  return bad == 0;
}

#ifdef GLOT_INDEX_AVX2
// Four rows a step: a row read as one 64-bit word is its number in the low
// half and its offset in the high half, and four of them meet the four
// slots they call for in one vector.
__attribute__((target("avx2"))) bool denseFitsAvx2(const DenseIndex &d) {
  const __m256i low = _mm256_set1_epi64x(0xFFFFFFFF), two = _mm256_set1_epi64x(2);
  const __m256i four = _mm256_set1_epi64x(4);
  const __m256i textAt = _mm256_set1_epi64x(static_cast<int64_t>(d.textAt));
  const __m256i last = _mm256_set1_epi64x(static_cast<int64_t>(d.lastOffset));
  __m256i number = _mm256_set_epi64x(4, 3, 2, 1);
  __m256i prev = _mm256_set1_epi64x(-2);  // the first text may start at 0
  __m256i bad = _mm256_setzero_si256();
  uint32_t i = 0;
  for (; i + 4 <= d.count; i += 4) {
    __m256i row = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(d.rows + 8 * uint64_t{i}));
    __m256i slot =
        _mm256_loadu_si256(reinterpret_cast<const __m256i *>(d.array + 8 * (uint64_t{i} + 1)));
    __m256i offset = _mm256_srli_epi64(row, 32);
    __m256i before = _mm256_blend_epi32(_mm256_permute4x64_epi64(offset, 0x93), prev, 0x03);
    bad = _mm256_or_si256(bad, _mm256_xor_si256(_mm256_and_si256(row, low), number));
    bad = _mm256_or_si256(bad, _mm256_xor_si256(slot, _mm256_add_epi64(offset, textAt)));
    bad = _mm256_or_si256(bad, _mm256_cmpgt_epi64(offset, last));
    bad = _mm256_or_si256(bad, _mm256_cmpgt_epi64(_mm256_add_epi64(before, two), offset));
    prev = _mm256_permute4x64_epi64(offset, 0xFF);
    number = _mm256_add_epi64(number, four);
  }
  if (!_mm256_testz_si256(bad, bad)) return false;
  uint64_t prevOffset[4];
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(prevOffset), prev);
  return denseRowsFit(d, i, i == 0 ? static_cast<uint64_t>(-2) : prevOffset[0]);
}
#endif

bool denseIndexFits(const unsigned char *file, const CompiledHeader &h, const CompiledLayout &at) {
  if (!hasSlots(h) || h.entryCount != h.msgCount || h.entryCount == 0) return false;
  DenseIndex d = {file + at.index, file + at.slots, (uint64_t{h.slotBase} << 16) + at.text,
                  h.textSize >= 2 ? uint64_t{h.textSize} - 2 : 0, h.entryCount};
  CompiledEntry first;
  memcpy(&first, d.rows, sizeof first);
  if (first.offset != 0 || slotWord(d.array, 0) != 0) return false;
#ifdef GLOT_INDEX_AVX2
  if (__builtin_cpu_supports("avx2")) return denseFitsAvx2(d);
#endif
  return denseRowsFit(d, 0, static_cast<uint64_t>(-2));
}

// Stores each text's address by number (rows already checked).
void fillSlots(const unsigned char *file, const CompiledHeader &h, const CompiledLayout &at,
               char **slots) {
  char *text = const_cast<char *>(reinterpret_cast<const char *>(file + at.text));
  for (uint32_t i = 0; i < h.entryCount; ++i) {
    CompiledEntry e;
    memcpy(&e, file + at.index + uint64_t{i} * sizeof e, sizeof e);
    slots[e.number] = text + e.offset;
  }
}

CompiledVerdict checkIndex(const unsigned char *file, const CompiledHeader &h,
                           const CompiledLayout &at, char **slots) {
  if (denseIndexFits(file, h, at)) {
    if (slots != nullptr) fillSlots(file, h, at, slots);
    return CompiledVerdict();
  }
  const unsigned char *rows = file + at.index;
  char *text = const_cast<char *>(reinterpret_cast<const char *>(file + at.text));
  const unsigned char *array = hasSlots(h) ? file + at.slots : nullptr;
  uint64_t textAt = (uint64_t{h.slotBase} << 16) + at.text;  // where the array sees the text
  uint64_t lastOffset = h.textSize >= 2 ? h.textSize - 2 : 0;
  uint32_t prevNumber = 0;
  uint64_t nextOffset = 0;  // the least offset the row may have
  for (uint32_t i = 0; i < h.entryCount; ++i) {
    CompiledEntry e;
    memcpy(&e, rows + static_cast<size_t>(i) * sizeof e, sizeof e);
    if (!rowFits(e, prevNumber, nextOffset, h.msgCount, lastOffset, i == 0))
      return refuseRow(e, prevNumber, h.msgCount);
    if (array != nullptr &&
        (slotWord(array, e.number) != textAt + e.offset ||
         (e.number != prevNumber + 1 && !slotsZero(array, prevNumber + 1, e.number))))
      return refuse("the slot array differs from the index", e.number);
    if (slots != nullptr) slots[e.number] = text + e.offset;
    prevNumber = e.number;
    nextOffset = uint64_t{e.offset} + 2;
  }
  if (array != nullptr && slotWord(array, 0) != 0)
    return refuse("the slot array differs from the index");
  return CompiledVerdict();
}

// The last row carries msgCount (checked before the slots are allocated,
// so a damaged count costs no memory).
CompiledVerdict checkLastRow(const unsigned char *file, const CompiledHeader &h,
                             const CompiledLayout &at) {
  if (h.entryCount == 0) return CompiledVerdict();
  CompiledEntry last;
  memcpy(&last, file + at.index + (uint64_t{h.entryCount} - 1) * sizeof last, sizeof last);
  if (last.number != h.msgCount) return refuse("the largest message number has no text", h.msgCount);
  return CompiledVerdict();
}

CompiledVerdict checkText(const unsigned char *file, const CompiledHeader &h,
                          const CompiledLayout &at) {
  const unsigned char *text = file + at.text;
  if (h.entryCount != 0 && (h.textSize < 2 || text[h.textSize - 1] != 0 || text[h.textSize - 2] != 0))
    return refuse("the last message text is not ended by two NUL bytes");
  if (h.entryCount == 0 && h.textSize != 0) return refuse("text without messages");
  uint64_t textEnd = at.text + h.textSize;
  if (!allZero(file + textEnd, at.slots - textEnd))
    return refuse("the padding behind the texts is not zero");
  return CompiledVerdict();
}

}  // namespace

CompiledLayout compiledLayout(const CompiledHeader &h) {
  CompiledLayout at;
  at.strings = sizeof(CompiledHeader);
  at.index = align8(at.strings + h.stringsSize);
  at.text = at.index + uint64_t{h.entryCount} * sizeof(CompiledEntry);
  at.slots = align8(at.text + h.textSize);
  at.end = at.slots + 8 * slotWords(h);
  return at;
}

bool hasSlots(const CompiledHeader &h) { return (h.flags & kCompiledSlots) != 0; }

uint64_t slotWords(const CompiledHeader &h) { return hasSlots(h) ? uint64_t{h.msgCount} + 1 : 0; }

CompiledVerdict validateCompiledHeader(const CompiledHeader &h, uint64_t size) {
  if (memcmp(h.magic, kCompiledMagic, sizeof h.magic) != 0)
    return refuse("the file is not a compiled catalog");
  if (h.byteOrder == swap32(kCompiledByteOrder))
    return refuse("the catalog was compiled on a machine of the other byte order; "
                  "compile it again on this one");
  if (h.byteOrder != kCompiledByteOrder) return refuse("the byte-order mark is damaged");
  if (h.formatVersion != kCompiledFormat)
    return refuse("the compiled catalog has an unknown format version; "
                  "this library reads version 1");
  if (h.fileSize != size)
    return refuse("the file's length differs from the one its header records "
                  "(truncated or extended)");
  if ((h.flags & ~(kCompiledRaw | kCompiledSlots)) != 0)
    return refuse("the header has unknown flags");
  if (hasSlots(h) ? h.slotBase < kSlotBaseLow || h.slotBase >= kSlotBaseHigh : h.slotBase != 0)
    return refuse("the slot array's address is outside the range the writer uses");
  if (h.msgCount > INT32_MAX) return refuse("the largest message number is beyond 2147483647");
  if (h.entryCount > h.msgCount || (h.entryCount == 0) != (h.msgCount == 0))
    return refuse("the message count does not fit the largest message number");
  if (compiledLayout(h).end != h.fileSize)
    return refuse("the sizes in the header do not add up to the file's length");
  if (!codeShape(h.language, false) || !codeShape(h.country, true))
    return refuse("the language or country code is malformed");
  return CompiledVerdict();
}

CompiledVerdict validateCompiled(const unsigned char *file, size_t size) {
  if (size < sizeof(CompiledHeader)) return refuse("the file is shorter than a compiled header");
  CompiledHeader h;
  memcpy(&h, file, sizeof h);
  CompiledVerdict v = validateCompiledHeader(h, size);
  if (v.code != GT_SUCCESS) return v;
  if (compiledChecksum(file, size) != h.checksum)
    return refuse("the checksum does not match the contents (the file is damaged)");
  CompiledLayout at = compiledLayout(h);
  v = checkStrings(file, h, at);
  if (v.code == GT_SUCCESS) v = checkText(file, h, at);
  return v.code == GT_SUCCESS ? checkLastRow(file, h, at) : v;
}

CompiledVerdict indexCompiled(const unsigned char *file, char **slots) {
  CompiledHeader h;
  memcpy(&h, file, sizeof h);
  return checkIndex(file, h, compiledLayout(h), slots);
}

CompiledVerdict formCompiled(const unsigned char *file, bool raw) {
  CompiledHeader h;
  memcpy(&h, file, sizeof h);
  if (((h.flags & kCompiledRaw) != 0) == raw) return CompiledVerdict();
  return refuse(raw ? "the catalog was compiled in normal form; load it with the normal load"
                    : "the catalog was compiled in raw form; load it with the raw load");
}
