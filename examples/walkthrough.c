/* The road of a message, from file to screen: start the library, load a
 * catalog, fetch a message, format it, convert it to the system's code
 * set, print it, free the catalog and stop the library.
 *
 *   example_walkthrough CATALOG
 *
 * Prints messages 1 and 2 of the demo catalog (examples/catalog/). */
#include <stdio.h>
#include <stdlib.h>

#include "glot.h"

#define OUT_UNITS 512

/* Formats message number of table with the arguments and prints it in the
 * system's code set. Returns GT_SUCCESS or the first failing code. */
static int32_t printMessage(MessageTable *table, uint32_t number, ...) {
  char *format = NULL;
  int32_t rc = GTGetMessage(table, number, &format);
  if (rc != GT_SUCCESS) return rc;
  if (format == NULL) return GT_ERR_MSG_NOT_FOUND; /* a number the file skips */

  /* Format into UCS-2. On GT_ERR_BUFFER_TOO_SMALL, length would hold the
   * units the whole text needs, so a caller could retry with length + 1. */
  GTUChar text[OUT_UNITS];
  size_t length = OUT_UNITS;
  va_list ap;
  va_start(ap, number);
  rc = GTvFormatString(NULL, false, &length, text, format, ap);
  va_end(ap);
  if (rc != GT_SUCCESS) return rc;

  /* Convert to the code set of the locale that GTInit set up. */
  char codeSet[GT_LOCALE_NAME_MAX];
  GTGetSystemCharSet(codeSet);
  char bytes[4 * OUT_UNITS];
  size_t size = sizeof bytes;
  rc = GTUCS2ToMultiByte(codeSet, 0, 0, text, &size, bytes);
  if (rc != GT_SUCCESS) return rc;
  fwrite(bytes, 1, size, stdout);
  putchar('\n');
  return GT_SUCCESS;
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fputs("usage: example_walkthrough CATALOG\n", stderr);
    return 2;
  }
  if (GTInit() != GT_SUCCESS) {
    fputs("example_walkthrough: the library did not start\n", stderr);
    return 1;
  }
  MessageTable *table = NULL;
  int32_t rc = GTLoadMessages(argv[1], &table);
  if (rc == GT_SUCCESS) {
    printf("%s %s (%s)\n", table->productName, table->productVersion, table->language);
    rc = printMessage(table, 1, "World");
    if (rc == GT_SUCCESS) rc = printMessage(table, 2, 3, "Inbox");
    GTFreeMessages(table);
  }
  if (rc != GT_SUCCESS)
    fprintf(stderr, "example_walkthrough: %s: %s (%d)\n", argv[1], GTErrorName(rc), (int)rc);
  GTClean();
  return rc == GT_SUCCESS ? 0 : 1;
}
