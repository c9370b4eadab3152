// Small helpers shared by the tests.
#ifndef GLOT_TEST_SUPPORT_H
#define GLOT_TEST_SUPPORT_H

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "glot.h"
#include "zed_testctl.h"

namespace gtest_support {

// Starts the library for one scope.
struct Library {
  int32_t rc;
  Library() : rc(GTInit()) {}
  ~Library() { GTClean(); }
};

// Disarms every platform fault on scope exit.
struct FaultReset {
  ~FaultReset() { ZEDTest_Reset(); }
};

inline int64_t liveBlocks() { return ZEDTest_LiveBlocks(nullptr); }

// UCS-2 view of a u"" literal.
inline const GTUChar *W(const char16_t *s) { return reinterpret_cast<const GTUChar *>(s); }

inline std::u16string U16(const GTUChar *s) {
  std::u16string r;
  if (s != nullptr)
    for (; *s != 0; ++s) r.push_back(static_cast<char16_t>(*s));
  return r;
}

inline std::u16string U16(const GTUChar *s, size_t n) {
  std::u16string r;
  for (size_t i = 0; i < n; ++i) r.push_back(static_cast<char16_t>(s[i]));
  return r;
}

// UTF-8 of UCS-2 text, for readable failure messages; lone surrogates
// become U+FFFD.
inline std::string Utf8(const std::u16string &s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
        s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      r += static_cast<char>(c);
    } else if (c < 0x800) {
      r += static_cast<char>(0xC0 | (c >> 6));
      r += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      r += static_cast<char>(0xE0 | (c >> 12));
      r += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      r += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      r += static_cast<char>(0xF0 | (c >> 18));
      r += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      r += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      r += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return r;
}

inline std::string Utf8(const GTUChar *s) { return Utf8(U16(s)); }

// A file with the given bytes, removed on scope exit.
class TempFile {
 public:
  explicit TempFile(const std::string &bytes, const char *suffix = ".xlf") {
    char tmpl[] = "/tmp/glot_test_XXXXXX";
    int fd = mkstemp(tmpl);
    if (fd < 0) abort();
    path_ = std::string(tmpl) + suffix;
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) abort();
    close(fd);
    if (rename(tmpl, path_.c_str()) != 0) abort();
  }
  ~TempFile() { unlink(path_.c_str()); }
  TempFile(const TempFile &) = delete;
  TempFile &operator=(const TempFile &) = delete;
  const char *path() const { return path_.c_str(); }

 private:
  std::string path_;
};

inline std::string dataPath(const std::string &name) {
  return std::string(GLOT_TEST_DATA) + "/" + name;
}

}  // namespace gtest_support

#endif  // GLOT_TEST_SUPPORT_H
