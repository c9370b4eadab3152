// The XLIFF reader shared by the loader's two passes, the version probe and
// the catalog check: the element map, the attribute rules, escapes and
// message numbers, the report of the first problem, the file and parser
// guards and the reading loop.
#ifndef GLOT_XLIFF_READ_H
#define GLOT_XLIFF_READ_H

#include <expat.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "catalog/xml_driver.h"
#include "core/names.h"
#include "glot.h"
#include "zed.h"

// Bytes handed to the parser per read.
constexpr uint64_t kXliffChunk = 300;

enum ElementID : int32_t {
  EL_NONE = 0,  // a name that is not in the map
  EL_XLIFF = 1,
  EL_FILE = 2,
  EL_HEADER = 3,
  EL_BODY = 4,
  EL_TRANS_UNIT = 5,
  EL_SOURCE = 6,
  EL_X = 7,
  EL_CONTEXT_GROUP = 8,
  EL_CONTEXT = 9,
  EL_NOTE = 10
};

// One row of the element map; depth is the number of elements open
// around the element (0 for the root).
struct ElmtMapRow {
  const char *name;  // null in the end row
  ElementID id;      // EL_NONE in the end row
  int32_t depth;     // -1 in the end row
};

// Searched in order, ended by {null, EL_NONE, -1}.
extern const ElmtMapRow elmtMapTable[];

// The first row whose name equals name byte for byte, or the end row. The
// first bytes are compared before the names: runs for every tag of a load.
inline const ElmtMapRow *elmtRow(const char *name) {
  const ElmtMapRow *row = elmtMapTable;
  while (row->name != nullptr && (row->name[0] != name[0] || !sameName(row->name, name))) ++row;
  return row;
}

// The row's ElementID and depth; for a name not in the map, the end row's
// EL_NONE and -1.
inline void mapElmtName(const char *name, ElementID *id, int32_t *depth) {
  const ElmtMapRow *row = elmtRow(name);
  *id = row->id;
  *depth = row->depth;
}

// The ElementID alone.
inline ElementID elementId(const char *name) { return elmtRow(name)->id; }

// The passes keep the IDs of this many open elements, so that an end tag
// needs no name lookup (the parser matches end tags to start tags).
constexpr int32_t kOpenKept = 8;

// The value of the first attribute called name in the parser's list
// (name, value, ..., null), or null.
const char *getAttrValue(const XML_Char **attrs, const char *name);

// Rewrites the escapes \\ \t \r \n \" of a text in place, up to its first
// NUL, and clears the bytes the text lost, so it stays NUL-terminated.
void handleEscape(char *text);

// The length of a short attribute value (an inline loop: most are one to
// three bytes, far below the cost of a library call).
inline size_t shortLength(const char *s) {
  size_t n = 0;
  while (n < 16 && s[n] != '\0') ++n;
  return n < 16 ? n : n + strlen(s + n);
}

// Reads a message number as atoi would (leading white space, a sign,
// digits up to the first other character). False unless the value is
// 1 to INT32_MAX: numbers beyond the signed 32-bit range are refused
// rather than wrapped, so no text can alias another number.
bool parseMsgNum(const char *text, int32_t *num);

// ------------------------------------------------------ attribute rules
//
// Each rule is written once and used by both passes: the first pass
// refuses the file with the reason, the second reports that the file
// changed.

// Why attributes break their rule.
struct Reason {
  char text[160];
};

// "file": "source-language" of 2 or 5 bytes, non-empty "product-name" and
// "product-version".
struct FileAttrs {
  const char *language;
  size_t languageLength;
  const char *productName;
  const char *productVersion;
};
bool fileAttrs(const XML_Char **attrs, FileAttrs *out, Reason *why);

// "trans-unit": the number in "ts", or in "id" when "ts" is absent.
bool unitNumber(const XML_Char **attrs, int32_t *num, Reason *why);

// The reason given for a message number met a second time.
void repeatReason(int32_t num, Reason *why);

// "x": non-empty "ts" and "id".
struct Placeholder {
  const char *ts;
  const char *id;
  size_t tsLength;
  size_t idLength;
};
bool placeholder(const XML_Char **attrs, Placeholder *out, Reason *why);

