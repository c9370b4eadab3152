// Compiled catalogs: whatever the bytes, the checks never read outside
// the image, an accepted image's texts all end inside it, and the load,
// the check and the version probe of the same file agree.
//
// Input: one byte of options, then the file.
//   bit 0  load, check and compile in raw form
//   bit 1  write the magic over the first 8 bytes
//   bit 2  write the file's real length into the header
//   bit 3  recompute the checksum (so that the structure is reached)
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalog/compiled.h"
#include "fuzz_support.h"

namespace {

// One file for the whole run, rewritten for every input.
const std::string &scratchPath() {
  static const std::string path = [] {
    char tmpl[] = "/tmp/glot_fuzz_compiled_XXXXXX";
    int fd = mkstemp(tmpl);
    FUZZ_CHECK(fd >= 0);
    close(fd);
    return std::string(tmpl);
  }();
  return path;
}

void writeScratch(const std::vector<unsigned char> &bytes) {
  int fd = open(scratchPath().c_str(), O_WRONLY | O_TRUNC);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
  close(fd);
}

void shape(uint8_t options, std::vector<unsigned char> *file) {
  if (file->size() < sizeof(CompiledHeader)) return;
  CompiledHeader h;
  memcpy(&h, file->data(), sizeof h);
  if (options & 2) memcpy(h.magic, kCompiledMagic, sizeof h.magic);
  if (options & 4) h.fileSize = file->size();
  memcpy(file->data(), &h, sizeof h);
  if ((options & 8) && file->size() % 8 == 0) {
    h.checksum = compiledChecksum(file->data(), file->size());
    memcpy(file->data(), &h, sizeof h);
  }
}

// The checks on an exact-size copy, where the sanitizer sees any read
// past the end; every text of an accepted image ends inside it.
int32_t checkInMemory(const std::vector<unsigned char> &file, bool raw) {
  std::vector<unsigned char> copy(file);
  const unsigned char *p = copy.data();
  CompiledVerdict v = validateCompiled(p, copy.size());
  if (v.code == GT_SUCCESS) v = formCompiled(p, raw);
  if (v.code != GT_SUCCESS) return v.code;
  CompiledHeader h;
  memcpy(&h, p, sizeof h);
  std::vector<char *> slots(h.msgCount <= (1u << 20) ? h.msgCount + 1 : 0);
  v = indexCompiled(p, slots.empty() ? nullptr : slots.data());
  for (char *m : slots) {
    if (m == nullptr) continue;
    const unsigned char *text = reinterpret_cast<unsigned char *>(m);
    FUZZ_CHECK(text >= p && text < p + copy.size());
    FUZZ_CHECK(GTMsgLen(m) + 2 <= static_cast<size_t>(p + copy.size() - text));
  }
  return v.code;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::startLibrary();
  if (size == 0) return 0;
  uint8_t options = data[0];
  bool raw = options & 1;
  std::vector<unsigned char> file(data + 1, data + size);
  shape(options, &file);
  int32_t inMemory = checkInMemory(file, raw);
  // A valid file may name message 2147483647: its slots are reserved, not
  // touched, but beyond the fuzzer's memory limit. The checks above ran.
  // Files without the magic go to the XLIFF reader, which its own fuzzer
  // covers.
  bool compiled = file.size() >= 8 && memcmp(file.data(), kCompiledMagic, 8) == 0;
  if (!compiled) return 0;
  CompiledHeader h;
  if (file.size() >= sizeof h) {
    memcpy(&h, file.data(), sizeof h);
    if (inMemory == GT_SUCCESS && h.msgCount > (1u << 20)) return 0;
  }
  writeScratch(file);

  MessageTable *t = nullptr;
  const char *path = scratchPath().c_str();
  int32_t load = raw ? GTLoadRawMessages(path, &t) : GTLoadMessages(path, &t);
  GTCheckReport report;
  int32_t check = GTCheckMessageFile(path, raw, &report);
  FUZZ_CHECK(check == load || load == GT_ERR_NO_MEMORY);
  FUZZ_CHECK(load == inMemory || load == GT_ERR_NO_MEMORY);
  if (load == GT_SUCCESS) {
    for (uint32_t n = 1; n <= t->msgCount; ++n) {
      char *m = nullptr;
      FUZZ_CHECK(GTGetMessage(t, n, &m) == GT_SUCCESS);
      if (m != nullptr) (void)GTMsgLen(m);
    }
    FUZZ_CHECK(GTFreeMessages(t) == GT_SUCCESS);
  }
  char version[GT_MSG_VERSION_MAX];
  int32_t probe = GTGetMsgFileVer(path, version);
  if (probe == GT_SUCCESS) FUZZ_CHECK(strlen(version) < GT_MSG_VERSION_MAX);
  if (load == GT_SUCCESS) FUZZ_CHECK(probe == GT_SUCCESS || probe == GT_ERR_BAD_MSG_FILE);
  return 0;
}
