// Text output in a code page, and the text helpers of the commands.
#include <cstring>

#include "cli.h"

namespace cli {

namespace {

// Converts one zero-free UCS-2 text into codePage; grows the buffer while
// the converter reports it too small.
int32_t encodeSegment(const std::string &codePage, const std::u16string &text,
                      std::string *out) {
  std::u16string src = text;  // zero-terminated copy for the library
  std::vector<char> buf(4 * text.size() + 16);
  for (int attempt = 0; attempt < 6; ++attempt) {
    size_t length = buf.size();
    int32_t rc = GTUCS2ToMultiByte(codePage.c_str(), 0, 0,
                                   reinterpret_cast<const GTUChar *>(src.c_str()), &length,
                                   buf.data());
    if (rc == GT_SUCCESS) {
      out->append(buf.data(), length);
      return GT_SUCCESS;
    }
    if (rc != GT_ERR_BUFFER_TOO_SMALL) return rc;
    buf.resize(buf.size() * 2);
  }
  return GT_ERR_BUFFER_TOO_SMALL;
}

}  // namespace

std::string Output::pick(const std::string &name) {
  if (!name.empty()) return name;
  char codeSet[GT_LOCALE_NAME_MAX] = "";
  GTGetSystemCharSet(codeSet);
  return codeSet[0] != 0 ? std::string(codeSet) : std::string("UTF-8");
}

int32_t Output::check() const {
  const GTUChar empty[1] = {0};
  char buf[8];
  size_t length = sizeof buf;
  return GTUCS2ToMultiByte(codePage_.c_str(), 0, 0, empty, &length, buf);
}

// Zero units end a text for the library, so each one is written as the
// code page's NUL byte between converted segments.
int32_t Output::ucs2(FILE *f, const std::u16string &text) const {
  std::string bytes;
  size_t start = 0;
  while (start <= text.size()) {
    size_t zero = text.find(u'\0', start);
    size_t end = zero == std::u16string::npos ? text.size() : zero;
    int32_t rc = encodeSegment(codePage_, text.substr(start, end - start), &bytes);
    if (rc != GT_SUCCESS) return rc;
    if (zero == std::u16string::npos) break;
    bytes.push_back('\0');
    start = zero + 1;
  }
  fwrite(bytes.data(), 1, bytes.size(), f);
  return GT_SUCCESS;
}

int32_t Output::utf8(FILE *f, const std::string &text) const {
  std::u16string u;
  if (!toUCS2(text, &u)) return GT_ERR_UNICODE_FAILURE;
  return ucs2(f, u);
}

bool toUCS2(const std::string &utf8, std::u16string *out) {
  // N bytes of UTF-8 never need more than N units.
  std::vector<GTUChar> buf(utf8.size() + 1);
  size_t length = buf.size();
  if (GTUTF8ToUCS2(utf8.c_str(), &length, buf.data()) != GT_SUCCESS) return false;
  out->assign(reinterpret_cast<const char16_t *>(buf.data()), length);
  return true;
}

std::string unescape(const std::string &text) {
  std::string r;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\\' || i + 1 == text.size()) {
      r += c;
      continue;
    }
    char next = text[i + 1];
    const char *table = "\\\\t\tr\rn\n\"\"";
    const char *hit = nullptr;
    for (const char *p = table; *p != 0; p += 2)
      if (*p == next) hit = p;
    if (hit == nullptr) {
      r += c;
    } else {
      r += hit[1];
      ++i;
    }
  }
  return r;
}

std::string escapeForDisplay(const std::string &text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string r;
  for (unsigned char c : text) {
    switch (c) {
      case '\\': r += "\\\\"; break;
      case '\n': r += "\\n"; break;
      case '\t': r += "\\t"; break;
      case '\r': r += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          r += "\\x";
          r += hex[c >> 4];
          r += hex[c & 0xF];
        } else {
          r += static_cast<char>(c);
        }
    }
  }
  return r;
}

}  // namespace cli
