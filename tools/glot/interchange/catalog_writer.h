// The catalog glot import writes: the loader's own dialect.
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

}  // namespace cli

#endif  // GLOT_TOOL_CATALOG_WRITER_H
