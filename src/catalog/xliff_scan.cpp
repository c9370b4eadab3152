// The loader's first pass. It applies every structural rule of the file
// and measures what the second pass will write: the largest message number
// and the exact bytes of all texts, each ended by two NUL bytes.
#include "catalog/xliff_scan.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <unordered_set>

// What a check watches in the first pass. Builds each message's text as
// the second pass would store it, for the visitor, and hands it over when
// its "source" ends; notes each message number met again at its
// "trans-unit". Messages are visited up to the first number met again,
// where a load stops; later repeats are still noted.
class CheckWalk {
 public:
  // Without a callback on_ starts false, so begin, append and end do nothing, while unit still
  // looks for repeated numbers.
  explicit CheckWalk(const MessageVisitor &visitor)
      : visitor_(visitor), on_(visitor.fn != nullptr) {}
  // A "trans-unit" with its number starts; false when out of memory.
  bool unit(int32_t num, XML_Parser parser) {
    // The handlers are called from Expat, which is C code, so no exception may unwind through it;
    // bad_alloc becomes a false result that the caller turns into GT_ERR_NO_MEMORY.
    try {
      if (seen_.insert(num).second) return true;
      // Nothing sets on_ back to true, so the repeated message and those after it are not visited.
      // A repeat still returns true and the scan goes on, which lets later repeats be noted.
      on_ = false;
      if (visitor_.repeats != nullptr)
        visitor_.repeats->push_back({static_cast<uint32_t>(XML_GetCurrentLineNumber(parser)),
                                     static_cast<uint32_t>(XML_GetCurrentColumnNumber(parser)) + 1,
                                     num});
    } catch (const std::bad_alloc &) {
      return false;
    }
    return true;
  }
  void begin(XML_Parser parser) {
    if (!on_) return;
    text_.clear();
    // The place is kept here because the visitor is called only at the end tag, when the parser
    // has moved on. Expat counts columns from 0, the report from 1.
    line_ = static_cast<uint32_t>(XML_GetCurrentLineNumber(parser));
    column_ = static_cast<uint32_t>(XML_GetCurrentColumnNumber(parser)) + 1;
  }
  // False when out of memory.
  bool append(const char *bytes, size_t n) {
    if (!on_) return true;
    try {
      text_.append(bytes, n);
    } catch (const std::bad_alloc &) {
      return false;
    }
    return true;
  }
  // The text of a placeholder; false when out of memory.
  bool append(const Placeholder &x, bool raw) {
    if (!on_) return true;
    // With 5 bytes so far, "ts" of 2 bytes and "id" of 1, the text grows by 2 + 1 + 2 to 10 and
    // the placeholder fills bytes 5 to 9. The attribute rule refuses an empty "ts", so at least
    // one byte is added and text_[at] exists.
    size_t at = text_.size();
    try {
      text_.resize(at + placeholderLength(x, raw));
    } catch (const std::bad_alloc &) {
      return false;
    }
    writePlaceholder(x, raw, &text_[at]);
    return true;
  }
  // The "source" of message num ends; false when out of memory.
  bool end(int32_t num) {
    if (!on_) return true;
    try {
      text_.append(2, '\0');
    } catch (const std::bad_alloc &) {
      return false;
    }
    // Escapes are rewritten only once the text is whole, since a backslash and its letter may
    // arrive in separate append calls. The bytes lost are cleared rather than cut off, so the size
    // still agrees with what textSize counted.
    handleEscape(&text_[0]);
    visitor_.fn(visitor_.context, static_cast<uint32_t>(num), text_.data(), line_, column_);
    return true;
  }

 private:
  MessageVisitor visitor_;
  std::string text_;
  std::unordered_set<int32_t> seen_;
  uint32_t line_ = 0, column_ = 0;
  bool on_;  // messages are still visited
};

