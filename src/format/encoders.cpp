// Ready-made encoders (GTEncodeFn) for the values of %N...%O regions.
//
// Each maps one UCS-2 unit to a short replacement, or copies it. Output
// goes through a sink that writes whole pieces while they fit the room
// and keeps counting after, so on overflow the caller gets a clean prefix
// of whole escapes and the units the whole text needs.
//
// Choices the markup formats force:
//  - A narrow character (type GT_ENC_CHAR) is read as an unsigned byte,
//    i.e. as the Latin-1 character of that value.
//  - XML cannot carry the C0 controls other than tab, line feed and
//    carriage return, nor U+FFFE, U+FFFF or an unpaired surrogate, not
//    even as a character reference: those become U+FFFD.
//  - In attribute values tab, line feed and carriage return are written as
//    character references, since a parser would turn them into spaces.
//  - JSON writes every control below U+0020 escaped and an unpaired
//    surrogate as \uXXXX, so the result is always a valid JSON string body.
#include <cstring>

#include "glot.h"

namespace {

// The replacement of one unit: n == 0 means "copy the unit".
struct Piece {
  GTUChar u[6];
  size_t n;
};

// Where a unit stands with respect to surrogate pairs.
enum class Surrogate { none, paired, lone };

using EscapeRule = Piece (*)(GTUChar c, Surrogate s);

Piece ascii(const char *text) {
  Piece p{};
  for (; *text != 0 && p.n < 6; ++text) p.u[p.n++] = static_cast<GTUChar>(*text);
  return p;
}

Piece single(GTUChar c) {
  Piece p{};
  p.u[0] = c;
  p.n = 1;
  return p;
}

constexpr GTUChar replacementChar = 0xFFFD;

// True for the units XML 1.0 cannot carry at all.
bool xmlForbidden(GTUChar c, Surrogate s) {
  if (c < 0x20) return c != 0x09 && c != 0x0A && c != 0x0D;
  return c == 0xFFFE || c == 0xFFFF || s == Surrogate::lone;
}

Piece xmlText(GTUChar c, Surrogate s) {
  switch (c) {
    case '<': return ascii("&lt;");
    case '>': return ascii("&gt;");
    case '&': return ascii("&amp;");
    default: return xmlForbidden(c, s) ? single(replacementChar) : Piece{};
  }
}

Piece xmlAttr(GTUChar c, Surrogate s) {
  switch (c) {
    case '"': return ascii("&quot;");
    case '\'': return ascii("&apos;");
    case '\t': return ascii("&#9;");
    case '\n': return ascii("&#10;");
    case '\r': return ascii("&#13;");
    default: return xmlText(c, s);
  }
}

Piece hexEscape(GTUChar c) {
  static const char digits[] = "0123456789abcdef";
  Piece p = ascii("\\u");
  for (int shift = 12; shift >= 0; shift -= 4) p.u[p.n++] = digits[(c >> shift) & 0xF];
  return p;
}

Piece json(GTUChar c, Surrogate s) {
  switch (c) {
    case '"': return ascii("\\\"");
    case '\\': return ascii("\\\\");
    case '\b': return ascii("\\b");
    case '\f': return ascii("\\f");
    case '\n': return ascii("\\n");
    case '\r': return ascii("\\r");
    case '\t': return ascii("\\t");
    default: return (c < 0x20 || s == Surrogate::lone) ? hexEscape(c) : Piece{};
  }
}

bool isHigh(GTUChar c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLow(GTUChar c) { return c >= 0xDC00 && c <= 0xDFFF; }

Surrogate surrogateAt(const GTUChar *s, size_t i, size_t count) {
  if (isHigh(s[i])) return i + 1 < count && isLow(s[i + 1]) ? Surrogate::paired : Surrogate::lone;
  if (isLow(s[i])) return i > 0 && isHigh(s[i - 1]) ? Surrogate::paired : Surrogate::lone;
  return Surrogate::none;
}

// Writes whole pieces while they fit `room`; counts every unit.
class Sink {
 public:
  Sink(GTUChar *out, size_t room) : out_(out), room_(room) {}
  void put(const GTUChar *units, size_t n) {
    if (!full_ && n <= room_ - used_) {
      memcpy(out_ + used_, units, n * sizeof(GTUChar));
      used_ += n;
    } else {
      full_ = true;
    }
    needed_ += n;
  }
  bool overflowed() const { return full_; }
  size_t needed() const { return needed_; }

 private:
  GTUChar *out_;
  size_t room_;
  size_t used_ = 0;
  size_t needed_ = 0;
  bool full_ = false;
};

int32_t encodeUnits(EscapeRule rule, const GTUChar *s, size_t count, size_t *length,
                    GTUChar *out) {
  Sink sink(out, *length);
  for (size_t i = 0; i < count; ++i) {
    Piece p = rule(s[i], surrogateAt(s, i, count));
    if (p.n == 0)
      sink.put(&s[i], 1);
    else
      sink.put(p.u, p.n);
  }
  *length = sink.needed();
  return sink.overflowed() ? GT_ERR_BUFFER_TOO_SMALL : GT_SUCCESS;
}

// The GTEncodeFn contract for one rule. Bad input (null pointers, an
// unknown type) gives GT_ERR_BAD_ARGUMENT with nothing written.
int32_t encode(EscapeRule rule, const void *data, int32_t type, size_t *length,
               GTUChar *out) {
  if (length == nullptr) return GT_ERR_BAD_ARGUMENT;
  if (data == nullptr || (out == nullptr && *length != 0)) {
    *length = 0;
    return GT_ERR_BAD_ARGUMENT;
  }
  switch (type) {
    case GT_ENC_UCHAR:
      return encodeUnits(rule, static_cast<const GTUChar *>(data), 1, length, out);
    case GT_ENC_UCS2STR: {
      const GTUChar *s = static_cast<const GTUChar *>(data);
      return encodeUnits(rule, s, GTUCS2strlen(s), length, out);
    }
    case GT_ENC_CHAR: {
      GTUChar c = *static_cast<const unsigned char *>(data);
      return encodeUnits(rule, &c, 1, length, out);
    }
    default:
      *length = 0;
      return GT_ERR_BAD_ARGUMENT;
  }
}

}  // namespace

extern "C" {

GT_API int32_t GTEncodeXMLText(const void *data, int32_t type, size_t *length, GTUChar *out) {
  return encode(xmlText, data, type, length, out);
}

GT_API int32_t GTEncodeXMLAttr(const void *data, int32_t type, size_t *length, GTUChar *out) {
  return encode(xmlAttr, data, type, length, out);
}

GT_API int32_t GTEncodeJSON(const void *data, int32_t type, size_t *length, GTUChar *out) {
  return encode(json, data, type, length, out);
}

}  // extern "C"
