// The XLIFF message-file loader and the version probe.
//
// A load streams the file twice through a 300-byte buffer. The first pass
// checks the structure and measures the table: the largest message number
// and the exact bytes of all texts. The second pass fills one zeroed block
// of that size: the message pointer slots, then the texts, each ended by
// two NUL bytes. The second pass trusts nothing it reads: every write is
// checked against the measured block, and a file that differs from what
// the first pass saw fails with GT_ERR_BAD_MSG_FILE.
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/glot_internal.h"
#include "catalog/msgtable.h"
#include "catalog/xliff.h"
#include "core/names.h"

// Builds a MessageTable from an XLIFF 1 file by parsing the same open file twice with Expat.
// loadTable drives the work: the handlers ending in 1 check the structure and add up sizes in a
// ScanState, the block is allocated from those sums, and the handlers ending in 2 write into it
// through a FillState. readLoop feeds the parser for both passes and for the version probe, and
// the first error latched in the state ends the load. The passes must agree byte for byte, so a
// change to what one counts needs the same change in what the other writes.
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

namespace {


}  // namespace

void mapElmtName(const char *name, ElementID *id, int32_t *depth) {
  // The search is linear and ends at the row with the null name, whose EL_NONE and -1 become the
  // answer for an unknown element. That row must stay last.
  const ElmtMapRow *row = elmtMapTable;
  while (row->name != nullptr && !sameName(row->name, name)) ++row;
  *id = row->id;
  *depth = row->depth;
}

const char *getAttrValue(const XML_Char **attrs, const char *name) {
  // Expat hands over attributes as name, value, name, value and a closing null, hence the step of
  // two. The value returned belongs to the parser and lasts only for the handler call, so a caller
  // that keeps it must copy it.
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

// Rewrites the text in place. An escape shrinks from two bytes to one, so w never overtakes r and
// the text never grows into its neighbour.
void handleEscape(char *text) {
  char *first = strchr(text, '\\');  // most texts have none
  if (first == nullptr) return;
  const char *r = first;
  char *w = first;
  while (*r != '\0') {
    // An unknown pair such as \q keeps both bytes: the backslash is copied alone and the q follows
    // as an ordinary byte. After a trailing backslash r[1] is the NUL, which is no escape either,
    // so the loop still stops at the end of the text.
    char e = r[0] == '\\' ? unescape(r[1]) : 0;
    if (e != 0) {
      *w++ = e;
      r += 2;
    } else {
      *w++ = *r++;
    }
  }
  // Clears what the shrinking left behind, which also ends the shorter text. For a, \, t, b the
  // result has 3 bytes, w stands at 3 and r at 4, so one byte is zeroed in front of the old NUL.
  memset(w, 0, static_cast<size_t>(r - w));
}

// Accepts leading white space, an optional sign and digits, and ignores what follows the digits: "
// +12abc" gives 12. Without digits the value stays 0 and is refused; num is written only on
// success.
bool parseMsgNum(const char *text, int32_t *num) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  while (isspace(*p)) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // Testing after each digit keeps the 64-bit value from overflowing, however long the digit
    // string is: it can reach at most 2147483647 * 10 + 9 before the test.
    if (value > INT32_MAX) return false;
  }
  if (negative || value < 1) return false;
  *num = static_cast<int32_t>(value);
  return true;
}

// ------------------------------------------------------------ reporting

