// GTWriteMessages: a catalog in the loader's dialect, the writing side of
// xliff_read.cpp. Every text is written so that the loader gives it back
// byte for byte: each conversion of a built-in form (or marker) that the
// engine's own parser reads whole as an <x> placeholder, whose "ts" and
// "id" the normal load joins back into "ts[id]"; the rest as character
// data. A backslash, tab, line feed and carriage return become the
// loader's escapes (the load replaces them over the whole message,
// placeholders included, and the parser would turn a carriage return into
// a line feed), and & < > XML references. Characters XML 1.0 cannot hold
// (the other controls, U+FFFE, U+FFFF) have no form the loader reads
// back: a text with one is refused.
#include <unicode/utf8.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/scratch.h"
#include "format/engine.h"
#include "glot.h"

namespace {

// Writes while the bytes fit and counts past the end; a null buffer only
// counts. A count that would pass SIZE_MAX stops and marks the document
// too large.
class Sink {
 public:
  Sink(char *out, size_t room) : out_(out), room_(room) {}
  void put(const char *bytes, size_t n) {
    if (n > SIZE_MAX - used_) {
      tooLarge_ = true;
      return;
    }
    if (out_ != nullptr && used_ <= room_ && n <= room_ - used_) memcpy(out_ + used_, bytes, n);
    used_ += n;
  }
  void put(const char *text) { put(text, strlen(text)); }
  void put(char c) { put(&c, 1); }
  size_t used() const { return used_; }
  bool tooLarge() const { return tooLarge_; }

 private:
  char *out_;
  size_t room_;
  size_t used_ = 0;
  bool tooLarge_ = false;
};

// A character XML 1.0 can hold.
bool xmlChar(UChar32 c) {
  if (c < 0x20) return c == '\t' || c == '\n' || c == '\r';
  return c != 0xFFFE && c != 0xFFFF;
}

// How a character is written in character data or an attribute value.
enum class Place { text, attribute };

// The XML form of one byte at place, or null when it is written as it
// is: references for & < > (and " in attributes), and in attributes
// character references for tab, LF and CR, which the parser would turn
// into spaces.
const char *xmlEscape(char c, Place at) {
  const bool attr = at == Place::attribute;
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return attr ? "&quot;" : nullptr;
    case '\t': return attr ? "&#9;" : nullptr;
    case '\n': return attr ? "&#10;" : nullptr;
    case '\r': return attr ? "&#13;" : nullptr;
    default: return nullptr;
  }
}

// Writes n bytes of header or note text, escaped for place.
void putXml(Sink *sink, const char *s, size_t n, Place at) {
  for (size_t i = 0; i < n; ++i) {
    const char *e = xmlEscape(s[i], at);
    if (e != nullptr)
      sink->put(e);
    else
      sink->put(s[i]);
  }
}

// Writes n bytes of message text (literal text or a placeholder's "ts"):
// the loader's escapes for backslash, tab, LF and CR, then XML.
void putMessageText(Sink *sink, const char *s, size_t n, Place at) {
  for (size_t i = 0; i < n; ++i) {
    switch (s[i]) {
      case '\\': sink->put("\\\\"); break;
      case '\t': sink->put("\\t"); break;
      case '\n': sink->put("\\n"); break;
      case '\r': sink->put("\\r"); break;
      default: putXml(sink, s + i, 1, at); break;
    }
  }
}

// Checks that text is UTF-8 of characters XML can hold (unfit characters
// allowed when spaces stand in for them); with units, stores its UCS-2
// form there, terminated.
bool readText(const char *text, bool unfitAllowed, GTUChar *units) {
  const uint8_t *s = reinterpret_cast<const uint8_t *>(text);
  size_t u = 0;
  for (int64_t i = 0; s[i] != 0;) {
    UChar32 c;
    U8_NEXT(s, i, int64_t{-1}, c);
    if (c < 0 || (!unfitAllowed && !xmlChar(c))) return false;
    if (units == nullptr) continue;
    if (c <= 0xFFFF) {
      units[u++] = static_cast<GTUChar>(c);
    } else {
      units[u++] = U16_LEAD(c);
      units[u++] = U16_TRAIL(c);
    }
  }
  if (units != nullptr) units[u] = 0;
  return true;
}

// A note: characters XML cannot hold become spaces (the loader ignores
// notes).
void putNote(Sink *sink, const char *note) {
  const uint8_t *s = reinterpret_cast<const uint8_t *>(note);
  for (int64_t i = 0; s[i] != 0;) {
    int64_t start = i;
    UChar32 c;
    U8_NEXT(s, i, int64_t{-1}, c);
    if (xmlChar(c))
      putXml(sink, note + start, static_cast<size_t>(i - start), Place::text);
    else
      sink->put(' ');
  }
}

// The length of the conversion at units (on its "%") that the syntax reads
// whole and that names a form of the built-in table or a marker, or 0.
// A conversion is ASCII, so its bytes and units are as many.
size_t conversionAt(const GTUChar *units) {
  const GTUChar *cursor = units;
  Flag_t id;
  int32_t width, precision, flags;
  const GTFormatter *form;
  if (parseConvSpec(&cursor, nullptr, &id, &width, &precision, &flags, &form) == 0 || id == FT_NONE)
    return 0;
  return static_cast<size_t>(cursor - units);
}

