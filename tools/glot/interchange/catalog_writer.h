// The catalog glot import writes: the loader's own dialect, written to a
// temporary file beside the output and renamed once it passes the check.
#ifndef GLOT_TOOL_CATALOG_WRITER_H
#define GLOT_TOOL_CATALOG_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

#include "bilingual.h"

namespace cli {

struct CatalogHeader {
  std::string language;  // "ll" or "ll-RR"
  std::string productName;
  std::string productVersion;
};

struct CatalogMessage {
  uint32_t number = 0;
  const Segment *text = nullptr;  // values numbered
  std::vector<std::string> notes;
};

// The catalog's XML, messages in the order given.
std::string catalogXml(const CatalogHeader &h, const std::vector<CatalogMessage> &messages);

// A file written beside its path and renamed into place by commit, so
// that a failure leaves no partial file; removed unless committed.
class PendingFile {
 public:
  explicit PendingFile(std::string path) : path_(std::move(path)) {}
  ~PendingFile();
  PendingFile(const PendingFile &) = delete;
  PendingFile &operator=(const PendingFile &) = delete;
  // Writes data to the temporary file; with verify set it must then pass
  // GTCheckMessageFile. False with the reason.
  bool write(const std::string &data, bool verify, std::string *why);
  bool commit(std::string *why);

 private:
  std::string path_;
  std::string tmp_;
};

}  // namespace cli

#endif  // GLOT_TOOL_CATALOG_WRITER_H
