// Placeholders of bilingual text and the positions of a unit's values.
#include "placeholders.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "glot.hpp"
#include "text_escape.h"

namespace cli {

namespace {

// Argument numbers above this are refused; no message has that many.
constexpr uint32_t maxArgument = 9999;
// Placeholders longer than this are not looked for, so that scanning
// stays linear in the text (ICU arguments may be four times as long).
constexpr size_t maxPlaceholder = 256;
// The longest SPEC of glot's own "%N$SPEC" that is looked for.
constexpr size_t maxGlotSpec = 32;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isNameStart(char c) { return isLetter(c) || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || isDigit(c) || c == '.' || c == '-'; }

char at(const std::string &s, size_t i) { return i < s.size() ? s[i] : '\0'; }

// Reads a decimal number at s[*i]; false when there is none or it is
// above maxArgument.
bool readNumber(const std::string &s, size_t *i, uint32_t *v) {
  size_t j = *i;
  uint32_t n = 0;
  while (isDigit(at(s, j))) {
    n = n * 10 + static_cast<uint32_t>(s[j++] - '0');
    if (n > maxArgument) return false;
  }
  if (j == *i) return false;
  *i = j;
  *v = n;
  return true;
}

// An "N$" argument number at s[*i], moved past when present.
uint32_t readArgument(const std::string &s, size_t *i) {
  size_t j = *i;
  uint32_t n = 0;
  if (!readNumber(s, &j, &n) || at(s, j) != '$' || n == 0) return 0;
  *i = j + 1;
  return n;
}

// Flags, width and precision as printf and glot write them alike.
std::string readFlagsWidthPrecision(const std::string &s, size_t *i, bool spaceFlag) {
  size_t j = *i;
  while (strchr("-+#0", at(s, j)) != nullptr && at(s, j) != 0) ++j;
  while (spaceFlag && at(s, j) == ' ') ++j;
  if (at(s, j) == '*') ++j;
  else
    while (isDigit(at(s, j))) ++j;
  if (at(s, j) == '.') {
    ++j;
    if (at(s, j) == '*') ++j;
    else
      while (isDigit(at(s, j))) ++j;
  }
  std::string r = s.substr(*i, j - *i);
  *i = j;
  return r;
}

struct Found {
  size_t length = 0;      // 0: nothing found
  std::string conv;
  uint32_t argument = 0;
};

const char *const printfLengths[] = {"hh", "h", "ll", "l", "q", "j", "z", "t", "L"};

// The glot modifier and name of a printf conversion character with its
// length; false when glot has no form for it.
bool printfForm(char c, const std::string &length, std::string *modName) {
  const bool shortInt = length == "h" || length == "hh";
  const bool wideInt = !length.empty() && !shortInt;
  switch (c) {
    case 'd': case 'i': case 'u': case 'o': case 'x': case 'X': {
      std::string name(1, c == 'i' ? 'd' : c);
      *modName = (shortInt ? "h" : wideInt ? "!" : "") + name;
      return true;
    }
    case 'c': case 'C':
      if (!(length.empty() || length == "l")) return false;
      *modName = (length == "l" || c == 'C') ? "lc" : "c";
      return true;
    case 's': case '@':
      if (!length.empty()) return false;
      *modName = "s";
      return true;
    case 'f': case 'F':
      if (!(length.empty() || length == "l" || length == "L")) return false;
      *modName = length == "L" ? "Lf" : "f";
      return true;
    default:
      return false;
  }
}

// A printf conversion starting at s[start] == '%'.
Found scanPrintf(const std::string &s, size_t start, bool spaceFlag) {
  Found f;
  size_t i = start + 1;
  f.argument = readArgument(s, &i);
  std::string fwp = readFlagsWidthPrecision(s, &i, spaceFlag);
  std::string length;
  for (const char *l : printfLengths)
    if (s.compare(i, strlen(l), l) == 0) {
      length = l;
      i += length.size();
      break;
    }
  std::string modName;
  if (!printfForm(at(s, i), length, &modName)) return Found();
  f.conv = "%" + fwp + modName;
  f.length = i + 1 - start;
  return f;
}

// Symfony's "%name%": a name of two or more characters, the closing "%"
// not doubled (so "%ld%%" stays a printf conversion and a percent sign).
size_t scanPercentName(const std::string &s, size_t start) {
  size_t i = start + 1;
  if (!isNameStart(at(s, i))) return 0;
  while (isNameChar(at(s, i))) ++i;
  if (at(s, i) != '%' || i - start - 1 < 2 || at(s, i + 1) == '%') return 0;
  return i + 1 - start;
}

// Qt's "%1" to "%99" and "%L1".
size_t scanQt(const std::string &s, size_t start) {
  size_t i = start + 1;
  if (at(s, i) == 'L') ++i;
  size_t digits = i;
  while (isDigit(at(s, i)) && i - digits < 2) ++i;
  if (i == digits || isDigit(at(s, i)) || at(s, digits) == '0') return 0;
  return i - start;
}

// "{{ expression }}", "{name}" and "{0}".
size_t scanBraces(const std::string &s, size_t start) {
  if (s.compare(start, 2, "{{") == 0) {
    size_t end = s.substr(start, maxPlaceholder).find("}}", 2);
    if (end == std::string::npos) return 0;
    end += start;
    std::string inner = s.substr(start + 2, end - start - 2);
    if (inner.find_first_of("{}") != std::string::npos || inner.find_first_not_of(' ') == std::string::npos)
      return 0;
    return end + 2 - start;
  }
  size_t i = start + 1;
  while (at(s, i) == ' ') ++i;
  size_t nameStart = i;
  if (isDigit(at(s, i))) {
    while (isDigit(at(s, i))) ++i;
  } else if (isNameStart(at(s, i))) {
    while (isNameChar(at(s, i))) ++i;
  }
  if (i == nameStart) return 0;
  while (at(s, i) == ' ') ++i;
  return at(s, i) == '}' ? i + 1 - start : 0;
}

// An ICU MessageFormat argument with a style ("{n, plural, one {x}}"),
// whose inner braces are sub-messages, not placeholders; 0 when there is
// none at text[start].
size_t icuLength(const std::string &text, size_t start) {
  size_t i = start + 1;
  while (isNameChar(at(text, i))) ++i;
  if (i == start + 1 || at(text, i) != ',') return 0;
  int depth = 1;
  const size_t end = std::min(text.size(), start + maxPlaceholder * 4);
  for (; i < end && depth > 0; ++i) depth += text[i] == '{' ? 1 : text[i] == '}' ? -1 : 0;
  return depth == 0 ? i - start : 0;
}

// glot's own "%N$SPEC" of a PO export: SPEC is the longest text after
// "%N$" that the library reads as one whole conversion once "[1]" is put
// after it (glot's syntax ends a name only at its "[").
Found scanPositional(const std::string &s, size_t start) {
  Found f;
  size_t i = start + 1;
  f.argument = readArgument(s, &i);
  if (f.argument == 0) return Found();
  for (size_t n = std::min(s.size() - i, maxGlotSpec); n > 0; --n) {
    const std::string conv = "%" + s.substr(i, n);
    if (!oneConversion(conv)) continue;
    f.conv = conv;
    f.length = i + n - start;
    return f;
  }
  return Found();
}

void appendLiteral(Segment *seg, const std::string &text) {
  if (text.empty()) return;
  if (seg->empty() || seg->back().kind != Run::literal) seg->push_back(Run());
  seg->back().text += text;
}

Run valueRun(const std::string &written, const std::string &key, const std::string &conv,
             uint32_t argument) {
  Run r;
  r.kind = Run::value;
  r.text = written;
  r.key = key;
  r.conv = conv;
  r.argument = argument;
  return r;
}

// Spaces do not tell framework placeholders apart: "{{ a }}" is "{{a}}".
std::string frameworkKey(const std::string &written) {
  std::string k = "ph:";
  for (char c : written)
    if (c != ' ') k += c;
  return k;
}

// The value found at text[i], if any; printf values get an empty key,
// which numbering replaces by their argument number.
bool scanValue(const std::string &text, size_t i, TextSyntax syntax, Run *r, size_t *length) {
  Found f;
  size_t n = 0;
  if (syntax == TextSyntax::positional) {
    f = scanPositional(text, i);
  } else {
    n = text[i] == '{' ? scanBraces(text, i) : scanPercentName(text, i);
    if (n == 0 && text[i] == '%') f = scanPrintf(text, i, false);
    if (n == 0 && f.length == 0 && text[i] == '%') n = scanQt(text, i);
  }
  if (n != 0) {
    *r = valueRun(text.substr(i, n), frameworkKey(text.substr(i, n)), "%s", 0);
    *length = n;
    return true;
  }
  if (f.length == 0) return false;
  *r = valueRun(text.substr(i, f.length), "", f.conv, f.argument);
  *length = f.length;
  return true;
}

// Whole code text of an element that stands for a value.
bool codeValue(const std::string &code, std::string *conv, uint32_t *argument) {
  *conv = printfToGlot(code, argument);
  if (!conv->empty()) return true;
  size_t n = 0;
  if (!code.empty() && code[0] == '{') n = scanBraces(code, 0);
  if (!code.empty() && code[0] == '%') n = std::max(scanPercentName(code, 0), scanQt(code, 0));
  if (n == 0 || n != code.size()) return false;
  *conv = "%s";
  *argument = 0;
  return true;
}

// What a code-less element with a ctype stands for: "lb" a line break,
// "x-ch-0xHH" that character, any other ctype markup without text.
std::string ctypeText(const std::string &ctype) {
  if (ctype == "lb" || ctype == "x-lb") return "\n";
  if (ctype.compare(0, 7, "x-ch-0x") == 0 && ctype.size() <= 9) {
    unsigned long c = strtoul(ctype.c_str() + 7, nullptr, 16);
    if (c > 0 && c < 0x80) return std::string(1, static_cast<char>(c));
  }
  return std::string();
}

// Whether two values take the same arguments, as the library compares
// their conversions (flags, widths and precisions are free). A conversion
// the library refuses is left to the conversion check.
bool sameArguments(const std::string &conv, const std::string &base) {
  GTFormatDifference d[1];
  size_t count = 1;
  if (GTCompareFormats((conv + "[1]").c_str(), (base + "[1]").c_str(), nullptr, d, sizeof d[0],
                       &count) != GT_SUCCESS)
    return true;
  return count == 0 || (count == 1 && d[0].reason == GT_DIFF_WIDTH);
}

// What a value takes, written without flags and digits: "%*hd".
std::string shapeOf(const std::string &conv) {
  const glot::FormatLayout layout(conv + "[1]");
  return layout.ok() && layout.positions() == 1 ? layout.shape(layout.at(1)) : conv;
}

// Keys of printf values are their argument numbers (n$, else their order
// among the printf conversions); a repeated key gets
// "#2", "#3" so that each occurrence is a value of its own.
void keySegment(Segment *seg) {
  uint32_t ordinal = 0;
  std::map<std::string, int> seen;
  for (Run &r : *seg) {
    if (r.kind != Run::value) continue;
    if (r.key.empty()) {
      ++ordinal;
      r.key = "arg:" + std::to_string(r.argument != 0 ? r.argument : ordinal);
    }
    int n = ++seen[r.key];
    if (n > 1) r.key += "#" + std::to_string(n);
  }
}

std::vector<std::string> numberSource(Segment *seg) {
  std::vector<std::string> problems;
  std::set<uint32_t> taken;
  for (Run &r : *seg) {
    if (r.kind != Run::value || r.argument == 0) continue;
    if (!taken.insert(r.argument).second)
      problems.push_back("the source uses argument " + std::to_string(r.argument) +
                         " twice (\"" + r.text + "\"); a glot position is used once");
    r.position = r.argument;
  }
  uint32_t next = 1;
  for (Run &r : *seg) {
    if (r.kind != Run::value || r.argument != 0) continue;
    while (taken.count(next) != 0) ++next;
    r.position = next;
    taken.insert(next);
  }
  uint32_t expect = 1;
  for (uint32_t p : taken) {
    if (p != expect) {
      problems.push_back("the source has no placeholder for argument " + std::to_string(expect));
      break;
    }
    ++expect;
  }
  return problems;
}

void numberTarget(const Segment &source, Segment *target, std::vector<std::string> *problems) {
  std::map<std::string, const Run *> byKey;
  for (const Run &r : source)
    if (r.kind == Run::value) byKey[r.key] = &r;
  std::set<std::string> used;
  for (Run &r : *target) {
    if (r.kind != Run::value) continue;
    auto it = byKey.find(r.key);
    if (it == byKey.end()) {
      problems->push_back("the target uses \"" + r.text + "\", which the source lacks");
      continue;
    }
    if (!sameArguments(r.conv, it->second->conv))
      problems->push_back("the target's \"" + r.text + "\" is a " + shapeOf(r.conv) +
                          " value where the source's \"" + it->second->text + "\" is a " +
                          shapeOf(it->second->conv));
    r.position = it->second->position;
    used.insert(r.key);
  }
  for (const Run &r : source)
    if (r.kind == Run::value && used.count(r.key) == 0)
      problems->push_back("the target drops \"" + r.text + "\"");
}

}  // namespace

std::string printfToGlot(const std::string &text, uint32_t *argument) {
  if (text.size() < 2 || text[0] != '%') return std::string();
  Found f = scanPrintf(text, 0, true);
  if (f.length != text.size()) return std::string();
  *argument = f.argument;
  return f.conv;
}

void appendText(Segment *seg, const std::string &text, TextSyntax syntax) {
  if (syntax == TextSyntax::literal) {
    appendLiteral(seg, text);
    return;
  }
  std::string lit;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '%' && at(text, i + 1) == '%') {
      lit += '%';
      i += 2;
      continue;
    }
    Run r;
    size_t n = 0;
    if ((text[i] == '%' || (text[i] == '{' && syntax == TextSyntax::printf)) &&
        scanValue(text, i, syntax, &r, &n)) {
      appendLiteral(seg, lit);
      lit.clear();
      seg->push_back(r);
      i += n;
      continue;
    }
    size_t icu = text[i] == '{' && syntax == TextSyntax::printf ? icuLength(text, i) : 0;
    lit += text.substr(i, icu != 0 ? icu : 1);
    i += icu != 0 ? icu : 1;
  }
  appendLiteral(seg, lit);
}

