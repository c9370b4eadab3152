// The loader's second pass.
#ifndef GLOT_XLIFF_FILL_H
#define GLOT_XLIFF_FILL_H

#include <cstdint>

#include "catalog/xliff_read.h"

// Fills the block measured by the first pass. Every write is checked
// against textEnd, so a file that changed between the passes can only fail
// the load, never write outside the block.
struct FillState {
  PassState pass;         // pass.msgNum: the trans-unit being filled
  bool inText;            // character data goes into the message
  MessageTable *table;
  char **msgArray;        // the block's slots 0..table->msgCount
  char *writePtr;         // next free byte of the text area
  char *textEnd;          // one past the text area
  bool sourceSeen;        // the open trans-unit has had its "source"
  bool ctxInSource;       // inText was suspended by a "context"
  int32_t depth;          // elements open
  ElementID open[kOpenKept];  // the IDs of the outermost of them
};

// Sets fill up for the second pass with parser over the block of t
// (t->msgArray, its slots 0..t->msgCount followed by textSize zeroed
// bytes).
void fillInit(FillState *fill, bool raw, XML_Parser parser, CheckSink *sink, MessageTable *t,
              uint64_t textSize);

// Runs the second pass over the file with parser (fill->pass.parser).
// Result: 0 once every byte of the block is filled as measured, or the
// first problem (GT_ERR_BAD_MSG_FILE when the file changed since the
// first pass).
int32_t fillPass(ZED_File file, const XmlParser &parser, FillState *fill);

#endif  // GLOT_XLIFF_FILL_H
