// Opening and mapping compiled catalogs, and the hooks through which the
// message-file entry points hand them over. A compiled table is the
// mapping (read-only, shared with every process that maps the file) plus
// one private block: the table record followed by its message slots.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "catalog/compiled.h"
#include "catalog/msgtable.h"
#include "core/glot_internal.h"

namespace {

// The private block of a compiled table; the slots follow it.
struct CompiledTable {
  MessageTable table;  // first, so a MessageTable pointer is the block
  void *map;
  size_t mapSize;
};

class FdGuard {
 public:
  explicit FdGuard(int fd) : fd_(fd) {}
  ~FdGuard() {
    if (fd_ >= 0) close(fd_);
  }
  FdGuard(const FdGuard &) = delete;
  FdGuard &operator=(const FdGuard &) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// A validated mapping of a whole file, unmapped unless released.
class MappedImage {
 public:
  MappedImage() = default;
  ~MappedImage() {
    if (map_ != nullptr) munmap(map_, size_);
  }
  MappedImage(const MappedImage &) = delete;
  MappedImage &operator=(const MappedImage &) = delete;
  void reset(void *map, size_t size) {
    map_ = map;
    size_ = size;
  }
  const unsigned char *bytes() const { return static_cast<const unsigned char *>(map_); }
  size_t size() const { return size_; }
  void *release() {
    void *m = map_;
    map_ = nullptr;
    return m;
  }

 private:
  void *map_ = nullptr;
  size_t size_ = 0;
};

CompiledVerdict fail(int32_t code, const char *reason) {
  CompiledVerdict v;
  v.code = code;
  v.reason = reason;
  return v;
}

int openNonBlocking(const char *path) {
  int fd;
  do {
    fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Reads the header; false when the file does not start with the magic.
bool readHead(int fd, CompiledHeader *h, ssize_t *got) {
  ssize_t n;
  do {
    n = pread(fd, h, sizeof *h, 0);
  } while (n < 0 && errno == EINTR);
  *got = n;
  return n >= static_cast<ssize_t>(sizeof h->magic) &&
         memcmp(h->magic, kCompiledMagic, sizeof h->magic) == 0;
}

// The address a header's slot array is made for, or null when the file
// has none or its words cannot be this machine's pointers.
void *slotAddress(const CompiledHeader &h) {
  if (!kSlotsInPlace || !hasSlots(h)) return nullptr;
  return reinterpret_cast<void *>(static_cast<uintptr_t>(uint64_t{h.slotBase} << 16));
}

// Maps the file at want when that place is free (never over another
// mapping), else wherever the kernel chooses; MAP_FAILED on failure.
void *mapFile(int fd, size_t size, void *want) {
  if (want != nullptr) {
    void *map = mmap(want, size, PROT_READ, MAP_SHARED | MAP_FIXED_NOREPLACE, fd, 0);
    if (map == want) return map;
    // Kernels before 4.17 take the flag as a mere hint.
    if (map != MAP_FAILED) munmap(map, size);
  }
  return mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
}

// Opens, maps and validates everything but the index rows and the slot
// array; inPlace asks for the mapping at the slot array's address. Result:
// kNotCompiled, GT_SUCCESS with img holding the mapping, or a failure
// described by *v.
int32_t openImage(const char *path, MappedImage *img, CompiledVerdict *v, bool inPlace = false) {
  if (path == nullptr) return kNotCompiled;
  FdGuard fd(openNonBlocking(path));
  struct stat st;
  // Anything but a regular file goes on to the XLIFF reader, whose open
  // through the platform layer refuses it without blocking.
  if (fd.get() < 0 || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return kNotCompiled;
  CompiledHeader h;
  ssize_t got;
  if (!readHead(fd.get(), &h, &got)) return kNotCompiled;
  if (got < static_cast<ssize_t>(sizeof h))
    return (*v = fail(GT_ERR_BAD_MSG_FILE, "the file is shorter than a compiled header")).code;
  *v = validateCompiledHeader(h, static_cast<uint64_t>(st.st_size));
  if (v->code != GT_SUCCESS) return v->code;
  size_t size = static_cast<size_t>(st.st_size);
  void *map = mapFile(fd.get(), size, inPlace ? slotAddress(h) : nullptr);
  if (map == MAP_FAILED)
    return (*v = errno == ENOMEM ? fail(GT_ERR_NO_MEMORY, "out of memory")
                                 : fail(GT_ERR_BAD_MSG_FILE, "the file cannot be mapped"))
        .code;
  img->reset(map, size);
  *v = validateCompiled(img->bytes(), size);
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
  int32_t rc = openImage(path, &img, verdict, true);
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
  munmap(ct->map, ct->mapSize);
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
  int32_t rc = openImage(path, &img, &v);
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
  MappedImage img;
  CompiledVerdict v;
  int32_t rc = openImage(path, &img, &v);
  if (rc == kNotCompiled) return rc;
  if (rc == GT_SUCCESS) v = formCompiled(img.bytes(), raw);
  if (v.code == GT_SUCCESS) v = indexCompiled(img.bytes(), nullptr);
  if (v.code == GT_SUCCESS && visit != nullptr) v.code = visitCompiled(path, raw, visit, context);
  recordReport(report, v);
  return v.code;
}
