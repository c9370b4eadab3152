// Helpers of the message-file tests: documents, messages as strings, and a
// read hook that serves other bytes on the second read of a file.
#ifndef GLOT_XLIFF_SUPPORT_H
#define GLOT_XLIFF_SUPPORT_H

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalog/xliff_read.h"
#include "glot.h"
#include "test_support.h"
#include "zed_testctl.h"

namespace xliff_support {

using gtest_support::StartedLibrary;

// Feeds the loader's passes as given for one scope.
class PassPieces {
 public:
  explicit PassPieces(const Feed &feed) : saved_(passFeed) { passFeed = feed; }
  ~PassPieces() { passFeed = saved_; }
  PassPieces(const PassPieces &) = delete;
  PassPieces &operator=(const PassPieces &) = delete;

 private:
  Feed saved_;
};

// Pieces of n bytes from the first on, growing after a long token.
inline Feed piecesOf(uint64_t n) { return Feed{n, n, 0}; }

inline std::string fileHead(const std::string &lang = "en") {
  return "<?xml version=\"1.0\"?>\n<xliff version=\"1.2\">\n<file source-language=\"" + lang +
         "\" product-name=\"glot\" product-version=\"1.0\">\n<header/>\n";
}

// A complete document whose body holds the given trans-units.
inline std::string doc(const std::string &units, const std::string &lang = "en") {
  return fileHead(lang) + "<body>\n" + units + "</body>\n</file>\n</xliff>\n";
}

inline std::string unit(const std::string &number, const std::string &text) {
  return "<trans-unit ts=\"" + number + "\"><source>" + text + "</source></trans-unit>\n";
}

// A message of a loaded table without its terminator, or "<null>" for an
// unused slot, or "<error N>".
inline std::string msg(MessageTable *table, uint32_t number) {
  char *m = nullptr;
  int32_t rc = GTGetMessage(table, number, &m);
  if (rc != GT_SUCCESS) return "<error " + std::to_string(rc) + ">";
  if (m == nullptr) return "<null>";
  return std::string(m, GTMsgLen(m));
}

// The names of the .xlf fixtures in tests/data, sorted.
inline std::vector<std::string> fixtureNames() {
  std::vector<std::string> names;
  if (DIR *d = opendir(gtest_support::dataPath("").c_str())) {
    while (dirent *e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ".xlf") == 0) names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Serves `bytes` instead of the file's own from the second read at
// position 0 on: the loader's second pass sees another file.
struct SecondPassBytes {
  std::string bytes;
  int zeroReads = 0;

  static void hook(void *context, uint64_t position, unsigned char *buffer, uint64_t capacity,
                   uint64_t *count) {
    SecondPassBytes *self = static_cast<SecondPassBytes *>(context);
    if (position == 0) ++self->zeroReads;
    if (self->zeroReads < 2) return;
    uint64_t n = 0;
    if (position < self->bytes.size()) {
      n = self->bytes.size() - position;
      if (n > capacity) n = capacity;
      memcpy(buffer, self->bytes.data() + position, n);
    }
    *count = n;
  }
  void install() { ZEDTest_SetReadHook(&SecondPassBytes::hook, this); }
};

}  // namespace xliff_support

#endif  // GLOT_XLIFF_SUPPORT_H
