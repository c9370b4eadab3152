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
  CHECK(GTClean() == GT_SUCCESS);
  CHECK(GTGetMessage(unknown, 1, &msg) == GT_ERR_NOT_INITIALIZED);
  CHECK(FL_TAGS == 0x20 && FT_CUSTOM == 21 && ARG_PTR64 == 7 && !tags);
  puts("c api ok");
  return 0;
}
