// The output walk of a checked format: literal text, "%%" and formatter
// calls into the caller's buffer, counting on past its end.
#include <cstring>

#include "format/engine.h"
#include "formatters/formatters.h"

namespace {

// One walk's output. Invariants: while overflow is clear, written == total
// and total + 1 <= capacity (the terminator always has room); once it is
// set nothing more is stored in out.
class Sink {
 public:
  Sink(GTUChar *out, size_t capacity)
      : out_(out), capacity_(capacity), overflow_(capacity == 0) {}

  // Room for the next conversion, its terminator included; 0 once full.
  size_t room() const { return overflow_ || capacity_ <= total_ ? 0 : capacity_ - total_; }
  GTUChar *position() const { return out_ == nullptr ? nullptr : out_ + written_; }

  // Literal units: written while they fit with the terminator, then only
  // counted.
  void put(const GTUChar *units, size_t n) {
    total_ += n;
    if (overflow_) return;
    size_t fits = capacity_ - 1 - written_;  // capacity_ > written_ while clear
    if (n > fits) {
      n = fits;
      overflow_ = true;
    }
    putUnits(out_ + written_, units, n);
    written_ += n;
  }

  // Accounts a formatter's result: n units produced (or needed) in room.
  void converted(int32_t rc, size_t room, size_t n) {
    total_ += n;
    if (overflow_) return;
    if (rc == GT_SUCCESS && n < room) {
      written_ += n;
      return;
    }
    // Too small, or a text that leaves no room for the terminator.
    if (rc == GT_ERR_BUFFER_TOO_SMALL || n > 0) overflow_ = true;
  }

  int32_t finish(size_t *length) {
    if (capacity_ > 0) out_[written_] = 0;
    *length = total_;
    return overflow_ ? GT_ERR_BUFFER_TOO_SMALL : GT_SUCCESS;
  }

  int32_t fail(int32_t rc, size_t *length) {
    if (capacity_ > 0) out_[0] = 0;
    *length = 0;
    return rc;
  }

 private:
  GTUChar *out_;
  size_t capacity_;
  size_t total_ = 0;    // units the text needs so far, without terminator
  size_t written_ = 0;  // units stored in out
  bool overflow_;
};

// Replaces a "*" amount by the int of its slot and steps past that slot.
int32_t takeAmount(int32_t amount, void **slots, size_t *slot) {
  if (amount != -2) return amount;
  return *static_cast<const int32_t *>(slots[(*slot)++]);
}

// Runs one conversion; a result other than GT_SUCCESS or
// GT_ERR_BUFFER_TOO_SMALL ends the walk.
int32_t convert(const GTParameter &p, GTEncodeFn encoder, void *callerContext, void **slots,
                size_t available, Sink *sink) {
  size_t slot = static_cast<size_t>(p.argIndex);
  if (p.argIndex < 0 || slot > available || slotsTaken(p) > available - slot)
    return GT_ERR_BAD_ARGUMENT;
  int32_t width = takeAmount(p.width, slots, &slot);
  int32_t precision = takeAmount(p.precision, slots, &slot);
  size_t room = sink->room();
  size_t n = 0;
  int32_t rc = GT_SUCCESS;
  if (p.form->formatter != nullptr) {
    n = room;
    rc = p.form->formatter(p.form->name, width, precision, p.flags, encoder, callerContext,
                           slots + slot, &n, sink->position());
  }
  sink->converted(rc, room, n);
  return rc == GT_ERR_BUFFER_TOO_SMALL ? GT_SUCCESS : rc;
}

}  // namespace

int32_t buildBuffer(char *spare, const GTParameter *params, GTEncodeFn encoder,
                    void *callerContext, size_t *length, GTUChar *out, const GTUChar *format,
                    void **slots) {
  return buildBuffer(spare, params, encoder, callerContext, length, out, format,
                     GTUCS2strlen(format), slots);
}

int32_t buildBuffer(char * /*spare*/, const GTParameter *params, GTEncodeFn encoder,
                    void *callerContext, size_t *length, GTUChar *out, const GTUChar *format,
                    size_t units, void **slots) {
  Sink sink(out, *length);
  size_t available = slotVectorLength(slots);
  const GTUChar *end = format + units;
  for (const GTUChar *p = format; p < end;) {
    if (p[0] != '%') {
      size_t run = literalRun(p, end);
      sink.put(p, run);
      p += run;
      continue;
    }
    if (p[1] == '%') {
      sink.put(p, 1);
      p += 2;
      continue;
    }
    const GTParameter &param = params[getConvSpecOrder(&p) - 1];
    if (isMarker(param)) continue;
    int32_t rc = convert(param, encoder, callerContext, slots, available, &sink);
    if (rc != GT_SUCCESS) return sink.fail(rc, length);
  }
  return sink.finish(length);
}
