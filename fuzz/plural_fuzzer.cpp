// Language names and number texts through the plural calls.
//
// Input:
//   byte 0: bit 0 the type (cardinal, ordinal); bits 1-3 a category
//   then the language name up to a zero byte, then the number text up to
//   a zero byte, then 8 bytes of a signed integer.
//
// What must hold: every call refuses a name exactly when the name parser
// does; a number text is refused exactly when its operands cannot be
// read, and then the output is untouched; a category is one of the
// language's categories; an integer gives the category of its decimal
// text, with leading zeros, a sign or spaces around it, and through every
// integer entry point; every sample of a category selects it.
#include <cerrno>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "plural/language.h"
#include "plural/rules.h"

using namespace fuzz;

namespace {

int32_t ofText(const std::string &language, int32_t type, const std::string &text) {
  int32_t c = -1;
  FUZZ_CHECK(GTPluralSelectDecimal(language.c_str(), type, text.c_str(), &c) == GT_SUCCESS);
  return c;
}

// Integers: the same category by every road.
void checkInteger(const std::string &language, int32_t type, int64_t n, uint32_t categories) {
  int32_t c = -1;
  FUZZ_CHECK(GTPluralSelect(language.c_str(), type, n, &c) == GT_SUCCESS);
  FUZZ_CHECK(c >= 0 && (categories & GT_PLURAL_BIT(c)) != 0);
  const std::string text = std::to_string(n);
  FUZZ_CHECK(ofText(language, type, text) == c);
  const std::string magnitude = n < 0 ? text.substr(1) : text;
  FUZZ_CHECK(ofText(language, type, " +000" + magnitude + " ") == c);
  FUZZ_CHECK(ofText(language, type, "-" + magnitude) == c);
  int32_t u = -1;
  const uint64_t m = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  FUZZ_CHECK(GTPluralSelectUnsigned(language.c_str(), type, m, &u) == GT_SUCCESS && u == c);
}

// A text: refused exactly when its operands cannot be read; an integer
// text that fits 64 bits selects as the integer.
void checkText(const std::string &language, int32_t type, const std::string &text,
               uint32_t categories) {
  PluralOperands operands;
  const bool readable = decimalOperands(text.c_str(), &operands);
  int32_t c = 99;
  const int32_t rc = GTPluralSelectDecimal(language.c_str(), type, text.c_str(), &c);
  if (!readable) {
    FUZZ_CHECK(rc == GT_ERR_BAD_ARGUMENT && c == 99);
    return;
  }
  FUZZ_CHECK(rc == GT_SUCCESS && c >= 0 && (categories & GT_PLURAL_BIT(c)) != 0);
  if (text.find('.') != std::string::npos) return;
  size_t start = text.find_first_not_of(' ');
  if (text[start] == '+') ++start;
  errno = 0;
  char *end = nullptr;
  const long long n = strtoll(text.c_str() + start, &end, 10);
  if (errno == 0) {
    int32_t viaInteger = -1;
    FUZZ_CHECK(GTPluralSelect(language.c_str(), type, n, &viaInteger) == GT_SUCCESS);
    FUZZ_CHECK(viaInteger == c);
  }
}

void checkSamples(const std::string &language, int32_t type, int32_t category,
                  uint32_t categories) {
  size_t length = 0;
  FUZZ_CHECK(GTPluralSamples(language.c_str(), type, category, nullptr, &length) ==
             GT_ERR_BUFFER_TOO_SMALL);
  FUZZ_CHECK((length > 0) == ((categories & GT_PLURAL_BIT(category)) != 0));
  std::string text(length + 1, '#');
  size_t room = text.size();
  FUZZ_CHECK(GTPluralSamples(language.c_str(), type, category, &text[0], &room) == GT_SUCCESS);
  FUZZ_CHECK(room == length && text[length] == 0);
  text.resize(length);
  for (size_t at = 0; at < text.size();) {
    size_t space = text.find(' ', at);
    if (space == std::string::npos) space = text.size();
    FUZZ_CHECK(ofText(language, type, text.substr(at, space - at)) == category);
    at = space + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  startLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Input in(data, size);
  const uint8_t opts = in.byte();
  const int32_t type = opts & 1 ? GT_PLURAL_ORDINAL : GT_PLURAL_CARDINAL;
  const int32_t category = (opts >> 1 & 7) % GT_PLURAL_CATEGORY_COUNT;
  const std::string language = in.text();
  const std::string text = in.text();
  uint64_t bits = 0;
  for (int k = 0; k < 8; ++k) bits = bits << 8 | in.byte();
  const int64_t n = static_cast<int64_t>(bits);

  char id[kLocaleIdSize];
  const bool named = localeIdOf(language.c_str(), id);
  uint32_t categories = 0;
  const int32_t rc = GTPluralCategories(language.c_str(), type, &categories);
  if (!named) {
    int32_t c = 99;
    FUZZ_CHECK(rc == GT_ERR_BAD_ARGUMENT && categories == 0);
    FUZZ_CHECK(GTPluralSelect(language.c_str(), type, n, &c) == GT_ERR_BAD_ARGUMENT && c == 99);
    FUZZ_CHECK(GTPluralSelectDecimal(language.c_str(), type, "1", &c) == GT_ERR_BAD_ARGUMENT);
    return 0;
  }
  FUZZ_CHECK(rc == GT_SUCCESS && (categories & GT_PLURAL_BIT(GT_PLURAL_OTHER)) != 0);
  checkInteger(language, type, n, categories);
  checkText(language, type, text, categories);
  checkSamples(language, type, category, categories);
  return 0;
}
