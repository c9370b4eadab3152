// Placeholders for the formatters still being written: each produces no
// text. Each is removed from here when its module defines it.
#include "formatters.h"

#define GT_STUB_FORMATTER(fn)                                                     \
  extern "C" GT_API int32_t fn(const char *, int32_t, int32_t, int32_t, GTEncodeFn, \
                               void *, void **, size_t *remaining, GTUChar *) {   \
    *remaining = 0;                                                               \
    return GT_SUCCESS;                                                            \
  }

