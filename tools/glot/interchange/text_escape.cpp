// C string escapes and XML escapes.
#include "text_escape.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace cli {

namespace {

// Escape letter and the byte it stands for.
const char cEscapes[] = "\\\\\"\"n\nt\tr\ra\ab\bf\fv\v";

// Takes both cases; the -1 tells cUnescape where a \x escape ends.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string cEscape(const std::string &text) {
  std::string r;
  for (unsigned char c : text) {
    const char *hit = nullptr;
    // The table is walked in pairs: p[0] is the letter after the backslash, p[1] the byte. A line
    // feed matches the pair of 'n' and comes out as \n.
    for (const char *p = cEscapes; *p != 0; p += 2)
      if (static_cast<unsigned char>(p[1]) == c) hit = p;
    if (hit != nullptr) {
      r += '\\';
      r += hit[0];
    } else if (c < 0x20 || c == 0x7F) {
      // Three octal digits even for small values, so that a digit after the byte can't join the
      // escape: byte 1 before '2' gives \0012, read back as byte 1 and '2'. The buffer holds the
      // backslash, the digits and the final null.
      char oct[5];
      snprintf(oct, sizeof oct, "\\%03o", c);
      r += oct;
    } else {
      r += static_cast<char>(c);
    }
  }
  return r;
}

// *bad is set at each backslash, so it changes on success too. On failure *out keeps what was
// decoded before the bad escape.
bool cUnescape(const std::string &text, std::string *out, size_t *bad) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      *out += text[i];
      continue;
    }
    *bad = i;
    if (i + 1 == text.size()) return false;
    char e = text[++i];
    const char *hit = nullptr;
    for (const char *p = cEscapes; *p != 0; p += 2)
      if (*p == e) hit = p;
    if (hit != nullptr) {
      *out += hit[1];
    } else if (e >= '0' && e <= '7') {
      int v = 0, n = 0;
      // i is already on the first digit here. \101 gives 1, 8, 65, which is 'A'.
      for (; n < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7'; ++n, ++i) v = v * 8 + (text[i] - '0');
      // The loop above ends one past the last digit, and the outer loop steps forward again.
      --i;
      // Three digits reach 511, more than a byte holds: \400 is 256 and is refused.
      if (v > 0xFF) return false;
      *out += static_cast<char>(v);
    } else if (e == 'x' && i + 1 < text.size() && hexDigit(text[i + 1]) >= 0) {
      int v = 0;
      // Stops after two digits, unlike C: \x414 gives 'A' and then '4'.
      for (int n = 0; n < 2 && i + 1 < text.size() && hexDigit(text[i + 1]) >= 0; ++n)
        v = v * 16 + hexDigit(text[++i]);
      *out += static_cast<char>(v);
    } else {
      return false;
    }
  }
  return true;
}

// One pass over the input, so inserted text is not replaced again: < becomes &lt; and its & stays
// as it is. If the table names a character twice, the later entry wins.
std::string replaced(const std::string &text, std::initializer_list<Replacement> table) {
  std::string r;
  for (char c : text) {
    const Replacement *hit = nullptr;
    for (const Replacement &t : table)
      if (t.c == c) hit = &t;
    if (hit != nullptr) r += hit->with;
    else r += c;
  }
  return r;
}

std::string xmlText(const std::string &text) {
  return replaced(text, {{'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}});
}

std::string xmlAttr(const std::string &text) {
  return replaced(text, {{'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"},
                         {'\t', "&#9;"}, {'\n', "&#10;"}, {'\r', "&#13;"}});
}

bool validUtf8(const std::string &text) {
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // Sequence length from the lead byte's high bits; 0 for a continuation byte or 0xF8 and above.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > text.size()) return false;
    // The mask keeps the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    uint32_t v = n == 1 ? c : c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
      unsigned char d = static_cast<unsigned char>(text[i + k]);
      if ((d >> 6) != 2) return false;
      v = (v << 6) | (d & 0x3F);
    }
    // Smallest value that needs each length, which refuses overlong forms: C0 80 decodes to 0,
    // below 0x80.
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < least[n] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

}  // namespace cli
