// Escapes of the files glot import and export read and write: C string
// escapes (id maps, PO; cEscape is in bilingual.h) and XML text and
// attribute escapes.
#ifndef GLOT_TOOL_TEXT_ESCAPE_H
#define GLOT_TOOL_TEXT_ESCAPE_H

#include <initializer_list>
#include <string>

#include "bilingual.h"

namespace cli {

// Reads C escapes (those above, \ooo and \xHH). On a bad escape returns
// false with *bad the offset of its backslash.
bool cUnescape(const std::string &text, std::string *out, size_t *bad);

struct Replacement {
  char c;
  const char *with;
};
// text with each character that the table names replaced.
std::string replaced(const std::string &text, std::initializer_list<Replacement> table);

// XML character data: & < > escaped.
std::string xmlText(const std::string &text);
// XML attribute value in double quotes: also " and tab, LF, CR as
// character references, so that a parser keeps them.
std::string xmlAttr(const std::string &text);

// True when text is well-formed UTF-8.
bool validUtf8(const std::string &text);

}  // namespace cli

#endif  // GLOT_TOOL_TEXT_ESCAPE_H
