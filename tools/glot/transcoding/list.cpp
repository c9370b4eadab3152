// glot convert --list: each converter ICU has, with its aliases. The tool
// asks ICU directly, as libglot offers no way to enumerate converters.
#include <cstdio>
#include <cstring>

#include <unicode/ucnv.h>

#include "support/cli.h"

namespace cli {

namespace {

// "NAME ALIAS ALIAS...": the aliases without the name itself.
void printConverter(const char *name) {
  fputs(name, stdout);
  UErrorCode st = U_ZERO_ERROR;
  uint16_t n = ucnv_countAliases(name, &st);
  for (uint16_t i = 0; U_SUCCESS(st) && i < n; ++i) {
    const char *alias = ucnv_getAlias(name, i, &st);
    if (U_SUCCESS(st) && alias != nullptr && strcmp(alias, name) != 0) printf(" %s", alias);
  }
  putchar('\n');
}

}  // namespace

int listConverters() {
  int32_t n = ucnv_countAvailable();
  for (int32_t i = 0; i < n; ++i) {
    const char *name = ucnv_getAvailableName(i);
    if (name != nullptr) printConverter(name);
  }
  return exitOk;
}

}  // namespace cli