// Writes a message's text, its UCS-2 form in units.
void putSource(Sink *sink, const char *text, const GTUChar *units) {
  size_t i = 0, u = 0, literal = 0;  // literal: where the pending text starts
  while (text[i] != '\0') {
    if (text[i] == '%' && text[i + 1] == '%') {  // a percent sign
      i += 2;
      u += 2;
      continue;
    }
    size_t n = text[i] == '%' ? conversionAt(units + u) : 0;
    if (n == 0) {  // one character of literal text
      uint8_t lead = static_cast<uint8_t>(text[i]);
      size_t bytes = lead < 0x80 ? 1 : static_cast<size_t>(U8_COUNT_TRAIL_BYTES(lead)) + 1;
      u += bytes == 4 ? 2 : 1;
      i += bytes;
      continue;
    }
    putMessageText(sink, text + literal, i - literal, Place::text);
    const char *bracket = static_cast<const char *>(memchr(text + i, '[', n));
    size_t tsBytes = static_cast<size_t>(bracket - (text + i));
    sink->put("<x id=\"");
    sink->put(bracket + 1, n - tsBytes - 2);
    sink->put("\" ts=\"");
    putMessageText(sink, text + i, tsBytes, Place::attribute);
    sink->put("\"/>");
    i += n;
    u += n;
    literal = i;
  }
  putMessageText(sink, text + literal, i - literal, Place::text);
}

void putAttribute(Sink *sink, const char *name, const char *value) {
  sink->put(" ");
  sink->put(name);
  sink->put("=\"");
  putXml(sink, value, strlen(value), Place::attribute);
  sink->put("\"");
}

void putCatalog(Sink *sink, const GTCatalogHeader &h, const GTCatalogMessage *messages, size_t count,
                GTUChar *units) {
  sink->put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xliff version=\"1.2\">\n  <file");
  putAttribute(sink, "source-language", h.sourceLanguage);
  putAttribute(sink, "product-name", h.productName);
  putAttribute(sink, "product-version", h.productVersion);
  sink->put(">\n    <header/>\n    <body>\n");
  char number[16];
  for (size_t m = 0; m < count; ++m) {
    const GTCatalogMessage &msg = messages[m];
    snprintf(number, sizeof number, "%u", msg.number);
    sink->put("      <trans-unit id=\"");
    sink->put(number);
    sink->put("\">\n        <source>");
    readText(msg.text, false, units);
    putSource(sink, msg.text, units);
    sink->put("</source>\n");
    for (size_t k = 0; k < msg.noteCount; ++k) {
      sink->put("        <note>");
      putNote(sink, msg.notes[k]);
      sink->put("</note>\n");
    }
    sink->put("      </trans-unit>\n");
  }
  sink->put("    </body>\n  </file>\n</xliff>\n");
}

bool headerFits(const GTCatalogHeader *h) {
  if (h == nullptr || h->sourceLanguage == nullptr || h->productName == nullptr || h->productVersion == nullptr)
    return false;
  size_t language = strlen(h->sourceLanguage);
  return (language == 2 || language == 5) && h->productName[0] != '\0' && h->productVersion[0] != '\0' &&
         readText(h->sourceLanguage, false, nullptr) && readText(h->productName, false, nullptr) &&
         readText(h->productVersion, false, nullptr);
}

// Checks one message's number, text and notes; *longest grows to the
// longest text.
bool messageFits(const GTCatalogMessage &m, size_t *longest) {
  if (m.number == 0 || m.number > static_cast<uint32_t>(INT32_MAX) || m.text == nullptr) return false;
  if (!readText(m.text, false, nullptr)) return false;
  if (m.noteCount > 0 && m.notes == nullptr) return false;
  for (size_t k = 0; k < m.noteCount; ++k)
    if (m.notes[k] == nullptr || !readText(m.notes[k], true, nullptr)) return false;
  *longest = std::max(*longest, strlen(m.text));
  return true;
}

// GT_SUCCESS when every number occurs once.
int32_t numbersOnce(const GTCatalogMessage *messages, size_t count) {
  if (count < 2) return GT_SUCCESS;
  Scratch<uint32_t> numbers(count);
  if (!numbers) return GT_ERR_NO_MEMORY;
  for (size_t m = 0; m < count; ++m) numbers.get()[m] = messages[m].number;
  std::sort(numbers.get(), numbers.get() + count);
  for (size_t m = 1; m < count; ++m)
    if (numbers.get()[m] == numbers.get()[m - 1]) return GT_ERR_BAD_ARGUMENT;
  return GT_SUCCESS;
}

}  // namespace

extern "C" GT_API int32_t GTWriteMessages(const GTCatalogHeader *header, const GTCatalogMessage *messages,
                                          size_t count, void *out, size_t *size) {
  if (size == nullptr || !headerFits(header) || (messages == nullptr && count > 0)) return GT_ERR_BAD_ARGUMENT;
  size_t longest = 0;
  for (size_t m = 0; m < count; ++m)
    if (!messageFits(messages[m], &longest)) return GT_ERR_BAD_ARGUMENT;
  if (int32_t rc = numbersOnce(messages, count)) return rc;
  if (longest == SIZE_MAX) return GT_ERR_NO_MEMORY;
  Scratch<GTUChar> units(longest + 1);  // a text has no more units than bytes
  if (!units) return GT_ERR_NO_MEMORY;
  Sink measure(nullptr, 0);
  putCatalog(&measure, *header, messages, count, units.get());
  if (measure.tooLarge()) return GT_ERR_NO_MEMORY;
  if (out == nullptr || *size < measure.used()) {
    *size = measure.used();
    return GT_ERR_BUFFER_TOO_SMALL;
  }
  Sink sink(static_cast<char *>(out), *size);
  putCatalog(&sink, *header, messages, count, units.get());
  *size = sink.used();
  return GT_SUCCESS;
}
