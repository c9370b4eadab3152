// Writing catalogs: the input becomes a header and messages that go
// through GTWriteMessages; whatever it writes must load back exactly.
//
// Input: the source language, product name and version as texts ended by
// zero bytes, then messages: a byte whose low bits give the number's
// step from the last one (0 repeats it) and whose bit 7 adds a note, the
// text (ended by a zero byte), and the note when there is one.
//
// What must hold: a refusal writes nothing and leaves the size alone; an
// accepted catalog measures as it writes, is refused at one byte less
// than it needs, loads in both modes, passes the check, gives back every
// text byte for byte and the header's fields, and the probe its version;
// no block of the memory tag or of the scratch outlives the input.
#include <unistd.h>

#include <cstring>

#include "fuzz_support.h"
#include "zed_testctl.h"

using namespace fuzz;

namespace {

constexpr size_t kMaxMessages = 64;

struct Message {
  uint32_t number;
  std::string text;
  std::string note;
  bool hasNote;
};

std::string filePath() {
  const char *dir = getenv("TMPDIR");
  return std::string(dir != nullptr && *dir != 0 ? dir : "/tmp") + "/glot_fuzz_write_" +
         std::to_string(getpid()) + ".xlf";
}

bool spill(const std::string &path, const std::string &bytes) {
  FILE *f = fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && ok;
}

std::string textOf(MessageTable *t, uint32_t number) {
  char *m = nullptr;
  FUZZ_CHECK(GTGetMessage(t, number, &m) == GT_SUCCESS && m != nullptr);
  return std::string(m, GTMsgLen(m));
}

// Loads the written catalog in both modes and compares what comes back.
void loadBack(const std::string &doc, const GTCatalogHeader &h, const std::vector<Message> &ms) {
  static const std::string path = filePath();
  if (!spill(path, doc)) return;
  for (bool raw : {false, true}) {
    MessageTable *t = nullptr;
    int32_t rc = raw ? GTLoadRawMessages(path.c_str(), &t) : GTLoadMessages(path.c_str(), &t);
    FUZZ_CHECK(rc == GT_SUCCESS || rc == GT_ERR_NO_MEMORY);  // a number far up asks for many slots
    if (rc != GT_SUCCESS) continue;
    FUZZ_CHECK(strcmp(t->productName, h.productName) == 0);
    FUZZ_CHECK(strcmp(t->productVersion, h.productVersion) == 0);
    FUZZ_CHECK(strncmp(t->language, h.sourceLanguage, 2) == 0);
    if (!raw)
      for (const Message &m : ms) FUZZ_CHECK(textOf(t, m.number) == m.text);
    FUZZ_CHECK(GTFreeMessages(t) == GT_SUCCESS);
  }
  GTCheckReport report;
  int32_t rc = GTCheckMessageFile(path.c_str(), false, &report);
  FUZZ_CHECK(rc == GT_SUCCESS || rc == GT_ERR_NO_MEMORY);
  if (strlen(h.productVersion) < GT_MSG_VERSION_MAX) {
    char version[GT_MSG_VERSION_MAX];
    FUZZ_CHECK(GTGetMsgFileVer(path.c_str(), version) == GT_SUCCESS);
    FUZZ_CHECK(strcmp(version, h.productVersion) == 0);
  }
  unlink(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  startLibrary();
  const int64_t tagBlocks = ZEDTest_LiveBlocks(nullptr);
  const int64_t scratchBlocks = ZEDTest_LiveHeapBlocks();
  Input in(data, size);
  const std::string language = in.text(), name = in.text(), version = in.text();
  std::vector<Message> ms;
  uint32_t number = 0;
  while (!in.empty() && ms.size() < kMaxMessages) {
    uint8_t control = in.byte();
    number += (control & 0x3F) == 0x3F ? 100000 : control & 0x3F;
    Message m{number, in.text(), std::string(), (control & 0x80) != 0};
    if (m.hasNote) m.note = in.text();
    ms.push_back(m);
  }
  std::vector<const char *> notes(ms.size());
  std::vector<GTCatalogMessage> in2;
  for (size_t i = 0; i < ms.size(); ++i) {
    notes[i] = ms[i].note.c_str();
    in2.push_back({ms[i].number, ms[i].text.c_str(), ms[i].hasNote ? &notes[i] : nullptr, ms[i].hasNote ? 1u : 0u});
  }
  const GTCatalogHeader h = {language.c_str(), name.c_str(), version.c_str()};

  std::string out(64, '#');
  size_t room = out.size();
  int32_t rc = GTWriteMessages(&h, in2.data(), in2.size(), &out[0], &room);
  FUZZ_CHECK(rc == GT_SUCCESS || rc == GT_ERR_BUFFER_TOO_SMALL || rc == GT_ERR_BAD_ARGUMENT);
  if (rc == GT_ERR_BAD_ARGUMENT) {
    FUZZ_CHECK(room == out.size() && out == std::string(64, '#'));
  } else {
    size_t needed = 0;
    FUZZ_CHECK(GTWriteMessages(&h, in2.data(), in2.size(), nullptr, &needed) == GT_ERR_BUFFER_TOO_SMALL);
    FUZZ_CHECK(rc == GT_SUCCESS ? room == needed : room == needed && needed > 64);
    std::string doc(needed, '#');
    size_t less = needed - 1;
    FUZZ_CHECK(GTWriteMessages(&h, in2.data(), in2.size(), &doc[0], &less) == GT_ERR_BUFFER_TOO_SMALL);
    FUZZ_CHECK(less == needed && doc == std::string(needed, '#'));
    size_t exact = needed;
    FUZZ_CHECK(GTWriteMessages(&h, in2.data(), in2.size(), &doc[0], &exact) == GT_SUCCESS);
    FUZZ_CHECK(exact == needed);
    loadBack(doc, h, ms);
  }
  FUZZ_CHECK(ZEDTest_LiveBlocks(nullptr) == tagBlocks);
  FUZZ_CHECK(ZEDTest_LiveHeapBlocks() == scratchBlocks);
  return 0;
}
