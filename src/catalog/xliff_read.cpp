// The XLIFF reader: what both passes of a load, the version probe and the
// catalog check read the same way.
#include "catalog/xliff_read.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/names.h"

const ElmtMapRow elmtMapTable[] = {
    {"trans-unit", EL_TRANS_UNIT, 3},
    {"source", EL_SOURCE, 4},
    {"x", EL_X, 5},
    {"xliff", EL_XLIFF, 0},
    {"file", EL_FILE, 1},
    {"header", EL_HEADER, 2},
    {"body", EL_BODY, 2},
    {"context-group", EL_CONTEXT_GROUP, 4},
    {"context", EL_CONTEXT, 5},
    {"note", EL_NOTE, 4},
    {nullptr, EL_NONE, -1},
};

const char *getAttrValue(const XML_Char **attrs, const char *name) {
  for (; attrs[0] != nullptr; attrs += 2)
    if (sameName(attrs[0], name)) return attrs[1];
  return nullptr;
}

namespace {

// The byte an escape stands for, or 0 when the pair is not an escape.
char unescape(char c) {
  switch (c) {
    case '\\': return '\\';
    case 't': return '\t';
    case 'r': return '\r';
    case 'n': return '\n';
    case '"': return '"';
    default: return 0;
  }
}

}  // namespace

void handleEscape(char *text) {
  char *first = strchr(text, '\\');  // most texts have none
  if (first == nullptr) return;
  const char *r = first;
  char *w = first;
  while (*r != '\0') {
    char e = r[0] == '\\' ? unescape(r[1]) : 0;
    if (e != 0) {
      *w++ = e;
      r += 2;
    } else {
      *w++ = *r++;
    }
  }
  memset(w, 0, static_cast<size_t>(r - w));
}

bool parseMsgNum(const char *text, int32_t *num) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  if (*p < '0' || *p > '9')  // a digit is never white space
    while (isspace(*p)) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > INT32_MAX) return false;
  }
  if (negative || value < 1) return false;
  *num = static_cast<int32_t>(value);
  return true;
}

// ------------------------------------------------------ attribute rules

namespace {

__attribute__((format(printf, 2, 3))) bool broken(Reason *why, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(why->text, sizeof why->text, fmt, ap);
  va_end(ap);
  return false;
}

// Fails a required attribute that is absent or empty; true when present.
bool need(const char *value, const char *elmt, const char *attr, Reason *why) {
  if (value == nullptr) return broken(why, "\"%s\" lacks the attribute \"%s\"", elmt, attr);
  if (*value == '\0') return broken(why, "\"%s\" has an empty \"%s\"", elmt, attr);
  return true;
}

// A required attribute that must not be empty; null with the reason.
const char *needAttr(const XML_Char **attrs, const char *elmt, const char *attr, Reason *why) {
  const char *v = getAttrValue(attrs, attr);
  return need(v, elmt, attr, why) ? v : nullptr;
}

}  // namespace

bool fileAttrs(const XML_Char **attrs, FileAttrs *out, Reason *why) {
  const char *lang = getAttrValue(attrs, "source-language");
  if (lang == nullptr) return broken(why, "\"file\" lacks the attribute \"source-language\"");
  size_t n = strlen(lang);
  if (n != 2 && n != 5)
    return broken(why, "\"source-language\" \"%.32s\" is %zu bytes long, not 2 or 5", lang, n);
  out->language = lang;
  out->languageLength = n;
  out->productName = needAttr(attrs, "file", "product-name", why);
  if (out->productName == nullptr) return false;
  out->productVersion = needAttr(attrs, "file", "product-version", why);
  return out->productVersion != nullptr;
}

bool unitNumber(const XML_Char **attrs, int32_t *num, Reason *why) {
  const char *ts = getAttrValue(attrs, "ts");
  const char *attr = ts != nullptr ? "ts" : "id";
  const char *text = ts != nullptr ? ts : getAttrValue(attrs, "id");
  if (text == nullptr) return broken(why, "\"trans-unit\" has neither \"ts\" nor \"id\"");
  if (*text == '\0') return broken(why, "\"trans-unit\" has an empty \"%s\"", attr);
  if (!parseMsgNum(text, num))
    return broken(why, "message number \"%.32s\" is not a number from 1 to 2147483647", text);
  return true;
}

