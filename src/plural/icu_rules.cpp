// Reads a locale's plural rules from ICU and compiles them.
#include "plural/icu_rules.h"

#include <unicode/locid.h>

#include <memory>

// The longest rule text read; ICU's longest is under 400 characters.
constexpr int32_t kMaxRuleText = 4096;

int32_t resultOfIcu(UErrorCode status) {
  if (status == U_MEMORY_ALLOCATION_ERROR) return GT_ERR_NO_MEMORY;
  return U_FAILURE(status) ? GT_ERR_UNICODE_FAILURE : GT_SUCCESS;
}

int32_t compileIcuRules(const icu::PluralRules &rules, PluralProgram *out) {
  const icu::UnicodeString text = rules.getRules();
  if (text.isBogus()) return GT_ERR_NO_MEMORY;  // the write-out ran out of memory
  const int32_t length = text.length();
  // Tested before the copy so that ascii cannot overflow. A text of exactly kMaxRuleText
  // characters fits, because the length is passed on and no terminator is stored.
  if (length > kMaxRuleText) return GT_ERR_UNICODE_FAILURE;
  char ascii[kMaxRuleText];
  for (int32_t k = 0; k < length; ++k) {
    const char16_t c = text.charAt(k);
    // Narrowing keeps only the low byte, so without this test U+0130 would turn into "0" (0x30)
    // and be read as a digit.
    if (c == 0 || c > 0x7E) return GT_ERR_UNICODE_FAILURE;
    ascii[k] = static_cast<char>(c);
  }
  return compilePluralRules(ascii, static_cast<size_t>(length), out) ? GT_SUCCESS
                                                                      : GT_ERR_UNICODE_FAILURE;
}

int32_t readPluralRules(const char *localeId, int32_t type, PluralProgram *out) {
  const icu::Locale locale(localeId);
  if (locale.isBogus()) return GT_ERR_NO_MEMORY;
  UErrorCode status = U_ZERO_ERROR;
  // The caller owns what forLocale returns; unique_ptr frees it on each return below, after the
  // rules have been compiled into *out.
  std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(
      locale, type == GT_PLURAL_ORDINAL ? UPLURAL_TYPE_ORDINAL : UPLURAL_TYPE_CARDINAL, status));
  // The status is tested before the pointer, so a failure that ICU names keeps its own result
  // code.
  if (int32_t rc = resultOfIcu(status)) return rc;
  if (rules == nullptr) return GT_ERR_NO_MEMORY;
  return compileIcuRules(*rules, out);
}
