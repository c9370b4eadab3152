// CLDR's plural operands of a decimal text.
#include "plural/rules.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The value of a run of decimal digits, leading zeros included: exact up
// to 19 significant digits, else big with its last 18 digits.
PluralValue valueOf(const char *digits, size_t count) {
  size_t first = 0;
  while (first < count && digits[first] == '0') ++first;
  PluralValue v{0, count - first > 19};
  for (size_t k = v.big ? count - 18 : first; k < count; ++k)
    v.digits = v.digits * 10 + static_cast<uint64_t>(digits[k] - '0');
  return v;
}

}  // namespace

bool decimalOperands(const char *text, PluralOperands *out) {
  const char *p = text;
  while (*p == ' ') ++p;
  if (*p == '-' || *p == '+') ++p;
  const char *integer = p;
  while (isDigit(*p)) ++p;
  const size_t integerCount = static_cast<size_t>(p - integer);
  if (integerCount == 0) return false;
  const char *fraction = p;
  size_t fractionCount = 0;
  if (*p == '.') {
    fraction = ++p;
    while (isDigit(*p)) ++p;
    fractionCount = static_cast<size_t>(p - fraction);
  }
  while (*p == ' ') ++p;
  if (*p != 0) return false;

  size_t significant = fractionCount;  // fraction digits without trailing zeros
  while (significant > 0 && fraction[significant - 1] == '0') --significant;
  // Field by field: a whole struct built on the stack and copied stalls
  // on store forwarding.
  PluralValue *v = out->values;
  v[opI] = valueOf(integer, integerCount);
  v[opN] = v[opI];
  v[opF] = valueOf(fraction, fractionCount);
  v[opT] = valueOf(fraction, significant);
  v[opV] = {fractionCount, false};
  v[opW] = {significant, false};
  v[opE] = v[opC] = {0, false};
  out->fractional = significant > 0;
  return true;
}