void appendSegment(Segment *seg, const Segment &part) {
  for (const Run &r : part)
    if (r.kind == Run::literal) appendLiteral(seg, r.text);
    else seg->push_back(r);
}

void appendCode(Segment *seg, const InlineCode &c) {
  std::string conv;
  uint32_t argument = 0;
  const std::string written = "placeholder " + c.id;
  if (c.paired) {
    appendLiteral(seg, c.code.empty() ? ctypeText(c.ctype) : c.code);
  } else if (c.ctype == "x-glot") {  // glot's own export: the id is the position
    size_t i = 0;
    readNumber(c.id, &i, &argument);
    seg->push_back(valueRun(written, "el:" + c.id, c.code, argument));
  } else if (codeValue(c.code, &conv, &argument)) {
    seg->push_back(valueRun(written, "el:" + c.id, conv, argument));
  } else if (!c.code.empty()) {
    appendLiteral(seg, c.code);
  } else if (!c.ctype.empty()) {
    appendLiteral(seg, ctypeText(c.ctype));
  } else {
    seg->push_back(valueRun(written, "el:" + c.id, "%s", 0));
  }
}

std::vector<std::string> numberUnit(Unit *u, bool useTarget) {
  keySegment(&u->source);
  std::vector<std::string> problems = numberSource(&u->source);
  if (useTarget && u->hasTarget) {
    keySegment(&u->target);
    numberTarget(u->source, &u->target, &problems);
  }
  return problems;
}

