// Internal routines of the formatters of the built-in forms.
#ifndef GLOT_FORMATTERS_H
#define GLOT_FORMATTERS_H

#include <cstdint>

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

// UCS-2 separators.
extern const GTUChar ucs2_slash[], ucs2_colon[], ucs2_space[], ucs2_dot[], ucs2_null[];

#endif  // GLOT_FORMATTERS_H
