// The load: opens the file, runs the measuring pass (xliff_scan.cpp),
// allocates the table and its one block at the measured size, runs the
// filling pass (xliff_fill.cpp) and registers the table; and the public
// entry points, which try a compiled catalog first.
#include "catalog/xliff_load.h"

#include <cstdint>

#include "catalog/compiled.h"
#include "catalog/msgtable.h"
#include "catalog/xliff_fill.h"
#include "core/glot_internal.h"

namespace {

// Frees the table being built and nulls the caller's pointer, unless the
// table was kept.
class TableGuard {
 public:
  explicit TableGuard(MessageTable **out) : out_(out) {}
  ~TableGuard() {
    if (out_ == nullptr) return;
    MsgTableList::freeTable(*out_);
    *out_ = nullptr;
  }
  TableGuard(const TableGuard &) = delete;
  TableGuard &operator=(const TableGuard &) = delete;
  void keep() { out_ = nullptr; }

 private:
  MessageTable **out_;
};

int32_t noMemory(CheckSink *sink) { return noteAt(sink, nullptr, GT_ERR_NO_MEMORY, "out of memory"); }

// The zeroed block: slots 0..maxMsgNum, then textSize bytes. The size is
// computed in 64 bits; pages of unused slots are never touched.
char *allocBlock(int32_t maxMsgNum, uint64_t textSize) {
  uint64_t slotBytes = (static_cast<uint64_t>(maxMsgNum) + 1) * sizeof(char *);
  if (textSize > SIZE_MAX - slotBytes) return nullptr;
  return static_cast<char *>(ZED_calloc(glbResHandle, slotBytes + textSize));
}

}  // namespace

int32_t loadTable(const char *path, bool raw, MessageTable **table, CheckSink *sink,
                  const MessageVisitor *visitor) {
  if (!glotReady()) return noteAt(sink, nullptr, GT_ERR_NOT_INITIALIZED, "the library is not initialised");
  if (table == nullptr) return GT_ERR_BAD_ARGUMENT;
  FileGuard file;
  int32_t rc = openMsgFile(path, file, sink);
  if (rc != GT_SUCCESS) return rc;
  XmlParser parser;
  if (!parser.renew()) return noParser(sink);

  ScanState scan;
  scanInit(&scan, raw, parser, sink);
  rc = scanPass(file.get(), parser, &scan, visitor);
  if (rc != GT_SUCCESS) return rc;

  MessageTable *t = static_cast<MessageTable *>(ZED_calloc(glbResHandle, sizeof(MessageTable)));
  *table = t;
  if (t == nullptr) return noMemory(sink);
  TableGuard guard(table);
  t->msgCount = static_cast<uint32_t>(scan.maxMsgNum);
  char *block = allocBlock(scan.maxMsgNum, scan.textSize);
  if (block == nullptr) return noMemory(sink);
  t->msgArray = reinterpret_cast<char **>(block);
  if (!parser.renew()) return noParser(sink);

  FillState fill;
  fillInit(&fill, raw, parser.get(), sink, t, scan.textSize);
  rc = fillPass(file.get(), parser, &fill);
  if (rc != GT_SUCCESS) return rc;
  guard.keep();
  return GT_SUCCESS;
}

int32_t _GTLoadMessages(const char *path, MessageTable **table, bool raw) {
  int32_t rc = loadTable(path, raw, table, nullptr);
  if (rc != GT_SUCCESS) return rc;
  rc = msgTableList->Insert(*table);
  if (rc != GT_SUCCESS) {
    MsgTableList::freeTable(*table);
    *table = nullptr;
  }
  return rc;
}

extern "C" {

GT_API int32_t GTLoadMessages(const char *path, MessageTable **table) {
  if (int32_t rc = compiledLoad(path, table, false); rc != kNotCompiled) return rc;
  return _GTLoadMessages(path, table, false);
}

GT_API int32_t GTLoadRawMessages(const char *path, MessageTable **table) {
  if (int32_t rc = compiledLoad(path, table, true); rc != kNotCompiled) return rc;
  return _GTLoadMessages(path, table, true);
}

}  // extern "C"
