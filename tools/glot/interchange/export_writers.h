// The files glot export writes for translators: bilingual XLIFF 1.2 and
// gettext PO, both read back by glot import exactly.
#ifndef GLOT_TOOL_EXPORT_WRITERS_H
#define GLOT_TOOL_EXPORT_WRITERS_H

#include <cstdint>
#include <string>
#include <vector>

#include "bilingual.h"

namespace cli {

struct ExportHeader {
  std::string productName;
  std::string productVersion;
  std::string sourceLanguage;  // "ll" or "ll-RR"
  std::string targetLanguage;  // empty when unknown
};

struct ExportMessage {
  uint32_t number = 0;
  Segment source;
  Segment target;
  bool hasTarget = false;
};

// XLIFF 1.2 of datatype "x-glot": text is literal, each value an
// <x id="POS" ctype="x-glot" equiv-text="CONV"/>; an untranslated unit has
// an empty target with state "needs-translation".
std::string exportXliff(const ExportHeader &h, const std::vector<ExportMessage> &ms);
// PO whose entries carry the flag glot-format, the message number as
// msgctxt and each value as "%POS$CONV"; an untranslated entry has an empty
// msgstr.
std::string exportPo(const ExportHeader &h, const std::vector<ExportMessage> &ms);

}  // namespace cli

#endif  // GLOT_TOOL_EXPORT_WRITERS_H
