// The formatter of the form IP.
#include "formatters/formatters.h"

// Consumes its argument and writes nothing.
extern "C" int32_t formatIP(const char *, int32_t, int32_t, int32_t, GTEncodeFn, void *, void **,
                            size_t *remaining, GTUChar *) {
  *remaining = 0;
  return GT_SUCCESS;
}
