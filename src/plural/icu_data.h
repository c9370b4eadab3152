// ICU's plural data: the "plurals" bundle of its common data, whose tables
// "locales" and "locales_ordinals" name each locale's set of rules and
// whose table "rules" holds each set, one string per category: the
// condition and then the sample numbers ("v = 0 and i % 10 = 1 @integer
// 1, 21, 31, … @decimal ..."). Every failure of ICU is reported, never
// taken for missing data.
#ifndef GLOT_PLURAL_ICU_DATA_H
#define GLOT_PLURAL_ICU_DATA_H

#include <unicode/ures.h>

#include <cstddef>
#include <cstdint>

#include "plural/rules.h"

// Room for a set's name ("set12") and its terminator.
constexpr size_t kMaxSetName = 32;

// GT_ERR_NO_MEMORY for ICU's memory failure, GT_ERR_UNICODE_FAILURE for
// any other failure, GT_SUCCESS otherwise (warnings included).
int32_t resultOfIcu(UErrorCode status);

// The name of the set a locale ID selects by, found as ICU finds it: the
// ID's base name, then each of its parents (uloc_getParent); "root"'s set
// when none has one (ICU's default rules, "other" alone, are the same).
// Then the set's rules compiled as ICU orders them: in the data's order,
// "other" last.
int32_t readPluralRules(const char *localeId, int32_t type, PluralProgram *out,
                        char setName[kMaxSetName]);

// The set of that name, opened into *set.
int32_t openPluralSet(const char *setName, icu::LocalUResourceBundlePointer *set);

#endif  // GLOT_PLURAL_ICU_DATA_H
