// The entry-id formatter of the form EID: "0X" and eight upper-case
// hexadecimal digits of the value's low 32 bits.
#include <cstdint>

#include "formatters/formatters.h"

namespace {

constexpr size_t kEidDigits = 8;
constexpr size_t kEidUnits = 2 + kEidDigits;  // "0X" and the digits
const GTUChar kEidPrefix[] = {'0', 'X', 0};

// The unsigned 32-bit value of an integer slot sized by the flags: a
// 16-bit copy widened with zeros, the low half of a 64-bit copy.
uint32_t eidValue(const void *value, int32_t flags) {
  if ((flags & FL_SHORT) != 0) return *static_cast<const uint16_t *>(value);
  if ((flags & FL_INT64) != 0) return static_cast<uint32_t>(*static_cast<const uint64_t *>(value));
  return *static_cast<const uint32_t *>(value);
}

}  // namespace

// A missing value is GT_ERR_BAD_ARGUMENT.
extern "C" int32_t formatEID(const char *, int32_t, int32_t, int32_t flags, GTEncodeFn, void *,
                             void **argSlot, size_t *remaining, GTUChar *out) {
  const void *value = slotValue(argSlot);
  if (value == nullptr) {
    *remaining = 0;
    return GT_ERR_BAD_ARGUMENT;
  }
  uint32_t v = eidValue(value, flags);
  unsigned short digits[24];
  size_t count = static_cast<size_t>(numToUCS2(digits, FT_X, 0, &v));
  bool tags = (flags & FL_TAGS) != 0;
  return putTagged(tags, eid_tag_o, eid_tag_c, kEidUnits, remaining, out, [&](GTUChar *p) {
    p = putText(p, kEidPrefix);
    for (size_t i = count; i < kEidDigits; ++i) *p++ = '0';
    putText(p, digits);
  });
}