namespace {

// Records the first problem of a check; does nothing without a sink.
void vrecord(CheckSink *sink, XML_Parser parser, int32_t code, uint32_t msgNum,
             const char *fmt, va_list ap) {
  // A report whose code is already set is left alone, so later and more general failures cannot
  // hide the first cause.
  if (sink == nullptr || sink->report == nullptr || sink->report->code != GT_SUCCESS) return;
  GTCheckReport *r = sink->report;
  r->code = code;
  r->msgNumber = msgNum;
  if (parser != nullptr) {
    r->line = static_cast<uint32_t>(XML_GetCurrentLineNumber(parser));
    // Expat counts columns from 0 but lines from 1; the addition makes both start at 1.
    r->column = static_cast<uint32_t>(XML_GetCurrentColumnNumber(parser)) + 1;
  }
  vsnprintf(r->reason, sizeof r->reason, fmt, ap);
}

// Records a problem at the parser's place (none when parser is null);
// returns code.
__attribute__((format(printf, 4, 5))) int32_t noteAt(CheckSink *sink, XML_Parser parser,
                                                     int32_t code, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vrecord(sink, parser, code, 0, fmt, ap);
  va_end(ap);
  return code;
}

void vpassFail(int32_t *error, XML_Parser parser, CheckSink *sink, int32_t code,
               uint32_t msgNum, const char *fmt, va_list ap) {
  // Only the first error is kept. Expat may still deliver a few callbacks after XML_StopParser,
  // which is why the handlers of both passes return at once when the error is set.
  if (*error != 0) return;
  *error = code;
  vrecord(sink, parser, code, msgNum, fmt, ap);
  // Stopping makes the running XML_Parse return an error, and readLoop then returns the code
  // stored above instead of Expat's own. The place is recorded before the stop.
  if (parser != nullptr) XML_StopParser(parser, XML_FALSE);
}

}  // namespace

void passFail(int32_t *error, XML_Parser parser, CheckSink *sink, int32_t code,
              uint32_t msgNum, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vpassFail(error, parser, sink, code, msgNum, fmt, ap);
  va_end(ap);
}

// ------------------------------------------------------- resource guards

namespace {

// Owns the open file, so that each early return of a load or probe closes it. addr() lets the open
// call store the handle directly in the guard.
class FileGuard {
 public:
  FileGuard() = default;
  ~FileGuard() {
    if (f_ != nullptr) ZED_FileClose(&f_);
  }
  FileGuard(const FileGuard &) = delete;
  FileGuard &operator=(const FileGuard &) = delete;
  ZED_File *addr() { return &f_; }
  ZED_File get() const { return f_; }

 private:
  ZED_File f_ = nullptr;
};

// Owns one Expat parser at a time. A parser that has finished a document cannot simply take
// another, so loadTable calls renew() again between its passes; the handlers and user data must
// then be set anew.
class ParserGuard {
 public:
  ParserGuard() = default;
  ~ParserGuard() { drop(); }
  ParserGuard(const ParserGuard &) = delete;
  ParserGuard &operator=(const ParserGuard &) = delete;
  // Replaces the parser by a new one; false when none can be created.
  bool renew() {
    drop();
    p_ = XML_ParserCreate(nullptr);
    return p_ != nullptr;
  }
  XML_Parser get() const { return p_; }

 private:
  void drop() {
    if (p_ != nullptr) XML_ParserFree(p_);
    // Nulling the pointer keeps a later drop() from freeing the same parser twice.
    p_ = nullptr;
  }
  XML_Parser p_ = nullptr;
};

// Frees the table being built and nulls the caller's pointer, unless the
// table was kept.
class TableGuard {
 public:
  explicit TableGuard(MessageTable **out) : out_(out) {}
  // Reads the caller's pointer only now, at scope exit, so it frees whatever table that pointer
  // holds at that moment.
  ~TableGuard() {
    if (out_ == nullptr) return;
    MsgTableList::freeTable(*out_);
    *out_ = nullptr;
  }
  TableGuard(const TableGuard &) = delete;
  TableGuard &operator=(const TableGuard &) = delete;
  void keep() { out_ = nullptr; }

