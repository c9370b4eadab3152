// Plural rules as ICU gives them, compiled.
#ifndef GLOT_PLURAL_ICU_RULES_H
#define GLOT_PLURAL_ICU_RULES_H

#include <unicode/plurrule.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

#include "plural/rules.h"

// GT_ERR_NO_MEMORY for ICU's memory failure, GT_ERR_UNICODE_FAILURE for
// any other failure, GT_SUCCESS otherwise (warnings included).
int32_t resultOfIcu(UErrorCode status);

// Compiles the rules of an ICU rules object (as its getRules() writes
// them out); GT_ERR_UNICODE_FAILURE when the text is not of the syntax
// compilePluralRules reads.
int32_t compileIcuRules(const icu::PluralRules &rules, PluralProgram *out);

// The compiled rules ICU selects by for a locale ID and type.
int32_t readPluralRules(const char *localeId, int32_t type, PluralProgram *out);

#endif  // GLOT_PLURAL_ICU_RULES_H
