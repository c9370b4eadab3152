// Number rendering and the integer formatters of the forms d, u, o, x, X.
//
// numToUCS2 turns a value into plain digit text (a leading '-' for a
// negative signed value); the formatters then add the sign or radix
// prefix, the precision's zeros and the fill, and write straight into the
// output once the whole conversion is known to fit. Every count is a
// size_t built from non-negative int widths and precisions, so no width or
// precision up to INT_MAX can overflow it, and nothing is written before
// the fit test has passed.
#include <algorithm>
#include <cstring>

#include "formatters/formatters.h"

namespace {

constexpr size_t kNarrowMax = 32;  // longest digit text (22 octal) + terminator
constexpr size_t kDigitsMax = 24;  // units numToUCS2 may write, terminator included

// Digit text of a 64-bit value for one kind; bits holds the value's 64 bits.
using WideDigitsFn = void (*)(char *dst, unsigned long long bits, Flag_t kind);

void wideSigned(char *dst, unsigned long long bits, Flag_t) {
  sint64ToAscii(dst, static_cast<long long>(bits));
}
void wideUnsigned(char *dst, unsigned long long bits, Flag_t) { uint64ToAscii(dst, bits); }
void wideOctal(char *dst, unsigned long long bits, Flag_t) { uint64ToOctet(dst, bits); }
void wideHex(char *dst, unsigned long long bits, Flag_t kind) { uint64ToHex(dst, bits, kind); }

// How each kind renders. Every size goes through the library's own digit
// loops: a 16- or 32-bit value is widened (with its sign for d) and gives
// exactly the digits the platform's "%hd"/"%d"-style conversions give,
// without the cost of a printf call on every number.
struct KindRow {
  Flag_t kind;
  bool isSigned;
  WideDigitsFn wide;
};

constexpr KindRow kKinds[] = {
    {FT_d, true, wideSigned},  {FT_u, false, wideUnsigned}, {FT_o, false, wideOctal},
    {FT_x, false, wideHex},    {FT_X, false, wideHex},
};

const KindRow *findKind(Flag_t kind) {
  for (const KindRow &row : kKinds)
    if (row.kind == kind) return &row;
  return nullptr;
}

// Reads the value's copy by the size the flags give it, widened to 64
// bits (with its sign when isSigned); FL_SHORT wins over FL_INT64. The
// copy may be unaligned (a caller's vector).
unsigned long long valueBits(bool isSigned, int flags, const void *value) {
  if ((flags & FL_SHORT) != 0) {
    uint16_t v;
    memcpy(&v, value, sizeof v);
    return isSigned ? static_cast<unsigned long long>(static_cast<int16_t>(v)) : v;
  }
  if ((flags & FL_INT64) != 0) {
    unsigned long long bits;
    memcpy(&bits, value, sizeof bits);
    return bits;
  }
  uint32_t v;
  memcpy(&v, value, sizeof v);
  return isSigned ? static_cast<unsigned long long>(static_cast<int32_t>(v)) : v;
}

void narrowDigits(char *text, const KindRow &row, int flags, const void *value) {
  row.wide(text, valueBits(row.isSigned, flags, value), row.kind);
}

// The decimal digits of v as UCS-2, ending at end; returns their start.
// The same digits as uint64ToAscii, written where the layout wants them.
// Two digits a step: half the dependent divisions of one a step.
GTUChar *decimalUnits(GTUChar *end, unsigned long long v) {
  static const char kPairs[] =
      "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243"
      "4445464748495051525354555657585960616263646566676869707172737475767778798081828384858687"
      "888990919293949596979899";
  while (v >= 100) {
    const char *pair = kPairs + v % 100 * 2;
    v /= 100;
    *--end = static_cast<GTUChar>(pair[1]);
    *--end = static_cast<GTUChar>(pair[0]);
  }
  if (v >= 10) {
    const char *pair = kPairs + v * 2;
    *--end = static_cast<GTUChar>(pair[1]);
    *--end = static_cast<GTUChar>(pair[0]);
  } else {
    *--end = static_cast<GTUChar>('0' + v);
  }
  return end;
}

// Lays out one integer conversion: lead (sign or radix prefix, up to two
// units), then digits, under the precision rule and the width. A
// precision below the digit count keeps the first P digits and turns the
// rest into '0' (12345 with precision 2 gives 12000); a larger one adds
// zeros in front. FL_ZERO wins over FL_LEFT. Writes nothing unless the
// text and one terminator unit fit *remaining.
int32_t layOut(const GTUChar *lead, size_t leadLen, GTUChar *digits, size_t digitLen,
               int32_t width, int32_t precision, int32_t flags, size_t *remaining,
               GTUChar *out) {
  size_t zeros = 0;
  if (precision >= 0) {
    size_t p = static_cast<size_t>(precision);
    if (p > digitLen)
      zeros = p - digitLen;
    else
      std::fill(digits + p, digits + digitLen, GTUChar('0'));
  }
  size_t body = leadLen + zeros + digitLen;
  size_t pad = width >= 0 && static_cast<size_t>(width) > body ? static_cast<size_t>(width) - body : 0;
  size_t total = pad + body;
  if (int32_t rc = checkRoom(total, remaining)) return rc;
  GTUChar *p = out;
  if ((flags & FL_ZERO) != 0) {
    p = putUnits(p, lead, leadLen);
    p = std::fill_n(p, pad + zeros, GTUChar('0'));
    putUnits(p, digits, digitLen);
  } else if ((flags & FL_LEFT) != 0) {
    p = putUnits(p, lead, leadLen);
    p = std::fill_n(p, zeros, GTUChar('0'));
    p = putUnits(p, digits, digitLen);
    std::fill_n(p, pad, GTUChar(' '));
  } else {
    p = std::fill_n(p, pad, GTUChar(' '));
    p = putUnits(p, lead, leadLen);
    p = std::fill_n(p, zeros, GTUChar('0'));
    putUnits(p, digits, digitLen);
  }
  *remaining = total;
  return GT_SUCCESS;
}

// Kind of formatOctHex from the form's name; FT_NONE for any other name.
Flag_t octHexKind(const char *name) {
  if (name == nullptr) return FT_NONE;
  switch (name[0]) {
    case 'o':
      return FT_o;
    case 'x':
      return FT_x;
    case 'X':
      return FT_X;
    default:
      return FT_NONE;
  }
}

}  // namespace

