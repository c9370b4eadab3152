// Code-page conversion between multibyte text, UTF-8 and UCS-2 on ICU.
#include <cstring>

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include "glot_internal.h"

namespace {

// The converter name ICU is asked for: "MS932" is opened as "cp932".
const char *mapCharSet(const char *codePage) {
  // The match is exact and case-sensitive, so "ms932" is passed on as it stands.
  return strcmp(codePage, "MS932") == 0 ? "cp932" : codePage;
}

// finish calls this only for a failed status; failures without a case of their own, such as
// invalid input under a stopping callback, end in the default.
int32_t statusToCode(UErrorCode status) {
  switch (status) {
    case U_BUFFER_OVERFLOW_ERROR:
      return GT_ERR_BUFFER_TOO_SMALL;
    case U_ILLEGAL_ARGUMENT_ERROR:
      return GT_ERR_ILLEGAL_ARGUMENT;
    default:
      return GT_ERR_UNICODE_FAILURE;
  }
}

// Owns an ICU converter.
class Converter {
 public:
  // status_ is declared before cnv_, so it already holds U_ZERO_ERROR when ucnv_open reads it. ICU
  // functions do nothing when handed a failed status.
  explicit Converter(const char *name) { cnv_ = ucnv_open(name, &status_); }
  ~Converter() { close(); }
  Converter(const Converter &) = delete;
  Converter &operator=(const Converter &) = delete;
  bool ok() const { return U_SUCCESS(status_); }
  UConverter *get() const { return cnv_; }
  UErrorCode &status() { return status_; }
  void close() {
    if (cnv_ != nullptr) ucnv_close(cnv_);
    // Cleared so that the destructor does not close the converter again after an explicit close().
    cnv_ = nullptr;
  }

 private:
  UErrorCode status_ = U_ZERO_ERROR;
  UConverter *cnv_ = nullptr;
};

// Stores the outcome of one conversion of n units into dst of capacity
// cap: terminated when there is room, unterminated when exactly full.
template <typename Unit>
int32_t finish(UErrorCode status, int32_t n, size_t cap, size_t *length, Unit *dst) {
  // An exactly full buffer passes because ICU reports the missing terminator as a warning, which
  // U_SUCCESS accepts. With cap 4, three units give dst[3] = 0; four give no terminator and
  // *length = 4.
  if (U_SUCCESS(status) && n >= 0 && static_cast<size_t>(n) <= cap) {
    if (static_cast<size_t>(n) < cap) dst[n] = 0;
    *length = static_cast<size_t>(n);
    return GT_SUCCESS;
  }
  dst[0] = 0;
  // *length keeps the caller's value on failure, so an overflow does not tell the size needed.
  return U_SUCCESS(status) ? GT_ERR_UNICODE_FAILURE : statusToCode(status);
}

// ICU takes capacities as int32_t; a plain cast of 3000000000 would turn negative.
int32_t capacityOf(const size_t *length) {
  return *length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(*length);
}

// *length is the room in dst on entry, counted in GTUChar units, and the units written on success.
int32_t toUChars(const char *cpName, const char *src, size_t *length, GTUChar *dst) {
  Converter cnv(cpName);
  if (!cnv.ok()) return GT_ERR_CONVERTER_OPEN;
  int32_t cap = capacityOf(length);
  int32_t n = ucnv_toUChars(cnv.get(), reinterpret_cast<UChar *>(dst), cap, src,
                            static_cast<int32_t>(strlen(src)), &cnv.status());
  cnv.close();
  // The status belongs to the wrapper, not to the ICU converter, so it can still be read after
  // close().
  return finish(cnv.status(), n, static_cast<size_t>(cap), length, dst);
}

// The reverse of toUChars: here *length counts bytes, and src must end in a zero unit for
// u_strlen.
int32_t fromUChars(const char *cpName, const GTUChar *src, size_t *length, char *dst) {
  Converter cnv(cpName);
  if (!cnv.ok()) return GT_ERR_CONVERTER_OPEN;
  int32_t cap = capacityOf(length);
  const UChar *u = reinterpret_cast<const UChar *>(src);
  int32_t n = ucnv_fromUChars(cnv.get(), dst, cap, u, u_strlen(u), &cnv.status());
  cnv.close();
  return finish(cnv.status(), n, static_cast<size_t>(cap), length, dst);
}

}  // namespace

extern "C" {

GT_API int32_t GTMultiByteToUCS2(const char *codePage, unsigned short, char,
                                 const char *src, size_t *length, GTUChar *dst) {
  // Checked first because mapCharSet hands the name to strcmp, which must not get null.
  if (codePage == nullptr) return GT_ERR_CONVERTER_OPEN;
  return toUChars(mapCharSet(codePage), src, length, dst);
}

GT_API int32_t GTUCS2ToMultiByte(const char *codePage, char, unsigned short,
                                 const GTUChar *src, size_t *length, char *dst) {
  if (codePage == nullptr) return GT_ERR_CONVERTER_OPEN;
  return fromUChars(mapCharSet(codePage), src, length, dst);
}

GT_API int32_t GTUTF8ToUCS2(const char *src, size_t *length, GTUChar *dst) {
  return toUChars("utf-8", src, length, dst);
}

GT_API int32_t GTUCS2ToUTF8(const GTUChar *src, size_t *length, char *dst) {
  return fromUChars("utf-8", src, length, dst);
}

}  // extern "C"
