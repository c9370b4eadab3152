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

// Gives the source's values their positions (printf argument numbers
// first, the others in source order) and, when useTarget, the target's
// values the positions of the source's values with the same key. Returns
// the problems found, in words; empty on success.
std::vector<std::string> numberUnit(Unit *u, bool useTarget);

// The message as the loader will hold it: "%%" for a percent sign and
// "CONV[POS]" for each value.
std::string messageText(const Segment &seg);

// The runs of a message as the library lays it out: literal text ("%%"
// read as "%") and values with their conversions and positions. The
// engine's code when it refuses the message.
int32_t splitMessage(const std::string &message, Segment *seg);

// True when conv is one glot conversion without position ("%-5d", "%N"),
// as the library reads it with "[1]" after it.
bool oneConversion(const std::string &conv);

// A glot conversion without position for a whole printf conversion
// ("%ld" gives "%!d"); empty when text is not exactly one.
std::string printfToGlot(const std::string &text, uint32_t *argument);

}  // namespace cli

#endif  // GLOT_TOOL_PLACEHOLDERS_H
