/* A C99 program using only glot.h and the shared library: nested start-up,
 * use while started (plural categories among it), and the codes after the
 * last clean-up. */
#include <stdio.h>

#include "glot.h"

/* Drives the library from plain C through one whole life: a plural call refused before start-up,
   two nested start-ups, work in between, and two clean-ups. The order of the steps matters,
   because the not-initialised code is expected only before the first GTInit and after the second
   GTClean. The first CHECK that fails prints its place and ends main with 1, so nothing after it
   runs. */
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
  /* The written form counts: "1.0" shows a fraction digit, so English gives OTHER where the
     integer 1 gives ONE. */
  CHECK(GTPluralSelectDecimal("en", GT_PLURAL_CARDINAL, "1.0", &category) == GT_SUCCESS);
  CHECK(category == GT_PLURAL_OTHER);
  CHECK(GTPluralCategories("pl", GT_PLURAL_CARDINAL, &categories) == GT_SUCCESS);
  CHECK(categories == (GT_PLURAL_BIT(GT_PLURAL_ONE) | GT_PLURAL_BIT(GT_PLURAL_FEW) |
                       GT_PLURAL_BIT(GT_PLURAL_MANY) | GT_PLURAL_BIT(GT_PLURAL_OTHER)));
  /* length goes in as the room, 64 bytes here, and comes back as the size of the text, 1. */
  CHECK(GTPluralSamples("en", GT_PLURAL_CARDINAL, GT_PLURAL_ONE, samples, &length) == GT_SUCCESS);
  CHECK(length == 1 && samples[0] == '1');
  CHECK(GTPluralCategoryFromName("few", &category) == GT_SUCCESS && category == GT_PLURAL_FEW);
  CHECK(GTPluralCategoryName(GT_PLURAL_MANY)[0] == 'm');
  CHECK(GTInit() == GT_SUCCESS);
  CHECK(GTClean() == GT_SUCCESS);
  /* One GTClean undoes only one of the two GTInit calls, so the library still runs and the null
     table gets its own code. */
  CHECK(GTGetMessage(unknown, 1, &msg) == GT_ERR_TABLE_NOT_FOUND);
  CHECK(msg == NULL);
  CHECK(GTMsgLen("ab\0\0") == 2);
  {
    /* The layout and the comparison, as a C caller sizes their records. */
    GTConversion conv[2];
    GTArgSlot slots[3];
    GTFormatDifference diff[1];
    GTFormatLayout layout = {0};
    size_t count = 1;
    layout.size = sizeof layout;
    layout.conversions = conv;
    layout.conversionSize = sizeof conv[0];
    layout.conversionRoom = 2;
    layout.slots = slots;
    layout.slotSize = sizeof slots[0];
    layout.slotRoom = 3;
    /* Offsets count from 0, so %*d stands at 6. Slots follow the argument numbers, not the text:
       the width of [1] comes first and the string of [2] last. */
    CHECK(GTDescribeConversions("%s[2] %*d[1]", NULL, &layout) == GT_SUCCESS);
    CHECK(layout.conversionCount == 2 && layout.slotCount == 3 && conv[1].offset == 6);
    CHECK(slots[0].role == GT_SLOT_WIDTH && slots[2].type == ARG_UTF8STR);
    CHECK(GTCompareFormats("%u[1]", "%d[1]", NULL, diff, sizeof diff[0], &count) == GT_SUCCESS);
    CHECK(count == 1 && diff[0].reason == GT_DIFF_FORM && diff[0].position == 1);
    CHECK(GTFormatDifferenceText(GT_DIFF_FORM)[0] != 0);
  }
  CHECK(GTClean() == GT_SUCCESS);
  CHECK(GTGetMessage(unknown, 1, &msg) == GT_ERR_NOT_INITIALIZED);
  CHECK(FL_TAGS == 0x20 && FT_CUSTOM == 21 && ARG_PTR64 == 7 && !tags);
  puts("c api ok");
  return 0;
}