 private:
  MessageTable **out_;
};

// Opens path for both passes. Result: 0, the two translated open
// failures, or the platform's own code.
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

// Streams the file from its start through the parser in 300-byte chunks.
// After each chunk the loop ends when *error (if given) is set, with that
// error, or when *found (if given) is set, with 0. Result otherwise: 0
// after the last chunk, a read failure's own code, GT_ERR_NO_MEMORY when
// the parser runs out of memory (the file may well be sound), or
// GT_ERR_BAD_MSG_FILE when the parser refuses the XML.
int32_t readLoop(ZED_File file, XML_Parser parser, const int32_t *error, const bool *found,
                 CheckSink *sink) {
  char buf[kXliffChunk];
  // Each call starts at offset 0, so the second pass rereads the same open file without a seek.
  // The loop never moves pos itself and relies on ZED_FileRead to advance it.
  uint64_t pos = 0;
  for (bool last = false; !last;) {
    uint64_t count = kXliffChunk;
    int32_t rc = ZED_FileRead(file, &pos, buf, &count);
    // Reached when the size is a multiple of the chunk: a file of 600 bytes gives two full chunks,
    // then this end. The empty final call to XML_Parse is still needed, since it is what makes
    // Expat notice an unfinished document.
    if (rc == ZED_ERR_EOF) {
      count = 0;
      last = true;
    } else if (rc != ZED_OK) {
      return noteAt(sink, nullptr, rc, "the file cannot be read (platform code %d)", rc);
    } else {
      // A short read marks the end: 650 bytes arrive as 300, 300 and 50, and the third chunk is
      // passed as the final one.
      last = count < kXliffChunk;
    }
    if (XML_Parse(parser, buf, static_cast<int>(count), last) == XML_STATUS_ERROR) {
      // A handler that stopped the parser has already recorded its reason, so its code goes out
      // before Expat's "aborted" error is looked at.
      if (error != nullptr && *error != 0) return *error;
      XML_Error why = XML_GetErrorCode(parser);
      if (why == XML_ERROR_NO_MEMORY) return noteAt(sink, nullptr, GT_ERR_NO_MEMORY, "out of memory");
      return noteAt(sink, parser, GT_ERR_BAD_MSG_FILE, "%s", XML_ErrorString(why));
    }
    if (error != nullptr && *error != 0) return *error;
    // Lets the version probe end early; the chunks after this one are neither read nor checked.
    if (found != nullptr && *found) return GT_SUCCESS;
  }
  return GT_SUCCESS;
}

// ------------------------------------------------------------ first pass

__attribute__((format(printf, 2, 3))) bool refuse(ScanState *s, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vpassFail(&s->error, s->parser, s->sink, GT_ERR_BAD_MSG_FILE,
            static_cast<uint32_t>(s->curMsgNum), fmt, ap);
  va_end(ap);
  // The constant false lets a rule refuse and leave in one statement. The report carries
  // curMsgNum, which is 0 outside a numbered trans-unit.
  return false;
}

// A required attribute that must not be empty; null after refusing.
const char *needAttr(ScanState *s, const XML_Char **attrs, const char *elmt, const char *attr) {
  const char *v = getAttrValue(attrs, attr);
  if (v == nullptr) {
    refuse(s, "\"%s\" lacks the attribute \"%s\"", elmt, attr);
    return nullptr;
  }
  if (*v == '\0') {
    refuse(s, "\"%s\" has an empty \"%s\"", elmt, attr);
    return nullptr;
  }
  return v;
}

void noteRootVersion(ScanState *s, const XML_Char **attrs) {
  const char *v = getAttrValue(attrs, "version");
  // This does not refuse the file. It only remembers a version starting with '2' and its place,
  // because the parser will have moved on by the time scanPass may need them for blameXliff2.
  if (s->sink == nullptr || v == nullptr || v[0] != '2') return;
  snprintf(s->sink->rootVersion, sizeof s->sink->rootVersion, "%s", v);
  s->sink->rootLine = static_cast<uint32_t>(XML_GetCurrentLineNumber(s->parser));
  s->sink->rootColumn = static_cast<uint32_t>(XML_GetCurrentColumnNumber(s->parser)) + 1;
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
  const char *lang = getAttrValue(attrs, "source-language");
  if (lang == nullptr) return refuse(s, "\"file\" lacks the attribute \"source-language\"");
  size_t n = strlen(lang);
  // Two lengths pass, as in "en" and "en-US". The separator itself is not examined; fillFile takes
  // bytes 0 and 1 as the language and bytes 3 and 4 as the country.
  if (n != 2 && n != 5)
    return refuse(s, "\"source-language\" \"%.32s\" is %zu bytes long, not 2 or 5", lang, n);
  return needAttr(s, attrs, "file", "product-name") != nullptr &&
         needAttr(s, attrs, "file", "product-version") != nullptr;
}

bool scanHeaderBody(ScanState *s, ElementID id) {
  const char *name = id == EL_HEADER ? "header" : "body";
  // The reference lets one piece of code serve both flags. Each element may occur once, but their
  // order is not checked here.
  uint32_t &seen = id == EL_HEADER ? s->headerSeen : s->bodySeen;
  if (s->curElement != EL_FILE) return refuse(s, "\"%s\" must stand directly inside \"file\"", name);
  if (seen) return refuse(s, "a second \"%s\" element", name);
  seen = 1;
  return true;
}

bool scanTransUnit(ScanState *s, const XML_Char **attrs) {
  // Cleared first so that a refusal before the number is parsed is reported for no message.
  s->curMsgNum = 0;
  if (s->curElement != EL_BODY) return refuse(s, "\"trans-unit\" must stand inside \"body\"");
  const char *ts = getAttrValue(attrs, "ts");
  // "ts" wins whenever it is present, so an empty "ts" is refused even beside a usable "id".
  const char *attr = ts != nullptr ? "ts" : "id";
  const char *text = ts != nullptr ? ts : getAttrValue(attrs, "id");
  if (text == nullptr) return refuse(s, "\"trans-unit\" has neither \"ts\" nor \"id\"");
  if (*text == '\0') return refuse(s, "\"trans-unit\" has an empty \"%s\"", attr);
  int32_t num;
  if (!parseMsgNum(text, &num))
    return refuse(s, "message number \"%.32s\" is not a number from 1 to 2147483647", text);
  s->curMsgNum = num;
  // The largest number, not the count of messages, sizes the slot array: messages 5 and 1000 need
  // slots 0 to 1000. A number used twice goes unnoticed in this pass; fillTransUnit finds it.
  if (num > s->maxMsgNum) s->maxMsgNum = num;
  s->sourceSeen = 0;
  return true;
}

bool scanSource(ScanState *s) {
  // Closing a "source" sets curElement back to EL_TRANS_UNIT, so only sourceSeen tells a second
  // "source" from the first.
  if (s->curElement == EL_TRANS_UNIT && s->sourceSeen)
    return refuse(s, "a second \"source\" in message %d", s->curMsgNum);
  // The end of a "note" or "context-group" leaves curElement on that element, so a "source" after
  // one of them fails here. That is how the first-element rule is enforced.
  if (s->curElement != EL_TRANS_UNIT)
    return refuse(s, "\"source\" must be the first element of its \"trans-unit\"");
  s->sourceSeen = 1;
  return true;
}

bool scanX(ScanState *s, const XML_Char **attrs) {
  if (s->curElement != EL_SOURCE) return refuse(s, "\"x\" must stand directly inside \"source\"");
  const char *ts = needAttr(s, attrs, "x", "ts");
  if (ts == nullptr) return false;
  const char *id = needAttr(s, attrs, "x", "id");
  if (id == nullptr) return false;
  // Must match what fillX writes. With ts "%s" and id "name" the text is "%s[name]", 2 + 4 + 2 = 8
  // bytes; in raw mode it is "%s" alone, 2 bytes.
  s->textSize += strlen(ts);
  if (!s->rawMode) s->textSize += strlen(id) + 2;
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
    default: return true;
  }
}

