// glot convert --list. The only part of the tool that talks to ICU
// directly: libglot offers no way to enumerate its converters.
#include <cstdio>

#include <unicode/ucnv.h>

#include "cli.h"

namespace cli {

int listConverters() {
  int32_t n = ucnv_countAvailable();
  for (int32_t i = 0; i < n; ++i) {
    const char *name = ucnv_getAvailableName(i);
    if (name != nullptr) printf("%s\n", name);
  }
  return exitOk;
}

}  // namespace cli
