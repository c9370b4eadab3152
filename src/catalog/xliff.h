// The XLIFF message-file reader: element map, the two passes of the
// loader and their records. Shared by the loader, the version probe and
// the catalog check, so that all three apply the same rules.
#ifndef GLOT_XLIFF_H
#define GLOT_XLIFF_H

#include <expat.h>

#include <cstdint>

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

// The first row whose name equals name byte for byte; for a name not in
// the map, the end row's EL_NONE and -1.
void mapElmtName(const char *name, ElementID *id, int32_t *depth);

// The value of the first attribute called name in the parser's list
// (name, value, ..., null), or null.
const char *getAttrValue(const XML_Char **attrs, const char *name);

// Rewrites the escapes \\ \t \r \n \" of a text in place, up to its first
// NUL, and clears the bytes the text lost, so it stays NUL-terminated.
void handleEscape(char *text);

// Reads a message number as atoi would (leading white space, a sign,
// digits up to the first other character). False unless the value is
// 1 to INT32_MAX: numbers beyond the signed 32-bit range are refused
// rather than wrapped, so no text can alias another number.
bool parseMsgNum(const char *text, int32_t *num);

// Where a catalog check collects the first problem; loads pass null and
// never format a reason.
struct CheckSink {
  GTCheckReport *report;
  char rootVersion[32];  // "version" of an XLIFF 2 root, else empty
  uint32_t rootLine;     // place of that root
  uint32_t rootColumn;
};

// Sets *error to code (first error only), stops the parser and, with a
// sink, records the parser's place (when parser is not null), msgNum and
// the reason.
void passFail(int32_t *error, XML_Parser parser, CheckSink *sink, int32_t code,
              uint32_t msgNum, const char *fmt, ...) __attribute__((format(printf, 6, 7)));

// First pass: checks the structure and measures the table.
struct ScanState {
  bool rawMode;
  int32_t error;          // first error; once set the pass is over
  int32_t depth;          // elements open
  ElementID curElement;   // last opened, or the parent restored at an end
  uint32_t xliffSeen;
  uint32_t fileSeen;
  uint32_t headerSeen;
  uint32_t bodySeen;
  uint32_t sourceSeen;    // the current trans-unit has its "source"
  int32_t maxMsgNum;      // largest number so far
  uint64_t textSize;      // bytes the text area needs
  uint32_t ctxInSource;   // a "context" is open directly inside "source"
  int32_t curMsgNum;      // number of the open trans-unit, for reports
  XML_Parser parser;
  CheckSink *sink;        // null outside a catalog check
};

// Second pass: fills the block measured by the first. Every write is
// checked against textEnd, so a file that changed between the passes can
// only fail the load, never write outside the block.
struct FillState {
  bool rawMode;
  int32_t error;
  bool inText;            // character data goes into the message
  MessageTable *table;
  char **msgArray;        // the block's slots 0..table->msgCount
  int32_t msgNum;         // the open trans-unit; 0 outside one
  char *writePtr;         // next free byte of the text area
  char *textEnd;          // one past the text area
  bool sourceSeen;        // the open trans-unit has had its "source"
  bool ctxInSource;       // inText was suspended by a "context"
  XML_Parser parser;
  CheckSink *sink;
};

void XMLCALL startElement1(void *data, const XML_Char *name, const XML_Char **attrs);
void XMLCALL endElement1(void *data, const XML_Char *name);
void XMLCALL characterData1(void *data, const XML_Char *s, int len);
void XMLCALL startElement2(void *data, const XML_Char *name, const XML_Char **attrs);
void XMLCALL endElement2(void *data, const XML_Char *name);
void XMLCALL characterData2(void *data, const XML_Char *s, int len);

// Runs both passes and builds a table that is not registered. *table is
// written only once the table is allocated (null if that fails) and is
// null again on every later failure. With a sink, the first problem is
// recorded in sink->report.
int32_t loadTable(const char *path, bool raw, MessageTable **table, CheckSink *sink);

int32_t _GTLoadMessages(const char *path, MessageTable **table, bool raw);

#endif  // GLOT_XLIFF_H
