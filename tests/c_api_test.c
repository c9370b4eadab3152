/* A C99 program using only glot.h and the shared library: nested start-up,
 * use while started (plural categories among it), and the codes after the
 * last clean-up. */
#include <stdio.h>

#include "glot.h"

#define CHECK(cond)                                            \
  do {                                                         \
    if (!(cond)) {                                             \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
      return 1;                                                \
    }                                                          \
  } while (0)

int main(void) {
  char *msg = NULL;
  MessageTable *unknown = NULL;
  bool tags = false;
  int32_t category = -1;
  uint32_t categories = 0;
  char samples[64];
  size_t length = sizeof samples;
  CHECK(GTPluralSelect("ru", GT_PLURAL_CARDINAL, 21, &category) == GT_ERR_NOT_INITIALIZED);
  CHECK(GTInit() == GT_SUCCESS);
  CHECK(GTPluralSelect("ru", GT_PLURAL_CARDINAL, 21, &category) == GT_SUCCESS);
  CHECK(category == GT_PLURAL_ONE);
  CHECK(GTPluralSelectUnsigned("en", GT_PLURAL_ORDINAL, 22u, &category) == GT_SUCCESS);
  CHECK(category == GT_PLURAL_TWO);
  CHECK(GTPluralSelectDecimal("en", GT_PLURAL_CARDINAL, "1.0", &category) == GT_SUCCESS);
  CHECK(category == GT_PLURAL_OTHER);
  CHECK(GTPluralCategories("pl", GT_PLURAL_CARDINAL, &categories) == GT_SUCCESS);
  CHECK(categories == (GT_PLURAL_BIT(GT_PLURAL_ONE) | GT_PLURAL_BIT(GT_PLURAL_FEW) |
                       GT_PLURAL_BIT(GT_PLURAL_MANY) | GT_PLURAL_BIT(GT_PLURAL_OTHER)));
  CHECK(GTPluralSamples("en", GT_PLURAL_CARDINAL, GT_PLURAL_ONE, samples, &length) == GT_SUCCESS);
  CHECK(length == 1 && samples[0] == '1');
  CHECK(GTPluralCategoryFromName("few", &category) == GT_SUCCESS && category == GT_PLURAL_FEW);
  CHECK(GTPluralCategoryName(GT_PLURAL_MANY)[0] == 'm');
  CHECK(GTInit() == GT_SUCCESS);
  CHECK(GTClean() == GT_SUCCESS);
  CHECK(GTGetMessage(unknown, 1, &msg) == GT_ERR_TABLE_NOT_FOUND);
  CHECK(msg == NULL);
  CHECK(GTMsgLen("ab\0\0") == 2);
  CHECK(GTClean() == GT_SUCCESS);
  CHECK(GTGetMessage(unknown, 1, &msg) == GT_ERR_NOT_INITIALIZED);
  CHECK(FL_TAGS == 0x20 && FT_CUSTOM == 21 && ARG_PTR64 == 7 && !tags);
  puts("c api ok");
  return 0;
}