void refusePlace(ScanState *s, const char *name, ElementID id, int32_t want) {
  // Tested first, so a foreign root is reported as a wrong root even when its name is also unknown
  // to the table.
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
  // There is no stack of open elements. Since the table fixes the depth of each element, the rules
  // can name the parent to return to; elements in the default branch leave curElement unchanged.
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
      if (!s->sourceSeen) return refuse(s, "message %d has no \"source\"", s->curMsgNum);
      s->curMsgNum = 0;
      return true;
    case EL_SOURCE:
      s->curElement = EL_TRANS_UNIT;
      // Counts the two NUL bytes that end the text; fillSourceEnd steps over the same two.
      s->textSize += 2;
      return true;
    case EL_X:
      s->curElement = EL_SOURCE;
      return true;
    case EL_CONTEXT:
      // Text counting resumes only if the "context" interrupted a "source". One inside a
      // "context-group" must not turn it on.
      if (s->ctxInSource) s->curElement = EL_SOURCE;
      s->ctxInSource = 0;
      return true;
    default: return true;
  }
}

}  // namespace

void XMLCALL startElement1(void *data, const XML_Char *name, const XML_Char **attrs) {
  ScanState *s = static_cast<ScanState *>(data);
  if (s->error != 0) return;
  ElementID id;
  int32_t want;
  mapElmtName(name, &id, &want);
  // depth is the number of elements already open, so "xliff" is expected at 0 and "source" at 4.
  if (id == EL_NONE || s->depth != want) {
    refusePlace(s, name, id, want);
    return;
  }
  // The rule runs before curElement changes, because it checks the parent through that field.
  if (!scanStartRule(s, id, attrs)) return;
  ++s->depth;
  s->curElement = id;
}

