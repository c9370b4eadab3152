// ICU's sample numbers of a rule set. ICU keeps them beside each rule in
// its plural data ("v = 0 and i % 10 = 1 @integer 1, 21, 31, … @decimal
// ..."), in sets that its locale tables name. The set of a program is the
// one of its type whose rules compile to the same program, so no rule of
// ICU's locale fallback is restated here.
#include <unicode/ures.h>

#include <cstring>
#include <memory>

#include "core/glot_internal.h"
#include "plural/cache.h"
#include "plural/icu_rules.h"

namespace {

constexpr size_t kMaxRangeSamples = 1000;
constexpr size_t kMaxSampleChars = 40;  // longer items are not numbers we take
constexpr size_t kMaxSetNames = 512;
constexpr size_t kMaxSetName = 32;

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

// The rules of a set as ICU builds them ("one:RULE;other:RULE;"), compiled.
int32_t compileSet(UResourceBundle *set, PluralProgram *out) {
  icu::UnicodeString description;
  ures_resetIterator(set);
  UErrorCode status = U_ZERO_ERROR;
  while (ures_hasNext(set) && U_SUCCESS(status)) {
    const char *key = nullptr;
    int32_t length = 0;
    const char16_t *rule = ures_getNextString(set, &length, &key, &status);
    if (U_FAILURE(status)) break;
    description.append(icu::UnicodeString(key, -1, US_INV));
    description.append(u':');
    description.append(rule, length);
    description.append(u';');
  }
  if (int32_t rc = resultOfIcu(status)) return rc;
  if (description.isBogus()) return GT_ERR_NO_MEMORY;
  std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::createRules(description, status));
  if (int32_t rc = resultOfIcu(status)) return rc;
  if (rules == nullptr) return GT_ERR_NO_MEMORY;
  return compileIcuRules(*rules, out);
}

// The set names of a locale table, each once.
struct SetNames {
  char names[kMaxSetNames][kMaxSetName];
  size_t count = 0;
  bool add(const char16_t *name, int32_t length) {
    if (length <= 0 || static_cast<size_t>(length) >= kMaxSetName) return false;
    char ascii[kMaxSetName] = {};
    for (int32_t k = 0; k < length; ++k) {
      if (name[k] > 0x7E) return false;
      ascii[k] = static_cast<char>(name[k]);
    }
    for (size_t k = 0; k < count; ++k)
      if (strcmp(names[k], ascii) == 0) return false;
    if (count == kMaxSetNames) return false;
    memcpy(names[count++], ascii, kMaxSetName);
    return true;
  }
};

// Finds the set whose rules compile to program and makes its block.
int32_t samplesOfMatch(UResourceBundle *rules, const SetNames &names,
                       const PluralProgram &program, PluralSamples **out) {
  for (size_t k = 0; k < names.count; ++k) {
    UErrorCode status = U_ZERO_ERROR;
    icu::LocalUResourceBundlePointer set(ures_getByKey(rules, names.names[k], nullptr, &status));
    if (int32_t rc = resultOfIcu(status)) return rc;
    PluralProgram candidate;
    if (int32_t rc = compileSet(set.getAlias(), &candidate)) return rc;
    if (memcmp(&candidate, &program, sizeof program) != 0) continue;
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
  return GT_ERR_UNICODE_FAILURE;  // ICU's data has no such set
}

}  // namespace

int32_t loadPluralSamples(const PluralProgram &program, int32_t type, PluralSamples **out) {
  UErrorCode status = U_ZERO_ERROR;
  icu::LocalUResourceBundlePointer bundle(ures_openDirect(nullptr, "plurals", &status));
  icu::LocalUResourceBundlePointer locales(ures_getByKey(
      bundle.getAlias(), type == GT_PLURAL_ORDINAL ? "locales_ordinals" : "locales", nullptr,
      &status));
  icu::LocalUResourceBundlePointer rules(ures_getByKey(bundle.getAlias(), "rules", nullptr, &status));
  if (int32_t rc = resultOfIcu(status)) return rc;
  SetNames names;
  const int32_t count = ures_getSize(locales.getAlias());
  for (int32_t k = 0; k < count; ++k) {
    int32_t length = 0;
    const char16_t *name = ures_getStringByIndex(locales.getAlias(), k, &length, &status);
    if (int32_t rc = resultOfIcu(status)) return rc;
    names.add(name, length);
  }
  return samplesOfMatch(rules.getAlias(), names, program, out);
}
