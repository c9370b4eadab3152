// The format check in words: GTCheckFormat's place and reason of a
// refused format, and the texts of the reasons.
#include <cstdio>
#include <cstring>

#include "format/driver.h"

namespace {

// GT_FORMAT_REASON_LIST expands to one case per reason, so a reason added to that list gets its
// text here without an edit.
const char *reasonText(int32_t reason) {
  switch (reason) {
#define GT_REASON_TEXT_(name, value, text) \
  case name:                               \
    return text;
    GT_FORMAT_REASON_LIST(GT_REASON_TEXT_)
#undef GT_REASON_TEXT_
    default:
      return "unknown reason";
  }
}

// The result's text: the reason, with the position or the form's name.
void writeText(GTFormatCheck *result, const char *name) {
  const char *base = reasonText(result->reason);
  // snprintf cuts a long form name to this room and still terminates the text.
  size_t room = sizeof result->text;
  switch (result->reason) {
    // Only this reason reads name, which must then be non-null.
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
      // Position 0 stands for a number too large to store, so it gets the text without a number.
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

// Turns an offset in UCS-2 units into a byte offset by decoding onward from where the last call
// stopped. Offsets must therefore be asked in ascending order: a smaller one returns the current
// place, not an earlier one.
size_t ByteOffsets::at(size_t units) {
  while (unit_ < units && text_[byte_] != 0) {
    unsigned char c = text_[byte_];
    size_t n = 1, step = 1;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      // The narrowed second byte excludes overlong forms (after E0 and F0), surrogates (after ED)
      // and values above U+10FFFF (after F4).
      n = 3, low = c == 0xE0 ? 0xA0 : 0x80, high = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 4, low = c == 0xF0 ? 0x90 : 0x80, high = c == 0xF4 ? 0x8F : 0xBF;
    }
    size_t k = 1;
    for (; k < n; ++k) {
      unsigned char lo = k == 1 ? low : 0x80, hi = k == 1 ? high : 0xBF;
      // The terminating zero is below every lower bound, so a sequence cut off by the end of the
      // text stops here and is never read past.
      if (text_[byte_ + k] < lo || text_[byte_ + k] > hi) break;
    }
    // A complete four-byte sequence counts as two units, a surrogate pair; everything else counts
    // as one. E2 82 41 stops at k = 2, giving one unit for two bytes, and 41 is then decoded by
    // itself.
    if (k == n && n == 4) step = 2;
    byte_ += k;  // a maximal subpart of an ill-formed sequence is one U+FFFD
    unit_ += step;
  }
  return byte_;
}

void describeProblem(const char *format, int32_t code, const FormatProblem &problem,
                     GTFormatCheck *result) {
  *result = GTFormatCheck{};
  result->code = code;
  if (code == GT_SUCCESS) return;
  result->reason = problem.reason;
  result->position = static_cast<uint32_t>(problem.position);
  result->offset = ByteOffsets(format).at(problem.offset);
  writeText(result, problem.name);
}

extern "C" {

GT_API const char *GTFormatReasonText(int32_t reason) { return reasonText(reason); }

GT_API int32_t GTCheckFormat(const char *format, const formTable *table, GTFormatCheck *result) {
  if (result == nullptr) return GT_ERR_BAD_ARGUMENT;
  *result = GTFormatCheck{};
  // From here on each failure is also stored in result->code, so the record and the return value
  // agree.
  if (!glotReady()) return result->code = GT_ERR_NOT_INITIALIZED;
  if (format == nullptr) return result->code = GT_ERR_BAD_ARGUMENT;
  Job job;
  FormatProblem problem{};
  int32_t rc = prepareChecked(format, table, &job, &problem);
  describeProblem(format, rc, problem, result);
  return rc;
}

}  // extern "C"