void XMLCALL endElement1(void *data, const XML_Char *name) {
  ScanState *s = static_cast<ScanState *>(data);
  if (s->error != 0) return;
  ElementID id;
  int32_t want;
  mapElmtName(name, &id, &want);
  if (id == EL_NONE) {
    refuse(s, "\"%.64s\" is not an allowed element", name);
    return;
  }
  if (scanEndRule(s, id)) --s->depth;
}

void XMLCALL characterData1(void *data, const XML_Char *, int len) {
  ScanState *s = static_cast<ScanState *>(data);
  // Expat may split one run of text over several calls, which does not alter the sum. Bytes are
  // counted before handleEscape, so a written \n counts as 2, just as the second pass stores it at
  // first.
  if (s->error == 0 && s->curElement == EL_SOURCE) s->textSize += static_cast<uint64_t>(len);
}

// ----------------------------------------------------------- second pass

namespace {

void changed(FillState *s) {
  passFail(&s->error, s->parser, s->sink, GT_ERR_BAD_MSG_FILE, static_cast<uint32_t>(s->msgNum),
           "the file changed while it was read");
}

// Appends n bytes to the text area; false (after failing the pass) when
// they do not fit the measured block.
bool put(FillState *s, const char *bytes, size_t n) {
  // Comparing n with the room left avoids forming a pointer beyond the block; writePtr never
  // passes textEnd, so the difference is not negative.
  if (n > static_cast<size_t>(s->textEnd - s->writePtr)) {
    changed(s);
    return false;
  }
  memcpy(s->writePtr, bytes, n);
  s->writePtr += n;
  return true;
}

// A copy of text under glbResHandle, or null.
char *dupText(const char *text) {
  size_t n = strlen(text) + 1;
  char *p = static_cast<char *>(ZED_malloc(glbResHandle, n));
  if (p != nullptr) memcpy(p, text, n);
  return p;
}

bool present(const char *v) { return v != nullptr && *v != '\0'; }

void fillFile(FillState *s, const XML_Char **attrs) {
  MessageTable *t = s->table;
  const char *lang = getAttrValue(attrs, "source-language");
  const char *name = getAttrValue(attrs, "product-name");
  const char *version = getAttrValue(attrs, "product-version");
  size_t n = lang != nullptr ? strlen(lang) : 0;
  // productName doubles as the mark that a "file" was already handled, which works because the
  // table starts zeroed.
  if (t->productName != nullptr || (n != 2 && n != 5) || !present(name) || !present(version)) {
    changed(s);
    return;
  }
  memcpy(t->language, lang, 2);
  t->language[2] = '\0';
  if (n == 5) {
    t->country[0] = lang[3];
    t->country[1] = lang[4];
    t->country[2] = '\0';
  }
  t->productName = dupText(name);
  if (t->productName != nullptr) t->productVersion = dupText(version);
  // One test covers both copies: if the name fails, the version is not tried and stays null.
  // Whatever was copied remains in the table, which loadTable's guard frees.
  if (t->productVersion == nullptr)
    passFail(&s->error, s->parser, s->sink, GT_ERR_NO_MEMORY, 0, "out of memory");
}

void fillTransUnit(FillState *s, const XML_Char **attrs) {
  const char *ts = getAttrValue(attrs, "ts");
  const char *text = ts != nullptr ? ts : getAttrValue(attrs, "id");
  int32_t num;
  // parseMsgNum yields at least 1 and msgCount is the measured maximum, so the index below stays
  // within the slots. Slot 0 remains null.
  if (text == nullptr || !parseMsgNum(text, &num) ||
      static_cast<uint32_t>(num) > s->table->msgCount) {
    changed(s);
    return;
  }
  // The block starts zeroed, so a filled slot means the number was met before.
  if (s->msgArray[num] != nullptr) {
    passFail(&s->error, s->parser, s->sink, GT_ERR_BAD_MSG_FILE, static_cast<uint32_t>(num),
             "message number %d occurs twice", num);
    return;
  }
  // The slot is set before any text arrives; the characters that follow are appended from exactly
  // this address.
  s->msgArray[num] = s->writePtr;
  s->msgNum = num;
  s->sourceSeen = false;
}

void fillX(FillState *s, const XML_Char **attrs) {
  const char *ts = getAttrValue(attrs, "ts");
  const char *id = getAttrValue(attrs, "id");
  if (ts == nullptr || id == nullptr) {
    changed(s);
    return;
  }
  // Text inside the "x" is dropped, as the first pass did not count it either. The end tag
  // switches copying on again.
  s->inText = false;
  if (!put(s, ts, strlen(ts)) || s->rawMode) return;
  // A put that fails has already failed the pass, so the chain just stops.
  if (put(s, "[", 1) && put(s, id, strlen(id))) put(s, "]", 1);
}

void fillSourceStart(FillState *s) {
  if (s->msgNum == 0 || s->sourceSeen) {
    changed(s);
    return;
  }
  s->inText = true;
}

void fillSourceEnd(FillState *s) {
  s->inText = false;
  if (s->msgNum == 0 || s->textEnd - s->writePtr < 2) {
    changed(s);
    return;
  }
  s->writePtr += 2;  // the block is zeroed: the two NUL bytes are there
  // Unescaping waits until the text is complete and ended, since a backslash and its letter may
  // come in separate callbacks. writePtr is not moved back for the bytes saved, or the final
  // comparison with textEnd would fail.
  handleEscape(s->msgArray[s->msgNum]);
  s->sourceSeen = true;
}

}  // namespace

