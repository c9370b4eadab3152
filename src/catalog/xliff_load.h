// The XLIFF load: read, measure, fill, register.
#ifndef GLOT_XLIFF_LOAD_H
#define GLOT_XLIFF_LOAD_H

#include <cstdint>

#include "catalog/xliff_read.h"
#include "catalog/xliff_scan.h"

// Runs both passes and builds a table that is not registered. *table is
// written only once the table is allocated (null if that fails) and is
// null again on every later failure. With a sink, the first problem is
// recorded in sink->report; with a visitor, the first pass shows it every
// complete message.
int32_t loadTable(const char *path, bool raw, MessageTable **table, CheckSink *sink,
                  const MessageVisitor *visitor = nullptr);

// loadTable, then the table registered; on failure nothing is.
int32_t _GTLoadMessages(const char *path, MessageTable **table, bool raw);

#endif  // GLOT_XLIFF_LOAD_H
