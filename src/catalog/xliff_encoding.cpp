// The unknown-encoding handler. Expat reads a code page that it does not
// know through a map of the 256 byte values: a character of one byte, the
// first byte of a form of 2 to 4 bytes, or a byte that starts nothing,
// plus a function that converts a whole form. The map is built by asking
// an ICU converter, opened under the name the library's conversion uses
// (mapCharSet), how each byte and each form converts. A code page that
// such a map cannot describe is refused with the reason: one that ICU does
// not know, a stateful one (ISO-2022-JP, HZ, UTF-7), one whose first
// bytes start forms of different lengths (GB18030's two- and four-byte
// forms), one with forms longer than 4 bytes, and one that writes the
// ASCII characters of XML otherwise than ASCII does (EBCDIC, UTF-32).
// Characters beyond the Basic Multilingual Plane cannot be given to Expat
// this way; a form that stands for one is treated as invalid.
#include "catalog/xliff_encoding.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "charset/strconv.h"

namespace {

// How a byte sequence converts on its own.
enum class Form { character, truncated, invalid };

// What one parser's map stands on, freed by the parser.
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

int XMLCALL convert(void *data, const char *s) {
  CodePage *cp = static_cast<CodePage *>(data);
  int c;
  int32_t n = cp->length[static_cast<unsigned char>(s[0])];
  return convertForm(cp->cnv, s, n, &c) == Form::character ? c : -1;
}

void XMLCALL release(void *data) {
  CodePage *cp = static_cast<CodePage *>(data);
  ucnv_close(cp->cnv);
  free(cp);
}

__attribute__((format(printf, 2, 3))) int refuse(EncodingNote *note, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(note->reason, sizeof note->reason, fmt, ap);
  va_end(ap);
  return XML_STATUS_ERROR;
}

int outOfMemory(EncodingNote *note) {
  note->outOfMemory = true;
  return refuse(note, "out of memory");
}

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

// ASCII characters that Expat lets a code page write otherwise.
bool freeInAscii(int b) {
  if (b < 0x20) return b != '\t' && b != '\n' && b != '\r';
  return b == 0x7F || strchr("$@\\^`{}~", b) != nullptr;
}

int XMLCALL handler(void *data, const XML_Char *name, XML_Encoding *info) {
  EncodingNote *note = static_cast<EncodingNote *>(data);
  UErrorCode st = U_ZERO_ERROR;
  UConverter *cnv = ucnv_open(mapCharSet(name), &st);
  if (st == U_MEMORY_ALLOCATION_ERROR) return outOfMemory(note);
  if (U_FAILURE(st)) return refuse(note, "unknown encoding '%.64s'", name);
  st = U_ZERO_ERROR;
  ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &st);
  if (stateful(cnv)) {
    ucnv_close(cnv);
    return refuse(note, "the encoding '%.64s' is stateful; the loader reads code pages without states only", name);
  }
  if (ucnv_getMaxCharSize(cnv) > 4 || ucnv_getMinCharSize(cnv) > 1) {
    ucnv_close(cnv);
    return refuse(note, "the encoding '%.64s' has forms longer than 4 bytes or none of 1", name);
  }
  CodePage *cp = static_cast<CodePage *>(malloc(sizeof(CodePage)));
  if (cp == nullptr) {
    ucnv_close(cnv);
    return outOfMemory(note);
  }
  cp->cnv = cnv;
  for (int b = 0; b < 256; ++b) {
    int c = -1;
    char form[1] = {static_cast<char>(b)};
    Form f = convertForm(cnv, form, 1, &c);
    int n = f == Form::truncated ? formLength(cnv, form[0]) : f == Form::character ? 1 : 0;
    if (n < 0) {
      release(cp);
      return refuse(note, "the encoding '%.64s' has forms of different lengths after the byte %02x",
                    name, b);
    }
    if (b < 0x80 && !freeInAscii(b) && (n != 1 || c != b)) {
      release(cp);
      return refuse(note, "the encoding '%.64s' does not write ASCII as ASCII", name);
    }
    cp->length[b] = static_cast<int8_t>(n);
    info->map[b] = n == 1 ? c : n == 0 ? -1 : -n;
  }
  info->data = cp;
  info->convert = convert;
  info->release = release;
  return XML_STATUS_OK;
}

}  // namespace

void useCodePages(XML_Parser parser, EncodingNote *note) {
  note->reason[0] = '\0';
  note->outOfMemory = false;
  XML_SetUnknownEncodingHandler(parser, handler, note);
}