void XMLCALL startElement2(void *data, const XML_Char *name, const XML_Char **attrs) {
  FillState *s = static_cast<FillState *>(data);
  if (s->error != 0) return;
  ElementID id;
  int32_t depth;
  mapElmtName(name, &id, &depth);
  // The depth from the table is not used here: structure was checked in the first pass, and this
  // one relies on its own state and bounds checks.
  switch (id) {
    case EL_FILE: fillFile(s, attrs); break;
    case EL_TRANS_UNIT: fillTransUnit(s, attrs); break;
    case EL_SOURCE: fillSourceStart(s); break;
    case EL_X: fillX(s, attrs); break;
    case EL_CONTEXT:
      // Remembers whether copying was on, so that a "context" outside a "source" does not start it
      // at its end tag.
      s->ctxInSource = s->inText;
      s->inText = false;
      break;
    default: break;
  }
}

void XMLCALL endElement2(void *data, const XML_Char *name) {
  FillState *s = static_cast<FillState *>(data);
  if (s->error != 0) return;
  ElementID id;
  int32_t depth;
  mapElmtName(name, &id, &depth);
  switch (id) {
    case EL_SOURCE: fillSourceEnd(s); break;
    case EL_X: s->inText = true; break;
    case EL_CONTEXT:
      if (s->ctxInSource) s->inText = true;
      s->ctxInSource = false;
      break;
    case EL_TRANS_UNIT:
      if (!s->sourceSeen) changed(s);
      // With no message open, a "source" that follows outside a trans-unit fails in
      // fillSourceStart.
      s->msgNum = 0;
      break;
    default: break;
  }
}

void XMLCALL characterData2(void *data, const XML_Char *text, int len) {
  FillState *s = static_cast<FillState *>(data);
  if (s->error == 0 && s->inText) put(s, text, static_cast<size_t>(len));
}