std::string messageText(const Segment &seg) {
  std::string m;
  for (const Run &r : seg) {
    if (r.kind == Run::value) {
      m += r.conv + "[" + std::to_string(r.position) + "]";
      continue;
    }
    m += replaced(r.text, {{'%', "%%"}});
  }
  return m;
}

int32_t splitMessage(const std::string &message, Segment *seg) {
  const glot::FormatLayout layout(message);
  if (!layout.ok()) return layout.code();
  seg->clear();
  size_t at = 0;
  for (const GTConversion &c : layout.conversions()) {
    appendLiteral(seg, message.substr(at, c.offset - at));
    at = c.offset + c.length;
    if (c.kind == GT_CONV_PERCENT) {
      appendLiteral(seg, "%");
      continue;
    }
    const std::string conv = message.substr(c.offset, c.formOffset + c.formLength - c.offset);
    Run r = valueRun(std::string(layout.written(c)), "", conv, 0);
    r.position = c.position;
    seg->push_back(r);
  }
  appendLiteral(seg, message.substr(at));
  return GT_SUCCESS;
}

bool oneConversion(const std::string &conv) {
  const std::string text = conv + "[1]";
  GTConversion c[2];
  GTFormatLayout layout{};
  layout.size = sizeof layout;
  layout.conversions = c;
  layout.conversionSize = sizeof c[0];
  layout.conversionRoom = 2;
  layout.slotSize = sizeof(GTArgSlot);
  return GTDescribeConversions(text.c_str(), nullptr, &layout) == GT_SUCCESS &&
         layout.conversionCount == 1 && c[0].kind != GT_CONV_PERCENT && c[0].length == text.size();
}

}  // namespace cli
