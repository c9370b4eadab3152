// Compiled catalogs: whatever the bytes, the checks never read outside
// the image, every text served lies inside its record, and the paths
// agree: a check of the whole file passes exactly when the load and every
// lookup pass, the lookups of a table over a private copy, of one at the
// slot array's address and of the loaded file serve the same, and the
// version probe passes whenever the load does (but for a long version).
//
// Input: one byte of options, then the file.
//   bit 0  load, check and compile in raw form
//   bit 1  write the magic over the first 8 bytes
//   bit 2  write the file's real length into the header
//   bit 3  seal: recompute the CRCs, the block table and the slots, so
//          that the checks behind them are reached
//   bit 4  write this machine's byte-order mark and the format version
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "catalog/compiled.h"
#include "fuzz_support.h"

namespace {

// One file for the whole run under TMPDIR, rewritten for every input and
// removed when the run ends.
class Scratch {
 public:
  Scratch() {
    const char *dir = getenv("TMPDIR");
    path_ = std::string(dir != nullptr && dir[0] != '\0' ? dir : "/tmp") +
            "/glot_fuzz_compiled_XXXXXX";
    int fd = mkstemp(&path_[0]);
    FUZZ_CHECK(fd >= 0);
    close(fd);
  }
  ~Scratch() { unlink(path_.c_str()); }
  Scratch(const Scratch &) = delete;
  Scratch &operator=(const Scratch &) = delete;
  const char *path() const { return path_.c_str(); }
  void write(const std::vector<unsigned char> &bytes) const {
    int fd = open(path_.c_str(), O_WRONLY | O_TRUNC);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
    close(fd);
  }

