// Character and string formatters of the forms c, s and U.
//
// The text goes to the output as it is, or through the caller's encoder
// for a conversion marked FL_ENCODE when an encoder was found. Fill goes
// after the text with FL_LEFT, else in front of it ('0' with FL_ZERO, a
// space otherwise). Counts are size_t and every write comes after the fit
// test against *remaining, so widths up to INT_MAX cannot overflow either.
#include <algorithm>
#include <cstring>

#include "formatters/formatters.h"
#include "core/glot_internal.h"

namespace {

bool encoding(int32_t flags, GTEncodeFn encoder) {
  return (flags & FL_ENCODE) != 0 && encoder != nullptr;
}

// Units of len units of text with its fill: the width when that is more.
size_t withFill(size_t len, int32_t width) {
  return width >= 0 && static_cast<size_t>(width) > len ? static_cast<size_t>(width) : len;
}

// Fills the len units of text at out up to total units: after the text
// with FL_LEFT, else in front of it, moving the text right, last unit
// first. The caller has checked that total units fit.
void padText(GTUChar *out, size_t len, size_t total, int32_t flags) {
  size_t pad = total - len;
  if (pad == 0) return;
  GTUChar unit = (flags & FL_ZERO) != 0 ? '0' : ' ';
  if ((flags & FL_LEFT) != 0) {
    std::fill_n(out + len, pad, unit);
    return;
  }
  std::copy_backward(out, out + len, out + total);
  std::fill_n(out, pad, unit);
}

// The unit of a character copy: the 16-bit unit with FL_LONG, else the
// byte zero-extended (0x80 to 0xFF give U+0080 to U+00FF).
GTUChar charUnit(const void *value, int32_t flags) {
  if ((flags & FL_LONG) != 0) {
    uint16_t u;
    memcpy(&u, value, sizeof u);
    return u;
  }
  return *static_cast<const unsigned char *>(value);
}

// Units of text, counting no further than a precision that is given.
size_t boundedLength(const GTUChar *text, int32_t precision) {
  size_t limit = precision >= 0 ? static_cast<size_t>(precision) : SIZE_MAX;
  size_t n = 0;
  while (n < limit && text[n] != 0) ++n;
  return n;
}

// The first units of the whole encoded text, up to *keep, into out: for an
// encoder that could not fit the whole encoding into the room although
// the part the precision keeps fits. `needed` is what the encoder asked
// for; *keep becomes the units copied.
int32_t encodePrefix(GTEncodeFn encoder, const GTUChar *text, size_t needed, size_t *keep,
                     GTUChar *out) {
  if (needed > SIZE_MAX / sizeof(GTUChar)) return GT_ERR_NO_MEMORY;
  ZedBlock<GTUChar> whole(
      static_cast<GTUChar *>(ZED_malloc(glbResHandle, needed * sizeof(GTUChar))));
  if (whole.get() == nullptr) return GT_ERR_NO_MEMORY;
  size_t len = needed;
  int32_t r = encoder(text, GT_ENC_UCS2STR, &len, whole.get());
  if (r != GT_SUCCESS) return r;
  *keep = std::min(*keep, len);
  std::copy_n(whole.get(), *keep, out);
  return GT_SUCCESS;
}

bool isAscii(const char *s, size_t n) {
  unsigned char any = 0;
  for (size_t i = 0; i < n; ++i) any |= static_cast<unsigned char>(s[i]);
  return any < 0x80;
}

// A text's length when the caller knows it, or this for "count it".
constexpr size_t kUnknownLength = SIZE_MAX;

// The common body of U and s: the text (of `known` units, or of a length
// to count), plain or through the encoder, with precision and fill.
int32_t formatUnits(const GTUChar *text, size_t known, int32_t width, int32_t precision,
                    int32_t flags, GTEncodeFn encoder, size_t *remaining, GTUChar *out) {
  bool encoded = encoding(flags, encoder);
  size_t room = *remaining;
  size_t len;
  int32_t r = GT_SUCCESS;
  if (encoded) {
    len = room;
    r = encoder(text, GT_ENC_UCS2STR, &len, out);
    if (precision >= 0 && static_cast<size_t>(precision) < len) {
      size_t keep = static_cast<size_t>(precision);
      if (r != GT_SUCCESS && len > room && withFill(keep, width) < room) {
        r = encodePrefix(encoder, text, len, &keep, out);
        if (r == GT_ERR_BUFFER_TOO_SMALL) return tooSmall(withFill(len, width), remaining);
        if (r != GT_SUCCESS) return r;
      }
      len = keep;
    }
  } else if (known != kUnknownLength) {
    len = precision >= 0 ? std::min(known, static_cast<size_t>(precision)) : known;
  } else {
    len = boundedLength(text, precision);
  }
  size_t total = withFill(len, width);
  if (int32_t rc = checkRoom(total, remaining)) return rc;
  if (!encoded) putUnits(out, text, len);
  padText(out, len, total, flags);
  *remaining = total;
  return r;
}

// n bytes of ASCII formatted as formatUnits formats their UCS-2 form.
int32_t putAscii(const char *src, size_t n, int32_t width, int32_t precision, int32_t flags,
                 size_t *remaining, GTUChar *out) {
  size_t len = precision >= 0 ? std::min(n, static_cast<size_t>(precision)) : n;
  size_t total = withFill(len, width);
  if (int32_t rc = checkRoom(total, remaining)) return rc;
  std::copy_n(reinterpret_cast<const unsigned char *>(src), len, out);
  padText(out, len, total, flags);
  *remaining = total;
  return GT_SUCCESS;
}

}  // namespace

