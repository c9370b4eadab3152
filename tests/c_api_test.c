/* A C99 program using only glot.h and the shared library: nested start-up,
 * use while started, and the codes after the last clean-up. */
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
  CHECK(GTInit() == GT_SUCCESS);
  CHECK(GTInit() == GT_SUCCESS);
  CHECK(GTClean() == GT_SUCCESS);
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
