// A compiled table: the image (a mapping, shared with every process that
// maps the file) plus one private block: the table record, the marks of
// what has passed its check, and, unless the file's own slot array
// serves, the message slots, each filled when its message passes. A load
// checks the head of the image; each message is checked at its first
// lookup, and the marks remember it.
#include <cstring>

#include "catalog/compiled.h"
#include "catalog/msgtable.h"
#include "core/glot_internal.h"

namespace {

// The private block of a compiled table; the marks and slots follow it.
struct CompiledTable {
  const unsigned char *file;
  const void *map;       // the mapping to release, or null for a caller's image
  uint64_t mapSize;
  CompiledHeader h;      // the checked header
  CompiledLayout at;
  uint64_t *ready;       // bit n: msgArray[n] may be served; marksOf(&table)
  uint64_t *blocks;      // bit k: block k's rows have passed
  bool ownSlots;         // msgArray is the private slots, not the file's
  MessageTable table;    // last, so that the marks follow it as the registry expects
};
static_assert(sizeof(CompiledTable) % 8 == 0 &&
                  offsetof(CompiledTable, table) + sizeof(MessageTable) == sizeof(CompiledTable),
              "the marks follow the record");

CompiledTable *tableOf(MessageTable *t) {
  return reinterpret_cast<CompiledTable *>(reinterpret_cast<char *>(t) -
                                           offsetof(CompiledTable, table));
}

uint64_t markWords(uint64_t bits) { return (bits + 63) / 64; }

// Where the slot array sees the image: the address it was made for.
uint64_t slotBaseAddress(const CompiledHeader &h) { return uint64_t{h.slotBase} << 16; }

uint64_t fileSlot(const CompiledTable *ct, uint64_t n) {
  uint64_t w;
  memcpy(&w, ct->file + ct->at.slots + 8 * n, 8);
  return w;
}

// The record, followed by the marks and, with ownSlots, zeroed slots;
// null when out of memory.
CompiledTable *allocTable(const CompiledHeader &h, bool ownSlots) {
  uint64_t readyWords = markWords(uint64_t{h.msgCount} + 1);
  uint64_t blockWords = markWords(blockCount(h));
  uint64_t bytes = sizeof(CompiledTable) + 8 * (readyWords + blockWords);
  if (ownSlots) bytes += (uint64_t{h.msgCount} + 1) * sizeof(char *);
  if (bytes > SIZE_MAX) return nullptr;
  CompiledTable *ct =
      static_cast<CompiledTable *>(ZED_calloc(glbResHandle, static_cast<size_t>(bytes)));
  if (ct == nullptr) return nullptr;
  ct->ready = reinterpret_cast<uint64_t *>(ct + 1);
  ct->blocks = ct->ready + readyWords;
  ct->ownSlots = ownSlots;
  if (ownSlots) ct->table.msgArray = reinterpret_cast<char **>(ct->blocks + blockWords);
  return ct;
}

void fillRecord(CompiledTable *ct) {
  MessageTable *t = &ct->table;
  char *strings = const_cast<char *>(reinterpret_cast<const char *>(ct->file + ct->at.strings));
  t->productName = strings;
  t->productVersion = strings + strlen(strings) + 1;
  memcpy(t->language, ct->h.language, sizeof t->language);
  memcpy(t->country, ct->h.country, sizeof t->country);
  t->msgCount = ct->h.msgCount;
  if (!ct->ownSlots)
    t->msgArray = reinterpret_cast<char **>(const_cast<unsigned char *>(ct->file + ct->at.slots));
}

// The block that holds number: the last whose first number is not above
// it; false when number lies before the first block.
bool findBlock(const CompiledTable *ct, uint32_t number, uint32_t *k) {
  uint32_t lo = 0, hi = blockCount(ct->h);  // the block lies in [lo, hi)
  while (lo < hi) {
    uint32_t mid = lo + (hi - lo) / 2;
    CompiledBlock b;
    memcpy(&b, ct->file + ct->at.blocks + uint64_t{mid} * sizeof b, sizeof b);
    if (b.firstNumber <= number)
      lo = mid + 1;
    else
      hi = mid;
  }
  *k = lo - 1;
  return lo != 0;
}

// The row of number inside block k (checked); false when it has none.
bool findRow(const CompiledTable *ct, uint32_t k, uint32_t number, uint32_t *row) {
  uint32_t lo = k * kRowsPerBlock;
  uint32_t hi = ct->h.entryCount - lo > kRowsPerBlock ? lo + kRowsPerBlock : ct->h.entryCount;
  while (lo < hi) {
    uint32_t mid = lo + (hi - lo) / 2;
    uint32_t n = compiledRow(ct->file, ct->at, mid).number;
    if (n == number) {
      *row = mid;
      return true;
    }
    if (n < number)
      lo = mid + 1;
    else
      hi = mid;
  }
  return false;
}

CompiledVerdict passBlock(CompiledTable *ct, uint32_t k) {
  if (testMark(ct->blocks, k)) return CompiledVerdict();
  CompiledVerdict v = checkBlock(ct->file, ct->h, ct->at, k);
  if (v.code == GT_SUCCESS) setMark(ct->blocks, k);
  return v;
}

// The file's slot of number agrees with the checked rows: the place of
// its record (at offset in the text area), or none. A private slot is
// written here, before the number's mark is set, and read by lookups only
// after it is; two threads that check the same number write the same value.
CompiledVerdict passSlots(CompiledTable *ct, uint32_t number, bool present, uint64_t offset) {
  if (hasSlots(ct->h) &&
      fileSlot(ct, number) != (present ? slotBaseAddress(ct->h) + ct->at.text + offset : 0))
    return refuseCompiled("the slot array differs from the index", number);
  if (ct->ownSlots && present) {
    char *text = const_cast<char *>(reinterpret_cast<const char *>(ct->file + ct->at.text + offset));
    __atomic_store_n(&ct->table.msgArray[number], text, __ATOMIC_RELAXED);
  }
  return CompiledVerdict();
}

// Everything number's lookup depends on: its block, its record, its slots.
CompiledVerdict checkNumber(CompiledTable *ct, uint32_t number) {
  uint32_t k, row;
  bool present = false;
  uint64_t offset = 0;
  if (findBlock(ct, number, &k)) {
    CompiledVerdict v = passBlock(ct, k);
    if (v.code != GT_SUCCESS) return v;
    present = findRow(ct, k, number, &row);
    if (present) {
      v = checkRecord(ct->file, ct->h, ct->at, row);
      if (v.code != GT_SUCCESS) return v;
      offset = compiledRow(ct->file, ct->at, row).offset;
    }
  }
  return passSlots(ct, number, present, offset);
}

// What a check of the whole file adds to a load's: every block, every
// message, and for a file with a slot array every number.
CompiledVerdict checkWhole(CompiledTable *ct) {
  for (uint32_t k = 0; k < blockCount(ct->h); ++k) {
    CompiledVerdict v = passBlock(ct, k);
    if (v.code != GT_SUCCESS) return v;
  }
  CompiledVerdict v;
  for (uint32_t i = 0; i < ct->h.entryCount && v.code == GT_SUCCESS; ++i)
    checkCompiledMessage(&ct->table, compiledRow(ct->file, ct->at, i).number, &v);
  for (uint32_t n = 1; hasSlots(ct->h) && n <= ct->h.msgCount && v.code == GT_SUCCESS; ++n)
    checkCompiledMessage(&ct->table, n, &v);
  return v;
}

int32_t checkLookup(MessageTable *table, uint32_t number) {
  return checkCompiledMessage(table, number, nullptr);
}

const TableKind kCompiledKind = {releaseCompiled, checkLookup};

}  // namespace

