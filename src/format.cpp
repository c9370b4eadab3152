// The format driver: the exported formatting functions and the format
// description. A call converts the format to UCS-2, checks it, numbers the
// argument slots, copies the arguments and hands all to buildBuffer.
#include <cstdarg>
#include <cstring>

#include "engine.h"
#include "formatters.h"
#include "glot_internal.h"

namespace {

// A converted and checked format, owned by one call.
struct Job {
  ZedBlock<GTUChar> format;
  ZedBlock<GTParameter> params;
  size_t slotCount = 0;
};

int32_t convertFormat(const char *format, ZedBlock<GTUChar> *ucs2) {
  // A UTF-8 sequence never yields more UCS-2 units than it has bytes.
  size_t bytes = strlen(format);
  if (bytes >= SIZE_MAX / sizeof(GTUChar)) return GT_ERR_NO_MEMORY;
  size_t capacity = bytes + 1;
  ucs2->reset(static_cast<GTUChar *>(ZED_malloc(glbResHandle, capacity * sizeof(GTUChar))));
  if (ucs2->get() == nullptr) return GT_ERR_NO_MEMORY;
  return GTUTF8ToUCS2(format, &capacity, ucs2->get());
}

bool isMarker(const GTParameter &p) { return p.id == FT_ENCODE_ON || p.id == FT_ENCODE_OFF; }

// A form's type list must give exactly argCount slots (codes above
// ARG_PTR64 take none): the slots are numbered by argCount and filled by
// the list, so a mismatch would misplace or overrun them.
bool typesMatchCount(const GTFormatter &form) {
  int64_t slots = 0;
  if (form.argTypes != nullptr)
    for (const uint32_t *t = form.argTypes; *t != 0; ++t) slots += *t <= ARG_PTR64;
  return slots == form.argCount;
}

// Numbers the slots in position order and marks FL_TAGS and FL_ENCODE.
int32_t assignSlots(GTParameter *params, bool tags, size_t *slotCount) {
  bool encoding = false;
  int64_t slots = 0;
  for (GTParameter *p = params; p->form != nullptr; ++p) {
    if (isMarker(*p)) {
      encoding = p->id == FT_ENCODE_ON;
      continue;
    }
    if (!typesMatchCount(*p->form)) return GT_ERR_BAD_ARGUMENT;
    int64_t need = (p->width == -2) + (p->precision == -2) + int64_t{p->form->argCount};
    if (need > INT32_MAX - slots) return GT_ERR_NO_MEMORY;
    p->argIndex = static_cast<int32_t>(slots);
    slots += need;
    if (tags) p->flags |= FL_TAGS;
    if (encoding) p->flags |= FL_ENCODE;
  }
  *slotCount = static_cast<size_t>(slots);
  return GT_SUCCESS;
}

int32_t prepare(const char *format, const formTable *table, bool tags, Job *job) {
  if (format == nullptr) return GT_ERR_BAD_ARGUMENT;
  int32_t rc = convertFormat(format, &job->format);
  if (rc != GT_SUCCESS) return rc;
  GTParameter *params = nullptr;
  rc = checkSyntax(job->format.get(), table, &params);
  job->params.reset(params);
  if (rc != GT_SUCCESS || params == nullptr) return rc;  // no array: no conversions
  return assignSlots(params, tags, &job->slotCount);
}

// ------------------------------------------------------------ argument copies

// How one argument is fetched from the variable arguments and how many
// bytes its copy takes (0: a string, sized by its length).
enum class Fetch : uint8_t { Int, Int64, Double, LongDouble, Pointer, Utf8, Ucs2 };

struct SlotKind {
  Fetch fetch;
  uint8_t size;
  uint8_t align;
};

constexpr SlotKind kAmount = {Fetch::Int, 4, 4};  // a "*" width or precision

SlotKind slotKind(uint32_t type, int32_t flags) {
  switch (type) {
    case ARG_CHAR:
      return (flags & FL_LONG) != 0 ? SlotKind{Fetch::Int, 2, 2} : SlotKind{Fetch::Int, 1, 1};
    case ARG_UTF8STR:
      return {Fetch::Utf8, 0, 1};
    case ARG_UCS2STR:
      return {Fetch::Ucs2, 0, alignof(GTUChar)};
    case ARG_INT:
    case ARG_UINT:
      if ((flags & FL_SHORT) != 0) return {Fetch::Int, 2, 2};
      if ((flags & FL_INT64) != 0) return {Fetch::Int64, 8, alignof(int64_t)};
      return {Fetch::Int, 4, 4};
    case ARG_DOUBLE:
      if ((flags & FL_LONGDBL) != 0)
        return {Fetch::LongDouble, sizeof(long double), alignof(long double)};
      return {Fetch::Double, sizeof(double), alignof(double)};
    default:  // ARG_PTR64
      return {Fetch::Pointer, 8, alignof(uint64_t)};
  }
}

// All slot copies of a call in one block: the slot array (slotCount + 1
// pointers, the last null), then every copy at its own alignment. Used
// twice: without a block it only measures, with one it fills.
class SlotWriter {
 public:
  explicit SlotWriter(size_t slotCount) : used_((slotCount + 1) * sizeof(void *)) {}
  SlotWriter(size_t slotCount, void *block)
      : base_(static_cast<char *>(block)), used_((slotCount + 1) * sizeof(void *)) {
    slots()[slotCount] = nullptr;
  }

  size_t bytes() const { return used_; }
  bool tooBig() const { return tooBig_; }
  void **slots() const { return reinterpret_cast<void **>(base_); }