extern "C" {

GT_API int32_t formatChar(const char *, int32_t width, int32_t, int32_t flags,
                          GTEncodeFn encoder, void *, void **argSlot, size_t *remaining,
                          GTUChar *out) {
  const void *value = slotValue(argSlot);
  if (value == nullptr) return GT_ERR_BAD_ARGUMENT;
  bool encoded = encoding(flags, encoder);
  size_t len = 1;
  bool failed = false;
  if (encoded) {
    len = *remaining;
    int32_t type = (flags & FL_LONG) != 0 ? GT_ENC_UCHAR : GT_ENC_CHAR;
    failed = encoder(value, type, &len, out) != GT_SUCCESS;
  }
  size_t total = withFill(len, width);
  // Every encoder error counts as a room problem for a single character.
  if (failed || total >= *remaining) return tooSmall(total, remaining);
  if (!encoded) out[0] = charUnit(value, flags);
  padText(out, len, total, flags);
  *remaining = total;
  return GT_SUCCESS;
}

// An encoder's error is returned after the text is laid out, when the
// text fits; a precision counts units of the encoded text. When the
// encoder reports that the whole encoding exceeds the room but the
// precision keeps a part that fits, the string is encoded once more into a
// scratch block of the size it asked for and that part is used.
GT_API int32_t formatUCS2Str(const char *, int32_t width, int32_t precision, int32_t flags,
                             GTEncodeFn encoder, void *, void **argSlot, size_t *remaining,
                             GTUChar *out) {
  if (argSlot == nullptr) return GT_ERR_BAD_ARGUMENT;
  const GTUChar *text =
      argSlot[0] != nullptr ? static_cast<const GTUChar *>(argSlot[0]) : ucs2_null;
  return formatUnits(text, kUnknownLength, width, precision, flags, encoder, remaining, out);
}

// The UTF-8 argument is converted into one scratch block of strlen + 1
// units (never too few: a UTF-8 byte never yields more than one unit),
// which is then formatted as U formats it. ASCII, which every UTF-8
// decoder maps unit for byte, needs neither: it is widened straight into
// the output, or into the scratch block when it goes to the encoder.
GT_API int32_t formatUTF8Str(const char *, int32_t width, int32_t precision, int32_t flags,
                             GTEncodeFn encoder, void *, void **argSlot, size_t *remaining,
                             GTUChar *out) {
  if (argSlot == nullptr) return GT_ERR_BAD_ARGUMENT;
  const char *src = argSlot[0] != nullptr ? static_cast<const char *>(argSlot[0]) : "";
  size_t n = strlen(src);
  bool ascii = isAscii(src, n);
  if (ascii && !encoding(flags, encoder))
    return putAscii(src, n, width, precision, flags, remaining, out);
  if (n >= SIZE_MAX / sizeof(GTUChar)) return GT_ERR_NO_MEMORY;
  ZedBlock<GTUChar> text(
      static_cast<GTUChar *>(ZED_malloc(glbResHandle, (n + 1) * sizeof(GTUChar))));
  if (text.get() == nullptr) return GT_ERR_NO_MEMORY;
  size_t units = n;
  if (ascii) {
    std::copy_n(reinterpret_cast<const unsigned char *>(src), n + 1, text.get());
  } else {
    size_t capacity = n + 1;
    int32_t rc = GTUTF8ToUCS2(src, &capacity, text.get());
    if (rc != GT_SUCCESS) return rc;
    units = capacity;
  }
  return formatUnits(text.get(), units, width, precision, flags, encoder, remaining, out);
}

}  // extern "C"
