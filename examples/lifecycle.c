/* Starts and stops the library, showing the reference count at work. */
#include <stdio.h>

#include "glot.h"

int main(void) {
  char *msg = NULL;
  if (GTInit() != GT_SUCCESS) {
    fputs("glot: start-up failed\n", stderr);
    return 1;
  }
  GTInit();
  GTClean();
  printf("started; lookup of an unknown table: %d\n", (int)GTGetMessage(NULL, 1, &msg));
  GTClean();
  printf("stopped; lookup now gives: %d\n", (int)GTGetMessage(NULL, 1, &msg));
  return 0;
}
