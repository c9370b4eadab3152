// Queries over the library's message tables and formats.
#include "cli.h"

namespace cli {

int failLoad(const glot::LoadStatus &st) {
  fprintf(stderr, "glot: %s\n", st.what().c_str());
  return exitFailure;
}

int32_t fillBuffer(const std::function<int32_t(void *out, size_t *size)> &call, std::string *out) {
  int32_t rc;
  size_t size = 0;
  do {
    out->resize(size);
    size = out->size();
    rc = call(out->empty() ? nullptr : &(*out)[0], &size);
  } while (rc == GT_ERR_BUFFER_TOO_SMALL);
  if (rc == GT_SUCCESS) out->resize(size);
  return rc;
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