  // Room for the next slot's copy; null while measuring.
  void *reserve(size_t size, size_t align) {
    size_t at = (used_ + align - 1) / align * align;
    if (at < used_ || size > SIZE_MAX - at) {
      tooBig_ = true;
      return nullptr;
    }
    used_ = at + size;
    if (base_ == nullptr) return nullptr;
    void *p = base_ + at;
    slots()[next_++] = p;
    return p;
  }

  void putBytes(const void *src, size_t size, size_t align) {
    if (void *p = reserve(size, align)) memcpy(p, src, size);
  }

 private:
  char *base_ = nullptr;
  size_t used_;
  size_t next_ = 0;
  bool tooBig_ = false;
};

template <typename T>
void putValue(SlotWriter *w, T value) {
  w->putBytes(&value, sizeof value, alignof(T));
}

// An int argument stored in its low 1, 2 or 4 bytes.
void putInt(SlotWriter *w, int value, uint8_t size) {
  if (size == 1)
    putValue(w, static_cast<uint8_t>(value));
  else if (size == 2)
    putValue(w, static_cast<uint16_t>(value));
  else
    putValue(w, static_cast<int32_t>(value));
}

void fetchOne(SlotKind kind, va_list *ap, SlotWriter *w) {
  switch (kind.fetch) {
    case Fetch::Int:
      putInt(w, va_arg(*ap, int), kind.size);
      break;
    case Fetch::Int64:
      putValue(w, static_cast<int64_t>(va_arg(*ap, long long)));
      break;
    case Fetch::Double:
      putValue(w, va_arg(*ap, double));
      break;
    case Fetch::LongDouble:
      putValue(w, va_arg(*ap, long double));
      break;
    case Fetch::Pointer:
      putValue(w, static_cast<uint64_t>(va_arg(*ap, uintptr_t)));
      break;
    case Fetch::Utf8: {
      const char *s = va_arg(*ap, const char *);
      if (s == nullptr) s = "";
      w->putBytes(s, strlen(s) + 1, 1);
      break;
    }
    case Fetch::Ucs2: {
      const GTUChar *s = va_arg(*ap, const GTUChar *);
      if (s == nullptr) s = ucs2_null;
      w->putBytes(s, (GTUCS2strlen(s) + 1) * sizeof(GTUChar), alignof(GTUChar));
      break;
    }
  }
}

// Fetches every argument in slot order: per position its "*" width, its
// "*" precision, then one argument per code of its type list.
void fetchArgs(const GTParameter *params, va_list *ap, SlotWriter *w) {
  for (const GTParameter *p = params; p != nullptr && p->form != nullptr; ++p) {
    if (isMarker(*p)) continue;
    if (p->width == -2) fetchOne(kAmount, ap, w);
    if (p->precision == -2) fetchOne(kAmount, ap, w);
    for (const uint32_t *t = p->form->argTypes; t != nullptr && *t != 0; ++t)
      if (*t <= ARG_PTR64) fetchOne(slotKind(*t, p->flags), ap, w);
  }
}

// Copies the arguments into one block: a measuring pass over a copy of
// the list, then the filling pass.
int32_t copyArgs(const Job &job, va_list ap, ZedBlock<void *> *block) {
  SlotWriter sizer(job.slotCount);
  va_list measure;
  va_copy(measure, ap);
  fetchArgs(job.params.get(), &measure, &sizer);
  va_end(measure);
  if (sizer.tooBig()) return GT_ERR_NO_MEMORY;
  block->reset(static_cast<void **>(ZED_malloc(glbResHandle, sizer.bytes())));
  if (block->get() == nullptr) return GT_ERR_NO_MEMORY;
  SlotWriter writer(job.slotCount, block->get());
  va_list fill;
  va_copy(fill, ap);
  fetchArgs(job.params.get(), &fill, &writer);
  va_end(fill);
  return GT_SUCCESS;
}

size_t vectorCount(void *const *args) {
  size_t n = 0;
  if (args != nullptr)
    while (args[n] != nullptr) ++n;
  return n;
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

}  // namespace

extern "C" {

GT_API int32_t GTvFormatStringWithPassThru(char *spare, bool tags, formTable *table,
                                           void *callerContext, size_t *length, GTUChar *out,
                                           const char *format, va_list ap) {
  if (!glotReady()) return GT_ERR_NOT_INITIALIZED;
  if (length == nullptr) return GT_ERR_BAD_ARGUMENT;
  Job job;
  int32_t rc = prepare(format, table, tags, &job);
  if (rc != GT_SUCCESS) return rc;
  ZedBlock<void *> slots;
  rc = copyArgs(job, ap, &slots);
  if (rc != GT_SUCCESS) return rc;
  return buildBuffer(spare, job.params.get(), chainEncoder(table), callerContext, length, out,
                     job.format.get(), slots.get());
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
  int32_t rc = prepare(format, table, tags, &job);
  if (rc != GT_SUCCESS) return rc;
  if (vectorCount(args) != job.slotCount) return GT_ERR_BAD_ARGUMENT;
  void *none[1] = {nullptr};
  return buildBuffer(spare, job.params.get(), chainEncoder(table), callerContext, length, out,
                     job.format.get(), args != nullptr ? args : none);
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
  int32_t rc = prepare(format, table, false, &job);
  if (rc != GT_SUCCESS) return rc;
  size_t n = 0;
  for (const GTParameter *p = job.params.get(); p != nullptr && p->form != nullptr; ++p, ++n)
    if (info != nullptr && n < *count) info[n] = describe(*p, n);
  *count = n;
  return GT_SUCCESS;
}

}  // extern "C"
