// The error-text formatter of the form E: the UTF-8 text, unchanged.
#include <cstdint>
#include <cstring>

#include "formatters/formatters.h"
#include "core/glot_internal.h"

namespace {

// count units from the library's memory tag, or null.
GTUChar *allocUnits(size_t count) {
  if (count > SIZE_MAX / sizeof(GTUChar)) return nullptr;
  return static_cast<GTUChar *>(ZED_malloc(glbResHandle, count * sizeof(GTUChar)));
}

}  // namespace

// The text goes through a scratch block under the library's memory tag,
// so it needs a started library: GT_ERR_NOT_INITIALIZED otherwise. A
// failed allocation gives GT_ERR_NO_MEMORY with *remaining the text's byte
// length; a failed conversion its code with the byte length + 1.
extern "C" int32_t formatError(const char *, int32_t, int32_t, int32_t flags, GTEncodeFn, void *,
                               void **argSlot, size_t *remaining, GTUChar *out) {
  const char *text = static_cast<const char *>(slotValue(argSlot));
  if (text == nullptr) text = "";
  if (!glotReady()) {
    *remaining = 0;
    return GT_ERR_NOT_INITIALIZED;
  }
  size_t m = strlen(text);
  ZedBlock<GTUChar> scratch(m < SIZE_MAX ? allocUnits(m + 1) : nullptr);
  if (scratch.get() == nullptr) {
    *remaining = m;
    return GT_ERR_NO_MEMORY;
  }
  size_t units = m + 1;
  int32_t rc = GTUTF8ToUCS2(text, &units, scratch.get());
  if (rc != GT_SUCCESS) {
    *remaining = m + 1;
    return rc;
  }
  bool tags = (flags & FL_TAGS) != 0;
  return putTagged(tags, error_tag_o, error_tag_c, units, remaining, out,
                   [&](GTUChar *p) { putUnits(p, scratch.get(), units); });
}
