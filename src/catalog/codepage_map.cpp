// GTMapCodePage: a code page described byte by byte, the way an XML parser
// reads a code page that it does not know (Expat's unknown-encoding
// handler): a character of one byte, the first byte of a form of 2 to 4
// bytes, or a byte that starts nothing, plus a function that converts a
// whole form. The map is built by asking an ICU converter, opened under
// the name the library's conversion uses (mapCharSet), how each byte and
// each form converts. A code page that such a map cannot describe is
// refused with the reason: one that ICU does not know, a stateful one
// (ISO-2022-JP, HZ, UTF-7), one whose first bytes start forms of different
// lengths (GB18030's two- and four-byte forms), one with forms longer than
// 4 bytes, and one that writes the ASCII characters of XML otherwise than
// ASCII does (EBCDIC, UTF-32). Characters beyond the Basic Multilingual
// Plane cannot be given to a parser this way; a form that stands for one
// is treated as invalid.
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "charset/strconv.h"
#include "glot.h"

namespace {

// How a byte sequence converts on its own.
enum class Form { character, truncated, invalid };

// What one map stands on, freed by its release.
struct CodePage {
  UConverter *cnv;
  int8_t length[256];  // of the forms each byte starts (1 for a character)
};

// Converts n bytes; on Form::character, *c holds the BMP character.
Form convertForm(UConverter *cnv, const char *bytes, int32_t n, int *c) {
  UChar out[4];
  UErrorCode st = U_ZERO_ERROR;
  int32_t got = ucnv_toUChars(cnv, out, 4, bytes, n, &st);
  if (st == U_TRUNCATED_CHAR_FOUND) return Form::truncated;
  if (U_FAILURE(st) || got != 1 || U16_IS_SURROGATE(out[0])) return Form::invalid;
  *c = out[0];
  return Form::character;
}

int convert(void *data, const char *s) {
  CodePage *cp = static_cast<CodePage *>(data);
  int c;
  int32_t n = cp->length[static_cast<unsigned char>(s[0])];
  return convertForm(cp->cnv, s, n, &c) == Form::character ? c : -1;
}

void release(void *data) {
  CodePage *cp = static_cast<CodePage *>(data);
  ucnv_close(cp->cnv);
  free(cp);
}

// Why a code page is refused, in the caller's buffer.
struct Why {
  char *text;
  size_t size;
};

__attribute__((format(printf, 3, 4))) int32_t refuse(Why why, int32_t code, const char *fmt, ...) {
  if (why.text == nullptr || why.size == 0) return code;
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(why.text, why.size, fmt, ap);
  va_end(ap);
  return code;
}

int32_t outOfMemory(Why why) { return refuse(why, GT_ERR_NO_MEMORY, "out of memory"); }

bool stateful(UConverter *cnv) {
  switch (ucnv_getType(cnv)) {
    case UCNV_ISO_2022:
    case UCNV_HZ:
    case UCNV_UTF7:
    case UCNV_IMAP_MAILBOX:
    case UCNV_SCSU:
    case UCNV_BOCU1:
    case UCNV_EBCDIC_STATEFUL:
    case UCNV_LMBCS_1:
      return true;
    default:
      return false;
  }
}

// The length (n to 4) of the first whole form that continues prefix (its
// first n - 1 bytes), 0 when none does, -1 when one is longer than 4.
int firstLength(UConverter *cnv, char *prefix, int32_t n) {
  int c;
  for (int t = 0; t < 256; ++t) {
    prefix[n - 1] = static_cast<char>(t);
    Form f = convertForm(cnv, prefix, n, &c);
    if (f == Form::character) return n;
    if (f == Form::truncated) return n == 4 ? -1 : firstLength(cnv, prefix, n + 1);
  }
  return 0;
}

// The length (2 to 4) of the forms that start with the byte lead, 0 when
// none does, -1 when forms of different lengths do (or one of more than 4
// bytes). Forms that continue past their second byte are taken to share
// the length of the first of them.
int formLength(UConverter *cnv, char lead) {
  char form[4] = {lead, 0, 0, 0};
  int found = 0, deeper = 0, c;
  for (int t = 0; t < 256; ++t) {
    form[1] = static_cast<char>(t);
    Form f = convertForm(cnv, form, 2, &c);
    int n = 0;
    if (f == Form::character) {
      n = 2;
    } else if (f == Form::truncated) {
      if (deeper == 0) deeper = firstLength(cnv, form, 3);
      form[1] = static_cast<char>(t);
      n = deeper;
    }
    if (n < 0 || (n != 0 && found != 0 && n != found)) return -1;
    if (n != 0) found = n;
  }
  return found;
}

// ASCII characters that a parser lets a code page write otherwise.
bool freeInAscii(int b) {
  if (b < 0x20) return b != '\t' && b != '\n' && b != '\r';
  return b == 0x7F || strchr("$@\\^`{}~", b) != nullptr;
}

// Opens the converter the map asks; GT_SUCCESS or the refusal.
int32_t openConverter(const char *name, UConverter **cnv, Why why) {
  UErrorCode st = U_ZERO_ERROR;
  *cnv = ucnv_open(mapCharSet(name), &st);
  if (st == U_MEMORY_ALLOCATION_ERROR) return outOfMemory(why);
  if (U_FAILURE(st)) return refuse(why, GT_ERR_CONVERTER_OPEN, "unknown encoding '%.64s'", name);
  st = U_ZERO_ERROR;
  ucnv_setToUCallBack(*cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &st);
  int32_t rc = GT_SUCCESS;
  if (stateful(*cnv))
    rc = refuse(why, GT_ERR_CONVERTER_OPEN,
                "the encoding '%.64s' is stateful; the loader reads code pages without states only", name);
  else if (ucnv_getMaxCharSize(*cnv) > 4 || ucnv_getMinCharSize(*cnv) > 1)
    rc = refuse(why, GT_ERR_CONVERTER_OPEN, "the encoding '%.64s' has forms longer than 4 bytes or none of 1",
                name);
  if (rc != GT_SUCCESS) ucnv_close(*cnv);
  return rc;
}

// Fills the map of every byte value from cp's converter.
int32_t mapBytes(const char *name, CodePage *cp, GTCodePageMap *map, Why why) {
  for (int b = 0; b < 256; ++b) {
    int c = -1;
    char form[1] = {static_cast<char>(b)};
    Form f = convertForm(cp->cnv, form, 1, &c);
    int n = f == Form::truncated ? formLength(cp->cnv, form[0]) : f == Form::character ? 1 : 0;
    if (n < 0)
      return refuse(why, GT_ERR_CONVERTER_OPEN,
                    "the encoding '%.64s' has forms of different lengths after the byte %02x", name, b);
    if (b < 0x80 && !freeInAscii(b) && (n != 1 || c != b))
      return refuse(why, GT_ERR_CONVERTER_OPEN, "the encoding '%.64s' does not write ASCII as ASCII", name);
    cp->length[b] = static_cast<int8_t>(n);
    map->map[b] = n == 1 ? c : n == 0 ? -1 : -n;
  }
  return GT_SUCCESS;
}

}  // namespace

extern "C" GT_API int32_t GTMapCodePage(const char *codePage, GTCodePageMap *map, char *reason,
                                        size_t size) {
  Why why = {reason, size};
  if (reason != nullptr && size > 0) reason[0] = '\0';
  if (codePage == nullptr || map == nullptr) return GT_ERR_BAD_ARGUMENT;
  UConverter *cnv = nullptr;
  if (int32_t rc = openConverter(codePage, &cnv, why)) return rc;
  CodePage *cp = static_cast<CodePage *>(malloc(sizeof(CodePage)));
  if (cp == nullptr) {
    ucnv_close(cnv);
    return outOfMemory(why);
  }
  cp->cnv = cnv;
  GTCodePageMap made;
  if (int32_t rc = mapBytes(codePage, cp, &made, why)) {
    release(cp);
    return rc;
  }
  made.data = cp;
  made.convert = convert;
  made.release = release;
  *map = made;
  return GT_SUCCESS;
}
