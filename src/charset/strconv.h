// Internal routines of the conversion module.
#ifndef GLOT_STRCONV_H
#define GLOT_STRCONV_H

#include <cstddef>
#include <cstdint>

// The converter name ICU is asked for: "MS932" (exactly) is opened as
// "cp932"; every other name is used unchanged.
const char *mapCharSet(const char *codePage);

// Per-thread converter cache. Converters are kept by the exact name given
// to ucnv_open, reset before each use (by ucnv_toUChars and
// ucnv_fromUChars themselves) and closed at thread exit. Only
// successful opens are kept; an empty name (ICU's default converter, which
// may change) and names of kConverterNameMax bytes or more are opened per
// call instead.
constexpr size_t kConverterCacheSlots = 8;
constexpr size_t kConverterNameMax = 48;

// Converters held by this thread's cache.
size_t converterCacheSize();
// Converters held by the caches of all threads together.
int64_t cachedConverters();
// Closes every converter of this thread's cache.
void converterCacheClear();

// The converter name hello() opens; tests replace it to see the abort.
extern const char *helloCodePage;

#endif  // GLOT_STRCONV_H