 private:
  std::string path_;
};

const Scratch &scratch() {
  static const Scratch s;  // destroyed, and the file removed, at exit
  return s;
}

void shape(uint8_t options, std::vector<unsigned char> *file) {
  if (file->size() < sizeof(CompiledHeader)) return;
  CompiledHeader h;
  memcpy(&h, file->data(), sizeof h);
  if (options & 2) memcpy(h.magic, kCompiledMagic, sizeof h.magic);
  if (options & 4) h.fileSize = file->size();
  if (options & 16) h.byteOrder = kCompiledByteOrder, h.formatVersion = kCompiledFormat;
  memcpy(file->data(), &h, sizeof h);
  if (options & 8) sealCompiled(file->data(), file->size());
}

// What each number's lookup gives: "" refused, "-" no text, else "+" and
// the text.
using Served = std::vector<std::string>;

// The lookups of every number of a table over the image at p (size
// bytes); each served text must lie in its record, inside the text area.
Served lookUp(MessageTable *t, const unsigned char *p, size_t size) {
  CompiledHeader h;
  memcpy(&h, p, sizeof h);
  CompiledLayout at = compiledLayout(h);
  Served served(uint64_t{t->msgCount} + 1);
  for (uint32_t n = 1; n <= t->msgCount; ++n) {
    if (checkCompiledMessage(t, n, nullptr) != GT_SUCCESS) continue;
    const char *m = t->msgArray[n];
    if (m == nullptr) {
      served[n] = "-";
      continue;
    }
    const unsigned char *text = reinterpret_cast<const unsigned char *>(m);
    FUZZ_CHECK(text >= p + at.text && text < p + at.slots && at.slots <= size);
    FUZZ_CHECK(GTMsgLen(m) + 2 <= static_cast<size_t>(p + at.slots - text));
    served[n] = "+" + std::string(m, GTMsgLen(m));
  }
  return served;
}

// The load's checks and every lookup on a table over image at p; whole:
// the result of the check of the whole image. Returns the load's result.
int32_t openAndLookUp(const unsigned char *p, size_t size, bool raw, int32_t whole,
                      Served *served) {
  MessageTable *t = nullptr;
  CompiledVerdict v;
  int32_t rc = openCompiledImage(p, size, raw, false, &t, &v);
  if (rc != GT_SUCCESS) {
    FUZZ_CHECK(t == nullptr && whole != GT_SUCCESS);
    return rc;
  }
  *served = lookUp(t, p, size);
  bool allServed = true;
  for (uint32_t n = 1; n < served->size(); ++n) allServed = allServed && !(*served)[n].empty();
  FUZZ_CHECK(allServed == (whole == GT_SUCCESS));
  releaseCompiled(t);
  return rc;
}

// The same at the slot array's address, where the file's own slots serve.
void inPlace(const std::vector<unsigned char> &file, bool raw, int32_t whole, int32_t load,
             const Served &served) {
  CompiledHeader h;
  if (file.size() < sizeof h) return;
  memcpy(&h, file.data(), sizeof h);
  if (!kSlotsInPlace || !hasSlots(h) || h.slotBase < kSlotBaseLow || h.slotBase >= kSlotBaseHigh)
    return;
  void *want = reinterpret_cast<void *>(static_cast<uintptr_t>(uint64_t{h.slotBase} << 16));
  void *map = mmap(want, file.size(), PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  if (map == MAP_FAILED) return;
  if (map == want) {
    memcpy(map, file.data(), file.size());
    Served there;
    int32_t rc = openAndLookUp(static_cast<unsigned char *>(map), file.size(), raw, whole, &there);
    FUZZ_CHECK(rc == load || rc == GT_ERR_NO_MEMORY || load == GT_ERR_NO_MEMORY);
    if (rc == GT_SUCCESS && load == GT_SUCCESS) FUZZ_CHECK(there == served);
  }
  munmap(map, file.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::startLibrary();
  if (size == 0) return 0;
  uint8_t options = data[0];
  bool raw = options & 1;
  std::vector<unsigned char> file(data + 1, data + size);
  shape(options, &file);
  // Files without the magic go to the XLIFF reader, which its own fuzzer
  // covers.
  if (file.size() < 8 || memcmp(file.data(), kCompiledMagic, 8) != 0) return 0;
  // A valid file may name message 2147483647: its slots and marks are
  // reserved, not touched, but a lookup of every number would take long.
  CompiledHeader h;
  if (file.size() >= sizeof h) {
    memcpy(&h, file.data(), sizeof h);
    if (h.msgCount > (1u << 16)) return 0;
  }

  // In memory, on an exact-size copy where the sanitizer sees any read
  // past the end.
  std::vector<unsigned char> copy(file);
  MessageTable *t = nullptr;
  CompiledVerdict v;
  int32_t whole = openCompiledImage(copy.data(), copy.size(), raw, true, &t, &v);
  if (whole == GT_SUCCESS) releaseCompiled(t);
  Served served;
  int32_t load = openAndLookUp(copy.data(), copy.size(), raw, whole, &served);
  inPlace(file, raw, whole, load, served);

  // Through a file, as programs load it.
  const char *path = scratch().path();
  scratch().write(file);
  int32_t fileLoad = raw ? GTLoadRawMessages(path, &t) : GTLoadMessages(path, &t);
  FUZZ_CHECK(fileLoad == load || fileLoad == GT_ERR_NO_MEMORY || load == GT_ERR_NO_MEMORY);
  if (fileLoad == GT_SUCCESS) {
    for (uint32_t n = 1; n <= t->msgCount; ++n) {
      char *m = nullptr;
      int32_t rc = GTGetMessage(t, n, &m);
      FUZZ_CHECK(rc == GT_SUCCESS || rc == GT_ERR_BAD_MSG_FILE);
      std::string got = rc != GT_SUCCESS ? "" : m == nullptr ? "-" : "+" + std::string(m, GTMsgLen(m));
      if (load == GT_SUCCESS) FUZZ_CHECK(got == served[n]);
    }
    FUZZ_CHECK(GTFreeMessages(t) == GT_SUCCESS);
  }
  GTCheckReport report;
  int32_t check = GTCheckMessageFile(path, raw, &report);
  FUZZ_CHECK(check == whole || check == GT_ERR_NO_MEMORY || whole == GT_ERR_NO_MEMORY);
  char version[GT_MSG_VERSION_MAX];
  int32_t probe = GTGetMsgFileVer(path, version);
  if (probe == GT_SUCCESS) FUZZ_CHECK(strlen(version) < GT_MSG_VERSION_MAX);
  if (fileLoad == GT_SUCCESS) FUZZ_CHECK(probe == GT_SUCCESS || probe == GT_ERR_BAD_MSG_FILE);
  return 0;
}
