// Short-name compares for tags, attributes, form and code-page names.
#ifndef GLOT_NAMES_H
#define GLOT_NAMES_H

// strcmp(a, b) == 0 without a library call, inline: these compares run for
// every tag and attribute of a load, every conversion specification and
// every conversion.
inline bool sameName(const char *a, const char *b) {
  for (; *a == *b; ++a, ++b)
    if (*a == 0) return true;
  return false;
}

#endif  // GLOT_NAMES_H
