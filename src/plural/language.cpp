// Language names reduced to ICU locale IDs.
#include "plural/language.h"

#include <cstring>
#include <initializer_list>

namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlnum(char c) { return isLetter(c) || isDigit(c); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// A subtag: a run of letters and digits.
struct Subtag {
  const char *p;
  size_t n;
  bool letters() const {
    for (size_t k = 0; k < n; ++k)
      if (!isLetter(p[k])) return false;
    return true;
  }
  bool digits() const {
    for (size_t k = 0; k < n; ++k)
      if (!isDigit(p[k])) return false;
    return true;
  }
  bool is(const char *word) const {  // word in lower case
    if (strlen(word) != n) return false;
    for (size_t k = 0; k < n; ++k)
      if (lower(p[k]) != word[k]) return false;
    return true;
  }
};

// The subtags of the name before its code set and modifier, each after a
// "-" or "_" but the first. False when one is empty or more than 8 long.
size_t splitSubtags(const char *name, const char *end, Subtag *out, size_t capacity, bool *ok) {
  size_t count = 0;
  *ok = false;
  for (const char *p = name;;) {
    const char *start = p;
    while (p < end && isAlnum(*p)) ++p;
    const size_t n = static_cast<size_t>(p - start);
    if (n == 0 || n > 8 || count == capacity) return count;
    out[count++] = {start, n};
    if (p == end) break;
    ++p;  // the separator
  }
  *ok = true;
  return count;
}

// ".codeset" and "@modifier", each optional, and the end of the name.
bool tailIsValid(const char *p) {
  for (char mark : {'.', '@'}) {
    if (*p != mark) continue;
    const char *start = ++p;
    while (isAlnum(*p) || *p == '-' || *p == '_') ++p;
    if (p == start) return false;
  }
  return *p == 0;
}

bool isVariant(const Subtag &s) {
  return s.n >= 5 || (s.n == 4 && isDigit(s.p[0]));
}

// Appends "_" (unless first) and the subtag with each letter cased by how.
void append(char *id, size_t *at, const Subtag &s, char (*how)(char), bool titleCase) {
  if (*at > 0) id[(*at)++] = '_';
  for (size_t k = 0; k < s.n; ++k)
    id[(*at)++] = titleCase && k == 0 ? upper(s.p[k]) : how(s.p[k]);
}

}  // namespace

bool localeIdOf(const char *name, char id[kLocaleIdSize]) {
  memset(id, 0, kLocaleIdSize);
  const char *end = name;
  while (isAlnum(*end) || *end == '-' || *end == '_') ++end;
  if (!tailIsValid(end)) return false;
  if (end == name) {
    if (*name != 0) return false;  // a code set or modifier alone
    memcpy(id, "root", 4);
    return true;
  }
  Subtag tags[8];
  bool ok;
  const size_t count = splitSubtags(name, end, tags, 8, &ok);
  if (!ok) return false;
  if (count == 1 && (tags[0].is("c") || tags[0].is("posix") || tags[0].is("root"))) {
    memcpy(id, "root", 4);
    return true;
  }
  if (tags[0].n < 2 || tags[0].n > 3 || !tags[0].letters()) return false;
  size_t at = 0;
  append(id, &at, tags[0], lower, false);
  size_t k = 1;
  if (k < count && tags[k].n == 4 && tags[k].letters()) append(id, &at, tags[k++], lower, true);
  if (k < count && ((tags[k].n == 2 && tags[k].letters()) || (tags[k].n == 3 && tags[k].digits())))
    append(id, &at, tags[k++], upper, false);
  for (; k < count; ++k)
    if (!isVariant(tags[k])) return false;
  return true;
}
