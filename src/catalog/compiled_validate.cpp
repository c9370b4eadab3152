// The checks a compiled catalog passes before any of it is served. They
// read only inside the image and compute every offset from 32-bit sizes in
// 64 bits (so nothing overflows); a refusal is GT_ERR_BAD_MSG_FILE with a
// reason. The CRCs catch damage; the structural rules keep even a file
// whose CRCs were recomputed by hand from being read outside its areas,
// and every text served ends in two NULs inside its record.
#include <cstring>

#include "catalog/compiled.h"

namespace {

constexpr uint64_t kRecordTail = 2 + 4;  // the two NULs and the CRC: the least record

// Rounds up to the next multiple of 8 and keeps a value that is one already: 41 gives 48, 48 stays
// 48.
uint64_t align8(uint64_t n) { return (n + 7) & ~uint64_t{7}; }

// Reverses the four bytes, 0x01020304 to 0x04030201, which is how a number written on a machine of
// the other byte order reads here.
uint32_t swap32(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

// An empty range passes, so the callers need no special case when an area ends exactly where the
// next begins.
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
  // One zero byte beside a non-zero one is refused even where an empty code is allowed.
  return code[0] != 0 && code[1] != 0;
}

CompiledHeader headerOf(const unsigned char *file) {
  CompiledHeader h;
  memcpy(&h, file, sizeof h);
  return h;
}

uint32_t firstNumberOf(const unsigned char *file, const CompiledLayout &at, uint32_t k) {
  CompiledBlock b;
  memcpy(&b, file + at.blocks + uint64_t{k} * sizeof b, sizeof b);
  return b.firstNumber;
}

// The CRC is read byte by byte as little-endian, whereas firstNumberOf takes its field in the
// machine's own order.
uint32_t crcOf(const unsigned char *file, const CompiledLayout &at, uint32_t k) {
  return loadLe32(file + at.blocks + uint64_t{k} * sizeof(CompiledBlock) +
                  offsetof(CompiledBlock, crc));
}

// Requires a header that passed validateCompiledHeader, which puts the string area inside the
// file. Once this succeeds, fillRecord and compiledVersion can find both strings with strlen
// alone.
CompiledVerdict checkStrings(const unsigned char *file, const CompiledHeader &h,
                             const CompiledLayout &at) {
  const char *s = reinterpret_cast<const char *>(file + at.strings);
  // A stringsSize of 0 finds no NUL and is refused here, so the subtraction for rest below cannot
  // wrap.
  const void *nul = memchr(s, 0, h.stringsSize);
  if (nul == nullptr || nul == s) return refuseCompiled("the product name is empty or not terminated");
  size_t nameBytes = static_cast<size_t>(static_cast<const char *>(nul) - s) + 1;
  size_t rest = h.stringsSize - nameBytes;
  // The version needs at least one character and its NUL, and that NUL must be the area's last
  // byte. For "app" and "1.0", stringsSize is 8, nameBytes 4 and rest 4, and the first NUL from s
  // + 4 must lie at s + 7.
  if (rest < 2 || s[nameBytes] == 0 || memchr(s + nameBytes, 0, rest) != s + h.stringsSize - 1)
    return refuseCompiled("the product version is empty or does not end the string area");
  uint64_t stringsEnd = at.strings + h.stringsSize;
  if (!allZero(file + stringsEnd, at.blocks - stringsEnd))
    return refuseCompiled("the padding behind the product strings is not zero");
  return CompiledVerdict();
}

// The blocks' first numbers rise within 1..msgCount, so a number's block
// is found by a search of the table alone.
CompiledVerdict checkBlockTable(const unsigned char *file, const CompiledHeader &h,
                                const CompiledLayout &at) {
  // Starting prev at 0 also refuses a first number of 0, since each number must be above prev.
  uint32_t blocks = blockCount(h), prev = 0;
  for (uint32_t k = 0; k < blocks; ++k) {
    uint32_t first = firstNumberOf(file, at, k);
    if (first <= prev || first > h.msgCount)
      return refuseCompiled("the block table's numbers are not rising or lie beyond the largest", first);
    prev = first;
  }
  uint64_t tableEnd = at.blocks + uint64_t{blocks} * sizeof(CompiledBlock);
  if (!allZero(file + tableEnd, at.headCrc - tableEnd))
    return refuseCompiled("the padding behind the block table is not zero");
  return CompiledVerdict();
}

// Whether row e may follow a row of number prev whose record started at
// prevOffset (first: the file's first row, whose record starts at 0).
bool rowFits(const CompiledEntry &e, uint32_t prev, uint64_t prevOffset, bool first,
             const CompiledHeader &h) {
  if (e.number <= prev || e.number > h.msgCount) return false;
  if (first) return e.offset == 0;
  // The subtraction cannot wrap: validateCompiledHeader has made sure that textSize holds at least
  // kRecordTail bytes for each entry. The lower bound leaves the record before at least its two
  // NULs and its CRC.
  return e.offset >= prevOffset + kRecordTail && e.offset <= h.textSize - kRecordTail;
}

}  // namespace

