// Writing compiled catalogs: the image of a loaded table, laid out as
// compiled.h describes, and GTCompileMessages, which loads a catalog
// without registering it and returns that image.
#include <cstring>

#include "catalog/compiled.h"
#include "catalog/msgtable.h"
#include "catalog/xliff_load.h"
#include "core/glot_internal.h"

namespace {

// What the image of a table needs; false when it exceeds 32-bit sizes.
bool measure(const MessageTable *t, CompiledHeader *h) {
  uint64_t strings = strlen(t->productName) + 1 + strlen(t->productVersion) + 1;
  uint64_t text = 0;
  uint32_t entries = 0;
  for (uint32_t n = 1; n <= t->msgCount && n != 0; ++n) {
    const char *m = t->msgArray[n];
    if (m == nullptr) continue;
    ++entries;
    text += GTMsgLen(m) + 2;
    if (text > UINT32_MAX) return false;
  }
  if (strings > UINT32_MAX) return false;
  h->stringsSize = static_cast<uint32_t>(strings);
  h->textSize = static_cast<uint32_t>(text);
  h->entryCount = entries;
  return true;
}

void writeHeader(const MessageTable *t, bool raw, bool slots, CompiledHeader *h, uint64_t size) {
  memcpy(h->magic, kCompiledMagic, sizeof h->magic);
  h->byteOrder = kCompiledByteOrder;
  h->formatVersion = kCompiledFormat;
  h->fileSize = size;
  h->checksum = 0;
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

// The address a file's slot array is made for, from the sums of the rest
// of the image, so that different catalogs rarely ask for the same place.
uint32_t slotBaseOf(const unsigned char *out, const CompiledLayout &at) {
  uint64_t sum = compiledChecksum(out, static_cast<size_t>(at.slots));
  return kSlotBaseLow + static_cast<uint32_t>(sum % (kSlotBaseHigh - kSlotBaseLow));
}

// Word n: where text n lies when the image is mapped at its slot address.
void writeSlots(const CompiledHeader &h, const CompiledLayout &at, unsigned char *out) {
  uint64_t textAt = (uint64_t{h.slotBase} << 16) + at.text;
  for (uint32_t i = 0; i < h.entryCount; ++i) {
    CompiledEntry e;
    memcpy(&e, out + at.index + uint64_t{i} * sizeof e, sizeof e);
    uint64_t w = textAt + e.offset;
    memcpy(out + at.slots + 8 * uint64_t{e.number}, &w, 8);
  }
}

// Writes the strings, the index and the texts into a zeroed image.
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
    offset += static_cast<uint32_t>(len + 2);
  }
}

// Loads a catalog of either kind without registering it.
int32_t loadUnregistered(const char *path, bool raw, MessageTable **table, TableRelease *release) {
  CompiledVerdict v;
  int32_t rc = mapCompiled(path, raw, table, &v);
  *release = releaseCompiled;
  if (rc != kNotCompiled) return rc;
  *release = MsgTableList::freeTable;
  return loadTable(path, raw, table, nullptr);
}

}  // namespace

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
    writeSlots(h, at, out);
  }
  h.checksum = compiledChecksum(out, static_cast<size_t>(at.end));
  memcpy(out, &h, sizeof h);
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
