// Internal routines of the formatters of the built-in forms.
#ifndef GLOT_FORMATTERS_H
#define GLOT_FORMATTERS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "glot.h"

// Digit texts of 64-bit values into narrow buffers of at least 21
// (uint64ToAscii), 22 (sint64ToAscii), 23 (uint64ToOctet) and 17
// (uint64ToHex) bytes.
void uint64ToAscii(char *dst, unsigned long long value);
void sint64ToAscii(char *dst, long long value);
void uint64ToOctet(char *dst, unsigned long long value);
char intToHex(int digit, Flag_t kind);
void uint64ToHex(char *dst, unsigned long long value, Flag_t kind);
// Plain digit text of the value at `value` (sized by FL_SHORT/FL_INT64)
// for kinds FT_d, FT_u, FT_o, FT_x, FT_X; empty for any other kind. The
// destination must hold 24 units. Returns the units written before the
// terminator.
long numToUCS2(unsigned short *dst, Flag_t kind, int flags, void *value);

// Date-time forms DT, D and T (fmt_datetime.cpp). Kinds are FT_DT, FT_D
// and FT_T; the caller context is handed down unused. Result buffers hold
// kDateTimeUnits units, enough for any layout of part texts of up to 23
// units each (the longest real result is 130 units).
constexpr size_t kDateTimeUnits = 300;
// Parses YYYY-MM-DD'THH:MM:SSZ and nothing after it into result.
// GT_SUCCESS or GT_ERR_BAD_ARGUMENT.
int32_t ISODateTime(char *callerContext, const char *text, bool tags, Flag_t kind,
                    unsigned short *result);
// Parses a decimal count of seconds since 1970-01-01 00:00:00 (empty = 0)
// into result. GT_ERR_BAD_ARGUMENT for a non-digit, and for counts of
// 2^31 days or more (also those above the largest 64-bit value).
int32_t secondDateTime(char *callerContext, const char *text, bool tags, Flag_t kind,
                       unsigned short *result);
// Lays the six part texts out by kind, plain or in markup. Always
// GT_SUCCESS; an unknown kind gives the empty text.
int32_t _formatDateTime(const unsigned short *year, const unsigned short *month,
                        const unsigned short *day, const unsigned short *hour,
                        const unsigned short *minute, const unsigned short *second,
                        char *callerContext, bool tags, Flag_t kind, unsigned short *result);
// False when the character under the cursor is `expected` (the cursor
// then moves past it); true otherwise, the cursor staying.
bool takeChar(const char **cursor, char expected);
// Copies up to count digits into dst (count + 1 units) and terminates
// them; the end of the text stops early without failing. True when a
// non-digit is met first.
bool takeDigits(const char **cursor, int count, unsigned short *dst);
// Days of a month, every fourth year a leap year (2100 too); 0 for a
// month outside 1 to 12.
int numDaysInMonth(int month, int year);

// Directory names DND and DNS (fmt_dn.cpp). Writes the name in dotted
// (FT_DND) or slashed (FT_DNS, any other kind reads as FT_DND) notation
// to result, terminated. The result is never longer than the name, so
// result must hold GTUCS2strlen(name) + 1 units. Always GT_SUCCESS.
int32_t _formatDN(const unsigned short *name, Flag_t kind, unsigned short *result);

// ------------------------------------------------------------ output
// The ends every formatter shares. A formatter measures its text first and
// writes only once the text and one terminator unit fit the room.

// The value or string a conversion's first slot points at; null for a
// missing slot.
inline void *slotValue(void **argSlot) { return argSlot != nullptr ? argSlot[0] : nullptr; }

// A text of `needed` units does not fit: the room learns the length.
inline int32_t tooSmall(size_t needed, size_t *remaining) {
  *remaining = needed;
  return GT_ERR_BUFFER_TOO_SMALL;
}

// GT_SUCCESS when n units and the terminator fit *remaining (which stays);
// otherwise GT_ERR_BUFFER_TOO_SMALL with *remaining = n.
inline int32_t checkRoom(size_t n, size_t *remaining) {
  return n < *remaining ? GT_SUCCESS : tooSmall(n, remaining);
}

// Copies n units and returns the end. Copies of up to 16 units (most of a
// message's pieces) are two overlapping fixed-size moves, which compile to
// plain loads and stores; longer ones go through memcpy.
inline GTUChar *putUnits(GTUChar *p, const GTUChar *src, size_t n) {
  if (n > 16) {
    memcpy(p, src, n * sizeof(GTUChar));
  } else if (n >= 8) {
    memcpy(p, src, 16);
    memcpy(p + n - 8, src + n - 8, 16);
  } else if (n >= 4) {
    memcpy(p, src, 8);
    memcpy(p + n - 4, src + n - 4, 8);
  } else if (n >= 2) {
    memcpy(p, src, 4);
    memcpy(p + n - 2, src + n - 2, 4);
  } else if (n == 1) {
    p[0] = src[0];
  }
  return p + n;
}

// Copies a zero-terminated text without its terminator; returns the end.
inline GTUChar *putText(GTUChar *p, const GTUChar *text) {
  while (*text != 0) *p++ = *text++;
  return p;
}

// Writes a body of `body` units between the opening and the closing tag
// (both left out unless tags), then the terminator, when all of it fits;
// writeBody(p) writes the body at p. *remaining becomes the units the
// whole text takes or needs.
template <typename WriteBody>
int32_t putTagged(bool tags, const GTUChar *open, const GTUChar *close, size_t body,
                  size_t *remaining, GTUChar *out, WriteBody writeBody) {
  size_t n = body + (tags ? GTUCS2strlen(open) + GTUCS2strlen(close) : 0);
  if (int32_t rc = checkRoom(n, remaining)) return rc;
  GTUChar *p = out;
  if (tags) p = putText(p, open);
  writeBody(p);
  p += body;
  if (tags) p = putText(p, close);
  *p = 0;
  *remaining = n;
  return GT_SUCCESS;
}

// UCS-2 separators.
extern const GTUChar ucs2_slash[], ucs2_colon[], ucs2_space[], ucs2_dot[], ucs2_null[];

#endif  // GLOT_FORMATTERS_H
