// glot show: a catalog's header and messages, and what their formats take.
#include <cstdlib>

#include "glot.hpp"
#include "support/cli.h"

namespace cli {

namespace {

// Prints a catalog's header, then either the messages from 1 up to its largest number or just the
// numbers asked for. Operands and the output code page are checked before the catalog is loaded,
// so a bad call prints no header. With --explain each printed text is also laid out as a format,
// and the tables below turn its flag bits and slot types into words. A message that cannot be
// fetched sets the exit status, but the loop goes on to the next.
struct Named {
  uint32_t value;
  const char *name;
};

constexpr Named flagNames[] = {
    {FL_LEFT, "left"},       {FL_PLUS, "plus"},   {FL_SPACE, "space"},
    {FL_ALT, "alt"},         {FL_ZERO, "zero"},   {FL_SHORT, "short"},
    {FL_LONG, "long"},       {FL_LONGDBL, "long-double"}, {FL_INT64, "int64"},
};

constexpr Named argTypeNames[] = {
    {ARG_CHAR, "char"},   {ARG_UTF8STR, "utf8-string"}, {ARG_UCS2STR, "ucs2-string"},
    {ARG_INT, "int"},     {ARG_UINT, "unsigned"},       {ARG_DOUBLE, "double"},
    {ARG_PTR64, "int64-pointer"},
};

// Names come out in table order, not in the order the format wrote them: FL_ZERO and FL_LEFT
// together give "left|zero". Bits without a row in the table are dropped.
std::string flagsText(int32_t flags) {
  std::string r;
  for (const Named &f : flagNames) {
    if ((flags & static_cast<int32_t>(f.value)) == 0) continue;
    if (!r.empty()) r += '|';
    r += f.name;
  }
  return r.empty() ? "-" : r;
}

// The types of a conversion's value slots.
std::string argTypesText(const glot::FormatLayout &layout, const GTConversion &c) {
  std::string r;
  // The slots of all conversions share one array, and each conversion owns a run of it: firstSlot
  // 2 with slotCount 3 reads slots 2, 3 and 4.
  for (uint32_t i = c.firstSlot; i < c.firstSlot + c.slotCount; ++i) {
    const GTArgSlot &slot = layout.slots()[i];
    if (slot.role != GT_SLOT_VALUE) continue;
    // A type without a row in the table stays "?", so the list keeps one entry per value slot.
    const char *name = "?";
    for (const Named &n : argTypeNames)
      if (n.value == slot.type) name = n.name;
    if (!r.empty()) r += ',';
    r += name;
  }
  return r.empty() ? "-" : r;
}

// -2 means the size comes from an argument, and other negative values mean none was given. Zero is
// a real size and prints as "0".
std::string sizeText(int32_t v) {
  if (v == -2) return "*";
  if (v < 0) return "-";
  return std::to_string(v);
}

std::string conversionLine(const glot::FormatLayout &layout, const GTConversion &c) {
  std::string pos = "  [" + std::to_string(c.position) + "] ";
  if (c.kind == GT_CONV_MARKER)
    return pos + "marker " + c.name + (c.id == FT_ENCODE_ON ? " (encoding on)" : " (encoding off)");
  return pos + "form " + (c.name != nullptr ? c.name : "?") + ", args " +
         argTypesText(layout, c) + ", width " + sizeText(c.width) + ", precision " +
         sizeText(c.precision) + ", flags " + flagsText(c.flags);
}

// Prints the conversions of one message; a format the engine refuses is
// given with the engine's reason and code.
void explain(const Output &out, const char *text) {
  const glot::FormatLayout layout(text);
  // The refusal is part of the listing on standard output and does not change the exit status.
  if (!layout.ok()) {
    out.utf8(stdout, "  format refused: " + formatProblem(text, layout.check()) + " (" +
                         codeText(layout.code()) + ")\n");
    return;
  }
  if (layout.positions() == 0) out.utf8(stdout, "  no conversions\n");
  // Positions count from 1, so the last one is included.
  for (uint32_t p = 1; p <= layout.positions(); ++p)
    out.utf8(stdout, conversionLine(layout, layout.at(p)) + "\n");
}

void printHeader(const Output &out, const MessageTable *t) {
  std::string h;
  h += "product: " + std::string(t->productName) + "\n";
  h += "version: " + std::string(t->productVersion) + "\n";
  h += "language: " + std::string(t->language) + "\n";
  h += "country: " + std::string(t->country[0] != 0 ? t->country : "-") + "\n";
  h += "largest message number: " + std::to_string(t->msgCount) + "\n";
  out.utf8(stdout, h);
}

void printMessage(const Output &out, uint32_t number, const char *text, bool wantExplain) {
  // Only the printed copy is escaped; explain() needs the text as the engine holds it.
  out.utf8(stdout, std::to_string(number) + ": " + escapeForDisplay(text) + "\n");
  if (wantExplain) explain(out, text);
}

// A message number operand: decimal, 1 or more, within 32 bits.
bool parseNumber(const std::string &s, uint32_t *n) {
  // Ten digits are enough for 4294967295 and can never overflow strtoull. The digit test also
  // keeps out signs and leading spaces, which strtoull would accept.
  if (s.empty() || s.size() > 10 || s.find_first_not_of("0123456789") != std::string::npos)
    return false;
  unsigned long long v = strtoull(s.c_str(), nullptr, 10);
  // Catches what the length test lets through, such as 4294967296.
  if (v == 0 || v > UINT32_MAX) return false;
  *n = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

// Gives parseNumber a name outside this file, so that glot format reads message numbers by the
// same rule.
bool parseMessageNumber(const std::string &s, uint32_t *n) { return parseNumber(s, n); }

int cmdShow(int argc, char **argv) {
  ParsedArgs a;
  if (!parseArgs("show", argc, argv, 1,
                 {{"raw", 0, false}, {"explain", 0, false}, {"encoding", 0, true}}, &a))
    return exitUsage;
  if (a.operands.empty()) return usage("show", "no catalog given");
  std::vector<uint32_t> numbers;
  for (size_t i = 1; i < a.operands.size(); ++i) {
    uint32_t n;
    if (!parseNumber(a.operands[i], &n))
      return usage("show", "'" + a.operands[i] + "' is not a message number");
    numbers.push_back(n);
  }
  Output out(Output::pick(a.value("encoding")), true);
  if (int32_t rc = out.check()) return failCode("code page '" + out.codePage() + "'", rc);

  glot::Library library;
  if (!library.ok()) return failCode("", library.code());
  const std::string &path = a.operands[0];
  const bool raw = a.has("raw");
  glot::Catalog cat;
  if (glot::LoadStatus st = raw ? cat.load_raw(path) : cat.load(path); !st) return failLoad(st);
  printHeader(out, cat.table());

  int status = exitOk;
  if (numbers.empty()) {
    for (uint32_t n = 1; n <= cat.table()->msgCount; ++n) {
      int32_t refused;
      // A null text with GT_SUCCESS is a gap in the numbering and is passed over in silence; any
      // other code is reported.
      if (const char *text = cat.text(n, &refused))
        printMessage(out, n, text, a.has("explain"));
      else if (refused != GT_SUCCESS)
        status = failCode(path + ": message " + std::to_string(n), refused);
    }
    return status;
  }
  // Numbers are shown in the order given, and a repeated one is shown again. Here a gap is a
  // failure, because the user asked for that number.
  for (uint32_t n : numbers) {
    char *text = nullptr;
    int32_t rc = GTGetMessage(cat.table(), n, &text);
    if (rc != GT_SUCCESS) {
      status = failCode(path + ": message " + std::to_string(n), rc);
    } else if (text == nullptr) {
      status = fail(path, "message " + std::to_string(n) + " is not in the catalog");
    } else {
      printMessage(out, n, text, a.has("explain"));
    }
  }
  return status;
}

}  // namespace cli