// ------------------------------------------------------------------ load

namespace {

int32_t noMemory(CheckSink *sink) { return noteAt(sink, nullptr, GT_ERR_NO_MEMORY, "out of memory"); }

// Replaces the reason of a refused XLIFF 2 document by the real cause.
void blameXliff2(CheckSink *sink) {
  // Writes to the report directly, because vrecord would keep the earlier reason. The code stays
  // as it was.
  GTCheckReport *r = sink->report;
  r->line = sink->rootLine;
  r->column = sink->rootColumn;
  r->msgNumber = 0;
  snprintf(r->reason, sizeof r->reason,
           "the root is an XLIFF 2 document (version \"%s\"); only XLIFF 1 files load",
           sink->rootVersion);
}

int32_t scanPass(ZED_File file, XML_Parser parser, ScanState *scan) {
  XML_SetUserData(parser, scan);
  XML_SetElementHandler(parser, startElement1, endElement1);
  XML_SetCharacterDataHandler(parser, characterData1);
  int32_t rc = readLoop(file, parser, &scan->error, nullptr, scan->sink);
  // scan->error is set only by the handlers. When Expat itself rejects the XML it stays 0, and
  // Expat's message with its place is kept.
  if (scan->sink != nullptr && scan->error == GT_ERR_BAD_MSG_FILE && scan->sink->rootVersion[0])
    blameXliff2(scan->sink);
  return rc;
}

int32_t fillPass(ZED_File file, XML_Parser parser, FillState *fill) {
  XML_SetUserData(parser, fill);
  XML_SetElementHandler(parser, startElement2, endElement2);
  XML_SetCharacterDataHandler(parser, characterData2);
  int32_t rc = readLoop(file, parser, &fill->error, nullptr, fill->sink);
  if (rc != GT_SUCCESS) return rc;
  fill->parser = nullptr;  // the parse is over: report no place
  // Bounds checks catch a file that grew, this one a file that shrank: if 10 bytes were measured
  // and 8 written, the pointers differ. A null productName means no "file" was met.
  if (fill->writePtr != fill->textEnd || fill->table->productName == nullptr) changed(fill);
  return fill->error;
}

// The zeroed block: slots 0..maxMsgNum, then textSize bytes. The size is
// computed in 64 bits; pages of unused slots are never touched.
char *allocBlock(int32_t maxMsgNum, uint64_t textSize) {
  // The extra slot lets a message number serve as its index. With a largest number of 3 and 8-byte
  // pointers, the slots take 32 bytes.
  uint64_t slotBytes = (static_cast<uint64_t>(maxMsgNum) + 1) * sizeof(char *);
  // The subtraction tests for overflow without first computing a sum that could wrap.
  if (textSize > SIZE_MAX - slotBytes) return nullptr;
  return static_cast<char *>(ZED_calloc(glbResHandle, slotBytes + textSize));
}

}  // namespace

int32_t loadTable(const char *path, bool raw, MessageTable **table, CheckSink *sink) {
  if (!glotReady()) return noteAt(sink, nullptr, GT_ERR_NOT_INITIALIZED, "the library is not initialised");
  if (table == nullptr) return GT_ERR_BAD_ARGUMENT;
  FileGuard file;
  int32_t rc = openMsgFile(path, file, sink);
  if (rc != GT_SUCCESS) return rc;
  ParserGuard parser;
  if (!parser.renew()) return noParser(sink);

  ScanState scan;
  memset(&scan, 0, sizeof scan);
  scan.rawMode = raw;
  scan.parser = parser.get();
  scan.sink = sink;
  rc = scanPass(file.get(), parser.get(), &scan);
  if (rc != GT_SUCCESS) return rc;

  MessageTable *t = static_cast<MessageTable *>(ZED_calloc(glbResHandle, sizeof(MessageTable)));
  *table = t;
  if (t == nullptr) return noMemory(sink);
  // Created only now, so that failures before the allocation leave the caller's pointer unwritten,
  // while later ones free the table and null it.
  TableGuard guard(table);
  // Holds the largest message number, so unused numbers below it are included as null slots.
  t->msgCount = static_cast<uint32_t>(scan.maxMsgNum);
  char *block = allocBlock(scan.maxMsgNum, scan.textSize);
  if (block == nullptr) return noMemory(sink);
  t->msgArray = reinterpret_cast<char **>(block);
  if (!parser.renew()) return noParser(sink);

  FillState fill;
  memset(&fill, 0, sizeof fill);
  fill.rawMode = raw;
  fill.table = t;
  fill.msgArray = t->msgArray;
  // Steps over slots 0 to msgCount; with msgCount 3 the texts start where a slot 4 would be.
  fill.writePtr = reinterpret_cast<char *>(t->msgArray + t->msgCount + 1);
  fill.textEnd = fill.writePtr + scan.textSize;
  fill.parser = parser.get();
  fill.sink = sink;
  rc = fillPass(file.get(), parser.get(), &fill);
  if (rc != GT_SUCCESS) return rc;
  guard.keep();
  return GT_SUCCESS;
}

