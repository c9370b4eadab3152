// The loader's second pass: fills one zeroed block of the size the first
// pass (xliff_scan.cpp) measured: the message pointer slots, then the
// texts, each ended by two NUL bytes. The pass trusts nothing it reads:
// every write is checked against the measured block, and a file that
// differs from what the first pass saw fails with GT_ERR_BAD_MSG_FILE.
#include "catalog/xliff_fill.h"

#include <cstring>

#include "core/glot_internal.h"

namespace {

void changed(FillState *s) {
  passFail(&s->pass, GT_ERR_BAD_MSG_FILE, "the file changed while it was read");
}

// Appends n bytes to the text area; false (after failing the pass) when
// they do not fit the measured block.
bool put(FillState *s, const char *bytes, size_t n) {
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

void fillFile(FillState *s, const XML_Char **attrs) {
  MessageTable *t = s->table;
  FileAttrs file;
  Reason why;
  if (t->productName != nullptr || !fileAttrs(attrs, &file, &why)) {
    changed(s);
    return;
  }
  memcpy(t->language, file.language, 2);
  t->language[2] = '\0';
  if (file.languageLength == 5) {
    t->country[0] = file.language[3];
    t->country[1] = file.language[4];
    t->country[2] = '\0';
  }
  t->productName = dupText(file.productName);
  if (t->productName != nullptr) t->productVersion = dupText(file.productVersion);
  if (t->productVersion == nullptr) passFail(&s->pass, GT_ERR_NO_MEMORY, "out of memory");
}

void fillTransUnit(FillState *s, const XML_Char **attrs) {
  int32_t num;
  Reason why;
  if (!unitNumber(attrs, &num, &why) || static_cast<uint32_t>(num) > s->table->msgCount) {
    changed(s);
    return;
  }
  if (s->msgArray[num] != nullptr) {
    s->pass.msgNum = num;
    repeatReason(num, &why);
    passFail(&s->pass, GT_ERR_BAD_MSG_FILE, "%s", why.text);
    return;
  }
  s->msgArray[num] = s->writePtr;
  s->pass.msgNum = num;
  s->sourceSeen = false;
}

void fillX(FillState *s, const XML_Char **attrs) {
  Placeholder x;
  Reason why;
  if (!placeholder(attrs, &x, &why)) {
    changed(s);
    return;
  }
  s->inText = false;
  if (placeholderLength(x, s->pass.rawMode) > static_cast<uint64_t>(s->textEnd - s->writePtr)) {
    changed(s);
    return;
  }
  s->writePtr = writePlaceholder(x, s->pass.rawMode, s->writePtr);
}

void XMLCALL characterData2(void *data, const XML_Char *text, int len) {
  FillState *s = static_cast<FillState *>(data);
  if (s->pass.error == 0 && s->inText) put(s, text, static_cast<size_t>(len));
}

void fillSourceStart(FillState *s) {
  if (s->pass.msgNum == 0 || s->sourceSeen) {
    changed(s);
    return;
  }
  s->inText = true;
  XML_SetCharacterDataHandler(s->pass.parser, characterData2);
}

void fillSourceEnd(FillState *s) {
  s->inText = false;
  XML_SetCharacterDataHandler(s->pass.parser, nullptr);
  if (s->pass.msgNum == 0 || s->textEnd - s->writePtr < 2) {
    changed(s);
    return;
  }
  s->writePtr += 2;  // the block is zeroed: the two NUL bytes are there
  handleEscape(s->msgArray[s->pass.msgNum]);
  s->sourceSeen = true;
}

void XMLCALL startElement2(void *data, const XML_Char *name, const XML_Char **attrs) {
  FillState *s = static_cast<FillState *>(data);
  if (s->pass.error != 0) return;
  ElementID id = elementId(name);
  if (s->depth < kOpenKept) s->open[s->depth] = id;
  ++s->depth;
  switch (id) {
    case EL_FILE: fillFile(s, attrs); break;
    case EL_TRANS_UNIT: fillTransUnit(s, attrs); break;
    case EL_SOURCE: fillSourceStart(s); break;
    case EL_X: fillX(s, attrs); break;
    case EL_CONTEXT:
      s->ctxInSource = s->inText;
      s->inText = false;
      break;
    default: break;
  }
}

void XMLCALL endElement2(void *data, const XML_Char *name) {
  FillState *s = static_cast<FillState *>(data);
  if (s->pass.error != 0) return;
  --s->depth;
  switch (s->depth < kOpenKept ? s->open[s->depth] : elementId(name)) {
    case EL_SOURCE: fillSourceEnd(s); break;
    case EL_X: s->inText = true; break;
    case EL_CONTEXT:
      if (s->ctxInSource) s->inText = true;
      s->ctxInSource = false;
      break;
    case EL_TRANS_UNIT:
      if (!s->sourceSeen) changed(s);
      s->pass.msgNum = 0;
      break;
    default: break;
  }
}

}  // namespace

void fillInit(FillState *fill, bool raw, XML_Parser parser, CheckSink *sink, MessageTable *t,
              uint64_t textSize) {
  memset(fill, 0, sizeof *fill);
  fill->pass.rawMode = raw;
  fill->pass.parser = parser;
  fill->pass.sink = sink;
  fill->table = t;
  fill->msgArray = t->msgArray;
  fill->writePtr = reinterpret_cast<char *>(t->msgArray + t->msgCount + 1);
  fill->textEnd = fill->writePtr + textSize;
}

int32_t fillPass(ZED_File file, const XmlParser &parser, FillState *fill) {
  int32_t rc = runPass(file, parser, &fill->pass, startElement2, endElement2);
  if (rc != GT_SUCCESS) return rc;
  fill->pass.parser = nullptr;  // the parse is over: report no place
  if (fill->writePtr != fill->textEnd || fill->table->productName == nullptr) changed(fill);
  return fill->pass.error;
}
