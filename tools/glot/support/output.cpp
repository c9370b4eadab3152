// Text output in a code page, and the text helpers of the commands.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cli.h"

namespace cli {

namespace {

// Units converted at a time: the bytes of one piece are all that is held
// besides the text.
constexpr size_t pieceUnits = 32768;

// Converts a zero-terminated UCS-2 text into codePage, appending to out;
// grows the buffer while the converter reports it too small.
int32_t encode(const std::string &codePage, const GTUChar *text, size_t length,
               std::string *out) {
  std::vector<char> buf(4 * length + 16);
  for (int attempt = 0; attempt < 6; ++attempt) {
    size_t n = buf.size();
    int32_t rc = GTUCS2ToMultiByte(codePage.c_str(), 0, 0, text, &n, buf.data());
    if (rc == GT_SUCCESS) {
      out->append(buf.data(), n);
      return GT_SUCCESS;
    }
    if (rc != GT_ERR_BUFFER_TOO_SMALL) return rc;
    buf.resize(buf.size() * 2);
  }
  return GT_ERR_BUFFER_TOO_SMALL;
}

bool isLeadSurrogate(GTUChar u) { return u >= 0xD800 && u <= 0xDBFF; }

// The length of the next piece of text[0..length): up to a zero unit, at
// most pieceUnits unless whole, never splitting a surrogate pair.
size_t pieceLength(const GTUChar *text, size_t length, bool whole) {
  size_t n = 0;
  while (n < length && text[n] != 0 && (whole || n < pieceUnits)) ++n;
  if (n < length && text[n] != 0 && n > 1 && isLeadSurrogate(text[n - 1])) --n;
  return n;
}

// The errno of the first failed putBytes or putByte; 0 while none failed.
int firstWriteError = 0;

void noteWriteError() {
  if (firstWriteError == 0) firstWriteError = errno != 0 ? errno : EIO;
}

}  // namespace

void putBytes(FILE *f, const void *data, size_t size) {
  if (fwrite(data, 1, size, f) != size) noteWriteError();
}

void putByte(FILE *f, char c) {
  if (fputc(static_cast<unsigned char>(c), f) == EOF) noteWriteError();
}

int finishOutput(int status) {
  errno = 0;
  int err = fflush(stdout) != 0 ? (errno != 0 ? errno : EIO) : firstWriteError;
  if (err == 0 && !ferror(stdout)) return status;
  // A stream error without a reason kept here is one its writer reported
  // (glot convert reports its own failed writes).
  if (err != 0) fail("standard output", strerror(err));
  return status == exitOk ? exitFailure : status;
}

std::string Output::pick(const std::string &name) {
  if (!name.empty()) return name;
  char codeSet[GT_LOCALE_NAME_MAX] = "";
  GTGetSystemCharSet(codeSet);
  return codeSet[0] != 0 ? std::string(codeSet) : std::string("UTF-8");
}

// A code page whose text for a sample twice is not twice its text for the
// sample keeps a state across characters (ISO-2022 shifts) or writes a
// signature (a BOM): its text is converted in one piece.
int32_t Output::check() {
  const GTUChar one[] = {0x732B, 0}, two[] = {0x732B, 0x732B, 0};  // a CJK character
  std::string a, aa;
  int32_t rc = encode(codePage_, one, 1, &a);
  if (rc == GT_SUCCESS) rc = encode(codePage_, two, 2, &aa);
  whole_ = aa != a + a;
  return rc;
}

// Characters are lost when the bytes do not read back as the text. Bytes
// holding a zero come from a code page of 16 or 32-bit units (UTF-16,
// UTF-32), which loses nothing and cannot be read back as a C string.
void Output::noteLoss(const GTUChar *text, size_t length, const std::string &bytes) const {
  if (!warnLoss_ || warned_ || bytes.find('\0') != std::string::npos) return;
  std::vector<GTUChar> back(length + 1);
  size_t n = back.size();
  int32_t rc = GTMultiByteToUCS2(codePage_.c_str(), 0, 0, bytes.c_str(), &n, back.data());
  if (rc == GT_SUCCESS && n == length && std::equal(text, text + length, back.begin())) return;
  warned_ = true;
  warn("characters that the code set " + codePage_ +
       " cannot show were replaced; --encoding=UTF-8 keeps them");
}

// Converts and writes one zero-free piece.
int32_t Output::piece(FILE *f, const GTUChar *text, size_t length) const {
  std::vector<GTUChar> src(text, text + length);
  src.push_back(0);
  std::string bytes;
  if (int32_t rc = encode(codePage_, src.data(), length, &bytes)) return rc;
  noteLoss(src.data(), length, bytes);
  putBytes(f, bytes.data(), bytes.size());
  return GT_SUCCESS;
}

// Zero units end a text for the library, so each one is written as the
// code page's NUL byte between converted pieces.
int32_t Output::ucs2(FILE *f, const GTUChar *text, size_t length) const {
  size_t at = 0;
  while (at < length) {
    if (text[at] == 0) {
      putByte(f, 0);
      ++at;
      continue;
    }
    size_t n = pieceLength(text + at, length - at, whole_);
    if (int32_t rc = piece(f, text + at, n)) return rc;
    at += n;
  }
  return GT_SUCCESS;
}

int32_t Output::ucs2(FILE *f, const std::u16string &text) const {
  return ucs2(f, reinterpret_cast<const GTUChar *>(text.data()), text.size());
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
