// The exported plural calls: argument checks, then the cache.
#include <cstring>

#include "core/glot_internal.h"
#include "plural/cache.h"

namespace {

bool isType(int32_t type) { return type == GT_PLURAL_CARDINAL || type == GT_PLURAL_ORDINAL; }

// The checks every call makes, then the language's rules.
int32_t rulesFor(const char *language, int32_t type, const void *out, const PluralRuleSet **rules) {
  // The state of the library is tested first, so a call before the start gets
  // GT_ERR_NOT_INITIALIZED even when its arguments are bad too. out is a void pointer because it
  // is only compared with null, whatever the caller's result type.
  if (!glotReady()) return GT_ERR_NOT_INITIALIZED;
  if (language == nullptr || out == nullptr || !isType(type)) return GT_ERR_BAD_ARGUMENT;
  return pluralRulesOf(language, type, rules);
}

}  // namespace

extern "C" {

// The sign is dropped before selection, so -1 and 1 get the same category.
GT_API int32_t GTPluralSelect(const char *language, int32_t type, int64_t number,
                              int32_t *category) {
  const PluralRuleSet *rules;
  if (int32_t rc = rulesFor(language, type, category, &rules)) return rc;
  *category = selectInteger(*rules, magnitudeOf(number));
  return GT_SUCCESS;
}

GT_API int32_t GTPluralSelectUnsigned(const char *language, int32_t type, uint64_t number,
                                      int32_t *category) {
  const PluralRuleSet *rules;
  if (int32_t rc = rulesFor(language, type, category, &rules)) return rc;
  *category = selectInteger(*rules, number);
  return GT_SUCCESS;
}

// Takes text because the written form counts: "1" has v = 0 but "1.0" has v = 1, so a rule "i = 1
// and v = 0" holds for the first only. The number is parsed before the language is looked up, so a
// malformed one never causes a first read of rules.
GT_API int32_t GTPluralSelectDecimal(const char *language, int32_t type, const char *number,
                                     int32_t *category) {
  if (!glotReady()) return GT_ERR_NOT_INITIALIZED;
  PluralOperands operands;
  if (number == nullptr || !decimalOperands(number, &operands)) return GT_ERR_BAD_ARGUMENT;
  const PluralRuleSet *rules;
  if (int32_t rc = rulesFor(language, type, category, &rules)) return rc;
  *category = evaluatePlural(rules->program, operands);
  return GT_SUCCESS;
}

GT_API int32_t GTPluralCategories(const char *language, int32_t type, uint32_t *categories) {
  const PluralRuleSet *rules;
  if (int32_t rc = rulesFor(language, type, categories, &rules)) return rc;
  *categories = rules->categories;
  return GT_SUCCESS;
}

GT_API int32_t GTPluralSamples(const char *language, int32_t type, int32_t category, char *text,
                               size_t *length) {
  if (!glotReady()) return GT_ERR_NOT_INITIALIZED;
  // A null text is accepted only with *length 0, which asks for the size. length must be tested
  // for null before it is read here.
  if (length == nullptr || (text == nullptr && *length > 0) || category < 0 ||
      category >= GT_PLURAL_CATEGORY_COUNT)
    return GT_ERR_BAD_ARGUMENT;
  const PluralRuleSet *rules;
  if (int32_t rc = rulesFor(language, type, length, &rules)) return rc;
  const PluralSamples *samples;
  if (int32_t rc = pluralSamplesOf(*rules, &samples)) return rc;
  const size_t n = samples->length[category];
  // *length comes in as the buffer's size with the terminator and goes out as the text's length
  // without it. For a text of 5, a size of 5 is refused and set to 5; the caller needs 6. A size
  // of 0 always ends here, so a null text never reaches memcpy.
  if (n >= *length) {
    *length = n;
    return GT_ERR_BUFFER_TOO_SMALL;
  }
  memcpy(text, samples->text + samples->offset[category], n);
  text[n] = 0;
  *length = n;
  return GT_SUCCESS;
}

}  // extern "C"