namespace {

// Formats the reason and fails the pass with it; the result is always false, so a rule can return
// the call directly. The finished text goes on through "%s", because names and values from the
// file may contain percent signs.
__attribute__((format(printf, 2, 3))) bool refuse(ScanState *s, const char *fmt, ...) {
  char reason[256];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(reason, sizeof reason, fmt, ap);
  va_end(ap);
  passFail(&s->pass, GT_ERR_BAD_MSG_FILE, "%s", reason);
  return false;
}

bool outOfMemory(ScanState *s) {
  passFail(&s->pass, GT_ERR_NO_MEMORY, "out of memory");
  return false;
}

// Only remembers the version and place of the root; nothing is refused here. scanRun uses them if
// a structural rule fails later. The first character alone decides, so "2.0" and "2.1" both count.
void noteRootVersion(ScanState *s, const XML_Char **attrs) {
  CheckSink *sink = s->pass.sink;
  const char *v = getAttrValue(attrs, "version");
  if (sink == nullptr || v == nullptr || v[0] != '2') return;
  snprintf(sink->rootVersion, sizeof sink->rootVersion, "%s", v);
  sink->rootLine = static_cast<uint32_t>(XML_GetCurrentLineNumber(s->pass.parser));
  sink->rootColumn = static_cast<uint32_t>(XML_GetCurrentColumnNumber(s->pass.parser)) + 1;
}

bool scanXliff(ScanState *s, const XML_Char **attrs) {
  if (s->xliffSeen) return refuse(s, "a second \"xliff\" element");
  s->xliffSeen = 1;
  noteRootVersion(s, attrs);
  return true;
}

bool scanFile(ScanState *s, const XML_Char **attrs) {
  if (s->curElement != EL_XLIFF) return refuse(s, "\"file\" must stand directly inside \"xliff\"");
  if (s->fileSeen) return refuse(s, "a second \"file\" element");
  s->fileSeen = 1;
  FileAttrs file;
  Reason why;
  return fileAttrs(attrs, &file, &why) || refuse(s, "%s", why.text);
}

// Each of the two may occur once, in either order: the end tag of one sets curElement back to
// EL_FILE, which the other needs.
bool scanHeaderBody(ScanState *s, ElementID id) {
  const char *name = id == EL_HEADER ? "header" : "body";
  uint32_t &seen = id == EL_HEADER ? s->headerSeen : s->bodySeen;
  if (s->curElement != EL_FILE) return refuse(s, "\"%s\" must stand directly inside \"file\"", name);
  if (seen) return refuse(s, "a second \"%s\" element", name);
  seen = 1;
  return true;
}

bool scanTransUnit(ScanState *s, const XML_Char **attrs) {
  s->pass.msgNum = 0;
  // The depth test cannot tell "header" from "body", as both stand at depth 2; curElement can.
  if (s->curElement != EL_BODY) return refuse(s, "\"trans-unit\" must stand inside \"body\"");
  int32_t num;
  Reason why;
  if (!unitNumber(attrs, &num, &why)) return refuse(s, "%s", why.text);
  // Set before the walk runs, so that running out of memory there is reported with this message's
  // number.
  s->pass.msgNum = num;
  if (num > s->maxMsgNum) s->maxMsgNum = num;
  s->sourceSeen = 0;
  if (s->walk != nullptr && !s->walk->unit(num, s->pass.parser)) return outOfMemory(s);
  return true;
}

void XMLCALL characterData1(void *data, const XML_Char *text, int len);

bool scanSource(ScanState *s) {
  if (s->curElement == EL_TRANS_UNIT && s->sourceSeen)
    return refuse(s, "a second \"source\" in message %d", s->pass.msgNum);
  // The end tags of "note" and "context-group" leave curElement as it is, so a "source" after
  // either of them is refused here although its depth is right.
  if (s->curElement != EL_TRANS_UNIT)
    return refuse(s, "\"source\" must be the first element of its \"trans-unit\"");
  s->sourceSeen = 1;
  XML_SetCharacterDataHandler(s->pass.parser, characterData1);
  if (s->walk != nullptr) s->walk->begin(s->pass.parser);
  return true;
}

bool scanX(ScanState *s, const XML_Char **attrs) {
  if (s->curElement != EL_SOURCE) return refuse(s, "\"x\" must stand directly inside \"source\"");
  Placeholder x;
  Reason why;
  if (!placeholder(attrs, &x, &why)) return refuse(s, "%s", why.text);
  // A "ts" of 2 bytes with an "id" of 2 counts 6 bytes, brackets included, or 2 in raw mode.
  // Escapes are counted as they stand in the file, before any rewriting.
  s->textSize += placeholderLength(x, s->pass.rawMode);
  if (s->walk != nullptr && !s->walk->append(x, s->pass.rawMode)) return outOfMemory(s);
  return true;
}

// The start-tag rule of a mapped element; false after refusing.
bool scanStartRule(ScanState *s, ElementID id, const XML_Char **attrs) {
  switch (id) {
    case EL_XLIFF: return scanXliff(s, attrs);
    case EL_FILE: return scanFile(s, attrs);
    case EL_HEADER:
    case EL_BODY: return scanHeaderBody(s, id);
    case EL_TRANS_UNIT: return scanTransUnit(s, attrs);
    case EL_SOURCE: return scanSource(s);
    case EL_X: return scanX(s, attrs);
    case EL_CONTEXT:
      // Its text is not part of the message; the end tag gives the
      // "source" back (see scanEndRule).
      if (s->curElement == EL_SOURCE) s->ctxInSource = 1;
      return true;
    // "context-group" and "note" have no rule beyond their depth, which startElement1 has checked.
    default: return true;
  }
}

// The order of the tests picks the most telling reason: a wrong root first, then an unknown name,
// whose want is -1 and would mean nothing in the last message. A "source" directly inside "body"
// gets that one, with depth 3 against 4.
void refusePlace(ScanState *s, const char *name, ElementID id, int32_t want) {
  if (s->depth == 0 && id != EL_XLIFF)
    refuse(s, "the root element is \"%.64s\", not \"xliff\"", name);
  else if (id == EL_NONE)
    refuse(s, "\"%.64s\" is not an allowed element", name);
  else
    refuse(s, "\"%s\" is out of place: it stands at depth %d, its place is depth %d", name,
           s->depth, want);
}

// The end-tag rule; false after refusing.
bool scanEndRule(ScanState *s, ElementID id) {
  switch (id) {
    case EL_XLIFF:
      return s->fileSeen ? true : refuse(s, "\"xliff\" has no \"file\"");
    case EL_FILE:
      s->curElement = EL_XLIFF;
      if (!s->headerSeen) return refuse(s, "\"file\" has no \"header\"");
      if (!s->bodySeen) return refuse(s, "\"file\" has no \"body\"");
      return true;
    case EL_HEADER:
    case EL_BODY:
      s->curElement = EL_FILE;
      return true;
    case EL_TRANS_UNIT:
      s->curElement = EL_BODY;
      if (!s->sourceSeen) return refuse(s, "message %d has no \"source\"", s->pass.msgNum);
      // Cleared only after the test above, whose failure is reported with this number.
      s->pass.msgNum = 0;
      return true;
    case EL_SOURCE:
      s->curElement = EL_TRANS_UNIT;
      // Counts the two NUL bytes that end each text, so an empty "source" still takes 2 bytes.
      s->textSize += 2;
      XML_SetCharacterDataHandler(s->pass.parser, nullptr);
      return s->walk == nullptr || s->walk->end(s->pass.msgNum) || outOfMemory(s);
    case EL_X:
      s->curElement = EL_SOURCE;
      return true;
    case EL_CONTEXT:
      // Only a "context" directly inside "source" gives it back; one inside "context-group" leaves
      // curElement alone, so a "source" cannot follow it.
      if (s->ctxInSource) s->curElement = EL_SOURCE;
      s->ctxInSource = 0;
      return true;
    default: return true;
  }
}

void XMLCALL startElement1(void *data, const XML_Char *name, const XML_Char **attrs) {
  ScanState *s = static_cast<ScanState *>(data);
  // Expat may still deliver some events after XML_StopParser, so each handler checks for an
  // earlier failure.
  if (s->pass.error != 0) return;
  ElementID id;
  int32_t want;
  mapElmtName(name, &id, &want);
  if (id == EL_NONE || s->depth != want) {
    refusePlace(s, name, id, want);
    return;
  }
  // The rule runs before curElement changes, because it reads the enclosing element from it.
  if (!scanStartRule(s, id, attrs)) return;
  s->open[s->depth++] = id;  // depth == want < kOpenKept
  s->curElement = id;
}

void XMLCALL endElement1(void *data, const XML_Char *name) {
  ScanState *s = static_cast<ScanState *>(data);
  if (s->pass.error != 0) return;
  // Each accepted start tag pushed its ID and a refused one ended the pass, so the top entry
  // belongs to this end tag.
  ElementID id = s->depth > 0 && s->depth <= kOpenKept ? s->open[s->depth - 1] : elementId(name);
  if (id == EL_NONE) {
    refuse(s, "\"%.64s\" is not an allowed element", name);
    return;
  }
  if (scanEndRule(s, id)) --s->depth;
}

void XMLCALL characterData1(void *data, const XML_Char *text, int len) {
  ScanState *s = static_cast<ScanState *>(data);
  // The handler stays installed while an "x" or "context" is open inside "source"; the curElement
  // test keeps their text out. Expat may split one text over several calls, so lengths are added
  // up, and the bytes have no closing NUL.
  if (s->pass.error != 0 || s->curElement != EL_SOURCE) return;
  s->textSize += static_cast<uint64_t>(len);
  if (s->walk != nullptr && !s->walk->append(text, static_cast<size_t>(len))) outOfMemory(s);
}

// Replaces the reason of a refused XLIFF 2 document by the real cause.
void blameXliff2(CheckSink *sink) {
  GTCheckReport *r = sink->report;
  r->line = sink->rootLine;
  r->column = sink->rootColumn;
  r->msgNumber = 0;
  snprintf(r->reason, sizeof r->reason,
           "the root is an XLIFF 2 document (version \"%s\"); only XLIFF 1 files load",
           sink->rootVersion);
}

int32_t scanRun(ZED_File file, const XmlParser &parser, ScanState *scan) {
  int32_t rc = runPass(file, parser, &scan->pass, startElement1, endElement1);
  CheckSink *sink = scan->pass.sink;
  // pass.error is set only by the rules of this pass. When Expat itself refuses the XML it stays
  // 0, and the parser's own reason is kept.
  if (sink != nullptr && scan->pass.error == GT_ERR_BAD_MSG_FILE && sink->rootVersion[0])
    blameXliff2(sink);
  return rc;
}

}  // namespace

// Must run before scanPass: the handlers rely on a zero error, depth and seen flags, and runPass
// takes the parser from the state. The zeroed walk pointer means that no check is watching.
void scanInit(ScanState *scan, bool raw, const XmlParser &parser, CheckSink *sink) {
  memset(scan, 0, sizeof *scan);
  scan->pass.rawMode = raw;
  scan->pass.parser = parser.get();
  scan->pass.sink = sink;
}

int32_t scanPass(ZED_File file, const XmlParser &parser, ScanState *scan,
                 const MessageVisitor *visitor) {
  if (visitor == nullptr || (visitor->fn == nullptr && visitor->repeats == nullptr))
    return scanRun(file, parser, scan);
  try {
    CheckWalk walk(*visitor);
    scan->walk = &walk;
    int32_t rc = scanRun(file, parser, scan);
    // The walk lives on this stack frame, so the state must not keep its address after the return.
    scan->walk = nullptr;
    return rc;
  } catch (const std::bad_alloc &) {
    scan->walk = nullptr;
    return noteAt(scan->pass.sink, nullptr, GT_ERR_NO_MEMORY, "out of memory");
  }
}
