// The floating-point formatter of the form f.
//
// The conversion specification is turned back into a printf format and
// the platform's snprintf renders the whole text (digits, rounding, sign,
// fill); the bytes are then widened to UCS-2 units. Ordinary renderings,
// every double at the default precision included, fit a stack buffer. A
// longer one (widths and precisions go up to INT_MAX) is measured first
// and, when it fits the output, rendered straight into the output's
// memory and widened in place, so no size needs the heap and nothing
// lands past the room. A rendering that the C library cannot make (it
// takes heap memory for thousands of digits) is GT_ERR_NO_MEMORY, never a
// text it did not write.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "formatters/formatters.h"

namespace {

constexpr size_t kFormatMax = 32;  // "%-0#+ " + 10 width digits + "." + 10 digits + "Lf"
constexpr size_t kTextMax = 512;   // ordinary renderings (any double at the
                                   // default precision), terminator included

// Fraction digits past which the exact decimal expansion of every finite
// value is zero: the smallest subnormal is 2^(MIN_EXP - MANT_DIG). The
// platform prints exact expansions, so a longer precision only appends
// zeros; it is never handed to snprintf, whose count is an int.
constexpr int32_t kDoubleExactDigits = DBL_MANT_DIG - DBL_MIN_EXP;
constexpr int32_t kLongExactDigits = LDBL_MANT_DIG - LDBL_MIN_EXP;

// The argument: a double, or with FL_LONGDBL a long double.
struct FloatArg {
  bool isLong;
  double d;
  long double ld;
};

FloatArg readArg(const void *value, int32_t flags) {
  FloatArg v{(flags & FL_LONGDBL) != 0, 0.0, 0.0L};
  if (v.isLong)
    memcpy(&v.ld, value, sizeof v.ld);
  else
    memcpy(&v.d, value, sizeof v.d);
  return v;
}

bool isFinite(const FloatArg &v) { return v.isLong ? std::isfinite(v.ld) : std::isfinite(v.d); }

// Writes the decimal digits of n (0 or more) and returns the end.
char *putDecimal(char *p, int32_t n) {
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  while (count > 0) *p++ = digits[--count];
  return p;
}

// "%[-][0][#][+][ ][width][.precision][L]f"; a negative width or
// precision is left out.
void buildFormat(char *fmt, int32_t flags, int32_t width, int32_t precision) {
  static constexpr struct {
    int32_t bit;
    char c;
  } kFlagChars[] = {{FL_LEFT, '-'}, {FL_ZERO, '0'}, {FL_ALT, '#'}, {FL_PLUS, '+'}, {FL_SPACE, ' '}};
  char *p = fmt;
  *p++ = '%';
  for (const auto &f : kFlagChars)
    if ((flags & f.bit) != 0) *p++ = f.c;
  if (width >= 0) p = putDecimal(p, width);
  if (precision >= 0) {
    *p++ = '.';
    p = putDecimal(p, precision);
  }
  if ((flags & FL_LONGDBL) != 0) *p++ = 'L';
  *p++ = 'f';
  *p = 0;
}

// snprintf of the argument; the length of the whole rendering, or < 0.
// The C library needs the heap for the longest renderings (thousands of
// digits), so a negative result means that memory ran out.
int render(char *buf, size_t size, const char *fmt, const FloatArg &v) {
  return v.isLong ? snprintf(buf, size, fmt, v.ld) : snprintf(buf, size, fmt, v.d);
}

// Widens n bytes rendered at the start of out's memory into n units, last
// first: unit i covers bytes 2i and 2i + 1, never a byte still unread.
void widenInPlace(GTUChar *out, size_t n) {
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(out);
  for (size_t i = n; i-- > 0;) out[i] = bytes[i];
}

// Renders n bytes with fmt straight into out, which holds n + 1 units.
// False when the rendering failed; what it left in out is of no use.
bool renderInto(GTUChar *out, size_t n, const char *fmt, const FloatArg &v) {
  if (render(reinterpret_cast<char *>(out), n + 1, fmt, v) != static_cast<int>(n)) return false;
  widenInPlace(out, n);
  return true;
}

// Width below kTextMax and a precision snprintf takes whole: one call into
// the stack buffer, which also measures a longer text.
int32_t formatPlain(const FloatArg &v, int32_t width, int32_t precision, int32_t flags,
                    size_t *remaining, GTUChar *out) {
  char fmt[kFormatMax];
  buildFormat(fmt, flags, width, precision);
  char text[kTextMax];
  int n = render(text, sizeof text, fmt, v);
  if (n < 0) return GT_ERR_NO_MEMORY;
  size_t len = static_cast<size_t>(n);
  if (int32_t rc = checkRoom(len, remaining)) return rc;
  if (len < kTextMax)
    std::copy_n(reinterpret_cast<const unsigned char *>(text), len, out);
  else if (!renderInto(out, len, fmt, v))
    return GT_ERR_NO_MEMORY;
  *remaining = len;
  return GT_SUCCESS;
}

// Any width, and precisions cut to the exact digits with `extra` zeros to
// append. The text is the body (sign, digits, point, fraction) and its
// zeros, padded to the width as the "f" conversion pads: spaces after it
// with FL_LEFT, else snprintf pads the body's head to width - extra (so
// that FL_ZERO's zeros go after the sign) and the zeros follow.
int32_t formatWide(const FloatArg &v, int32_t width, int32_t precision, size_t extra,
                   int32_t flags, size_t *remaining, GTUChar *out) {
  char bodyFmt[kFormatMax];
  buildFormat(bodyFmt, flags, -1, precision);
  char text[kTextMax];
  int b = render(text, sizeof text, bodyFmt, v);
  if (b < 0) return GT_ERR_NO_MEMORY;
  size_t body = static_cast<size_t>(b) + extra;
  size_t total = width >= 0 ? std::max(static_cast<size_t>(width), body) : body;
  if (int32_t rc = checkRoom(total, remaining)) return rc;
  size_t pad = total - body;
  GTUChar *p = out;
  if ((flags & FL_LEFT) != 0 || pad == 0) {
    if (!renderInto(p, static_cast<size_t>(b), bodyFmt, v)) return GT_ERR_NO_MEMORY;
    p = std::fill_n(p + b, extra, GTUChar('0'));
    std::fill_n(p, pad, GTUChar(' '));
  } else {
    char fmt[kFormatMax];
    int32_t headWidth = width - static_cast<int32_t>(extra);
    buildFormat(fmt, flags, headWidth, precision);
    if (!renderInto(p, static_cast<size_t>(headWidth), fmt, v)) return GT_ERR_NO_MEMORY;
    std::fill_n(p + headWidth, extra, GTUChar('0'));
  }
  *remaining = total;
  return GT_SUCCESS;
}

}  // namespace

extern "C" GT_API int32_t formatDouble(const char *, int32_t width, int32_t precision,
                                       int32_t flags, GTEncodeFn, void *, void **argSlot,
                                       size_t *remaining, GTUChar *out) {
  const void *value = slotValue(argSlot);
  if (value == nullptr) return GT_ERR_BAD_ARGUMENT;
  FloatArg v = readArg(value, flags);
  int32_t exact = v.isLong ? kLongExactDigits : kDoubleExactDigits;
  size_t extra = 0;
  if (precision > exact) {
    // Infinities and NaNs ignore the precision; finite values get zeros.
    if (isFinite(v)) extra = static_cast<size_t>(precision - exact);
    precision = exact;
  }
  if (width < static_cast<int32_t>(kTextMax) && extra == 0)
    return formatPlain(v, width, precision, flags, remaining, out);
  return formatWide(v, width, precision, extra, flags, remaining, out);
}
