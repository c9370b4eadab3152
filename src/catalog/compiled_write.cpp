// Writing compiled catalogs: the image of a loaded table, laid out as
// compiled.h describes, the sealing that derives its CRCs, block table
// and slots, and GTCompileMessages, which loads a catalog without
// registering it and returns that image.
#include <cstring>

#include "catalog/compiled.h"
#include "catalog/msgtable.h"
#include "catalog/xliff_load.h"
#include "core/glot_internal.h"

namespace {

constexpr uint64_t kRecordTail = 2 + 4;  // the two NULs and the CRC

// What the image of a table needs; false when it exceeds 32-bit sizes.
bool measure(const MessageTable *t, CompiledHeader *h) {
  uint64_t strings = strlen(t->productName) + 1 + strlen(t->productVersion) + 1;
  uint64_t text = 0;
  uint32_t entries = 0;
  for (uint32_t n = 1; n <= t->msgCount && n != 0; ++n) {
    const char *m = t->msgArray[n];
    if (m == nullptr) continue;
    ++entries;
    text += GTMsgLen(m) + kRecordTail;
    if (text > UINT32_MAX - 7) return false;
  }
  if (strings > UINT32_MAX) return false;
  h->stringsSize = static_cast<uint32_t>(strings);
  h->textSize = static_cast<uint32_t>((text + 7) & ~uint64_t{7});
  h->entryCount = entries;
  return true;
}

void writeHeader(const MessageTable *t, bool raw, bool slots, CompiledHeader *h, uint64_t size) {
  memcpy(h->magic, kCompiledMagic, sizeof h->magic);
  h->byteOrder = kCompiledByteOrder;
  h->formatVersion = kCompiledFormat;
  h->fileSize = size;
  h->flags = (raw ? kCompiledRaw : 0) | (slots ? kCompiledSlots : 0);
  h->msgCount = t->msgCount;
  memcpy(h->language, t->language, sizeof h->language);
  memcpy(h->country, t->country, sizeof h->country);
  h->slotBase = 0;
}

// A slot array costs 8 bytes a number up to the largest; the writer adds
// one only while the numbers leave few gaps.
bool wantSlots(const CompiledHeader &h) {
  return h.entryCount != 0 && h.msgCount - h.entryCount <= h.entryCount + 1024;
}

// The address a file's slot array is made for, from the CRC of the rest
// of the image before sealing, so that different catalogs rarely ask for
// the same place.
uint32_t slotBaseOf(const unsigned char *out, const CompiledLayout &at) {
  uint32_t sum = crc32c(0, out, static_cast<size_t>(at.slots));
  return kSlotBaseLow + sum % (kSlotBaseHigh - kSlotBaseLow);
}

// Writes the strings, the index and the texts with their NULs into a
// zeroed image; the CRCs are left to sealCompiled.
void writeBody(const MessageTable *t, const CompiledLayout &at, unsigned char *out) {
  size_t name = strlen(t->productName) + 1;
  memcpy(out + at.strings, t->productName, name);
  memcpy(out + at.strings + name, t->productVersion, strlen(t->productVersion) + 1);
  unsigned char *row = out + at.index;
  uint32_t offset = 0;
  for (uint32_t n = 1; n <= t->msgCount && n != 0; ++n) {
    const char *m = t->msgArray[n];
    if (m == nullptr) continue;
    CompiledEntry e = {n, offset};
    memcpy(row, &e, sizeof e);
    row += sizeof e;
    size_t len = GTMsgLen(m);
    memcpy(out + at.text + offset, m, len);  // the two NULs are the zeroed image's
    offset += static_cast<uint32_t>(len + kRecordTail);
  }
}

// Each record's CRC, for the rows whose records lie inside the area.
void sealRecords(unsigned char *file, const CompiledHeader &h, const CompiledLayout &at) {
  for (uint32_t i = 0; i < h.entryCount; ++i) {
    uint64_t start = compiledRow(file, at, i).offset;
    uint64_t end = i + 1 < h.entryCount ? compiledRow(file, at, i + 1).offset : h.textSize;
    if (end > h.textSize || start > end || end - start < kRecordTail) continue;
    unsigned char *record = file + at.text + start;
    size_t data = static_cast<size_t>(end - start - 4);
    storeLe32(record + data, crc32c(0, record, data));
  }
}

// Word n: where text n lies when the image is mapped at its slot address.
void sealSlots(unsigned char *file, const CompiledHeader &h, const CompiledLayout &at) {
  memset(file + at.slots, 0, static_cast<size_t>(8 * slotWords(h)));
  uint64_t textAt = (uint64_t{h.slotBase} << 16) + at.text;
  for (uint32_t i = 0; i < h.entryCount; ++i) {
    CompiledEntry e = compiledRow(file, at, i);
    if (e.number == 0 || e.number > h.msgCount) continue;
    uint64_t w = textAt + e.offset;
    memcpy(file + at.slots + 8 * uint64_t{e.number}, &w, 8);
  }
}

void sealBlocks(unsigned char *file, const CompiledHeader &h, const CompiledLayout &at) {
  for (uint32_t k = 0; k < blockCount(h); ++k) {
    uint32_t from = k * kRowsPerBlock;
    uint32_t to = h.entryCount - from > kRowsPerBlock ? from + kRowsPerBlock + 1 : h.entryCount;
    unsigned char *b = file + at.blocks + uint64_t{k} * sizeof(CompiledBlock);
    uint32_t first = compiledRow(file, at, from).number;
    memcpy(b + offsetof(CompiledBlock, firstNumber), &first, sizeof first);
    const unsigned char *rows = file + at.index + uint64_t{from} * sizeof(CompiledEntry);
    storeLe32(b + offsetof(CompiledBlock, crc), crc32c(0, rows, (to - from) * sizeof(CompiledEntry)));
  }
}

// Loads a catalog of either kind without registering it; a compiled one
// passes every check first.
int32_t loadUnregistered(const char *path, bool raw, MessageTable **table, TableRelease *release) {
  CompiledVerdict v;
  int32_t rc = mapCompiled(path, raw, true, table, &v);
  *release = releaseCompiled;
  if (rc != kNotCompiled) return rc;
  *release = MsgTableList::freeTable;
  return loadTable(path, raw, table, nullptr);
}

}  // namespace

