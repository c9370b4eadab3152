// What glot import reads from a bilingual file (XLIFF 1.2, XLIFF 2.0,
// gettext PO), before ids and positions are settled.
#ifndef GLOT_TOOL_BILINGUAL_H
#define GLOT_TOOL_BILINGUAL_H

#include <cstdint>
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

}  // namespace cli

#endif  // GLOT_TOOL_BILINGUAL_H
