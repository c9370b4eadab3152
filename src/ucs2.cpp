// Character iteration, UCS-2 helpers and locale queries.
#include "glot_internal.h"

extern "C" {

// Counts 16-bit units, so a surrogate pair counts as two.
GT_API size_t GTUCS2strlen(const GTUChar *text) {
  const GTUChar *p = text;
  while (*p != 0) ++p;
  return static_cast<size_t>(p - text);
}

GT_API void GTUCS2strcpy(GTUChar *dst, const GTUChar *src) {
  while ((*dst++ = *src++) != 0) {
  }
}

GT_API void GTUCS2strcat(GTUChar *dst, const GTUChar *src) {
  // The copy starts on dst's terminator, so dst needs room for both texts and one zero.
  GTUCS2strcpy(dst + GTUCS2strlen(dst), src);
}

GT_API int32_t GTUCS2strcmp(const GTUChar *text1, const GTUChar *text2) {
  for (; *text1 != 0 && *text2 != 0; ++text1, ++text2)
    if (*text1 != *text2) return *text1 > *text2 ? 1 : -1;
  // No difference was found before an end, so a prefix sorts first: "ab" against "abc" gives -1.
  if (*text1 == 0 && *text2 == 0) return 0;
  return *text1 == 0 ? -1 : 1;
}

}  // extern "C"