bool sealCompiled(unsigned char *file, size_t size) {
  if (size < sizeof(CompiledHeader)) return false;
  CompiledHeader h;
  memcpy(&h, file, sizeof h);
  CompiledLayout at = compiledLayout(h);
  if (at.end != size || h.msgCount > INT32_MAX || h.entryCount > h.msgCount) return false;
  sealRecords(file, h, at);
  if (hasSlots(h)) sealSlots(file, h, at);
  sealBlocks(file, h, at);
  storeLe32(file + at.headCrc, crc32c(0, file, static_cast<size_t>(at.headCrc)));
  return true;
}

int32_t compileTable(const MessageTable *table, bool raw, unsigned char *out, size_t *size) {
  CompiledHeader h;
  memset(&h, 0, sizeof h);
  if (!measure(table, &h)) return GT_ERR_BAD_MSG_FILE;
  h.msgCount = table->msgCount;
  if (wantSlots(h)) h.flags = kCompiledSlots;
  CompiledLayout at = compiledLayout(h);
  if (out == nullptr || *size < at.end) {
    *size = static_cast<size_t>(at.end);
    return GT_ERR_BUFFER_TOO_SMALL;
  }
  memset(out, 0, static_cast<size_t>(at.end));
  writeHeader(table, raw, hasSlots(h), &h, at.end);
  memcpy(out, &h, sizeof h);
  writeBody(table, at, out);
  if (hasSlots(h)) {
    h.slotBase = slotBaseOf(out, at);
    memcpy(out, &h, sizeof h);
  }
  sealCompiled(out, static_cast<size_t>(at.end));
  *size = static_cast<size_t>(at.end);
  return GT_SUCCESS;
}

extern "C" GT_API int32_t GTCompileMessages(const char *path, bool raw, void *out, size_t *size) {
  if (!glotReady()) return GT_ERR_NOT_INITIALIZED;
  if (size == nullptr) return GT_ERR_BAD_ARGUMENT;
  MessageTable *table = nullptr;
  TableRelease release = nullptr;
  int32_t rc = loadUnregistered(path, raw, &table, &release);
  if (rc != GT_SUCCESS) return rc;
  rc = compileTable(table, raw, static_cast<unsigned char *>(out), size);
  release(table);
  return rc;
}
