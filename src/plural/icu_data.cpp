// Reads ICU's plural data.
#include "plural/icu_data.h"

#include <unicode/uloc.h>

#include <cstring>

namespace {

// The longest condition read; ICU's longest is under 200 characters.
constexpr int32_t kMaxCondition = 1024;

// ures_openDirect opens this bundle alone, with no fallback to another locale's. adoptInstead
// closes whatever the pointer held and takes ownership, so the caller's pointer closes the bundle
// on every return path.
int32_t openBundle(icu::LocalUResourceBundlePointer *bundle) {
  UErrorCode status = U_ZERO_ERROR;
  bundle->adoptInstead(ures_openDirect(nullptr, "plurals", &status));
  return resultOfIcu(status);
}

int32_t openTable(UResourceBundle *bundle, const char *key, icu::LocalUResourceBundlePointer *table) {
  UErrorCode status = U_ZERO_ERROR;
  table->adoptInstead(ures_getByKey(bundle, key, nullptr, &status));
  return resultOfIcu(status);
}

// Copies a set name of ICU's data (invariant characters).
int32_t copyName(const char16_t *name, int32_t length, char out[kMaxSetName]) {
  // The limit leaves room for the terminator: 31 characters fit, 32 do not.
  if (length <= 0 || static_cast<size_t>(length) >= kMaxSetName) return GT_ERR_UNICODE_FAILURE;
  for (int32_t k = 0; k < length; ++k) {
    if (name[k] == 0 || name[k] > 0x7E) return GT_ERR_UNICODE_FAILURE;
    out[k] = static_cast<char>(name[k]);
  }
  out[length] = 0;
  return GT_SUCCESS;
}

// The set of key in a locale table: found, missing (false), or a failure.
int32_t lookUp(UResourceBundle *table, const char *key, bool *found, char out[kMaxSetName]) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  const char16_t *name = ures_getStringByKey(table, key, &length, &status);
  *found = status != U_MISSING_RESOURCE_ERROR;
  // A missing key is a success that leaves out untouched, so callers must test found before they
  // read the name.
  if (!*found) return GT_SUCCESS;
  if (int32_t rc = resultOfIcu(status)) return rc;
  return copyName(name, length, out);
}

int32_t findSet(UResourceBundle *table, const char *localeId, char out[kMaxSetName]) {
  char id[ULOC_FULLNAME_CAPACITY];
  UErrorCode status = U_ZERO_ERROR;
  uloc_getBaseName(localeId, id, sizeof id, &status);
  // ICU gives only a warning when the ID fills the buffer with no room for a terminator.
  // resultOfIcu passes warnings as success, so this one is tested by itself: the lookups below
  // need a terminated string.
  if (status == U_STRING_NOT_TERMINATED_WARNING) return GT_ERR_UNICODE_FAILURE;
  if (int32_t rc = resultOfIcu(status)) return rc;
  bool found = false;
  // For "de_AT" this tries "de_AT", then "de"; the parent of "de" is empty, so its length 0 ends
  // the loop and "root" is tried. Each parent overwrites id in place and is shorter than the ID it
  // came from.
  for (;;) {
    if (int32_t rc = lookUp(table, id, &found, out)) return rc;
    if (found) return GT_SUCCESS;
    const int32_t parent = uloc_getParent(id, id, sizeof id, &status);
    if (int32_t rc = resultOfIcu(status)) return rc;
    if (parent <= 0) break;
  }
  if (int32_t rc = lookUp(table, "root", &found, out)) return rc;
  return found ? GT_SUCCESS : GT_ERR_UNICODE_FAILURE;
}

// Appends a category's rule: its condition is the text before the first
// "@" (the samples).
int32_t addRule(PluralProgram *program, int32_t category, const char16_t *rule, int32_t length) {
  char ascii[kMaxCondition];
  int32_t n = 0;
  // Stopping at "@" also keeps the samples out of the ASCII check, which their "…" would fail. "v
  // = 0 and i % 10 = 1 @integer 1" leaves 21 characters, the last a space that the parser skips.
  for (; n < length && rule[n] != u'@'; ++n) {
    if (n == kMaxCondition || rule[n] == 0 || rule[n] > 0x7E) return GT_ERR_UNICODE_FAILURE;
    ascii[n] = static_cast<char>(rule[n]);
  }
  return addPluralRule(program, category, ascii, static_cast<size_t>(n)) ? GT_SUCCESS
                                                                         : GT_ERR_UNICODE_FAILURE;
}

// Compiles a set's rules in the data's order, "other" last.
int32_t compileSet(UResourceBundle *set, PluralProgram *out) {
  // addPluralRule appends at the program's counts, so they must start at zero.
  memset(out, 0, sizeof *out);
  const char16_t *other = nullptr;
  int32_t otherLength = 0;
  ures_resetIterator(set);
  while (ures_hasNext(set)) {
    UErrorCode status = U_ZERO_ERROR;
    const char *key = nullptr;
    int32_t length = 0;
    const char16_t *rule = ures_getNextString(set, &length, &key, &status);
    if (int32_t rc = resultOfIcu(status)) return rc;
    const int32_t category = key != nullptr ? pluralCategoryOf(key, strlen(key)) : -1;
    if (category < 0) return GT_ERR_UNICODE_FAILURE;
    // The rule for "other" normally has no condition and so holds for every number. Since the
    // first rule that holds wins, adding it in place would hide the rules after it: with "one",
    // "other", "two" in the data, "two" could never be selected.
    if (category == GT_PLURAL_OTHER) {
      other = rule;
      otherLength = length;
    } else if (int32_t rc = addRule(out, category, rule, length)) {
      return rc;
    }
  }
  // Without an "other" entry the program still works, as selection falls back to that category
  // when no rule holds.
  return other != nullptr ? addRule(out, GT_PLURAL_OTHER, other, otherLength) : GT_SUCCESS;
}

}  // namespace

int32_t resultOfIcu(UErrorCode status) {
  if (status == U_MEMORY_ALLOCATION_ERROR) return GT_ERR_NO_MEMORY;
  return U_FAILURE(status) ? GT_ERR_UNICODE_FAILURE : GT_SUCCESS;
}

int32_t readPluralRules(const char *localeId, int32_t type, PluralProgram *out,
                        char setName[kMaxSetName]) {
  icu::LocalUResourceBundlePointer bundle, locales, set;
  if (int32_t rc = openBundle(&bundle)) return rc;
  const char *table = type == GT_PLURAL_ORDINAL ? "locales_ordinals" : "locales";
  if (int32_t rc = openTable(bundle.getAlias(), table, &locales)) return rc;
  // This fills setName, which the next step opens. A later failure leaves the name written and
  // *out possibly half compiled, so both count only on GT_SUCCESS.
  if (int32_t rc = findSet(locales.getAlias(), localeId, setName)) return rc;
  if (int32_t rc = openPluralSet(setName, &set)) return rc;
  return compileSet(set.getAlias(), out);
}

int32_t openPluralSet(const char *setName, icu::LocalUResourceBundlePointer *set) {
  icu::LocalUResourceBundlePointer bundle, rules;
  if (int32_t rc = openBundle(&bundle)) return rc;
  if (int32_t rc = openTable(bundle.getAlias(), "rules", &rules)) return rc;
  return openTable(rules.getAlias(), setName, set);
}
