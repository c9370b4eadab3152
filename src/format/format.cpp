// The format driver: the six formatting entry points, the format
// description by position, and the preparation they share. A call
// converts the format to UCS-2, checks it, numbers the argument slots
// (or takes all three from this thread's cache), copies the arguments and
// hands all to buildBuffer.
#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "format/driver.h"
#include "format/format_cache.h"
#include "format/slots.h"

namespace {

// What one pass over the UTF-8 format tells before anything is allocated.
struct FormatScan {
  size_t bytes;
  size_t percents;  // "%" bytes: every conversion starts with one
  bool ascii;
};

FormatScan scanFormat(const char *format, size_t bytes) {
  FormatScan scan{bytes, 0, false};
  unsigned char any = 0;
  for (size_t i = 0; i < scan.bytes; ++i) {
    unsigned char c = static_cast<unsigned char>(format[i]);
    any |= c;
    scan.percents += c == '%';
  }
  scan.ascii = any < 0x80;
  return scan;
}

constexpr size_t kSlotRoomBase = 128;  // bytes of slot room for every call
constexpr size_t kSlotRoomPerPosition = 32;

size_t alignUp(size_t n) { return (n + kSlotAlign - 1) / kSlotAlign * kSlotAlign; }

int32_t allocJob(const FormatScan &scan, bool slotRoom, Job *job, GTParameter **params,
                 GTUChar **units, int32_t *capacity) {
  if (scan.bytes > SIZE_MAX / 64) return GT_ERR_NO_MEMORY;
  size_t positions = std::min(scan.percents, maxPositions(scan.bytes));
  positions = std::min(positions, static_cast<size_t>(INT32_MAX));
  size_t paramBytes = (positions + 1) * sizeof(GTParameter);
  size_t formatEnd = paramBytes + (scan.bytes + 1) * sizeof(GTUChar);
  size_t roomBytes = slotRoom ? kSlotRoomBase + kSlotRoomPerPosition * positions : 0;
  size_t roomStart = alignUp(formatEnd);
  job->block.reset(static_cast<char *>(ZED_malloc(glbResHandle, roomStart + roomBytes)));
  char *base = job->block.get();
  if (base == nullptr) return GT_ERR_NO_MEMORY;
  memset(base, 0, paramBytes);
  *params = reinterpret_cast<GTParameter *>(base);
  *units = reinterpret_cast<GTUChar *>(base + paramBytes);
  job->slotRoom = base + roomStart;
  job->slotRoomBytes = roomBytes;
  *capacity = static_cast<int32_t>(positions);
  return GT_SUCCESS;
}

// ASCII, which every UTF-8 decoder maps unit for byte, is widened here;
// any other text goes through GTUTF8ToUCS2. *count receives the units.
int32_t convertFormat(const char *format, const FormatScan &scan, GTUChar *units, size_t *count) {
  size_t capacity = scan.bytes + 1;
  if (!scan.ascii || scan.bytes > INT32_MAX) {
    int32_t rc = GTUTF8ToUCS2(format, &capacity, units);
    *count = capacity;
    return rc;
  }
  for (size_t i = 0; i < capacity; ++i) units[i] = static_cast<unsigned char>(format[i]);
  *count = scan.bytes;
  return GT_SUCCESS;
}

// A job whose format and parameters are a cached entry's; only a slot
// room too large for the stack takes a block.
int32_t jobFromCache(const CheckedFormat &e, bool slotRoom, Job *job) {
  if (slotRoom) {
    size_t roomBytes = kSlotRoomBase + kSlotRoomPerPosition * e.positions;
    job->slotRoom = job->stackRoom;
    if (roomBytes > kStackRoomBytes) {
      job->block.reset(static_cast<char *>(ZED_malloc(glbResHandle, roomBytes)));
      if (job->block.get() == nullptr) return GT_ERR_NO_MEMORY;
      job->slotRoom = job->block.get();
    }
    job->slotRoomBytes = roomBytes;
  }
  job->params = e.params;
  job->format = e.units;
  job->units = e.unitCount;
  job->slotCount = e.slotCount;
  return GT_SUCCESS;
}

// Records the reason of a failure outside the syntax check.
void noteStage(FormatProblem *problem, int32_t reason) {
  if (problem != nullptr && problem->reason == GT_FMT_OK) problem->reason = reason;
}

// Converts and checks the format into a block of its own. With a problem
// record, the reason of a failure is kept there.
int32_t prepareFresh(const char *format, const FormatScan &scan, const formTable *table,
                     bool tags, bool slotRoom, Job *job, FormatProblem *problem = nullptr) {
  int32_t capacity = 0;
  GTParameter *params = nullptr;
  GTUChar *units = nullptr;
  int32_t rc = allocJob(scan, slotRoom, job, &params, &units, &capacity);
  if (rc != GT_SUCCESS) {
    noteStage(problem, GT_FMT_NO_MEMORY);
    return rc;
  }
  rc = convertFormat(format, scan, units, &job->units);
  if (rc != GT_SUCCESS) {
    noteStage(problem, GT_FMT_BAD_TEXT);
    return rc;
  }
  ParamArray array{params, capacity, true};
  rc = checkInto(units, job->units, table, &array, problem);
  if (rc == GT_SUCCESS) {
    rc = assignSlots(params, tags, &job->slotCount);
    if (rc != GT_SUCCESS)
      noteStage(problem, rc == GT_ERR_BAD_ARGUMENT ? GT_FMT_BAD_FORM_TYPES : GT_FMT_TOO_MANY_SLOTS);
  }
  job->params = params;
  job->format = units;
  return rc;
}

// slotRoom: leave room for the variadic entry points' slot copies.
int32_t prepare(const char *format, const formTable *table, bool tags, bool slotRoom, Job *job) {
  if (format == nullptr) return GT_ERR_BAD_ARGUMENT;
  size_t bytes = strlen(format);
  bool cached = table == nullptr && cacheableFormat(bytes);
  CheckedFormat e;
  if (cached && findCheckedFormat(format, bytes, tags, &e)) return jobFromCache(e, slotRoom, job);
  FormatScan scan = scanFormat(format, bytes);
  int32_t rc = prepareFresh(format, scan, table, tags, slotRoom, job);
  if (rc == GT_SUCCESS && cached)
    keepCheckedFormat(format, bytes, tags,
                      CheckedFormat{job->params, job->format, job->units,
                                    positionCount(job->params), job->slotCount});
  return rc;
}

GTConversionInfo describe(const GTParameter &p, size_t index) {
  GTConversionInfo info{};
  info.position = static_cast<uint32_t>(index + 1);
  info.id = static_cast<int32_t>(p.id);
  info.name = isMarker(p) ? markerName(p.id) : p.form->name;
  info.argCount = isMarker(p) ? 0 : p.form->argCount;
  info.argTypes = isMarker(p) ? nullptr : p.form->argTypes;
  info.width = p.width;
  info.precision = p.precision;
  info.flags = p.flags;
  return info;
}

}  // namespace

