// The catalog check: runs the loader's two passes on a message file and
// reports the first problem, without registering anything. Because it is
// the loader's own code with a report attached, its result code is the
// one a load of the same file in the same mode gives (a load can also
// fail when the registry node cannot be allocated, which the check never
// allocates). The problems the first pass goes past (message numbers met
// again, which only the second pass refuses) are collected on the way and
// handed over at the end.
#include <cstdio>
#include <cstring>
#include <vector>

#include "catalog/compiled.h"
#include "glot.h"
#include "catalog/msgtable.h"
#include "catalog/xliff_load.h"
#include "catalog/xliff_read.h"
#include "catalog/xliff_scan.h"

namespace {

bool sameProblem(const Repeat &r, const GTCheckReport &report) {
  return report.code == GT_ERR_BAD_MSG_FILE && report.line == r.line &&
         report.column == r.column && report.msgNumber == static_cast<uint32_t>(r.number);
}

// Hands each repeat but the one the report names to problem, in file order.
void handRepeats(const std::vector<Repeat> &repeats, const GTCheckReport &report,
                 GTProblemVisitFn problem, void *context) {
  for (const Repeat &r : repeats) {
    if (sameProblem(r, report)) continue;
    GTCheckReport p;
    memset(&p, 0, sizeof p);
    p.code = GT_ERR_BAD_MSG_FILE;
    p.line = r.line;
    p.column = r.column;
    p.msgNumber = static_cast<uint32_t>(r.number);
    Reason why;
    repeatReason(r.number, &why);
    snprintf(p.reason, sizeof p.reason, "%s", why.text);
    problem(context, &p);
  }
}

int32_t checkXliff(const char *path, bool raw, GTCheckReport *report, GTMessageVisitFn visit,
                   GTProblemVisitFn problem, void *context) {
  memset(report, 0, sizeof *report);
  CheckSink sink;
  memset(&sink, 0, sizeof sink);
  sink.report = report;
  std::vector<Repeat> repeats;
  MessageVisitor visitor = {visit, context, problem != nullptr ? &repeats : nullptr};
  MessageTable *table = nullptr;
  int32_t rc = loadTable(path, raw, &table, &sink, &visitor);
  MsgTableList::freeTable(table);
  if (rc != GT_SUCCESS && report->reason[0] == '\0')
    strcpy(report->reason, "the file cannot be loaded");
  if (rc == GT_SUCCESS) memset(report, 0, sizeof *report);
  report->code = rc;
  // A file that loads has no repeats; one read again after a change may
  // have had some in its first read, which are not handed over.
  if (rc != GT_SUCCESS && problem != nullptr) handRepeats(repeats, *report, problem, context);
  return rc;
}

}  // namespace

extern "C" GT_API int32_t GTCheckMessageFileProblems(const char *path, bool raw,
                                                     GTCheckReport *report,
                                                     GTMessageVisitFn visit,
                                                     GTProblemVisitFn problem, void *context) {
  if (int32_t rc = compiledCheck(path, raw, report, visit, context); rc != kNotCompiled) return rc;
  if (report == nullptr) return GT_ERR_BAD_ARGUMENT;
  return checkXliff(path, raw, report, visit, problem, context);
}

extern "C" GT_API int32_t GTCheckMessageFileVisit(const char *path, bool raw, GTCheckReport *report,
                                                  GTMessageVisitFn visit, void *context) {
  return GTCheckMessageFileProblems(path, raw, report, visit, nullptr, context);
}

extern "C" GT_API int32_t GTCheckMessageFile(const char *path, bool raw, GTCheckReport *report) {
  return GTCheckMessageFileProblems(path, raw, report, nullptr, nullptr, nullptr);
}
