// Internal routines of the locale queries.
#ifndef GLOT_UCS2_H
#define GLOT_UCS2_H

// Copies a name into a locale buffer of GT_LOCALE_NAME_MAX bytes, cut to
// GT_LOCALE_NAME_MAX - 1 bytes and always terminated.
void copyLocaleName(const char *name, char *buffer);
// The same for a code-set name, with "646" reported as "ISO8859-1".
void copyCharSetName(const char *codeset, char *buffer);

#endif  // GLOT_UCS2_H