// The verdict keeps the reason pointer, so the string must outlive it; the callers here pass
// literals. With msgNumber 0, recordReport gives the reason without naming a message.
CompiledVerdict refuseCompiled(const char *reason, uint32_t msgNumber) {
  CompiledVerdict v;
  v.code = GT_ERR_BAD_MSG_FILE;
  v.reason = reason;
  v.msgNumber = msgNumber;
  return v;
}

uint32_t loadLe32(const unsigned char *p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void storeLe32(unsigned char *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Each area's offset follows from the one before, so the header's sizes alone fix the whole
// layout. Nothing is checked here: the offsets lie inside the file only once
// validateCompiledHeader has compared end with the file's length.
CompiledLayout compiledLayout(const CompiledHeader &h) {
  CompiledLayout at;
  at.strings = sizeof(CompiledHeader);
  at.blocks = align8(at.strings + h.stringsSize);
  // The head's CRC takes the last 4 bytes before an 8-byte boundary, where the index starts. A
  // block table ending at 96 gives align8(100) - 4 = 100, so 4 bytes of padding, the CRC at 100
  // and the index at 104.
  at.headCrc = align8(at.blocks + uint64_t{blockCount(h)} * sizeof(CompiledBlock) + 4) - 4;
  at.index = at.headCrc + 4;
  at.text = at.index + uint64_t{h.entryCount} * sizeof(CompiledEntry);
  at.slots = at.text + h.textSize;
  at.end = at.slots + 8 * slotWords(h);
  return at;
}

bool hasSlots(const CompiledHeader &h) { return (h.flags & kCompiledSlots) != 0; }

// The slots hold absolute addresses, which are right only when the image lies at this one.
// openCompiledImage therefore uses the file's slots only if the mapping landed here, and makes
// private slots otherwise or when this is null.
void *slotAddress(const CompiledHeader &h) {
  if (!kSlotsInPlace || !hasSlots(h)) return nullptr;
  return reinterpret_cast<void *>(static_cast<uintptr_t>(uint64_t{h.slotBase} << 16));
}

// One word more than msgCount, because the array is indexed by message number and word 0 belongs
// to no message.
uint64_t slotWords(const CompiledHeader &h) { return hasSlots(h) ? uint64_t{h.msgCount} + 1 : 0; }

// Rounds up, so a last block may hold fewer than kRowsPerBlock rows; an empty catalog has no
// blocks.
uint32_t blockCount(const CompiledHeader &h) {
  return static_cast<uint32_t>((uint64_t{h.entryCount} + kRowsPerBlock - 1) / kRowsPerBlock);
}

// Does not check i, which must be below entryCount. The copy avoids any demand on the alignment of
// the image.
CompiledEntry compiledRow(const unsigned char *file, const CompiledLayout &at, uint32_t i) {
  CompiledEntry e;
  memcpy(&e, file + at.index + uint64_t{i} * sizeof e, sizeof e);
  return e;
}

// The order matters: until the byte order and the format version are known to match, the other
// fields cannot be interpreted, and a mismatch would be reported as some unrelated damage.
CompiledVerdict validateCompiledHeader(const CompiledHeader &h, uint64_t size) {
  if (memcmp(h.magic, kCompiledMagic, sizeof h.magic) != 0)
    return refuseCompiled("the file is not a compiled catalog");
  if (h.byteOrder == swap32(kCompiledByteOrder))
    return refuseCompiled("the catalog was compiled on a machine of the other byte order; "
                  "compile it again on this one");
  if (h.byteOrder != kCompiledByteOrder) return refuseCompiled("the byte-order mark is damaged");
  if (h.formatVersion == 1)
    return refuseCompiled("the catalog was compiled in format version 1, which this library no "
                  "longer reads; compile it again from its source (glot compile)");
  if (h.formatVersion != kCompiledFormat)
    return refuseCompiled("the compiled catalog has an unknown format version; "
                  "this library reads version 2");
  if (h.fileSize != size)
    return refuseCompiled("the file's length differs from the one its header records "
                  "(truncated or extended)");
  if ((h.flags & ~(kCompiledRaw | kCompiledSlots)) != 0 || h.reserved[0] != 0 ||
      h.reserved[1] != 0)
    return refuseCompiled("the header has unknown flags");
  if (hasSlots(h) ? h.slotBase < kSlotBaseLow || h.slotBase >= kSlotBaseHigh : h.slotBase != 0)
    return refuseCompiled("the slot array's address is outside the range the writer uses");
  // This bound also lets 32-bit loops that run while n <= msgCount come to an end, as n can still
  // step past the largest number.
  if (h.msgCount > INT32_MAX) return refuseCompiled("the largest message number is beyond 2147483647");
  // Numbers are distinct and lie in 1..msgCount, so there cannot be more entries than msgCount. An
  // empty catalog has both at 0.
  if (h.entryCount > h.msgCount || (h.entryCount == 0) != (h.msgCount == 0))
    return refuseCompiled("the message count does not fit the largest message number");
  // Dividing avoids a product that might overflow. Three entries need 18 bytes: a textSize of 16
  // gives 16 / 6 = 2 and is refused, 24 gives 4 and passes.
  if (h.textSize % 8 != 0 || h.textSize / kRecordTail < h.entryCount ||
      (h.entryCount == 0) != (h.textSize == 0))
    return refuseCompiled("the text area's size does not fit the message count");
  // Since fileSize equals the real size by now, this equality places every area inside the image;
  // the later checks read at these offsets without testing them again.
  if (compiledLayout(h).end != h.fileSize)
    return refuseCompiled("the sizes in the header do not add up to the file's length");
  if (!codeShape(h.language, false) || !codeShape(h.country, true))
    return refuseCompiled("the language or country code is malformed");
  return CompiledVerdict();
}

// Checks only what a load needs: header, strings, block table and slot word 0. Index rows and
// texts are left to checkBlock and checkRecord, so a load need not read through the whole file.
CompiledVerdict validateHead(const unsigned char *file, size_t size) {
  if (size < sizeof(CompiledHeader)) return refuseCompiled("the file is shorter than a compiled header");
  CompiledHeader h = headerOf(file);
  CompiledVerdict v = validateCompiledHeader(h, size);
  if (v.code != GT_SUCCESS) return v;
  CompiledLayout at = compiledLayout(h);
  // The CRC covers everything from byte 0 up to its own place, padding included.
  if (crc32c(0, file, static_cast<size_t>(at.headCrc)) != loadLe32(file + at.headCrc))
    return refuseCompiled("the header, the product strings or the block table are damaged "
                  "(their CRC does not match)");
  v = checkStrings(file, h, at);
  if (v.code == GT_SUCCESS) v = checkBlockTable(file, h, at);
  if (v.code != GT_SUCCESS || !hasSlots(h)) return v;
  // The slots lie outside the head's CRC. Word 0 is tested here because no message number leads to
  // it; passSlots compares the others with the index as their numbers are checked.
  uint64_t zero;
  memcpy(&zero, file + at.slots, 8);
  return zero == 0 ? v : refuseCompiled("the slot array's word 0 is not zero");
}

// Copies the header without a size test, so validateHead must have passed first.
CompiledVerdict formCompiled(const unsigned char *file, bool raw) {
  CompiledHeader h = headerOf(file);
  if (((h.flags & kCompiledRaw) != 0) == raw) return CompiledVerdict();
  return refuseCompiled(raw ? "the catalog was compiled in normal form; load it with the normal load"
                    : "the catalog was compiled in raw form; load it with the raw load");
}

// Rows from..to-1 (to includes the next block's first row): the CRC first,
// then the rules: numbers rising within msgCount from the block's first
// number to the next block's, records in order inside the text area, and
// the last row carrying msgCount.
CompiledVerdict checkBlock(const unsigned char *file, const CompiledHeader &h,
                           const CompiledLayout &at, uint32_t k) {
  // k must be below blockCount(h); then from is below entryCount and the subtraction on the next
  // line cannot wrap.
  uint32_t from = k * kRowsPerBlock;
  bool overlap = h.entryCount - from > kRowsPerBlock;
  // With entryCount = kRowsPerBlock + 1, block 0 takes in every row, and block 1 checks the last
  // one again on its own.
  uint32_t to = overlap ? from + kRowsPerBlock + 1 : h.entryCount;
  uint32_t firstNumber = firstNumberOf(file, at, k);
  const unsigned char *rows = file + at.index + uint64_t{from} * sizeof(CompiledEntry);
  if (crc32c(0, rows, (to - from) * sizeof(CompiledEntry)) != crcOf(file, at, k))
    return refuseCompiled("the index rows are damaged (their CRC does not match)", firstNumber);
  if (compiledRow(file, at, from).number != firstNumber)
    return refuseCompiled("an index row differs from the block table", firstNumber);
  // A later block also starts from 0 here; that its first row follows the row before it is checked
  // by the previous block, through the shared row.
  uint32_t prev = 0;
  uint64_t prevOffset = 0;
  for (uint32_t i = from; i < to; ++i) {
    CompiledEntry e = compiledRow(file, at, i);
    if (!rowFits(e, prev, prevOffset, i == 0, h))
      return refuseCompiled(e.number <= prev || e.number > h.msgCount
                        ? "message numbers are not rising or lie beyond the largest"
                        : "a text does not start behind the one before, inside the text area",
                    e.number);
    prev = e.number;
    prevOffset = e.offset;
  }
  // After the loop prev is the number of the shared row, which must be the one that the block
  // table gives for the next block.
  if (overlap && prev != firstNumberOf(file, at, k + 1))
    return refuseCompiled("an index row differs from the block table", prev);
  if (to == h.entryCount && prev != h.msgCount)
    return refuseCompiled("the largest message number has no text", h.msgCount);
  return CompiledVerdict();
}

// Row i's block must have passed checkBlock. That makes the offsets of this row and the next
// reliable, even when the next row opens another block, because the shared row was checked too.
CompiledVerdict checkRecord(const unsigned char *file, const CompiledHeader &h,
                            const CompiledLayout &at, uint32_t i) {
  CompiledEntry e = compiledRow(file, at, i);
  uint64_t end = i + 1 < h.entryCount ? compiledRow(file, at, i + 1).offset : h.textSize;
  const unsigned char *record = file + at.text + e.offset;
  // The record's last 4 bytes are its CRC. Offsets 0 and 16 give data = 12, with the NULs at 10
  // and 11 and the CRC at 12 to 15. Records are at least kRecordTail bytes long, so data is at
  // least 2 and data - 2 stays inside the record.
  size_t data = static_cast<size_t>(end - e.offset - 4);
  if (record[data - 1] != 0 || record[data - 2] != 0)
    return refuseCompiled("the text is not ended by two NUL bytes", e.number);
  if (crc32c(0, record, data) != loadLe32(record + data))
    return refuseCompiled("the text is damaged (its CRC does not match)", e.number);
  return CompiledVerdict();
}
