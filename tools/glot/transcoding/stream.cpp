// Streaming conversion on ICU for glot convert: input chunk to a UTF-16
// pivot with the source converter, pivot to output with the target one.
#include "stream.h"

#include <cerrno>
#include <cstring>

#include <unicode/ucnv_cb.h>

namespace cli {

namespace {

constexpr size_t kChunk = 64 * 1024;    // input bytes read at a time
constexpr size_t kCarry = 64;           // tail of the previous chunk, kept before the next
constexpr size_t kPivot = 64 * 1024;    // UTF-16 units between the converters
constexpr size_t kOutput = 256 * 1024;  // output bytes written at a time
constexpr size_t kShownBytes = 16;      // at most this many bytes in a diagnostic

// The Unicode converters, and how each reads and writes.
struct UnicodeForm {
  UConverterType type;
  bool countsFromHeld;  // to-Unicode offsets count from bytes held from the call before
  bool writesOwnBom;    // no byte order given: the converter reads and writes a mark itself
};

constexpr UnicodeForm unicodeForms[] = {
    {UCNV_UTF8, true, false},
    {UCNV_CESU8, true, false},
    {UCNV_UTF16, false, true},
    {UCNV_UTF16_BigEndian, false, false},
    {UCNV_UTF16_LittleEndian, false, false},
    {UCNV_UTF32, true, true},
    {UCNV_UTF32_BigEndian, true, false},
    {UCNV_UTF32_LittleEndian, true, false},
};

// Null for a converter outside the Unicode forms.
const UnicodeForm *unicodeForm(UConverter *c) {
  UConverterType t = ucnv_getType(c);
  for (const UnicodeForm &f : unicodeForms)
    if (f.type == t) return &f;
  return nullptr;
}

// The byte order UTF-16 and UTF-32 write (the host's), without the mark.
const char *withoutBom(UConverterType t) {
  if (t == UCNV_UTF16) return U_IS_BIG_ENDIAN ? "UTF-16BE" : "UTF-16LE";
  return U_IS_BIG_ENDIAN ? "UTF-32BE" : "UTF-32LE";
}

// Writes the substitute text (the context) for input the source code page
// does not allow.
void substituteToU(const void *context, UConverterToUnicodeArgs *args, const char *, int32_t,
                   UConverterCallbackReason reason, UErrorCode *err) {
  if (reason > UCNV_IRREGULAR) return;
  const std::u16string *text = static_cast<const std::u16string *>(context);
  *err = U_ZERO_ERROR;
  ucnv_cbToUWriteUChars(args, text->data(), static_cast<int32_t>(text->size()), 0, err);
}

bool setCallbacks(UConverter *from, UConverter *to, const StreamOptions &o) {
  UErrorCode st = U_ZERO_ERROR;
  switch (o.onError) {
    case OnError::stop:
      ucnv_setToUCallBack(from, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &st);
      ucnv_setFromUCallBack(to, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &st);
      break;
    case OnError::drop:
      ucnv_setToUCallBack(from, UCNV_TO_U_CALLBACK_SKIP, nullptr, nullptr, nullptr, &st);
      ucnv_setFromUCallBack(to, UCNV_FROM_U_CALLBACK_SKIP, nullptr, nullptr, nullptr, &st);
      break;
    case OnError::substitute:
      if (o.substitute.empty()) break;  // the converters' defaults substitute
      ucnv_setToUCallBack(from, substituteToU, &o.substitute, nullptr, nullptr, &st);
      ucnv_setSubstString(to, o.substitute.data(), static_cast<int32_t>(o.substitute.size()),
                          &st);
      break;
  }
  return U_SUCCESS(st);
}

ConverterPtr openConverter(const std::string &name) {
  // "MS932" is opened as "cp932", as libglot's conversion functions do.
  UErrorCode st = U_ZERO_ERROR;
  UConverter *c = ucnv_open(name == "MS932" ? "cp932" : name.c_str(), &st);
  return ConverterPtr(U_SUCCESS(st) ? c : nullptr);
}

std::string hexBytes(const char *p, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    unsigned char b = static_cast<unsigned char>(p[i]);
    if (i > 0) s += ' ';
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

StreamResult failed(StreamResult::Kind kind, int err) {
  StreamResult r;
  r.kind = kind;
  r.err = err;
  return r;
}

}  // namespace

Transcoder::OpenResult Transcoder::open(const std::string &from, const std::string &to,
                                        const StreamOptions &o) {
  options_ = o;
  from_ = openConverter(from);
  if (!from_) return noSource;
  to_ = openConverter(to);
  if (!to_) return noTarget;
  const UnicodeForm *source = unicodeForm(from_.get()), *target = unicodeForm(to_.get());
  countsFromHeld_ = source != nullptr && source->countsFromHeld;
  if (o.bom == BomMode::write && target == nullptr) return bomNeedsUnicode;
  bool ownBom = target != nullptr && target->writesOwnBom;
  if (o.bom == BomMode::remove && ownBom) to_ = openConverter(withoutBom(target->type));
  writeBom_ = o.bom == BomMode::write && !ownBom;
  // UTF-16 and UTF-32 without a byte order take their own mark off.
  stripBom_ = o.bom != BomMode::asIs && !(source != nullptr && source->writesOwnBom);
  if (!setCallbacks(from_.get(), to_.get(), options_)) return substituteUnmappable;
  input_.resize(kCarry + kChunk);
  pivot_.resize(kPivot);
  if (o.onError == OnError::stop) offsets_.resize(kPivot);
  output_.resize(kOutput);
  return opened;
}

// fread comes back short only at the end of the input or on an error.
StreamResult Transcoder::convert(FILE *in, FILE *out) {
  ucnv_resetToUnicode(from_.get());
  base_ = pendingStart_ = held_ = lastUnitStart_ = 0;
  firstUnit_ = true;
  char *chunk = input_.data() + kCarry;
  for (;;) {
    size_t n = fread(chunk, 1, kChunk, in);
    if (n < kChunk && ferror(in)) return failed(StreamResult::readFailed, errno);
    bool last = n < kChunk;
    // The marks are handled in convertChunk, which sees the units.
    bool slow = last || writeBom_ || (firstUnit_ && stripBom_);
    StreamResult r = slow ? convertChunk(chunk, n, last, out) : convertFast(chunk, n, out);
    if (r.kind != StreamResult::ok || last) return r;
    memcpy(input_.data(), chunk + n - kCarry, kCarry);
    base_ += n;
  }
}

// A chunk inside the input, through ICU's own pivoting (which converts
// UTF-8 to most code pages without one). It flushes neither converter.
// When stopping, the output so far is written and the converters saved
// first, and the chunk's output stays buffered: a chunk that fails is
// redone from the saved state by convertChunk, which places the failure.
StreamResult Transcoder::convertFast(const char *src, size_t n, FILE *out) {
  const bool strict = options_.onError == OnError::stop;
  ConverterPtr fromSaved, toSaved;
  if (strict) {
    StreamResult r = writeBuffered(out);
    if (r.kind != StreamResult::ok) return r;
    UErrorCode st = U_ZERO_ERROR;
    fromSaved.reset(ucnv_clone(from_.get(), &st));
    toSaved.reset(ucnv_clone(to_.get(), &st));
    if (U_FAILURE(st) || !fromSaved || !toSaved) return convertChunk(src, n, false, out);
  }
  const char *s = src, *end = src + n;
  UChar *pivot = pivot_.data(), *ps = pivot, *pt = pivot;
  for (;;) {
    char *o = output_.data() + outUsed_;
    UErrorCode err = U_ZERO_ERROR;
    ucnv_convertEx(to_.get(), from_.get(), &o, output_.data() + output_.size(), &s, end, pivot,
                   &ps, &pt, pivot + pivot_.size(), false, false, &err);
    outUsed_ = static_cast<size_t>(o - output_.data());
    if (err == U_BUFFER_OVERFLOW_ERROR) {
      StreamResult r;
      if (strict)
        output_.resize(2 * output_.size());
      else
        r = writeBuffered(out);
      if (r.kind != StreamResult::ok) return r;
      continue;
    }
    if (U_SUCCESS(err)) {  // the pivot is drained then
      notePending(base_ + n);
      return StreamResult();
    }
    outUsed_ = 0;
    from_.swap(fromSaved);
    to_.swap(toSaved);
    return convertChunk(src, n, false, out);
  }
}

// Decodes the chunk a pivot fill at a time and encodes each fill. Bytes of
// a character cut by the chunk's end stay in the source converter.
StreamResult Transcoder::convertChunk(const char *src, size_t n, bool last, FILE *out) {
  chunk_ = src;
  const char *s = src, *end = src + n;
  UChar *pivot = pivot_.data(), *limit = pivot + pivot_.size();
  int32_t *offsets = offsets_.empty() ? nullptr : offsets_.data();
  for (;;) {
    fillBase_ = base_ + static_cast<uint64_t>(s - src);
    UChar *t = pivot;
    UErrorCode err = U_ZERO_ERROR;
    ucnv_toUnicode(from_.get(), &t, limit, &s, end, offsets, last, &err);
    const uint64_t consumed = base_ + static_cast<uint64_t>(s - src);
    // Bytes the source converter refused: consumed, but no unit's input.
    char invalid[32];
    int8_t invalidLen = 0;
    bool bad = U_FAILURE(err) && err != U_BUFFER_OVERFLOW_ERROR;
    if (bad) {
      invalidLen = sizeof invalid;
      UErrorCode st = U_ZERO_ERROR;
      ucnv_getInvalidChars(from_.get(), invalid, &invalidLen, &st);
    }
    fillEndOffset_ = consumed - static_cast<uint64_t>(invalidLen) - heldBytes();
    const UChar *start = pivot;
    if (firstUnit_ && t > pivot) {
      firstUnit_ = false;
      if (stripBom_ && pivot[0] == 0xFEFF) ++start;
    }
    StreamResult r = encodeFill(start, t, out);
    if (r.kind != StreamResult::ok) return r;
    if (bad) {
      r.kind = StreamResult::badInput;
      r.offset = consumed - static_cast<uint64_t>(invalidLen);
      r.bytes = hexBytes(invalid, static_cast<size_t>(invalidLen));
      return r;
    }
    notePending(consumed);
    if (err != U_BUFFER_OVERFLOW_ERROR) return r;
  }
}

uint64_t Transcoder::heldBytes() const {
  UErrorCode st = U_ZERO_ERROR;
  int32_t n = ucnv_toUCountPending(from_.get(), &st);
  return n > 0 ? static_cast<uint64_t>(n) : 0;
}

// After the source converter consumed the input up to consumed: where the
// bytes it holds of a cut character begin.
void Transcoder::notePending(uint64_t consumed) {
  held_ = heldBytes();
  pendingStart_ = consumed - held_;
}

// Encodes one fill, the mark first when one is still to be written; a
// character without a mapping is placed in the input.
StreamResult Transcoder::encodeFill(const UChar *start, const UChar *end, FILE *out) {
  if (start == end) return StreamResult();
  if (writeBom_) {
    writeBom_ = false;
    static const UChar bom = 0xFEFF;
    const UChar *p = &bom;
    StreamResult r = encode(&p, &bom + 1, false, out);
    if (r.kind != StreamResult::ok) return r;
  }
  const UChar *p = start;
  StreamResult r = encode(&p, end, false, out);
  if (r.kind == StreamResult::badInput) return unmappable(p, end);
  if (r.kind == StreamResult::ok && !offsets_.empty())
    lastUnitStart_ = unitOffset(static_cast<size_t>(end - pivot_.data()) - 1);
  return r;
}

// Encodes [*units, end), writing the buffer whenever it fills. When the
// target converter stops at a character, the result is badInput (not yet
// placed) with *units after that character.
StreamResult Transcoder::encode(const UChar **units, const UChar *end, bool flush, FILE *out) {
  for (;;) {
    char *o = output_.data() + outUsed_;
    UErrorCode err = U_ZERO_ERROR;
    ucnv_fromUnicode(to_.get(), &o, output_.data() + output_.size(), units, end, nullptr, flush,
                     &err);
    outUsed_ = static_cast<size_t>(o - output_.data());
    if (err != U_BUFFER_OVERFLOW_ERROR)
      return U_SUCCESS(err) ? StreamResult() : failed(StreamResult::badInput, 0);
    StreamResult r = writeBuffered(out);
    if (r.kind != StreamResult::ok) return r;
  }
}

// After a stop the flush may stop again; what it wrote is kept all the same.
StreamResult Transcoder::finish(FILE *out) {
  const UChar *none = nullptr;
  StreamResult r = encode(&none, nullptr, true, out);
  if (r.kind != StreamResult::writeFailed) r = writeBuffered(out);
  if (r.kind == StreamResult::writeFailed || writeFailed_) return r;
  if (fflush(out) != 0) {
    writeFailed_ = true;
    return failed(StreamResult::writeFailed, errno);
  }
  return StreamResult();
}

// The first failed write is reported; the output is dropped from then on.
StreamResult Transcoder::writeBuffered(FILE *out) {
  size_t n = outUsed_;
  outUsed_ = 0;
  if (writeFailed_ || n == 0) return StreamResult();
  if (fwrite(output_.data(), 1, n, out) == n) return StreamResult();
  writeFailed_ = true;
  return failed(StreamResult::writeFailed, errno);
}

// A character begun by bytes an earlier call left in the converter gets
// offset -1; the converters of countsFromHeld count every offset from
// those bytes instead.
uint64_t Transcoder::unitOffset(size_t i) const {
  int64_t o = offsets_[i];
  if (countsFromHeld_) o -= static_cast<int64_t>(held_);
  return o < 0 ? pendingStart_ : fillBase_ + static_cast<uint64_t>(o);
}

// The target converter stopped after the units of one character (stop);
// the character's bytes run to the next character's start.
StreamResult Transcoder::unmappable(const UChar *stop, const UChar *fillEnd) const {
  UChar invalid[32];
  int8_t len = 32;
  UErrorCode st = U_ZERO_ERROR;
  ucnv_getInvalidUChars(to_.get(), invalid, &len, &st);
  ptrdiff_t k = (stop - pivot_.data()) - len;
  uint64_t start = k >= 0 ? unitOffset(static_cast<size_t>(k)) : lastUnitStart_;
  uint64_t end = fillEndOffset_;
  for (const UChar *u = stop; u < fillEnd; ++u) {
    uint64_t o = unitOffset(static_cast<size_t>(u - pivot_.data()));
    if (o > start) {
      end = o;
      break;
    }
  }
  return badInput(start, end);
}

// The input bytes [start, end), as far as the chunk and its carry hold them.
StreamResult Transcoder::badInput(uint64_t start, uint64_t end) const {
  StreamResult r;
  r.kind = StreamResult::badInput;
  r.offset = start;
  uint64_t first = base_ >= kCarry ? base_ - kCarry : 0;
  uint64_t from = start < first ? first : start;
  uint64_t to = end - from > kShownBytes ? from + kShownBytes : end;
  if (to > from)
    r.bytes = hexBytes(chunk_ - static_cast<ptrdiff_t>(base_ - from), static_cast<size_t>(to - from));
  return r;
}

}  // namespace cli