void repeatReason(int32_t num, Reason *why) {
  snprintf(why->text, sizeof why->text, "message number %d occurs twice", num);
}

bool placeholder(const XML_Char **attrs, Placeholder *out, Reason *why) {
  // One walk for both: runs for every placeholder of both passes.
  const char *ts = nullptr, *id = nullptr;
  for (; attrs[0] != nullptr; attrs += 2) {
    if (ts == nullptr && sameName(attrs[0], "ts"))
      ts = attrs[1];
    else if (id == nullptr && sameName(attrs[0], "id"))
      id = attrs[1];
  }
  if (!need(ts, "x", "ts", why) || !need(id, "x", "id", why)) return false;
  out->ts = ts;
  out->id = id;
  out->tsLength = shortLength(ts);
  out->idLength = shortLength(id);
  return true;
}

char *writePlaceholder(const Placeholder &x, bool raw, char *out) {
  memcpy(out, x.ts, x.tsLength);
  out += x.tsLength;
  if (raw) return out;
  *out++ = '[';
  memcpy(out, x.id, x.idLength);
  out += x.idLength;
  *out++ = ']';
  return out;
}

// ------------------------------------------------------------ reporting

namespace {

void vrecord(CheckSink *sink, XML_Parser parser, int32_t code, uint32_t msgNum,
             const char *fmt, va_list ap) {
  if (sink == nullptr || sink->report == nullptr || sink->report->code != GT_SUCCESS) return;
  GTCheckReport *r = sink->report;
  r->code = code;
  r->msgNumber = msgNum;
  if (parser != nullptr) {
    r->line = static_cast<uint32_t>(XML_GetCurrentLineNumber(parser));
    r->column = static_cast<uint32_t>(XML_GetCurrentColumnNumber(parser)) + 1;
  }
  vsnprintf(r->reason, sizeof r->reason, fmt, ap);
}

}  // namespace

int32_t noteAt(CheckSink *sink, XML_Parser parser, int32_t code, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vrecord(sink, parser, code, 0, fmt, ap);
  va_end(ap);
  return code;
}

void passFail(PassState *p, int32_t code, const char *fmt, ...) {
  if (p->error != 0) return;
  p->error = code;
  va_list ap;
  va_start(ap, fmt);
  vrecord(p->sink, p->parser, code, static_cast<uint32_t>(p->msgNum), fmt, ap);
  va_end(ap);
  if (p->parser != nullptr) XML_StopParser(p->parser, XML_FALSE);
}

// ------------------------------------------------------------- the file

int32_t openMsgFile(const char *path, FileGuard &file, CheckSink *sink) {
  int32_t rc = ZED_FileOpen(path, ZED_FILE_READ, 0, 0, file.addr());
  switch (rc) {
    case ZED_OK: return GT_SUCCESS;
    case ZED_ERR_NOT_FOUND: return noteAt(sink, nullptr, GT_ERR_FILE_NOT_FOUND, "the file does not exist");
    case ZED_ERR_ACCESS: return noteAt(sink, nullptr, GT_ERR_FILE_ACCESS, "the file may not be read");
    case ZED_ERR_NOT_FILE: return noteAt(sink, nullptr, rc, "the path names no regular file");
    default: return noteAt(sink, nullptr, rc, "the file cannot be opened (platform code %d)", rc);
  }
}

int32_t noParser(CheckSink *sink) {
  return noteAt(sink, nullptr, GT_ERR_FAILED, "no XML parser could be created");
}

namespace {

int32_t parserOutOfMemory(CheckSink *sink) {
  return noteAt(sink, nullptr, GT_ERR_NO_MEMORY, "out of memory");
}

// Notes why the parser refused the XML, at its place.
int32_t refusedXml(CheckSink *sink, const XmlParser &parser) {
  XmlRefusal why = parser.refusal();
  if (why.outOfMemory) return parserOutOfMemory(sink);
  if (why.codePage[0] != '\0') return noteAt(sink, parser.get(), GT_ERR_BAD_MSG_FILE, "%s", why.codePage);
  if (why.entity[0] != '\0')
    return noteAt(sink, parser.get(), GT_ERR_BAD_MSG_FILE, "undefined entity '%s'", why.entity);
  return noteAt(sink, parser.get(), GT_ERR_BAD_MSG_FILE, "%s", XML_ErrorString(why.error));
}

}  // namespace

