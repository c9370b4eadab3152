// ICU's sample numbers of a rule set, which its plural data keeps after
// each condition ("v = 0 and i % 10 = 1 @integer 1, 21, 31, … @decimal
// ...").
#include <cstddef>
#include <cstring>

#include "core/glot_internal.h"
#include "plural/cache.h"
#include "plural/icu_data.h"

namespace {

constexpr size_t kMaxRangeSamples = 1000;
constexpr size_t kMaxSampleChars = 40;  // longer items are not numbers we take

// Writes while it fits and counts past the end (measuring with no room).
class Sink {
 public:
  Sink(char *out, size_t room) : out_(out), room_(room) {}
  void put(char c) {
    if (used_ < room_) out_[used_] = c;
    ++used_;
  }
  void put(const char *s, size_t n) {
    for (size_t k = 0; k < n; ++k) put(s[k]);
  }
  size_t used() const { return used_; }

 private:
  char *out_;
  size_t room_;
  size_t used_ = 0;
};

// A sample written as a plain decimal: digits, optionally "." and digits.
bool isPlainDecimal(const char *s, size_t n, size_t *fractionDigits) {
  size_t k = 0;
  while (k < n && s[k] >= '0' && s[k] <= '9') ++k;
  if (k == 0) return false;
  *fractionDigits = 0;
  if (k < n && s[k] == '.') {
    const size_t dot = k++;
    while (k < n && s[k] >= '0' && s[k] <= '9') ++k;
    *fractionDigits = k - dot - 1;
    if (*fractionDigits == 0) return false;
  }
  return k == n;
}

// The number without its point, when it has at most 18 digits.
bool scaledValue(const char *s, size_t n, uint64_t *out) {
  uint64_t v = 0;
  size_t digits = 0;
  for (size_t k = 0; k < n; ++k) {
    if (s[k] == '.') continue;
    if (++digits > 18) return false;
    v = v * 10 + static_cast<uint64_t>(s[k] - '0');
  }
  *out = v;
  return true;
}

// Writes value / 10^fractionDigits with that many fraction digits.
void putScaled(Sink &sink, uint64_t value, size_t fractionDigits) {
  char digits[24];
  size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 || n <= fractionDigits);
  while (n > 0) {
    sink.put(digits[--n]);
    if (n == fractionDigits && n > 0) sink.put('.');
  }
}

// Writes one item of a sample list: a number, or a range "a~b" written out
// in steps of its last digit. Items with an exponent ("1c6") and the
// ellipsis are left out.
void putItem(Sink &sink, const char *s, size_t n, bool *first) {
  const char *tilde = static_cast<const char *>(memchr(s, '~', n));
  const size_t lowLength = tilde != nullptr ? static_cast<size_t>(tilde - s) : n;
  size_t lowDigits, highDigits;
  if (!isPlainDecimal(s, lowLength, &lowDigits)) return;
  uint64_t low, high;
  if (tilde == nullptr) {
    if (!*first) sink.put(' ');
    sink.put(s, n);
    *first = false;
    return;
  }
  const char *h = tilde + 1;
  const size_t highLength = n - lowLength - 1;
  if (!isPlainDecimal(h, highLength, &highDigits) || highDigits != lowDigits) return;
  if (!scaledValue(s, lowLength, &low) || !scaledValue(h, highLength, &high) || high < low) return;
  for (uint64_t v = low, count = 0; v <= high && count < kMaxRangeSamples; ++v, ++count) {
    if (!*first) sink.put(' ');
    putScaled(sink, v, lowDigits);
    *first = false;
  }
}

bool isLower(char16_t c) { return c >= u'a' && c <= u'z'; }

// Reads one item of a list at *k, up to a comma, an "@" or the end, spaces
// dropped, and leaves *k at its comma. False when it is not ASCII (the
// ellipsis) or too long to be a number we take.
bool readItem(const char16_t *rule, int32_t length, int32_t *k, char *item, size_t *n) {
  bool ok = true;
  *n = 0;
  for (; *k < length && rule[*k] != u',' && rule[*k] != u'@'; ++*k) {
    const char16_t c = rule[*k];
    if (c == u' ') continue;
    if (c > 0x7E || *n == kMaxSampleChars)
      ok = false;
    else
      item[(*n)++] = static_cast<char>(c);
  }
  return ok && *n > 0;
}

// Writes the samples of one rule's text: the items of every "@integer" and
// "@decimal" list, in the order of the text.
void putSamples(Sink &sink, const char16_t *rule, int32_t length) {
  bool first = true;
  int32_t k = 0;
  while (k < length && rule[k] != u'@') ++k;
  while (k < length) {
    ++k;  // the "@" and its word
    while (k < length && isLower(rule[k])) ++k;
    while (k < length && rule[k] != u'@') {
      char item[kMaxSampleChars];
      size_t n;
      if (readItem(rule, length, &k, item, &n)) putItem(sink, item, n, &first);
      if (k < length && rule[k] == u',') ++k;
    }
  }
}

// Writes the samples of every rule of a set into sink, and each
// category's offset and length.
void putSet(Sink &sink, UResourceBundle *set, PluralSamples *where) {
  ures_resetIterator(set);
  while (ures_hasNext(set)) {
    UErrorCode status = U_ZERO_ERROR;
    const char *key = nullptr;
    int32_t length = 0;
    const char16_t *rule = ures_getNextString(set, &length, &key, &status);
    const int32_t category = key != nullptr ? pluralCategoryOf(key, strlen(key)) : -1;
    if (U_FAILURE(status) || category < 0) continue;
    const size_t start = sink.used();
    putSamples(sink, rule, length);
    if (where != nullptr) {
      where->offset[category] = start;
      where->length[category] = sink.used() - start;
    }
  }
}

}  // namespace

int32_t loadPluralSamples(const char *setName, PluralSamples **out) {
  icu::LocalUResourceBundlePointer set;
  if (int32_t rc = openPluralSet(setName, &set)) return rc;
  Sink measure(nullptr, 0);
  putSet(measure, set.getAlias(), nullptr);
  const size_t size = offsetof(PluralSamples, text) + measure.used() + 1;
  PluralSamples *block = static_cast<PluralSamples *>(ZED_malloc(glbResHandle, size));
  if (block == nullptr) return GT_ERR_NO_MEMORY;
  memset(block, 0, size);
  Sink fill(block->text, measure.used());
  putSet(fill, set.getAlias(), block);
  *out = block;
  return GT_SUCCESS;
}
