// The problems of one input, as msgfmt reports them.
#include <cstdio>

#include "bilingual.h"

namespace cli {

void Problems::add(Place at, const std::string &reason) {
  std::string loc = file_;
  if (at.line != 0) loc += ":" + std::to_string(at.line) + ":" + std::to_string(at.column);
  lines_.push_back(loc + ": " + reason);
}

void Problems::print() const {
  for (const std::string &l : lines_) fprintf(stderr, "%s\n", l.c_str());
}

}  // namespace cli
