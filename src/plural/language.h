// Language names as catalogs and the environment give them, reduced to the
// ICU locale ID whose plural rules they select by.
#ifndef GLOT_PLURAL_LANGUAGE_H
#define GLOT_PLURAL_LANGUAGE_H

#include <cstddef>

// Room for the longest ID ("zh_Hant_TW", "sr_Cyrl_419") and its padding.
constexpr size_t kLocaleIdSize = 15;

// Writes the ICU locale ID of a language name to id, NUL-padded to
// kLocaleIdSize bytes: "pt-BR" and "PT_br" give "pt_BR", "zh-hant-tw"
// "zh_Hant_TW", "de_AT.UTF-8@euro" "de_AT"; "", "C", "POSIX" and "root"
// give "root". The language is 2 or 3 letters, then optionally a script
// of 4 letters, a region of 2 letters or 3 digits, and variants (5 to 8
// letters and digits, or a digit and 3 more), which are dropped, each
// after "-" or "_"; then optionally "." and a code set, and "@" and a
// modifier, each of letters, digits, "-" and "_", also dropped. False for
// any other name.
bool localeIdOf(const char *name, char id[kLocaleIdSize]);

#endif  // GLOT_PLURAL_LANGUAGE_H
