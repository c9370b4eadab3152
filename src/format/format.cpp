// The format driver: the six formatting entry points, the format
// description and the check, and the preparation they share. A call
// converts the format to UCS-2, checks it, numbers the argument slots
// (or takes all three from this thread's cache), copies the arguments and
// hands all to buildBuffer.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "format/engine.h"
#include "format/format_cache.h"
#include "format/slots.h"
#include "core/glot_internal.h"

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

// A converted and checked format, owned by one call. One block holds the
// parameter array, the UCS-2 format and, for the variadic entry points,
// room in which the slots of a typical call fit. The array is sized for
// the most positions the format could hold (no more than its "%" signs,
// nor than a fifth of its units), so it never grows; a UTF-8 sequence
// never yields more UCS-2 units than it has bytes, and a "%" byte always
// becomes one "%" unit.
//
// A format from the cache needs no block: its slot room is on the stack
// when it fits there.
constexpr size_t kSlotAlign = alignof(long double);
constexpr size_t kSlotRoomBase = 128;      // bytes of slot room for every call
constexpr size_t kSlotRoomPerPosition = 32;
constexpr size_t kStackRoomBytes = 1024;

struct Job {
  ZedBlock<char> block;
  const GTParameter *params = nullptr;
  const GTUChar *format = nullptr;
  size_t units = 0;          // of the format, before its terminator
  char *slotRoom = nullptr;  // aligned for any slot copy
  size_t slotRoomBytes = 0;
  size_t slotCount = 0;
  alignas(kSlotAlign) char stackRoom[kStackRoomBytes];
};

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

size_t positionCount(const GTParameter *params) {
  size_t n = 0;
  while (params[n].form != nullptr) ++n;
  return n;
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

const char *markerName(uint32_t id) { return id == FT_ENCODE_ON ? "N" : "O"; }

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

// ------------------------------------------------------------ format check

// Bytes and UCS-2 units of the UTF-8 sequence at s: a well-formed one
// gives 1 unit (2 above U+FFFF); an ill-formed one gives its maximal
// subpart, which a converter replaces by one U+FFFD.
size_t utf8Step(const unsigned char *s, size_t *units) {
  unsigned char c = s[0];
  *units = 1;
  size_t n;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (c < 0xC2) return 1;
  if (c <= 0xDF) n = 2;
  else if (c <= 0xEF) n = 3, low = c == 0xE0 ? 0xA0 : 0x80, high = c == 0xED ? 0x9F : 0xBF;
  else if (c <= 0xF4) n = 4, low = c == 0xF0 ? 0x90 : 0x80, high = c == 0xF4 ? 0x8F : 0xBF;
  else return 1;
  for (size_t k = 1; k < n; ++k) {
    unsigned char lo = k == 1 ? low : 0x80, hi = k == 1 ? high : 0xBF;
    if (s[k] < lo || s[k] > hi) return k;
  }
  if (n == 4) *units = 2;
  return n;
}

// Bytes of UTF-8 that make up the first `units` UCS-2 units of text.
size_t utf8Offset(const char *text, size_t units) {
  const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
  size_t i = 0;
  for (size_t u = 0; u < units && s[i] != 0;) {
    size_t step;
    i += utf8Step(s + i, &step);
    u += step;
  }
  return i;
}

struct ReasonRow {
  int32_t reason;
  const char *text;
};

const ReasonRow kReasons[] = {
    {GT_FMT_OK, ""},
    {GT_FMT_BAD_TEXT, "the format cannot be converted to UCS-2"},
    {GT_FMT_BAD_SPEC, "'%' begins no conversion specification (write %% for a percent sign)"},
    {GT_FMT_WIDTH_TOO_LARGE, "the width does not fit in 32 bits"},
    {GT_FMT_PRECISION_TOO_LARGE, "the precision does not fit in 32 bits"},
    {GT_FMT_NO_POSITION, "the conversion specification has no [position]"},
    {GT_FMT_BAD_POSITION, "the position is not a number of 1 or more in brackets"},
    {GT_FMT_POSITION_TOO_LARGE, "the position is larger than the format's number of conversions"},
    {GT_FMT_UNKNOWN_FORM, "the conversion names no known form"},
    {GT_FMT_DUPLICATE_POSITION, "the position is used twice"},
    {GT_FMT_MISSING_POSITION, "a position below the largest is not used"},
    {GT_FMT_BAD_FORM_TYPES, "the form's type list does not give its argument count"},
    {GT_FMT_TOO_MANY_SLOTS, "the format needs more argument slots than fit in 32 bits"},
    {GT_FMT_NO_MEMORY, "out of memory"},
};

const char *reasonText(int32_t reason) {
  for (const ReasonRow &r : kReasons)
    if (r.reason == reason) return r.text;
  return "unknown reason";
}

// The result's text: the reason, with the position or the form's name.
void describeProblem(GTFormatCheck *result, const char *name) {
  const char *base = reasonText(result->reason);
  size_t room = sizeof result->text;
  switch (result->reason) {
    case GT_FMT_UNKNOWN_FORM:
      // An empty name: the flags, width, precision or size run into "[".
      if (name[0] == '\0')
        snprintf(result->text, room, "the conversion names no form: a name such as d or s must "
                                     "follow its flags, before the [position]");
      else
        snprintf(result->text, room, "the conversion names no known form '%s'", name);
      break;
    case GT_FMT_DUPLICATE_POSITION:
      snprintf(result->text, room, "position %u is used twice", result->position);
      break;
    case GT_FMT_MISSING_POSITION:
      snprintf(result->text, room, "position %u is not used", result->position);
      break;
    case GT_FMT_POSITION_TOO_LARGE:
      if (result->position != 0) {
        snprintf(result->text, room, "position %u is larger than the format's number of conversions",
                 result->position);
        break;
      }
      snprintf(result->text, room, "the position does not fit in 32 bits");
      break;
    default:
      snprintf(result->text, room, "%s", base);
  }
}

}  // namespace

extern "C" {

GT_API const char *GTFormatReasonText(int32_t reason) { return reasonText(reason); }

GT_API int32_t GTCheckFormat(const char *format, const formTable *table, GTFormatCheck *result) {
  if (result == nullptr) return GT_ERR_BAD_ARGUMENT;
  *result = GTFormatCheck{};
  if (!glotReady()) return result->code = GT_ERR_NOT_INITIALIZED;
  if (format == nullptr) return result->code = GT_ERR_BAD_ARGUMENT;
  size_t bytes = strlen(format);
  FormatScan scan = scanFormat(format, bytes);
  Job job;
  FormatProblem problem{};
  int32_t rc = prepareFresh(format, scan, table, false, false, &job, &problem);
  result->code = rc;
  if (rc == GT_SUCCESS) return rc;
  result->reason = problem.reason;
  result->position = static_cast<uint32_t>(problem.position);
  result->offset = utf8Offset(format, problem.offset);
  describeProblem(result, problem.name);
  return rc;
}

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
