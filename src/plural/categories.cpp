// The categories' keywords and the exported mapping between both.
#include <cstring>

#include "plural/rules.h"

// Indexed by category value, so the order here must match the GT_PLURAL_* values: the functions
// below use an index into this table as the category itself.
const char *const kPluralCategoryNames[GT_PLURAL_CATEGORY_COUNT] = {"zero", "one",  "two",
                                                                    "few",  "many", "other"};

int32_t pluralCategoryOf(const char *name, size_t length) {
  // Lengths are compared first, so memcmp stays inside both strings and name needs no terminator;
  // "on" and "ones" both miss "one".
  for (int32_t c = 0; c < GT_PLURAL_CATEGORY_COUNT; ++c)
    if (strlen(kPluralCategoryNames[c]) == length && memcmp(kPluralCategoryNames[c], name, length) == 0)
      return c;
  return -1;
}

extern "C" {

GT_API const char *GTPluralCategoryName(int32_t category) {
  return category >= 0 && category < GT_PLURAL_CATEGORY_COUNT ? kPluralCategoryNames[category]
                                                              : "unknown";
}

GT_API int32_t GTPluralCategoryFromName(const char *name, int32_t *category) {
  if (name == nullptr || category == nullptr) return GT_ERR_BAD_ARGUMENT;
  const int32_t c = pluralCategoryOf(name, strlen(name));
  // On failure *category keeps its old value.
  if (c < 0) return GT_ERR_BAD_ARGUMENT;
  *category = c;
  return GT_SUCCESS;
}

}  // extern "C"