// The length of the text a placeholder stands for: its "ts", then,
// unless raw, "[", its "id" and "]".
inline uint64_t placeholderLength(const Placeholder &x, bool raw) {
  return x.tsLength + (raw ? 0 : x.idLength + 2);
}
// Writes that text, placeholderLength bytes, to out; returns its end.
char *writePlaceholder(const Placeholder &x, bool raw, char *out);

// ------------------------------------------------------------ reporting

// Where a catalog check collects its first problem; later problems are
// dropped. Loads pass no sink.
struct CheckSink {
  GTCheckReport *report;
  char rootVersion[32];  // "version" of an XLIFF 2 root, else empty
  uint32_t rootLine;     // place of that root
  uint32_t rootColumn;
};

// Records a problem at the parser's place (none when parser is null) in
// the sink, if there is one and it holds no problem yet; returns code.
int32_t noteAt(CheckSink *sink, XML_Parser parser, int32_t code, const char *fmt, ...)
    __attribute__((format(printf, 4, 5)));

// The part both pass states begin with.
struct PassState {
  bool rawMode;
  int32_t error;     // first error; once set the pass is over
  int32_t msgNum;    // the open trans-unit's number; 0 outside one
  XML_Parser parser;
  CheckSink *sink;   // null outside a catalog check
};

// Fails the pass with code (the first failure only): stops the parser and
// records msgNum, the parser's place and the reason in the sink.
void passFail(PassState *p, int32_t code, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));

// ------------------------------------------------------- resource guards

class FileGuard {
 public:
  FileGuard() = default;
  ~FileGuard() {
    if (f_ != nullptr) ZED_FileClose(&f_);
  }
  FileGuard(const FileGuard &) = delete;
  FileGuard &operator=(const FileGuard &) = delete;
  ZED_File *addr() { return &f_; }
  ZED_File get() const { return f_; }

 private:
  ZED_File f_ = nullptr;
};

// Opens path for reading. Result: 0, the two translated open failures,
// or the platform's own code.
int32_t openMsgFile(const char *path, FileGuard &file, CheckSink *sink);

// GT_ERR_FAILED, noted in the sink.
int32_t noParser(CheckSink *sink);

// ---------------------------------------------------------- reading loop

// How the reading loop hands a file to the parser. The file is read
// kXliffChunk bytes at a time and handed over in pieces of whole reads.
// Expat rescans a token that a piece leaves unfinished on every later
// call, so a piece that ends inside a token longer than growAbove makes
// the next piece at least as long as that token: the rescans then add up
// to at most the token's length, and a long token costs linear time.
struct Feed {
  uint64_t first;      // bytes of the first piece, a multiple of kXliffChunk
  uint64_t piece;      // bytes of each later one, a multiple of kXliffChunk
  uint64_t growAbove;  // unfinished bytes that make the next piece grow
};
// The loader's passes: a first piece of 64 KiB, so that a small catalog
// takes a small buffer, then pieces of 4 MiB, so that most catalogs are
// parsed in one or two calls. Tests set smaller ones to put piece ends
// anywhere.
extern Feed passFeed;
// The version probe: one read per piece, so that reading stops after the
// read that holds the first "file" start tag, unless a token longer than
// 4 KiB is unfinished.
constexpr Feed kProbeFeed = {kXliffChunk, kXliffChunk, 4096};

// Streams the file from its start through the parser. After each piece
// the loop ends when *error (if given) is set, with that error, or when
// *found (if given) is set, with 0. Result otherwise: 0 after the last
// piece, a read failure's own code, GT_ERR_NO_MEMORY when the parser runs
// out of memory (the file may well be sound), or GT_ERR_BAD_MSG_FILE when
// the parser refuses the XML.
int32_t readLoop(ZED_File file, const XmlParser &parser, const Feed &feed,
                 const int32_t *error, const bool *found, CheckSink *sink);

// One pass of a load with parser (pass->parser is its parser): installs
// the element handlers with state (which begins with pass) as user data
// and runs the reading loop, which ends at the pass's first error. The passes install their character-data handler
// only while a "source" is open, so that the parser reports no other text.
int32_t runPass(ZED_File file, const XmlParser &parser, PassState *pass,
                XML_StartElementHandler start, XML_EndElementHandler end);

#endif  // GLOT_XLIFF_READ_H
