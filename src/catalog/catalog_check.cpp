// The catalog check: runs the loader's two passes on a message file and
// reports the first problem, without registering anything. Because it is
// the loader's own code with a report attached, its result code is the
// one a load of the same file in the same mode gives (a load can also
// fail when the registry node cannot be allocated, which the check never
// allocates).
#include <cstring>

#include "catalog/compiled.h"
#include "glot.h"
#include "catalog/msgtable.h"
#include "catalog/xliff_load.h"
#include "catalog/xliff_read.h"
#include "catalog/xliff_scan.h"

extern "C" GT_API int32_t GTCheckMessageFileVisit(const char *path, bool raw, GTCheckReport *report,
                                                  GTMessageVisitFn visit, void *context) {
  if (int32_t rc = compiledCheck(path, raw, report, visit, context); rc != kNotCompiled) return rc;
  if (report == nullptr) return GT_ERR_BAD_ARGUMENT;
  memset(report, 0, sizeof *report);
  CheckSink sink;
  memset(&sink, 0, sizeof sink);
  sink.report = report;
  MessageTable *table = nullptr;
  MessageVisitor visitor = {visit, context};
  int32_t rc = loadTable(path, raw, &table, &sink, &visitor);
  MsgTableList::freeTable(table);
  if (rc != GT_SUCCESS && report->reason[0] == '\0')
    strcpy(report->reason, "the file cannot be loaded");
  if (rc == GT_SUCCESS) memset(report, 0, sizeof *report);
  report->code = rc;
  return rc;
}

extern "C" GT_API int32_t GTCheckMessageFile(const char *path, bool raw, GTCheckReport *report) {
  return GTCheckMessageFileVisit(path, raw, report, nullptr, nullptr);
}
