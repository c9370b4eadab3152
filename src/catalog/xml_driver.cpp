// The Expat driver: parsers that read every code page GTMapCodePage
// describes, and the reasons of their refusals.
#include "catalog/xml_driver.h"

#include <cstring>

#include "glot.h"

namespace {

static_assert(sizeof(GTCodePageMap::map) == sizeof(XML_Encoding::map), "the map is Expat's");

// Expat's unknown-encoding handler: the code page's map, or a refusal
// noted for refusal().
int XMLCALL mapCodePage(void *data, const XML_Char *name, XML_Encoding *info) {
  XmlParser::CodePageNote *note = static_cast<XmlParser::CodePageNote *>(data);
  GTCodePageMap map;
  int32_t rc = GTMapCodePage(name, &map, note->reason, sizeof note->reason);
  if (rc != GT_SUCCESS) {
    note->outOfMemory = rc == GT_ERR_NO_MEMORY;
    return XML_STATUS_ERROR;
  }
  memcpy(info->map, map.map, sizeof info->map);
  info->data = map.data;
  info->convert = map.convert;
  info->release = map.release;
  return XML_STATUS_OK;
}

// Copies the reference "&name;" at p (length bytes available) into out;
// false unless the bytes there read as one.
bool copyReference(const char *p, size_t length, char *out, size_t size) {
  size_t n = 1;
  while (n + 2 < size && n < length && p[n] != ';') {
    unsigned char c = static_cast<unsigned char>(p[n]);
    if (c <= ' ' || c == '<' || c == '&' || c == '>') return false;
    ++n;
  }
  if (n >= length || p[n] != ';') return false;
  memcpy(out, p, n + 1);
  out[n + 1] = '\0';
  return true;
}

const char *const kPredefined[] = {"&lt;", "&gt;", "&amp;", "&quot;", "&apos;"};

bool predefined(const char *ref) {
  for (const char *name : kPredefined)
    if (strcmp(ref, name) == 0) return true;
  return false;
}

// The undefined reference the parser stopped at, in out: the one at its
// place, or, when the place is a start tag (a reference in an attribute),
// the first in the tag that is neither predefined nor a character
// reference. False unless the document's bytes there read as one
// (ASCII-compatible encodings, and a tag that the parser still holds).
bool undefinedEntity(XML_Parser parser, char *out, size_t size) {
  int offset = 0, length = 0;
  const char *context = XML_GetInputContext(parser, &offset, &length);
  if (context == nullptr || offset < 0 || offset >= length) return false;
  const char *p = context + offset;
  size_t left = static_cast<size_t>(length - offset);
  if (*p == '&') return copyReference(p, left, out, size);
  if (*p != '<') return false;
  for (size_t i = 1; i < left && p[i] != '>'; ++i) {
    if (p[i] != '&' || (i + 1 < left && p[i + 1] == '#')) continue;
    if (!copyReference(p + i, left - i, out, size)) return false;
    if (!predefined(out)) return true;
  }
  return false;
}

}  // namespace

bool XmlParser::renew(XML_Char nsSeparator) {
  drop();
  p_ = nsSeparator != 0 ? XML_ParserCreateNS(nullptr, nsSeparator) : XML_ParserCreate(nullptr);
  if (p_ == nullptr) return false;
  note_.reason[0] = '\0';
  note_.outOfMemory = false;
  XML_SetUnknownEncodingHandler(p_, mapCodePage, &note_);
  return true;
}

void XmlParser::drop() {
  if (p_ != nullptr) XML_ParserFree(p_);
  p_ = nullptr;
}

XmlRefusal XmlParser::refusal() const {
  XmlRefusal r;
  r.error = XML_GetErrorCode(p_);
  r.outOfMemory = r.error == XML_ERROR_NO_MEMORY;
  r.codePage[0] = '\0';
  r.entity[0] = '\0';
  if (r.error == XML_ERROR_UNKNOWN_ENCODING) {
    r.outOfMemory = note_.outOfMemory;
    if (!r.outOfMemory) memcpy(r.codePage, note_.reason, sizeof r.codePage);
  }
  if (r.error == XML_ERROR_UNDEFINED_ENTITY && !undefinedEntity(p_, r.entity, sizeof r.entity))
    r.entity[0] = '\0';
  return r;
}
