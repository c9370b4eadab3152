// The id map: read, looked up, extended, written.
#include "bilingual.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "text_escape.h"

namespace cli {

namespace {

constexpr uint32_t maxNumber = 2147483647;  // the loader's signed 32 bits

}  // namespace

bool numericId(const std::string &s, uint32_t *n) {
  // Ten digits at most keep strtoull far from overflow; "4294967295" passes here and falls to the
  // range check. "0" and "007" are refused, so 0 stays free to mean "no number".
  if (s.empty() || s.size() > 10 || s[0] == '0' || s.find_first_not_of("0123456789") != std::string::npos)
    return false;
  unsigned long long v = strtoull(s.c_str(), nullptr, 10);
  if (v > maxNumber) return false;
  *n = static_cast<uint32_t>(v);
  return true;
}

bool IdMap::load(const std::string &path, Problems *p) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    if (errno == ENOENT) return true;
    p->add(Place(), strerror(errno));
    return false;
  }
  bool ok = true;
  std::string line;
  // n counts skipped lines too, so that reported places match the file.
  for (uint32_t n = 1; std::getline(f, line); ++n) {
    if (line.empty() || line[0] == '#') continue;
    size_t tab = line.find('\t');
    uint32_t number = 0;
    std::string id;
    size_t bad = 0;
    if (tab == std::string::npos) {
      p->add({n, 1}, "expected NUMBER<TAB>ID");
    } else if (!numericId(line.substr(0, tab), &number)) {
      p->add({n, 1}, "'" + line.substr(0, tab) + "' is not a message number (1 to 2147483647)");
    } else if (!cUnescape(line.substr(tab + 1), &id, &bad)) {
      // tab counts from 0 and columns from 1: after a two-digit number tab is 2 and the id starts
      // at column 4.
      p->add({n, static_cast<uint32_t>(tab + 2 + bad)}, "a bad escape sequence");
    } else if (byNumber_.count(number) != 0) {
      p->add({n, 1}, "conflict: number " + std::to_string(number) + " is given to '" +
                         cEscape(byNumber_[number]) + "' and to '" + cEscape(id) + "'");
    } else if (byId_.count(id) != 0) {
      p->add({n, static_cast<uint32_t>(tab + 2)}, "conflict: id '" + cEscape(id) + "' has numbers " +
                                                      std::to_string(byId_[id]) + " and " +
                                                      std::to_string(number));
    } else {
      // The three containers change together; a refused line touches none of them, so the first of
      // two conflicting lines stands.
      byId_[id] = number;
      byNumber_[number] = id;
      order_.push_back(number);
      continue;
    }
    ok = false;
  }
  return ok;
}

uint32_t IdMap::find(const std::string &id) const {
  auto it = byId_.find(id);
  return it == byId_.end() ? 0 : it->second;
}

const std::string *IdMap::idOf(uint32_t number) const {
  auto it = byNumber_.find(number);
  return it == byNumber_.end() ? nullptr : &it->second;
}

// id must not be in the map yet: byId_ would move to the new number while byNumber_ and order_
// kept the old one too.
uint32_t IdMap::add(const std::string &id, uint32_t floor) {
  // Map keys are sorted, so the last is the highest. With 3 and 7 in use, floor 5 gives 8 and
  // floor 10 gives 11; gaps are not filled.
  uint32_t last = byNumber_.empty() ? 0 : byNumber_.rbegin()->first;
  if (floor > last) last = floor;
  if (last >= maxNumber) return 0;
  const uint32_t n = last + 1;
  byId_[id] = n;
  byNumber_[n] = id;
  order_.push_back(n);
  changed_ = true;
  return n;
}

std::string IdMap::text() const {
  std::ostringstream s;
  // order_ keeps the sequence of the file, where walking byNumber_ would sort the lines.
  for (uint32_t n : order_) s << n << '\t' << cEscape(byNumber_.at(n)) << '\n';
  return s.str();
}

}  // namespace cli