int32_t openCompiledImage(const unsigned char *file, size_t size, bool raw, bool whole,
                          MessageTable **table, CompiledVerdict *verdict) {
  *verdict = validateHead(file, size);
  if (verdict->code == GT_SUCCESS) *verdict = formCompiled(file, raw);
  if (verdict->code != GT_SUCCESS) return verdict->code;
  CompiledHeader h;
  memcpy(&h, file, sizeof h);
  CompiledLayout at = compiledLayout(h);
  void *place = slotAddress(h);
  CompiledTable *ct = allocTable(h, place == nullptr || place != static_cast<const void *>(file));
  *table = ct != nullptr ? &ct->table : nullptr;
  if (ct == nullptr) {
    verdict->code = GT_ERR_NO_MEMORY;
    verdict->reason = "out of memory";
    return verdict->code;
  }
  ct->file = file;
  ct->h = h;
  ct->at = at;
  fillRecord(ct);
  if (whole) *verdict = checkWhole(ct);
  if (verdict->code != GT_SUCCESS) {
    ZED_free(ct);
    *table = nullptr;
  }
  return verdict->code;
}

int32_t checkCompiledMessage(MessageTable *table, uint32_t number, CompiledVerdict *verdict) {
  CompiledTable *ct = tableOf(table);
  if (testMark(ct->ready, number)) {
    if (verdict != nullptr) *verdict = CompiledVerdict();
    return GT_SUCCESS;
  }
  CompiledVerdict v = checkNumber(ct, number);
  if (v.code == GT_SUCCESS) setMark(ct->ready, number);
  if (verdict != nullptr) *verdict = v;
  return v.code;
}

void compiledOwnMapping(MessageTable *table, const void *map, uint64_t size) {
  tableOf(table)->map = map;
  tableOf(table)->mapSize = size;
}

int32_t registerCompiled(MessageTable *table) {
  return msgTableList->Insert(table, &kCompiledKind);
}

void releaseCompiled(MessageTable *table) {
  if (table == nullptr) return;
  CompiledTable *ct = tableOf(table);
  if (ct->map != nullptr) ZED_FileUnmap(ct->map, ct->mapSize);
  ZED_free(ct);
}
