// Multibyte string functions. Each converts its texts to UCS-2, works on
// the UCS-2 with ICU and converts text results back, so results count
// UCS-2 code units, not bytes. Null text and buffer arguments are
// rejected: GT_ERR_ILLEGAL_ARGUMENT from the functions that return a
// number, null from those that return a pointer, 0 from GTMultiByteStrblen.
#include <cstring>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "glot.h"
#include "core/scratch.h"

namespace {

inline UChar *uchars(GTUChar *p) { return reinterpret_cast<UChar *>(p); }

// Converts text into units, which hold strlen(text) + 1; *n receives the
// units before the terminator.
int32_t widen(const char *codePage, const char *text, GTUChar *units, size_t *n) {
  size_t cap = strlen(text) + 1;
  int32_t rc = GTMultiByteToUCS2(codePage, 0, 0, text, &cap, units);
  if (rc == GT_SUCCESS) *n = GTUCS2strlen(units);
  return rc;
}

// Converts units back into out, which holds size bytes. Callers of the
// pointer functions get no length, so a result that leaves no room for
// its terminator fails like any other: out reads as empty, and null.
char *narrowInto(const char *codePage, const GTUChar *units, size_t size, char *out) {
  size_t len = size;
  if (GTUCS2ToMultiByte(codePage, 0, 0, units, &len, out) != GT_SUCCESS) return nullptr;
  if (len >= size) {
    out[0] = 0;
    return nullptr;
  }
  return out;
}

int32_t compare(const char *codePage1, const char *text1, const char *codePage2,
                const char *text2, bool foldCase) {
  if (text1 == nullptr || text2 == nullptr) return GT_ERR_ILLEGAL_ARGUMENT;
  Scratch<GTUChar> units1(strlen(text1) + 1);
  Scratch<GTUChar> units2(strlen(text2) + 1);
  if (!units1 || !units2) return GT_ERR_NO_MEMORY;
  size_t n1 = 0, n2 = 0;
  int32_t rc = widen(codePage1, text1, units1.get(), &n1);
  if (rc != GT_SUCCESS) return rc;
  rc = widen(codePage2, text2, units2.get(), &n2);
  if (rc != GT_SUCCESS) return rc;
  return foldCase ? u_strcasecmp(uchars(units1.get()), uchars(units2.get()), U_FOLD_CASE_DEFAULT)
                  : u_strcmp(uchars(units1.get()), uchars(units2.get()));
}

}  // namespace

