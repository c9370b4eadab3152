// Opening and mapping compiled catalogs through the platform layer, and the
// hooks through which the message-file entry points hand them over.
#include <cstdio>
#include <cstring>

#include "catalog/compiled.h"
#include "catalog/xliff_read.h"
#include "core/glot_internal.h"

namespace {

// A mapping of a whole file, unmapped unless released.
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
  void release() { map_ = nullptr; }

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

CompiledVerdict mapFailure(int32_t rc) {
  if (rc == ZED_ERR_NO_MEMORY) return fail(GT_ERR_NO_MEMORY, "out of memory");
  return fail(rc, "the file cannot be mapped");
}

// Opens (as the XLIFF reader does, with its codes and reasons, noted in
// sink) and maps the file, at its slot array's address when inPlace and
// that place is free. Result: kNotCompiled for a file without the magic,
// GT_SUCCESS with img holding the mapping, or a failure described by *v.
int32_t mapImage(const char *path, bool inPlace, MappedImage *img, CompiledVerdict *v,
                 CheckSink *sink) {
  if (path == nullptr) return kNotCompiled;
  FileGuard file;
  int32_t rc = openMsgFile(path, file, sink);
  if (rc != GT_SUCCESS) return (*v = fail(rc, nullptr)).code;
  CompiledHeader h;
  uint64_t got = 0;
  if (!readHead(file.get(), &h, &got)) return kNotCompiled;
  if (got < sizeof h)
    return (*v = refuseCompiled("the file is shorter than a compiled header")).code;
  rc = ZED_FileMap(file.get(), inPlace ? slotAddress(h) : nullptr, img->addr(), img->sizeAddr());
  if (rc != ZED_OK) return (*v = mapFailure(rc)).code;
  return GT_SUCCESS;
}

// A compiled file has no lines: the reason names the message concerned.
void recordReport(GTCheckReport *report, const CompiledVerdict &v) {
  memset(report, 0, sizeof *report);
  report->code = v.code;
  if (v.code == GT_SUCCESS) return;
  report->msgNumber = v.msgNumber;
  const char *reason = v.reason != nullptr ? v.reason : "the file cannot be loaded";
  if (v.msgNumber != 0)
    snprintf(report->reason, sizeof report->reason, "message %u: %s", v.msgNumber, reason);
  else
    snprintf(report->reason, sizeof report->reason, "%s", reason);
}

// Hands every message of a checked table to visit, in number order and
// without a place (a compiled file has no lines).
void visitTable(const MessageTable *table, GTMessageVisitFn visit, void *context) {
  for (uint32_t n = 1; n <= table->msgCount; ++n)
    if (table->msgArray[n] != nullptr) visit(context, n, table->msgArray[n], 0, 0);
}

}  // namespace

int32_t mapCompiled(const char *path, bool raw, bool whole, MessageTable **table,
                    CompiledVerdict *verdict, CheckSink *sink) {
  MappedImage img;
  int32_t rc = mapImage(path, true, &img, verdict, sink);
  if (rc != GT_SUCCESS) return rc;
  rc = openCompiledImage(img.bytes(), img.size(), raw, whole, table, verdict);
  if (rc != GT_SUCCESS) return rc;
  compiledOwnMapping(*table, img.bytes(), img.size());
  img.release();
  return GT_SUCCESS;
}

int32_t compiledLoad(const char *path, MessageTable **table, bool raw) {
  if (!glotReady() || table == nullptr) return kNotCompiled;
  CompiledVerdict v;
  int32_t rc = mapCompiled(path, raw, false, table, &v);
  if (rc != GT_SUCCESS) return rc;
  rc = registerCompiled(*table);
  if (rc != GT_SUCCESS) {
    releaseCompiled(*table);
    *table = nullptr;
  }
  return rc;
}

// The probe checks what a load checks, which covers the product strings.
int32_t compiledVersion(const char *path, char *version) {
  if (!glotReady() || version == nullptr) return kNotCompiled;
  MappedImage img;
  CompiledVerdict v;
  int32_t rc = mapImage(path, false, &img, &v, nullptr);
  if (rc == kNotCompiled) return rc;
  version[0] = '\0';
  if (rc != GT_SUCCESS) return rc;
  v = validateHead(img.bytes(), img.size());
  if (v.code != GT_SUCCESS) return v.code;
  const char *name = reinterpret_cast<const char *>(img.bytes() + sizeof(CompiledHeader));
  const char *ver = name + strlen(name) + 1;
  size_t n = strlen(ver);
  if (n >= GT_MSG_VERSION_MAX) return GT_ERR_BAD_MSG_FILE;
  memcpy(version, ver, n + 1);
  return GT_SUCCESS;
}

// The check runs every check that the lookups of all messages would run.
int32_t compiledCheck(const char *path, bool raw, GTCheckReport *report, GTMessageVisitFn visit,
                      void *context) {
  if (!glotReady() || report == nullptr) return kNotCompiled;
  memset(report, 0, sizeof *report);
  CheckSink sink;
  memset(&sink, 0, sizeof sink);
  sink.report = report;
  MessageTable *table = nullptr;
  CompiledVerdict v;
  int32_t rc = mapCompiled(path, raw, true, &table, &v, &sink);
  if (rc == kNotCompiled) return rc;
  if (report->code != GT_SUCCESS) return report->code;  // the open's own report
  if (rc == GT_SUCCESS && visit != nullptr) visitTable(table, visit, context);
  releaseCompiled(table);
  recordReport(report, v);
  return v.code;
}
