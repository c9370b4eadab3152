// The problems of one input, as msgfmt reports them.
#include <algorithm>
#include <cstdio>

#include "bilingual.h"

namespace cli {

// Collects problems with a place and a finished text, then prints them to stderr in order of line
// and column.
void Problems::add(Place at, const std::string &reason) {
  std::string loc = file_;
  if (at.line != 0) loc += ":" + std::to_string(at.line) + ":" + std::to_string(at.column);
  lines_.push_back({at, loc + ": " + reason});
}

void Problems::print() const {
  std::vector<Line> sorted = lines_;
  std::stable_sort(sorted.begin(), sorted.end(), [](const Line &a, const Line &b) {
    return a.at.line != b.at.line ? a.at.line < b.at.line : a.at.column < b.at.column;
  });
  for (const Line &l : sorted) fprintf(stderr, "%s\n", l.text.c_str());
}

}  // namespace cli