extern "C" {

GT_API int32_t GTMultiByteStrcmp(const char *codePage1, const char *text1,
                                 const char *codePage2, const char *text2) {
  return compare(codePage1, text1, codePage2, text2, false);
}

GT_API int32_t GTMultiByteStricmp(const char *codePage1, const char *text1,
                                  const char *codePage2, const char *text2) {
  return compare(codePage1, text1, codePage2, text2, true);
}

GT_API size_t GTMultiByteStrblen(const char *text) { return text == nullptr ? 0 : strlen(text); }

GT_API int64_t GTMultiByteStrclen(const char *codePage, const char *text) {
  if (text == nullptr) return GT_ERR_ILLEGAL_ARGUMENT;
  Scratch<GTUChar> units(strlen(text) + 1);
  if (!units) return GT_ERR_NO_MEMORY;
  size_t n = 0;
  int32_t rc = widen(codePage, text, units.get(), &n);
  return rc != GT_SUCCESS ? rc : static_cast<int64_t>(n);
}

GT_API char *GTMultiByteStrrchr(const char *textCodePage, const char *text,
                                const char *charCodePage, int32_t mbChar, char *out) {
  if (text == nullptr || out == nullptr) return nullptr;
  const size_t size = strlen(text) + 1;
  Scratch<GTUChar> units(size);
  if (!units) return nullptr;
  size_t n = 0;
  if (widen(textCodePage, text, units.get(), &n) != GT_SUCCESS) return nullptr;
  GTUChar c = GTMBCharToUChar(charCodePage, mbChar);
  if (c == 0) return nullptr;
  for (size_t i = n; i-- > 0;)
    if (units.get()[i] == c) return narrowInto(textCodePage, units.get() + i, size, out);
  return nullptr;
}

// The match's byte offset is strlen(text) minus the byte length of the
// converted tail; exact for code pages without shift states. A tail that
// converts to more bytes than the text has (substituted illegal input)
// names no position inside the text: null.
GT_API char *GTMultiByteStrstr(const char *codePage1, const char *text, const char *codePage2,
                               const char *sub) {
  if (text == nullptr || sub == nullptr) return nullptr;
  const size_t textLen = strlen(text);
  Scratch<GTUChar> textUnits(textLen + 1);
  Scratch<GTUChar> subUnits(strlen(sub) + 1);
  Scratch<char> tail(textLen + 1);
  if (!textUnits || !subUnits || !tail) return nullptr;
  size_t n = 0;
  if (widen(codePage1, text, textUnits.get(), &n) != GT_SUCCESS) return nullptr;
  if (widen(codePage2, sub, subUnits.get(), &n) != GT_SUCCESS) return nullptr;
  const UChar *match = u_strstr(uchars(textUnits.get()), uchars(subUnits.get()));
  if (match == nullptr) return nullptr;
  size_t len = textLen + 1;
  if (GTUCS2ToMultiByte(codePage1, 0, 0, reinterpret_cast<const GTUChar *>(match), &len,
                        tail.get()) != GT_SUCCESS)
    return nullptr;
  if (len > textLen) return nullptr;
  return const_cast<char *>(text) + (textLen - len);
}

// The upper-case form must fit in as many UCS-2 units as the source has;
// it is converted back into strlen(src) + 1 bytes, unterminated when it
// fills them exactly (the result tells the length).
GT_API int64_t GTMultiByteStrupr(const char *codePage, const char *src, size_t *length,
                                 char *out) {
  if (src == nullptr || length == nullptr || out == nullptr) return GT_ERR_ILLEGAL_ARGUMENT;
  const size_t size = strlen(src) + 1;
  Scratch<GTUChar> units(size);
  if (!units) return GT_ERR_NO_MEMORY;
  size_t n = 0;
  int32_t rc = widen(codePage, src, units.get(), &n);
  if (rc != GT_SUCCESS) return rc;
  Scratch<GTUChar> upper(n + 1);
  if (!upper) return GT_ERR_NO_MEMORY;
  UErrorCode status = U_ZERO_ERROR;
  int32_t cap = static_cast<int32_t>(n);  // n fits: conversions are bounded by INT32_MAX
  u_strToUpper(uchars(upper.get()), cap, uchars(units.get()), cap, codePage, &status);
  if (U_FAILURE(status)) return GT_ERR_UNICODE_FAILURE;
  upper.get()[n] = 0;
  size_t len = size;
  rc = GTUCS2ToMultiByte(codePage, 0, 0, upper.get(), &len, out);
  if (rc != GT_SUCCESS) return rc;
  *length = len;
  return static_cast<int64_t>(len);
}

// Copies the first min(count, characters of src) UCS-2 units.
GT_API char *GTMultiByteStrncpy(char *out, const char *codePage, const char *src, size_t count) {
  if (out == nullptr || src == nullptr) return nullptr;
  const size_t size = strlen(src) + 1;
  Scratch<GTUChar> units(size);
  if (!units) return nullptr;
  size_t n = 0;
  if (widen(codePage, src, units.get(), &n) != GT_SUCCESS) return nullptr;
  const size_t keep = count < n ? count : n;
  Scratch<GTUChar> copy(n + 1);
  if (!copy) return nullptr;
  u_strncpy(uchars(copy.get()), uchars(units.get()), static_cast<int32_t>(keep));
  copy.get()[keep] = 0;
  return narrowInto(codePage, copy.get(), size, out);
}

}  // extern "C"
