// Placeholders of bilingual text: which parts stand for values, the glot
// conversion each becomes, and the positions of a unit's values.
#ifndef GLOT_TOOL_PLACEHOLDERS_H
#define GLOT_TOOL_PLACEHOLDERS_H

#include <cstdint>
#include <string>
#include <vector>

#include "bilingual.h"

namespace cli {

// An inline element of a segment, as the reader found it.
struct InlineCode {
  std::string id;
  std::string code;   // equiv-text, the element's content or its original data
  std::string ctype;  // ctype (XLIFF 1.2) or type (XLIFF 2.0)
  bool paired = false;  // bx, ex, g, bpt, ept, pc, sc, ec: markup, never a value
};

// Appends text to seg, split into text and value runs by syntax.
void appendText(Segment *seg, const std::string &text, TextSyntax syntax);
// Appends the runs of part to seg, joining text runs.
void appendSegment(Segment *seg, const Segment &part);
// Appends what an inline element stands for: a value, or literal text.
void appendCode(Segment *seg, const InlineCode &c);

// A glot conversion without position for a whole printf conversion
// ("%ld" gives "%!d"); empty when text is not exactly one.
std::string printfToGlot(const std::string &text, uint32_t *argument);

}  // namespace cli

#endif  // GLOT_TOOL_PLACEHOLDERS_H
