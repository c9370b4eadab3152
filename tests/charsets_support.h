// Helpers of the character-set tests: byte and unit strings, a reference
// conversion on a converter opened for each call, and runs that record
// everything a conversion leaves behind.
#ifndef GLOT_CHARSETS_SUPPORT_H
#define GLOT_CHARSETS_SUPPORT_H

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "glot.h"

namespace charsets_support {

// The byte every destination is filled with before a run.
constexpr unsigned char kFill = 0xA5;

// Units of a char16_t literal, with its terminator.
inline std::vector<GTUChar> units(const std::u16string &s) {
  std::vector<GTUChar> v(s.begin(), s.end());
  v.push_back(0);
  return v;
}

// What one conversion left: result code, length argument and the whole
// destination, of which the capacity plus `slack` units were provided.
struct Outcome {
  int32_t rc;
  size_t length;
  std::vector<unsigned char> dst;  // raw bytes of the destination
  bool operator==(const Outcome &o) const {
    return rc == o.rc && length == o.length && dst == o.dst;
  }
};

// A conversion into a destination of `unit` bytes per unit.
using Convert = std::function<int32_t(size_t *length, void *dst)>;

inline Outcome run(const Convert &fn, size_t unit, size_t capacity, size_t slack = 4) {
  Outcome r;
  r.dst.assign((capacity + slack) * unit, kFill);
  r.length = capacity;
  r.rc = fn(&r.length, r.dst.data());
  return r;
}

// The units of a UCS-2 destination left by a run, up to the first 0.
inline std::u16string unitsOf(const Outcome &r) {
  std::u16string s;
  for (size_t i = 0; i + 1 < r.dst.size(); i += 2) {
    char16_t c;
    memcpy(&c, &r.dst[i], 2);
    if (c == 0) break;
    s.push_back(c);
  }
  return s;
}

inline std::string bytesOf(const Outcome &r) {
  return std::string(reinterpret_cast<const char *>(r.dst.data()),
                     strnlen(reinterpret_cast<const char *>(r.dst.data()), r.dst.size()));
}

// True when nothing at or after unit `from` of the destination was written.
inline bool untouchedFrom(const Outcome &r, size_t from, size_t unit) {
  for (size_t i = from * unit; i < r.dst.size(); ++i)
    if (r.dst[i] != kFill) return false;
  return true;
}

// The library's length and terminator rules, applied to an ICU result.
template <typename Unit>
int32_t settle(UErrorCode status, int32_t n, int32_t cap, size_t *length, Unit *dst) {
  if (U_SUCCESS(status) && n <= cap) {
    if (n < cap) dst[n] = 0;
    *length = static_cast<size_t>(n);
    return GT_SUCCESS;
  }
  if (cap > 0) dst[0] = 0;
  if (status == U_BUFFER_OVERFLOW_ERROR) return GT_ERR_BUFFER_TOO_SMALL;
  if (status == U_ILLEGAL_ARGUMENT_ERROR) return GT_ERR_ILLEGAL_ARGUMENT;
  return GT_ERR_UNICODE_FAILURE;
}

// Reference conversions: a converter opened and closed for each call.
inline int32_t freshToUChars(const char *name, const char *src, size_t *length, GTUChar *dst) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter *cnv = ucnv_open(name, &status);
  if (U_FAILURE(status)) return GT_ERR_CONVERTER_OPEN;
  int32_t cap = static_cast<int32_t>(*length);
  int32_t n = ucnv_toUChars(cnv, reinterpret_cast<UChar *>(dst), cap, src,
                            static_cast<int32_t>(strlen(src)), &status);
  ucnv_close(cnv);
  return settle(status, n, cap, length, dst);
}

inline int32_t freshFromUChars(const char *name, const GTUChar *src, size_t *length, char *dst) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter *cnv = ucnv_open(name, &status);
  if (U_FAILURE(status)) return GT_ERR_CONVERTER_OPEN;
  int32_t cap = static_cast<int32_t>(*length);
  const UChar *u = reinterpret_cast<const UChar *>(src);
  int32_t n = ucnv_fromUChars(cnv, dst, cap, u, u_strlen(u), &status);
  ucnv_close(cnv);
  return settle(status, n, cap, length, dst);
}

}  // namespace charsets_support

#endif  // GLOT_CHARSETS_SUPPORT_H
