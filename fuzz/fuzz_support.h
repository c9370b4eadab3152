// Helpers shared by the libFuzzer targets.
#ifndef GLOT_FUZZ_SUPPORT_H
#define GLOT_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "glot.h"

// A broken promise of the library: report it and abort, so that libFuzzer
// keeps the input as a crash artifact.
#define FUZZ_CHECK(cond)                                                                \
  do {                                                                                  \
    if (!(cond)) {                                                                      \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);     \
      std::abort();                                                                     \
    }                                                                                   \
  } while (0)

namespace fuzz {

using U16 = std::u16string;

// Reads the input from the front; past its end every read gives 0.
class Input {
 public:
  Input(const uint8_t *data, size_t size) : p_(data), end_(data + size) {}
  uint8_t byte() { return p_ < end_ ? *p_++ : 0; }
  uint16_t word() {
    uint16_t hi = byte();
    return static_cast<uint16_t>(hi << 8 | byte());
  }
  // The bytes up to the next zero byte (which is consumed) or the end.
  std::string text() {
    std::string s;
    while (p_ < end_ && *p_ != 0) s.push_back(static_cast<char>(*p_++));
    if (p_ < end_) ++p_;
    return s;
  }
  // Up to n bytes.
  std::string bytes(size_t n) {
    size_t k = static_cast<size_t>(end_ - p_) < n ? static_cast<size_t>(end_ - p_) : n;
    std::string s(reinterpret_cast<const char *>(p_), k);
    p_ += k;
    return s;
  }
  std::string rest() { return bytes(static_cast<size_t>(end_ - p_)); }
  bool empty() const { return p_ >= end_; }

 private:
  const uint8_t *p_;
  const uint8_t *end_;
};

inline U16 u16(const GTUChar *s, size_t n) {
  U16 r;
  for (size_t i = 0; i < n; ++i) r.push_back(static_cast<char16_t>(s[i]));
  return r;
}

inline U16 u16(const GTUChar *s) {
  size_t n = 0;
  while (s[n] != 0) ++n;
  return u16(s, n);
}

inline U16 ascii16(const char *s) {
  U16 r;
  for (; *s != 0; ++s) r.push_back(static_cast<unsigned char>(*s));
  return r;
}

// Starts the library once for the whole fuzzing process; it is never
// stopped, so that every input sees the same started library.
inline void startLibrary() {
  static const int32_t rc = GTInit();
  FUZZ_CHECK(rc == GT_SUCCESS);
}

}  // namespace fuzz

#endif  // GLOT_FUZZ_SUPPORT_H
