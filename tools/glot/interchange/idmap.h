// The id map of glot import: one "NUMBER<TAB>ID" a line, the id with C
// escapes, so that every language of a product gives an id one number.
#ifndef GLOT_TOOL_IDMAP_H
#define GLOT_TOOL_IDMAP_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bilingual.h"

namespace cli {

// An id that is a message number itself: decimal digits without a
// leading zero, 1 to 2147483647.
bool numericId(const std::string &id, uint32_t *n);

class IdMap {
 public:
  // Reads path; a file that does not exist is an empty map. Every bad or
  // conflicting line is added to p; false when there was one.
  bool load(const std::string &path, Problems *p);
  // The number of id, or 0.
  uint32_t find(const std::string &id) const;
  // The id that has number, or null.
  const std::string *idOf(uint32_t number) const;
  // Gives id the next number above every number in use and above floor;
  // 0 when the numbers are exhausted. Numbers already given never change.
  uint32_t add(const std::string &id, uint32_t floor);
  bool changed() const { return changed_; }
  // The map's file text: the lines read, then the ones added.
  std::string text() const;

 private:
  std::map<std::string, uint32_t> byId_;
  std::map<uint32_t, std::string> byNumber_;
  std::vector<uint32_t> order_;
  bool changed_ = false;
};

}  // namespace cli

#endif  // GLOT_TOOL_IDMAP_H
