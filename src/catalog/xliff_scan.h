// The loader's first pass: checks the structure and measures the table.
#ifndef GLOT_XLIFF_SCAN_H
#define GLOT_XLIFF_SCAN_H

#include <cstdint>
#include <vector>

#include "catalog/xliff_read.h"

// A message number met again in the first pass: the place of its
// "trans-unit" start tag.
struct Repeat {
  uint32_t line;
  uint32_t column;
  int32_t number;
};

// What a catalog check watches in the first pass: each complete message
// (fn, when not null) and each message number met again (appended to
// repeats, when not null). The first pass does not stop at a repeat;
// the second one does, at the first.
struct MessageVisitor {
  GTMessageVisitFn fn;
  void *context;
  std::vector<Repeat> *repeats;
};

class CheckWalk;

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
  CheckWalk *walk;        // null unless a check watches the pass
};

// Zeroes scan and sets it up for one pass with parser.
void scanInit(ScanState *scan, bool raw, const XmlParser &parser, CheckSink *sink);

// Runs the first pass over the file with parser, showing what visitor
// watches (when not null). Result: 0, or the first problem (with a sink,
// the report says where and why).
int32_t scanPass(ZED_File file, const XmlParser &parser, ScanState *scan,
                 const MessageVisitor *visitor);

#endif  // GLOT_XLIFF_SCAN_H