size_t positionCount(const GTParameter *params) {
  size_t n = 0;
  while (params[n].form != nullptr) ++n;
  return n;
}

int32_t prepareChecked(const char *format, const formTable *table, Job *job,
                       FormatProblem *problem) {
  return prepareFresh(format, scanFormat(format, strlen(format)), table, false, false, job,
                      problem);
}

extern "C" {

GT_API int32_t GTvFormatStringWithPassThru(char *spare, bool tags, formTable *table,
                                           void *callerContext, size_t *length, GTUChar *out,
                                           const char *format, va_list ap) {
  if (!glotReady()) return GT_ERR_NOT_INITIALIZED;
  if (length == nullptr) return GT_ERR_BAD_ARGUMENT;
  Job job;
  int32_t rc = prepare(format, table, tags, true, &job);
  if (rc != GT_SUCCESS) return rc;
  ZedBlock<void *> own;
  void **slots = nullptr;
  rc = copyArgs(job.params, job.slotCount, job.slotRoom, job.slotRoomBytes, ap, &own, &slots);
  if (rc != GT_SUCCESS) return rc;
  return buildBuffer(spare, job.params, chainEncoder(table), callerContext, length, out,
                     job.format, job.units, slots);
}

GT_API int32_t GTvFormatString(char *spare, bool tags, size_t *length, GTUChar *out,
                               const char *format, va_list ap) {
  return GTvFormatStringWithPassThru(spare, tags, nullptr, nullptr, length, out, format, ap);
}

GT_API int32_t GTFormatString(char *spare, bool tags, size_t *length, GTUChar *out,
                              const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int32_t rc = GTvFormatStringWithPassThru(spare, tags, nullptr, nullptr, length, out, format, ap);
  va_end(ap);
  return rc;
}

GT_API int32_t GTFormatStringWithPassThru(char *spare, bool tags, formTable *table,
                                          void *callerContext, size_t *length, GTUChar *out,
                                          const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int32_t rc =
      GTvFormatStringWithPassThru(spare, tags, table, callerContext, length, out, format, ap);
  va_end(ap);
  return rc;
}

GT_API int32_t GTvpFormatStringWithPassThru(char *spare, bool tags, formTable *table,
                                            void *callerContext, size_t *length, GTUChar *out,
                                            const char *format, void **args) {
  if (!glotReady()) return GT_ERR_NOT_INITIALIZED;
  if (length == nullptr) return GT_ERR_BAD_ARGUMENT;
  Job job;
  int32_t rc = prepare(format, table, tags, false, &job);
  if (rc != GT_SUCCESS) return rc;
  if (slotVectorLength(args) != job.slotCount) return GT_ERR_BAD_ARGUMENT;
  void *none[1] = {nullptr};
  return buildBuffer(spare, job.params, chainEncoder(table), callerContext, length, out,
                     job.format, job.units, args != nullptr ? args : none);
}

GT_API int32_t GTvpFormatString(char *spare, bool tags, size_t *length, GTUChar *out,
                                const char *format, void **args) {
  return GTvpFormatStringWithPassThru(spare, tags, nullptr, nullptr, length, out, format, args);
}

GT_API int32_t GTDescribeFormat(const char *format, formTable *table, GTConversionInfo *info,
                                size_t *count) {
  if (!glotReady()) return GT_ERR_NOT_INITIALIZED;
  if (count == nullptr) return GT_ERR_BAD_ARGUMENT;
  Job job;
  int32_t rc = prepare(format, table, false, false, &job);
  if (rc != GT_SUCCESS) return rc;
  size_t n = 0;
  for (const GTParameter *p = job.params; p->form != nullptr; ++p, ++n)
    if (info != nullptr && n < *count) info[n] = describe(*p, n);
  *count = n;
  return GT_SUCCESS;
}

}  // extern "C"
