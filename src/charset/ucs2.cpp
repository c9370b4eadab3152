// Character iteration, UCS-2 helpers and locale queries.
#include "charset/ucs2.h"

#include <langinfo.h>

#include <clocale>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "glot.h"
#include "core/scratch.h"

void copyLocaleName(const char *name, char *buffer) {
  size_t n = strnlen(name, GT_LOCALE_NAME_MAX - 1);
  memcpy(buffer, name, n);
  buffer[n] = 0;
}

void copyCharSetName(const char *codeset, char *buffer) {
  copyLocaleName(codeset, buffer);
  if (strcmp(buffer, "646") == 0) strcpy(buffer, "ISO8859-1");
}

extern "C" {

GT_API int32_t GTGetSystemCharSet(char *buffer) {
  if (buffer != nullptr) copyCharSetName(nl_langinfo(CODESET), buffer);
  return 0;
}

GT_API int32_t GTGetSystemFullLocale(char *buffer) {
  const char *name = setlocale(LC_CTYPE, "");
  if (buffer != nullptr) copyLocaleName(name != nullptr ? name : "", buffer);
  return 0;
}

// language_territory.codeset keeps language_territory.
GT_API int32_t GTGetSystemLocale(char *buffer) {
  int32_t rc = GTGetSystemFullLocale(buffer);
  if (buffer != nullptr && strlen(buffer) > 5) buffer[5] = 0;
  return rc;
}

GT_API GTUChar GTFirstUChar(const GTUChar *text) { return text == nullptr ? 0 : text[0]; }

// Drops the first unit in place; a text of fewer than two units stays.
GT_API GTUChar GTNextUChar(GTUChar *text) {
  if (text == nullptr) return 0;
  size_t n = GTUCS2strlen(text);
  if (n < 2) return 0;
  memmove(text, text + 1, (n - 1) * sizeof(GTUChar));
  text[n - 1] = 0;
  return text[0];
}

GT_API int32_t GTFirstChar(const char *codePage, const char *text) {
  if (text == nullptr) return 0;
  size_t cap = strlen(text) + 1;
  Scratch<GTUChar> units(cap);
  if (!units) return 0;
  if (GTMultiByteToUCS2(codePage, 0, 0, text, &cap, units.get()) != GT_SUCCESS) return 0;
  GTUChar first = GTFirstUChar(units.get());
  return first == 0 ? 0 : GTUCharToMBChar(codePage, first);
}

// The caller's text loses its first character only when the second one has
// a code and the rest, converted back, fits in the text's own bytes with
// its terminator; otherwise the text stays as it was. The result is the
// second character's code either way (0 ends a walk, so a text that
// reports 0 is never shortened).
GT_API int32_t GTNextChar(const char *codePage, char *text) {
  if (text == nullptr) return 0;
  const size_t size = strlen(text) + 1;
  size_t cap = size;
  Scratch<GTUChar> units(size);
  if (!units) return 0;
  if (GTMultiByteToUCS2(codePage, 0, 0, text, &cap, units.get()) != GT_SUCCESS) return 0;
  if (GTUCS2strlen(units.get()) < 2) return 0;
  int32_t next = GTUCharToMBChar(codePage, units.get()[1]);
  if (next == 0) return 0;

  Scratch<char> bytes(size);
  if (!bytes) return next;
  size_t len = size;
  if (GTUCS2ToMultiByte(codePage, 0, 0, units.get() + 1, &len, bytes.get()) == GT_SUCCESS &&
      len < size) {
    memcpy(text, bytes.get(), len);
    text[len] = 0;
  }
  return next;
}

namespace {

size_t unitsBeforeZero(const GTUChar *text) {
  const GTUChar *p = text;
  while (*p != 0) ++p;
  return static_cast<size_t>(p - text);
}

#ifdef __SSE2__
// One bit per byte of the zero units among eight.
inline unsigned zeroUnitBytes(__m128i units) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(units, _mm_setzero_si128())));
}

// Eight units at a time from 16-byte aligned blocks. An aligned block
// never crosses a page, so reading the whole block that holds the
// terminator is safe, though it reads past the text: the sanitizers are
// told not to look. text is aligned to its units.
__attribute__((no_sanitize("address", "thread"))) size_t scanBlocks(const GTUChar *text) {
  const uintptr_t addr = reinterpret_cast<uintptr_t>(text);
  const __m128i *block = reinterpret_cast<const __m128i *>(addr & ~uintptr_t{15});
  // The bytes before text are cleared from the first block's bits.
  unsigned mask = zeroUnitBytes(_mm_load_si128(block)) & (~0u << (addr & 15));
  while (mask == 0) mask = zeroUnitBytes(_mm_load_si128(++block));
  const char *hit = reinterpret_cast<const char *>(block) + __builtin_ctz(mask);
  return static_cast<size_t>(hit - reinterpret_cast<const char *>(text)) / sizeof(GTUChar);
}
#endif

}  // namespace

GT_API size_t GTUCS2strlen(const GTUChar *text) {
#ifdef __SSE2__
  if ((reinterpret_cast<uintptr_t>(text) & 1) == 0) return scanBlocks(text);
#endif
  return unitsBeforeZero(text);
}

GT_API void GTUCS2strcpy(GTUChar *dst, const GTUChar *src) {
  while ((*dst++ = *src++) != 0) {
  }
}

GT_API void GTUCS2strcat(GTUChar *dst, const GTUChar *src) {
  GTUCS2strcpy(dst + GTUCS2strlen(dst), src);
}

GT_API int32_t GTUCS2strcmp(const GTUChar *text1, const GTUChar *text2) {
  for (; *text1 != 0 && *text2 != 0; ++text1, ++text2)
    if (*text1 != *text2) return *text1 > *text2 ? 1 : -1;
  if (*text1 == 0 && *text2 == 0) return 0;
  return *text1 == 0 ? -1 : 1;
}

}  // extern "C"
