// The loader's first pass: checks the structure and measures the table.
#ifndef GLOT_XLIFF_SCAN_H
#define GLOT_XLIFF_SCAN_H

#include <cstdint>

#include "catalog/xliff_read.h"

// The catalog check's visitor of complete messages.
struct MessageVisitor {
  GTMessageVisitFn fn;
  void *context;
};

class VisitText;

struct ScanState {
  PassState pass;         // pass.msgNum: the open trans-unit, for reports
  int32_t depth;          // elements open
  ElementID open[kOpenKept];  // their IDs, outermost first (never deeper than 6)
  ElementID curElement;   // last opened, or the parent restored at an end
  uint32_t xliffSeen;
  uint32_t fileSeen;
  uint32_t headerSeen;
  uint32_t bodySeen;
  uint32_t sourceSeen;    // the current trans-unit has its "source"
  int32_t maxMsgNum;      // largest number so far
  uint64_t textSize;      // bytes the text area needs
  uint32_t ctxInSource;   // a "context" is open directly inside "source"
  VisitText *visit;       // null unless a check visits the messages
};

// Zeroes scan and sets it up for one pass with parser.
void scanInit(ScanState *scan, bool raw, const XmlParser &parser, CheckSink *sink);

// Runs the first pass over the file with parser, showing each complete message to
// visitor (when not null). Result: 0, or the first problem (with a sink,
// the report says where and why).
int32_t scanPass(ZED_File file, const XmlParser &parser, ScanState *scan,
                 const MessageVisitor *visitor);

#endif  // GLOT_XLIFF_SCAN_H
