// The loader's second pass and the table build.
#ifndef GLOT_XLIFF_FILL_H
#define GLOT_XLIFF_FILL_H

#include <cstdint>

#include "catalog/xliff_read.h"
#include "catalog/xliff_scan.h"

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

// Runs both passes and builds a table that is not registered. *table is
// written only once the table is allocated (null if that fails) and is
// null again on every later failure. With a sink, the first problem is
// recorded in sink->report; with a visitor, the first pass shows it every
// complete message.
int32_t loadTable(const char *path, bool raw, MessageTable **table, CheckSink *sink,
                  const MessageVisitor *visitor = nullptr);

int32_t _GTLoadMessages(const char *path, MessageTable **table, bool raw);

#endif  // GLOT_XLIFF_FILL_H
