// ICU's own plural selection, the oracle of the plural tests and of the
// full sweep (tests/plural_sweep.cpp): the locales ICU has rules for,
// uplrules_select for integers and uplrules_selectFormatted for decimal
// texts, formatted with exactly their visible fraction digits.
#ifndef GLOT_PLURAL_ORACLE_H
#define GLOT_PLURAL_ORACLE_H

#include <unicode/unumberformatter.h>
#include <unicode/upluralrules.h>
#include <unicode/ures.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "glot.h"

namespace plural_oracle {

// The locale IDs of ICU's plural data of a type ("locales" or
// "locales_ordinals" of its "plurals" bundle), "root" among them.
inline std::vector<std::string> icuLocales(int32_t type) {
  std::vector<std::string> ids;
  UErrorCode status = U_ZERO_ERROR;
  UResourceBundle *bundle = ures_openDirect(nullptr, "plurals", &status);
  UResourceBundle *table = ures_getByKey(
      bundle, type == GT_PLURAL_ORDINAL ? "locales_ordinals" : "locales", nullptr, &status);
  for (int32_t k = 0; U_SUCCESS(status) && k < ures_getSize(table); ++k) {
    UResourceBundle *entry = ures_getByIndex(table, k, nullptr, &status);
    if (U_SUCCESS(status)) ids.emplace_back(ures_getKey(entry));
    ures_close(entry);
  }
  ures_close(table);
  ures_close(bundle);
  return ids;
}

inline int32_t categoryOfKeyword(const UChar *keyword) {
  char name[32];
  u_austrncpy(name, keyword, sizeof name - 1);
  name[sizeof name - 1] = 0;
  int32_t category = -1;
  GTPluralCategoryFromName(name, &category);
  return category;
}

// One locale's rules as ICU selects by them.
class Rules {
 public:
  Rules(const char *localeId, int32_t type) {
    UErrorCode status = U_ZERO_ERROR;
    rules_ = uplrules_openForType(
        localeId, type == GT_PLURAL_ORDINAL ? UPLURAL_TYPE_ORDINAL : UPLURAL_TYPE_CARDINAL,
        &status);
    if (U_FAILURE(status)) rules_ = nullptr;
  }
  ~Rules() {
    if (rules_ != nullptr) uplrules_close(rules_);
  }
  Rules(const Rules &) = delete;
  Rules &operator=(const Rules &) = delete;
  bool ok() const { return rules_ != nullptr; }

  // ICU's category of a number given as a double (-1 on failure).
  int32_t select(double n) const {
    UErrorCode status = U_ZERO_ERROR;
    UChar keyword[32];
    uplrules_select(rules_, n, keyword, 32, &status);
    return U_FAILURE(status) ? -1 : categoryOfKeyword(keyword);
  }
  // ICU's category of a number formatted beforehand.
  int32_t select(const UFormattedNumber *number) const {
    UErrorCode status = U_ZERO_ERROR;
    UChar keyword[32];
    uplrules_selectFormatted(rules_, number, keyword, 32, &status);
    return U_FAILURE(status) ? -1 : categoryOfKeyword(keyword);
  }
  // The keywords ICU gives, as GT_PLURAL_BIT bits.
  uint32_t keywords() const {
    UErrorCode status = U_ZERO_ERROR;
    UEnumeration *e = uplrules_getKeywords(rules_, &status);
    uint32_t set = 0;
    int32_t length;
    while (const char *k = uenum_next(e, &length, &status)) {
      int32_t category = -1;
      if (GTPluralCategoryFromName(k, &category) == GT_SUCCESS) set |= GT_PLURAL_BIT(category);
    }
    uenum_close(e);
    return set;
  }

 private:
  UPluralRules *rules_ = nullptr;
};

// Decimal texts formatted by ICU with exactly their fraction digits, so
// that uplrules_selectFormatted sees the visible digits of the text.
class Formatter {
 public:
  Formatter() = default;
  ~Formatter() {
    for (UNumberFormatter *f : byDigits_)
      if (f != nullptr) unumf_close(f);
    if (result_ != nullptr) unumf_closeResult(result_);
  }
  Formatter(const Formatter &) = delete;
  Formatter &operator=(const Formatter &) = delete;

  // Formats a text of the select calls' syntax; null on failure. The
  // result is valid until the next call.
  const UFormattedNumber *format(const std::string &text) {
    std::string plain;
    for (char c : text)
      if (c != ' ' && c != '+') plain += c;
    const size_t dot = plain.find('.');
    size_t digits = dot == std::string::npos ? 0 : plain.size() - dot - 1;
    if (dot != std::string::npos && digits == 0) plain.pop_back();  // "7." prints 7
    UErrorCode status = U_ZERO_ERROR;
    if (result_ == nullptr) result_ = unumf_openResult(&status);
    UNumberFormatter *f = formatterFor(digits);
    if (f == nullptr || U_FAILURE(status)) return nullptr;
    unumf_formatDecimal(f, plain.data(), static_cast<int32_t>(plain.size()), result_, &status);
    return U_FAILURE(status) ? nullptr : result_;
  }

 private:
  UNumberFormatter *formatterFor(size_t digits) {
    if (digits >= byDigits_.size()) byDigits_.resize(digits + 1, nullptr);
    if (byDigits_[digits] == nullptr) {
      std::u16string skeleton = u"group-off ";
      skeleton += digits == 0 ? u"precision-integer" : u"." + std::u16string(digits, u'0');
      UErrorCode status = U_ZERO_ERROR;
      byDigits_[digits] = unumf_openForSkeletonAndLocale(
          skeleton.data(), static_cast<int32_t>(skeleton.size()), "en", &status);
      if (U_FAILURE(status)) byDigits_[digits] = nullptr;
    }
    return byDigits_[digits];
  }
  std::vector<UNumberFormatter *> byDigits_;
  UFormattedNumber *result_ = nullptr;
};

// ICU's category of a decimal text (-1 on failure).
inline int32_t selectText(const Rules &rules, Formatter &formatter, const std::string &text) {
  const UFormattedNumber *n = formatter.format(text);
  return n == nullptr ? -1 : rules.select(n);
}

// k / 10^digits as a text with exactly that many fraction digits.
inline std::string scaledText(uint64_t k, int digits) {
  std::string s = std::to_string(k);
  if (digits == 0) return s;
  if (s.size() <= static_cast<size_t>(digits)) s.insert(0, static_cast<size_t>(digits) + 1 - s.size(), '0');
  s.insert(s.size() - static_cast<size_t>(digits), 1, '.');
  return s;
}

}  // namespace plural_oracle

#endif  // GLOT_PLURAL_ORACLE_H