void uint64ToAscii(char *dst, unsigned long long value) {
  char *p = dst + 20;
  *p = 0;
  do {
    *--p = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  memmove(dst, p, static_cast<size_t>(dst + 21 - p));
}

void sint64ToAscii(char *dst, long long value) {
  unsigned long long magnitude = static_cast<unsigned long long>(value);
  if (value < 0) {
    *dst++ = '-';
    magnitude = 0ULL - magnitude;  // also right for the most negative value
  }
  uint64ToAscii(dst, magnitude);
}

void uint64ToOctet(char *dst, unsigned long long value) {
  for (int i = 0; i < 22; ++i) {
    dst[21 - i] = static_cast<char>('0' + (value & 7));
    value >>= 3;
  }
  dst[22] = 0;
  int first = 0;
  while (first < 21 && dst[first] == '0') ++first;
  memmove(dst, dst + first, static_cast<size_t>(23 - first));
}

char intToHex(int digit, Flag_t kind) {
  if (digit < 0 || digit > 15) return '?';
  if (digit < 10) return static_cast<char>('0' + digit);
  return static_cast<char>((kind == FT_x ? 'a' : 'A') + digit - 10);
}

void uint64ToHex(char *dst, unsigned long long value, Flag_t kind) {
  for (int i = 0; i < 16; ++i) {
    dst[15 - i] = intToHex(static_cast<int>(value & 15), kind);
    value >>= 4;
  }
  dst[16] = 0;
  int first = 0;
  while (first < 15 && dst[first] == '0') ++first;
  memmove(dst, dst + first, static_cast<size_t>(17 - first));
}

long numToUCS2(unsigned short *dst, Flag_t kind, int flags, void *value) {
  char text[kNarrowMax] = {0};
  if (const KindRow *row = findKind(kind)) narrowDigits(text, *row, flags, value);
  long n = 0;
  for (; text[n] != 0; ++n) dst[n] = static_cast<unsigned char>(text[n]);
  dst[n] = 0;
  return n;
}

extern "C" {

GT_API int32_t formatInteger(const char *, int32_t width, int32_t precision, int32_t flags,
                             GTEncodeFn, void *, void **argSlot, size_t *remaining,
                             GTUChar *out) {
  void *value = slotValue(argSlot);
  if (value == nullptr) return GT_ERR_BAD_ARGUMENT;
  unsigned long long bits = valueBits(true, flags, value);
  bool negative = static_cast<long long>(bits) < 0;
  GTUChar text[kDigitsMax];
  GTUChar *end = text + kDigitsMax;
  GTUChar *digits = decimalUnits(end, negative ? 0ULL - bits : bits);
  size_t n = static_cast<size_t>(end - digits);
  GTUChar sign = 0;
  if (negative) {
    sign = '-';
  } else if ((flags & FL_PLUS) != 0) {
    sign = '+';
  } else if ((flags & FL_SPACE) != 0) {
    sign = ' ';
  }
  return layOut(&sign, sign != 0 ? 1 : 0, digits, n, width, precision, flags, remaining, out);
}

GT_API int32_t formatUnsigned(const char *, int32_t width, int32_t precision, int32_t flags,
                              GTEncodeFn, void *, void **argSlot, size_t *remaining,
                              GTUChar *out) {
  void *value = slotValue(argSlot);
  if (value == nullptr) return GT_ERR_BAD_ARGUMENT;
  GTUChar text[kDigitsMax];
  GTUChar *end = text + kDigitsMax;
  GTUChar *digits = decimalUnits(end, valueBits(false, flags, value));
  return layOut(nullptr, 0, digits, static_cast<size_t>(end - digits), width, precision, flags,
                remaining, out);
}

// FL_ALT adds "0" to o and "0x"/"0X" to x/X, for every value. A name that
// is none of o, x, X renders empty digits and takes no prefix.
GT_API int32_t formatOctHex(const char *name, int32_t width, int32_t precision, int32_t flags,
                            GTEncodeFn, void *, void **argSlot, size_t *remaining,
                            GTUChar *out) {
  void *value = slotValue(argSlot);
  if (value == nullptr) return GT_ERR_BAD_ARGUMENT;
  Flag_t kind = octHexKind(name);
  GTUChar text[kDigitsMax];
  size_t n = static_cast<size_t>(numToUCS2(text, kind, flags, value));
  GTUChar prefix[2] = {'0', kind == FT_NONE ? GTUChar(0) : static_cast<GTUChar>(name[0])};
  size_t prefixLen = 0;
  if ((flags & FL_ALT) != 0 && kind != FT_NONE) prefixLen = kind == FT_o ? 1 : 2;
  return layOut(prefix, prefixLen, text, n, width, precision, flags, remaining, out);
}

}  // extern "C"
