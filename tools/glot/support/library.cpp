// Guards and queries over the library's message tables and formats.
#include "cli.h"

namespace cli {

Catalog::~Catalog() {
  if (table_ != nullptr) GTFreeMessages(table_);
}

int32_t Catalog::load(const std::string &path, bool raw) {
  MessageTable *t = nullptr;
  int32_t rc = raw ? GTLoadRawMessages(path.c_str(), &t) : GTLoadMessages(path.c_str(), &t);
  if (rc == GT_SUCCESS) table_ = t;
  return rc;
}

int Catalog::failLoad(const std::string &path, bool raw, int32_t rc) {
  GTCheckReport report{};
  GTCheckMessageFile(path.c_str(), raw, &report);
  if (report.code != rc || report.line == 0 || report.reason[0] == 0) return failCode(path, rc);
  std::string place = path + ":" + std::to_string(report.line);
  if (report.column != 0) place += ":" + std::to_string(report.column);
  return fail(place, std::string(report.reason) + " (" + codeText(rc) + ")");
}

int32_t Catalog::message(uint32_t number, const char **text) const {
  char *m = nullptr;
  int32_t rc = GTGetMessage(table_, number, &m);
  *text = m;
  return rc;
}

const char *Catalog::slot(uint32_t number) const {
  if (table_ == nullptr || number == 0 || number > table_->msgCount) return nullptr;
  return table_->msgArray[number];
}

namespace {

// Reasons that name no place in the format: the whole text, or a position
// found missing once all of it is read.
constexpr int32_t placeless[] = {GT_FMT_BAD_TEXT, GT_FMT_MISSING_POSITION, GT_FMT_BAD_FORM_TYPES,
                                 GT_FMT_TOO_MANY_SLOTS, GT_FMT_NO_MEMORY};

bool hasPlace(int32_t reason) {
  for (int32_t r : placeless)
    if (r == reason) return false;
  return true;
}

// 1-based character of a byte offset in UTF-8 text.
size_t characterAt(const char *text, size_t offset) {
  size_t n = 1;
  for (size_t i = 0; i < offset && text[i] != 0; ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

std::string formatProblem(const char *format, const GTFormatCheck &check) {
  std::string text = check.text[0] != 0 ? check.text : codeDescription(check.code);
  if (check.reason == GT_FMT_OK || !hasPlace(check.reason)) return text;
  return "character " + std::to_string(characterAt(format, check.offset)) + ": " + text;
}

}  // namespace cli
