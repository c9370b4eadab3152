// The one face of the interchange wing, included by glot import and glot
// export alone: what the readers make of a bilingual file (XLIFF 1.2,
// XLIFF 2.0, gettext PO), the id map, positions and message texts, and
// the bilingual files export writes. The wing's own headers (readers,
// placeholders, escapes, the XML input) stay inside it.
#ifndef GLOT_TOOL_BILINGUAL_H
#define GLOT_TOOL_BILINGUAL_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace cli {

// A place in an input file; 0 when unknown.
struct Place {
  uint32_t line = 0;
  uint32_t column = 0;
};

// The problems of one input, printed together as "FILE:LINE:COL: reason".
class Problems {
 public:
  explicit Problems(std::string file) : file_(std::move(file)) {}
  void add(Place at, const std::string &reason);
  bool empty() const { return lines_.empty(); }
  // Prints every problem on standard error, in the order of the file
  // (those without a place first).
  void print() const;

 private:
  struct Line {
    Place at;
    std::string text;
  };
  std::string file_;
  std::vector<Line> lines_;
};

// One run of a segment: literal text (markup that stands for no value is
// literal text too), or a placeholder that stands for a value.
struct Run {
  enum Kind { literal, value };
  Kind kind = literal;
  std::string text;      // the text, or the placeholder as written (for messages)
  std::string key;       // value: names it in source and target alike
  std::string conv;      // value: the glot conversion without position ("%s")
  uint32_t argument = 0; // value: a printf argument number (n$ or order), else 0
  uint32_t position = 0; // value: the glot position, once numbered
};
using Segment = std::vector<Run>;

struct Unit {
  std::string id;   // the original id: id, resname, name, or PO context and msgid
  Place at;
  Segment source;
  Segment target;
  bool hasTarget = false;
  std::vector<std::string> notes;
};

struct Document {
  std::string sourceLanguage;
  std::string targetLanguage;
  std::string productName;    // from the input; empty when it has none
  std::string productVersion;
  std::vector<Unit> units;
  size_t files = 0;                  // XLIFF file elements read
  std::vector<std::string> plurals;  // entries imported as their first form
};

// How a reader turns the text of a segment into runs.
enum class TextSyntax {
  printf,      // printf conversions and framework placeholders are values
  literal,     // everything is text (glot's own exports carry values as elements)
  positional,  // glot's own PO exports: "%N$SPEC" with glot's SPEC
};

struct ReadOptions {
  bool useSource = false;     // --source
  bool fuzzy = false;         // --fuzzy (PO)
  std::string file;           // --file ORIGINAL (XLIFF), empty for all
};

// Readers: fill doc from the file's bytes, adding every problem found.
void readXliff(const std::string &data, const ReadOptions &o, Document *doc, Problems *p);
void readPo(const std::string &data, const ReadOptions &o, Document *doc, Problems *p);

// ---- messages (placeholders.cpp) ---------------------------------------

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

// ---- the id map (idmap.cpp) ---------------------------------------------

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

// ---- export (export_writers.cpp) -----------------------------------------

struct ExportHeader {
  std::string productName;
  std::string productVersion;
  std::string sourceLanguage;  // "ll" or "ll-RR"
  std::string targetLanguage;  // empty when unknown
};

struct ExportMessage {
  uint32_t number = 0;
  Segment source;
  Segment target;
  bool hasTarget = false;
};

// XLIFF 1.2 of datatype "x-glot": text is literal, each value an
// <x id="POS" ctype="x-glot" equiv-text="CONV"/>; an untranslated unit has
// an empty target with state "needs-translation".
std::string exportXliff(const ExportHeader &h, const std::vector<ExportMessage> &ms);
// PO whose entries carry the flag glot-format, the message number as
// msgctxt and each value as "%POS$CONV"; an untranslated entry has an empty
// msgstr.
std::string exportPo(const ExportHeader &h, const std::vector<ExportMessage> &ms);

// ---- escapes (text_escape.cpp) ------------------------------------------

// Writes backslash, double quote and control characters as C escapes
// (\\ \" \n \t \r \a \b \f \v, else \ooo); other bytes stay.
std::string cEscape(const std::string &text);

}  // namespace cli

#endif  // GLOT_TOOL_BILINGUAL_H
