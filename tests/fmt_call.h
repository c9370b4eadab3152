// Calls one formatter as the output builder does, over an output buffer of
// exactly the given room followed by canary units, and reports what it did.
#ifndef GLOT_TESTS_FMT_CALL_H
#define GLOT_TESTS_FMT_CALL_H

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "glot.h"
#include "test_support.h"

namespace fmt_call {

constexpr GTUChar kCanary = 0xBEEF;
constexpr size_t kCanaryUnits = 8;

struct Outcome {
  int32_t rc;
  size_t remaining;     // as the formatter left it
  std::u16string text;  // on success, the `remaining` units written
  bool untouched;       // no unit of the buffer changed
  bool inBounds;        // no unit past the room changed
};

// A value copy of exactly the bytes given, so that an over-read shows
// under AddressSanitizer.
inline std::vector<unsigned char> bytesOf(const void *value, size_t size) {
  const unsigned char *p = static_cast<const unsigned char *>(value);
  return std::vector<unsigned char>(p, p + size);
}

// Calls fn with a slot that points at `value` (a value copy, or the string
// itself for the string forms).
inline Outcome call(GTFormatFn fn, const char *name, int32_t width, int32_t precision,
                    int32_t flags, const void *value, size_t room,
                    GTEncodeFn encoder = nullptr) {
  std::vector<GTUChar> buf(room + kCanaryUnits, kCanary);
  void *slot[2] = {const_cast<void *>(value), nullptr};
  size_t remaining = room;
  Outcome o;
  o.rc = fn(name, width, precision, flags, encoder, nullptr, slot, &remaining, buf.data());
  o.remaining = remaining;
  if (o.rc == GT_SUCCESS && remaining <= room)
    o.text = gtest_support::U16(buf.data(), remaining);
  o.untouched = std::all_of(buf.begin(), buf.end(), [](GTUChar u) { return u == kCanary; });
  o.inBounds = std::all_of(buf.begin() + static_cast<std::ptrdiff_t>(room), buf.end(),
                           [](GTUChar u) { return u == kCanary; });
  return o;
}

// UCS-2 units of an ASCII text.
inline std::u16string Wide(const std::string &s) { return std::u16string(s.begin(), s.end()); }

}  // namespace fmt_call

#endif  // GLOT_TESTS_FMT_CALL_H
