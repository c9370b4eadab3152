// Opening and mapping compiled catalogs, and the hooks through which the
// message-file entry points hand them over. A compiled table is the
// mapping (read-only, shared with every process that maps the file) plus
// one private block: the table record followed by its message slots.
#include <cstring>

#include "catalog/compiled.h"
#include "catalog/msgtable.h"
#include "catalog/xliff_read.h"
#include "core/glot_internal.h"

namespace {

// The private block of a compiled table; the slots follow it.
struct CompiledTable {
  MessageTable table;  // first, so a MessageTable pointer is the block
  const void *map;
  uint64_t mapSize;
};

// A validated mapping of a whole file, unmapped unless released.
class MappedImage {
 public:
  MappedImage() = default;
  ~MappedImage() {
    if (map_ != nullptr) ZED_FileUnmap(map_, size_);
  }
  MappedImage(const MappedImage &) = delete;
  MappedImage &operator=(const MappedImage &) = delete;
  const void **addr() { return &map_; }
  uint64_t *sizeAddr() { return &size_; }
  const unsigned char *bytes() const { return static_cast<const unsigned char *>(map_); }
  size_t size() const { return static_cast<size_t>(size_); }
  const void *release() {
    const void *m = map_;
    map_ = nullptr;
    return m;
  }

 private:
  const void *map_ = nullptr;
  uint64_t size_ = 0;
};

CompiledVerdict fail(int32_t code, const char *reason) {
  CompiledVerdict v;
  v.code = code;
  v.reason = reason;
  return v;
}

// Reads the header; false when the file does not start with the magic or
// cannot be read (the XLIFF reader then reports what its reads give).
bool readHead(ZED_File file, CompiledHeader *h, uint64_t *got) {
  *got = sizeof *h;
  return ZED_FilePeek(file, 0, h, got) == ZED_OK && *got >= sizeof h->magic &&
         memcmp(h->magic, kCompiledMagic, sizeof h->magic) == 0;
}

// The address a header's slot array is made for, or null when the file
// has none or its words cannot be this machine's pointers.
void *slotAddress(const CompiledHeader &h) {
  if (!kSlotsInPlace || !hasSlots(h)) return nullptr;
  return reinterpret_cast<void *>(static_cast<uintptr_t>(uint64_t{h.slotBase} << 16));
}

CompiledVerdict mapFailure(int32_t rc) {
  if (rc == ZED_ERR_NO_MEMORY) return fail(GT_ERR_NO_MEMORY, "out of memory");
  return fail(rc, "the file cannot be mapped");
}

// Opens (as the XLIFF reader does, with its codes and reasons), maps and
// validates everything but the index rows and the slot array; inPlace
// asks for the mapping at the slot array's address. Result: kNotCompiled
// for a file without the magic, GT_SUCCESS with img holding the mapping,
// or a failure described by *v (and in sink, for a failed open).
int32_t openImage(const char *path, MappedImage *img, CompiledVerdict *v, CheckSink *sink,
                  bool inPlace = false) {
  if (path == nullptr) return kNotCompiled;
  FileGuard file;
  int32_t rc = openMsgFile(path, file, sink);
  if (rc != GT_SUCCESS) return (*v = fail(rc, nullptr)).code;
  CompiledHeader h;
  uint64_t got = 0;
  if (!readHead(file.get(), &h, &got)) return kNotCompiled;
  if (got < sizeof h)
    return (*v = fail(GT_ERR_BAD_MSG_FILE, "the file is shorter than a compiled header")).code;
  rc = ZED_FileMap(file.get(), inPlace ? slotAddress(h) : nullptr, img->addr(), img->sizeAddr());
  if (rc != ZED_OK) return (*v = mapFailure(rc)).code;
  *v = validateCompiled(img->bytes(), img->size());
  return v->code;
}

// The file's own slot array when it is mapped where the array was made
// for, else null.
char **slotsInPlace(const unsigned char *file) {
  CompiledHeader h;
  memcpy(&h, file, sizeof h);
  void *want = slotAddress(h);
  if (want == nullptr || want != static_cast<const void *>(file)) return nullptr;
  return reinterpret_cast<char **>(const_cast<unsigned char *>(file + compiledLayout(h).slots));
}

// The table record, followed by its zeroed slots unless the file's own
// serve; null when out of memory.
CompiledTable *allocTable(const unsigned char *file, bool ownSlots) {
  if (!ownSlots)
    return static_cast<CompiledTable *>(ZED_malloc(glbResHandle, sizeof(CompiledTable)));
  CompiledHeader h;
  memcpy(&h, file, sizeof h);
  uint64_t bytes = sizeof(CompiledTable) + (uint64_t{h.msgCount} + 1) * sizeof(char *);
  if (bytes > SIZE_MAX) return nullptr;
  return static_cast<CompiledTable *>(ZED_calloc(glbResHandle, static_cast<size_t>(bytes)));
}

void fillTable(CompiledTable *ct, const unsigned char *file, char **slots) {
  CompiledHeader h;
  memcpy(&h, file, sizeof h);
  MessageTable *t = &ct->table;
  char *strings = const_cast<char *>(reinterpret_cast<const char *>(file + sizeof h));
  t->productName = strings;
  t->productVersion = strings + strlen(strings) + 1;
  memcpy(t->language, h.language, sizeof t->language);
  memcpy(t->country, h.country, sizeof t->country);
  t->msgCount = h.msgCount;
  t->msgArray = slots;
}

void recordReport(GTCheckReport *report, const CompiledVerdict &v) {
  memset(report, 0, sizeof *report);
  report->code = v.code;
  if (v.code == GT_SUCCESS) return;
  report->msgNumber = v.msgNumber;
  strncpy(report->reason, v.reason != nullptr ? v.reason : "the file cannot be loaded",
          sizeof report->reason - 1);
}

}  // namespace