// 64 KiB, then 4 MiB: a catalog of up to that size is parsed in one or two
// calls, the last of them final, which spares the parser the bookkeeping
// of lines and columns that every non-final call does for its bytes.
Feed passFeed = {kXliffChunk * 219, kXliffChunk * 13981, 0};

namespace {

// Largest piece: Expat takes an int length.
constexpr uint64_t kMaxPiece = kXliffChunk * (1u << 20);

// Bytes of the token the parser left unfinished after fed bytes.
uint64_t unfinished(XML_Parser parser, uint64_t fed) {
  XML_Index at = XML_GetCurrentByteIndex(parser);
  if (at < 0 || static_cast<uint64_t>(at) > fed) return 0;
  return fed - static_cast<uint64_t>(at);
}

// The size of the next piece after fed bytes: feed.first or feed.piece,
// or, after a long unfinished token, at least its length (a whole number
// of reads).
uint64_t nextPiece(const Feed &feed, uint64_t fed, uint64_t pending) {
  uint64_t piece = fed == 0 ? feed.first : feed.piece;
  if (pending <= feed.growAbove || pending <= piece) return piece;
  if (pending > kMaxPiece) return kMaxPiece;
  return (pending + kXliffChunk - 1) / kXliffChunk * kXliffChunk;
}

// Reads up to size bytes (a multiple of kXliffChunk) into buf, one chunk
// at a time; *last is set by a short read or the end of the file.
int32_t readPiece(ZED_File file, uint64_t *pos, char *buf, uint64_t size, uint64_t *got,
                  bool *last) {
  *got = 0;
  while (*got < size && !*last) {
    uint64_t count = kXliffChunk;
    int32_t rc = ZED_FileRead(file, pos, buf + *got, &count);
    if (rc == ZED_ERR_EOF) {
      count = 0;
      *last = true;
    } else if (rc != ZED_OK) {
      return rc;
    } else {
      *last = count < kXliffChunk;
    }
    *got += count;
  }
  return ZED_OK;
}

// Parses one piece. Result: 0, the pass's error, GT_ERR_NO_MEMORY, or
// GT_ERR_BAD_MSG_FILE when the parser refuses the XML.
int32_t parsePiece(const XmlParser &parser, uint64_t got, bool last, const int32_t *error,
                   CheckSink *sink) {
  if (XML_ParseBuffer(parser.get(), static_cast<int>(got), last) == XML_STATUS_ERROR) {
    if (error != nullptr && *error != 0) return *error;
    return refusedXml(sink, parser);
  }
  return error != nullptr ? *error : GT_SUCCESS;
}

}  // namespace

int32_t readLoop(ZED_File file, const XmlParser &parser, const Feed &feed,
                 const int32_t *error, const bool *found, CheckSink *sink) {
  uint64_t pos = 0, fed = 0;
  for (bool last = false; !last;) {
    uint64_t size = nextPiece(feed, fed, unfinished(parser.get(), fed));
    char *buf = static_cast<char *>(XML_GetBuffer(parser.get(), static_cast<int>(size)));
    if (buf == nullptr) return parserOutOfMemory(sink);
    uint64_t got;
    int32_t rc = readPiece(file, &pos, buf, size, &got, &last);
    if (rc != ZED_OK) {
      // What was read before the failure is parsed first, so that a
      // problem in it, or the probe's find, wins as when each read was
      // parsed as it came.
      int32_t parsed = got > 0 ? parsePiece(parser, got, false, error, sink) : GT_SUCCESS;
      if (parsed != GT_SUCCESS) return parsed;
      if (found != nullptr && *found) return GT_SUCCESS;
      return noteAt(sink, nullptr, rc, "the file cannot be read (platform code %d)", rc);
    }
    rc = parsePiece(parser, got, last, error, sink);
    if (rc != GT_SUCCESS) return rc;
    fed += got;
    if (found != nullptr && *found) return GT_SUCCESS;
  }
  return GT_SUCCESS;
}

int32_t runPass(ZED_File file, const XmlParser &parser, PassState *pass,
                XML_StartElementHandler start, XML_EndElementHandler end) {
  XML_SetUserData(pass->parser, pass);
  XML_SetElementHandler(pass->parser, start, end);
  XML_SetCharacterDataHandler(pass->parser, nullptr);
  return readLoop(file, parser, passFeed, &pass->error, nullptr, pass->sink);
}