int32_t _GTLoadMessages(const char *path, MessageTable **table, bool raw) {
  int32_t rc = loadTable(path, raw, table, nullptr);
  if (rc != GT_SUCCESS) return rc;
  rc = msgTableList->Insert(*table);
  // loadTable's guard has already let go of the table, so a failed registration must free it here.
  if (rc != GT_SUCCESS) {
    MsgTableList::freeTable(*table);
    *table = nullptr;
  }
  return rc;
}

// --------------------------------------------------------- version probe

namespace {

struct VersionState {
  bool found;     // the first "file" element has been met
  char *version;  // the caller's buffer of GT_MSG_VERSION_MAX bytes
};

void XMLCALL startElement(void *data, const XML_Char *name, const XML_Char **attrs) {
  VersionState *vs = static_cast<VersionState *>(data);
  // The rest of the chunk is still parsed after a match, so later "file" elements must be ignored
  // here. Neither the root nor the depth is checked.
  if (vs->found || strcmp(name, "file") != 0) return;
  const char *v = getAttrValue(attrs, "product-version");
  if (v != nullptr) {
    size_t n = strlen(v);
    // The limit leaves room for the NUL. A longer version is not cut short but leaves the buffer
    // empty, which GTGetMsgFileVer reports as a bad file.
    if (n < GT_MSG_VERSION_MAX) memcpy(vs->version, v, n + 1);
  }
  vs->found = true;
}

}  // namespace

extern "C" {

GT_API int32_t GTLoadMessages(const char *path, MessageTable **table) {
  return _GTLoadMessages(path, table, false);
}

GT_API int32_t GTLoadRawMessages(const char *path, MessageTable **table) {
  return _GTLoadMessages(path, table, true);
}

GT_API int32_t GTGetMsgFileVer(const char *path, char *version) {
  if (!glotReady()) return GT_ERR_NOT_INITIALIZED;
  if (version == nullptr) return GT_ERR_BAD_ARGUMENT;
  // Emptied before the file is opened, so a failed open leaves an empty string and the last line
  // can tell whether a version was stored.
  version[0] = '\0';
  FileGuard file;
  int32_t rc = openMsgFile(path, file, nullptr);
  if (rc != GT_SUCCESS) return rc;
  ParserGuard parser;
  if (!parser.renew()) return GT_ERR_FAILED;
  VersionState vs = {false, version};
  XML_SetUserData(parser.get(), &vs);
  XML_SetElementHandler(parser.get(), startElement, nullptr);
  // No error pointer is given, since the probe's handler never fails; found ends the reading
  // instead.
  rc = readLoop(file.get(), parser.get(), nullptr, &vs.found, nullptr);
  if (rc != GT_SUCCESS) {
    // Only XML refused later in the chunk that held the "file" start tag
    // keeps the version; any other failure leaves the buffer empty.
    if (rc != GT_ERR_BAD_MSG_FILE) version[0] = '\0';
    return rc;
  }
  // Also reached when the file is well-formed XML without a "file" element, or when that element
  // has no usable version.
  return version[0] != '\0' ? GT_SUCCESS : GT_ERR_BAD_MSG_FILE;
}

}  // extern "C"