int32_t mapCompiled(const char *path, bool raw, MessageTable **table, CompiledVerdict *verdict) {
  MappedImage img;
  int32_t rc = openImage(path, &img, verdict, nullptr, true);
  if (rc != GT_SUCCESS) return rc;
  *verdict = formCompiled(img.bytes(), raw);
  if (verdict->code != GT_SUCCESS) return verdict->code;
  char **shared = slotsInPlace(img.bytes());
  CompiledTable *ct = allocTable(img.bytes(), shared == nullptr);
  *table = ct != nullptr ? &ct->table : nullptr;
  if (ct == nullptr) return (*verdict = fail(GT_ERR_NO_MEMORY, "out of memory")).code;
  char **own = shared == nullptr ? reinterpret_cast<char **>(ct + 1) : nullptr;
  *verdict = indexCompiled(img.bytes(), own);
  if (verdict->code != GT_SUCCESS) {
    ZED_free(ct);
    *table = nullptr;
    return verdict->code;
  }
  fillTable(ct, img.bytes(), shared != nullptr ? shared : own);
  ct->mapSize = img.size();
  ct->map = img.release();
  return GT_SUCCESS;
}

void releaseCompiled(MessageTable *table) {
  if (table == nullptr) return;
  CompiledTable *ct = reinterpret_cast<CompiledTable *>(table);
  ZED_FileUnmap(ct->map, ct->mapSize);
  ZED_free(ct);
}

int32_t compiledLoad(const char *path, MessageTable **table, bool raw) {
  if (!glotReady() || table == nullptr) return kNotCompiled;
  CompiledVerdict v;
  int32_t rc = mapCompiled(path, raw, table, &v);
  if (rc != GT_SUCCESS) return rc;
  rc = msgTableList->Insert(*table, releaseCompiled);
  if (rc != GT_SUCCESS) {
    releaseCompiled(*table);
    *table = nullptr;
  }
  return rc;
}

int32_t compiledVersion(const char *path, char *version) {
  if (!glotReady() || version == nullptr) return kNotCompiled;
  MappedImage img;
  CompiledVerdict v;
  int32_t rc = openImage(path, &img, &v, nullptr);
  if (rc == kNotCompiled) return rc;
  version[0] = '\0';
  if (rc != GT_SUCCESS) return rc;
  v = indexCompiled(img.bytes(), nullptr);
  if (v.code != GT_SUCCESS) return v.code;
  const char *name = reinterpret_cast<const char *>(img.bytes() + sizeof(CompiledHeader));
  const char *ver = name + strlen(name) + 1;
  size_t n = strlen(ver);
  if (n >= GT_MSG_VERSION_MAX) return GT_ERR_BAD_MSG_FILE;
  memcpy(version, ver, n + 1);
  return GT_SUCCESS;
}

// Hands every message of a valid compiled file to visit, in number order
// and without a place (a compiled file has no lines).
int32_t visitCompiled(const char *path, bool raw, GTMessageVisitFn visit, void *context) {
  MessageTable *table = nullptr;
  CompiledVerdict v;
  int32_t rc = mapCompiled(path, raw, &table, &v);
  if (rc != GT_SUCCESS) return rc;
  for (uint32_t n = 1; n <= table->msgCount; ++n)
    if (table->msgArray[n] != nullptr) visit(context, n, table->msgArray[n], 0, 0);
  releaseCompiled(table);
  return GT_SUCCESS;
}

int32_t compiledCheck(const char *path, bool raw, GTCheckReport *report, GTMessageVisitFn visit,
                      void *context) {
  if (!glotReady() || report == nullptr) return kNotCompiled;
  memset(report, 0, sizeof *report);
  CheckSink sink;
  memset(&sink, 0, sizeof sink);
  sink.report = report;
  MappedImage img;
  CompiledVerdict v;
  int32_t rc = openImage(path, &img, &v, &sink);
  if (rc == kNotCompiled) return rc;
  if (report->code != GT_SUCCESS) return report->code;  // the open's own report
  if (rc == GT_SUCCESS) v = formCompiled(img.bytes(), raw);
  if (v.code == GT_SUCCESS) v = indexCompiled(img.bytes(), nullptr);
  if (v.code == GT_SUCCESS && visit != nullptr) v.code = visitCompiled(path, raw, visit, context);
  recordReport(report, v);
  return v.code;
}
