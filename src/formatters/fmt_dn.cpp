// Directory-name (DND, DNS), entry-id (EID), error-text (E) and IP
// formatters.
//
// A directory name comes in dotted (leaf first, '.'), slashed (root
// first, '/') or typed notation (TYPE=value pairs separated by ',', leaf
// first, only the values kept); the first of '.', '/' and '=' decides.
// DND writes the dotted notation, DNS the slashed one. There is no escape
// character.
//
// Names of any length and any number of components are rendered in full:
// the components are walked in place in the caller's name and written
// straight to the output once the length is known, so no fixed copy,
// component table or result buffer limits them.
#include <cstdint>
#include <cstring>

#include "formatters/formatters.h"
#include "core/glot_internal.h"

namespace {

enum class Notation { kDotted, kSlashed, kTyped, kSingle };

constexpr GTUChar kDot = '.';
constexpr GTUChar kSlash = '/';
constexpr GTUChar kEquals = '=';
constexpr GTUChar kComma = ',';

// Index of the first unit c at or after from, or len.
size_t findUnit(const GTUChar *s, size_t len, size_t from, GTUChar c) {
  while (from < len && s[from] != c) ++from;
  return from;
}

// Walks the components of a name in input order, without copying it.
class Components {
 public:
  explicit Components(const GTUChar *name) : s_(name), len_(GTUCS2strlen(name)) {
    size_t p = 0;
    while (p < len_ && s_[p] != kDot && s_[p] != kSlash && s_[p] != kEquals) ++p;
    if (p == len_) {
      notation_ = Notation::kSingle;
      pendingFirst_ = true;  // the whole name, even when empty
      first_ = len_;
    } else if (s_[p] == kEquals) {
      notation_ = Notation::kTyped;
      pos_ = p + 1;
    } else {
      notation_ = s_[p] == kDot ? Notation::kDotted : Notation::kSlashed;
      delimiter_ = s_[p];
      pendingFirst_ = p > 0;  // a leading delimiter starts no component
      first_ = p;
      pos_ = p + 1;
    }
  }

  Notation notation() const { return notation_; }

  // Yields the next component as [*start, *start + *count); false at the end.
  bool next(size_t *start, size_t *count) {
    if (pendingFirst_) {
      pendingFirst_ = false;
      *start = 0;
      *count = first_;
      return true;
    }
    if (notation_ == Notation::kSingle || pos_ >= len_) return false;
    GTUChar end = notation_ == Notation::kTyped ? kComma : delimiter_;
    size_t q = findUnit(s_, len_, pos_, end);
    *start = pos_;
    *count = q - pos_;
    pos_ = q + 1;  // past len_ when the component ran to the end
    if (notation_ == Notation::kTyped && pos_ < len_)
      pos_ = findUnit(s_, len_, pos_, kEquals) + 1;  // skip the next type
    return true;
  }

  const GTUChar *text() const { return s_; }

 private:
  const GTUChar *s_;
  size_t len_;
  Notation notation_ = Notation::kSingle;
  GTUChar delimiter_ = 0;
  bool pendingFirst_ = false;
  size_t first_ = 0;  // length of the component before the first delimiter
  size_t pos_ = 0;    // start of the next component after the first
};

// Units of the converted name: the components and one separator between
// each two. Never more than the name's own length.
size_t dnLength(const GTUChar *name) {
  Components parts(name);
  size_t start = 0, count = 0, total = 0, k = 0;
  while (parts.next(&start, &count)) {
    total += count;
    ++k;
  }
  return k > 0 ? total + k - 1 : 0;
}

bool reversed(Flag_t kind, Notation notation) {
  bool slashed = notation == Notation::kSlashed;
  return kind == FT_DNS ? !slashed : slashed;
}

void copyUnits(GTUChar *dst, const GTUChar *src, size_t count) {
  for (size_t i = 0; i < count; ++i) dst[i] = src[i];
}

// Writes the converted name of length n (from dnLength) and a terminator.
void writeDN(const GTUChar *name, Flag_t kind, size_t n, GTUChar *result) {
  Components parts(name);
  GTUChar separator = kind == FT_DNS ? kSlash : kDot;
  bool backwards = reversed(kind, parts.notation());
  size_t start = 0, count = 0, at = backwards ? n : 0;
  bool first = true;
  while (parts.next(&start, &count)) {
    if (backwards) {
      if (!first) result[--at] = separator;
      at -= count;
      copyUnits(result + at, parts.text() + start, count);
    } else {
      if (!first) result[at++] = separator;
      copyUnits(result + at, parts.text() + start, count);
      at += count;
    }
    first = false;
  }
  result[n] = 0;
}

GTUChar *put(GTUChar *p, const GTUChar *text) {
  while (*text != 0) *p++ = *text++;
  return p;
}

// The argument a string slot points at; null for a missing slot.
const void *slotValue(void **argSlot) { return argSlot != nullptr ? *argSlot : nullptr; }

// The unsigned 32-bit value of an integer slot sized by the flags: a
// 16-bit copy widened with zeros, the low half of a 64-bit copy.
uint32_t eidValue(const void *value, int32_t flags) {
  if ((flags & FL_SHORT) != 0) return *static_cast<const uint16_t *>(value);
  if ((flags & FL_INT64) != 0) return static_cast<uint32_t>(*static_cast<const uint64_t *>(value));
  return *static_cast<const uint32_t *>(value);
}

constexpr size_t kEidDigits = 8;
constexpr size_t kEidUnits = 2 + kEidDigits;  // "0X" and the digits
const GTUChar kEidPrefix[] = {'0', 'X', 0};

// count units from the library's memory tag, or null.
GTUChar *allocUnits(size_t count) {
  if (count > SIZE_MAX / sizeof(GTUChar)) return nullptr;
  return static_cast<GTUChar *>(ZED_malloc(glbResHandle, count * sizeof(GTUChar)));
}

size_t tagLength(const GTUChar *open, const GTUChar *close) {
  return GTUCS2strlen(open) + GTUCS2strlen(close);
}

}  // namespace

int32_t _formatDN(const unsigned short *name, Flag_t kind, unsigned short *result) {
  writeDN(name, kind, dnLength(name), result);
  return GT_SUCCESS;
}

// Reads only the form's name, FL_TAGS, the slot and the room. A missing
// string reads as the empty name. The kind is FT_DNS only for a name whose
// third character is 'S'.
extern "C" int32_t formatDN(const char *name, int32_t, int32_t, int32_t flags, GTEncodeFn, void *,
                            void **argSlot, size_t *remaining, GTUChar *out) {
  const GTUChar *dn = static_cast<const GTUChar *>(slotValue(argSlot));
  if (dn == nullptr) dn = ucs2_null;
  bool dns = name != nullptr && name[0] != 0 && name[1] != 0 && name[2] == 'S';
  Flag_t kind = dns ? FT_DNS : FT_DND;
  bool tags = (flags & FL_TAGS) != 0;

  size_t body = dnLength(dn);
  size_t n = body + (tags ? tagLength(dn_tag_o, dn_tag_c) : 0);
  if (n + 1 > *remaining) {
    *remaining = n;
    return GT_ERR_BUFFER_TOO_SMALL;
  }
  GTUChar *p = out;
  if (tags) p = put(p, dn_tag_o);
  writeDN(dn, kind, body, p);
  p += body;
  if (tags) p = put(p, dn_tag_c);
  *p = 0;
  *remaining = n;
  return GT_SUCCESS;
}

// "0X" and eight upper-case hexadecimal digits of the value's low 32
// bits. A missing value is GT_ERR_BAD_ARGUMENT.
extern "C" int32_t formatEID(const char *, int32_t, int32_t, int32_t flags, GTEncodeFn, void *,
                             void **argSlot, size_t *remaining, GTUChar *out) {
  const void *value = slotValue(argSlot);
  if (value == nullptr) {
    *remaining = 0;
    return GT_ERR_BAD_ARGUMENT;
  }
  uint32_t v = eidValue(value, flags);
  unsigned short digits[24];
  size_t count = static_cast<size_t>(numToUCS2(digits, FT_X, 0, &v));
  bool tags = (flags & FL_TAGS) != 0;
  size_t n = kEidUnits + (tags ? tagLength(eid_tag_o, eid_tag_c) : 0);
  if (n + 1 > *remaining) {
    *remaining = n;
    return GT_ERR_BUFFER_TOO_SMALL;
  }
  GTUChar *p = out;
  if (tags) p = put(p, eid_tag_o);
  p = put(p, kEidPrefix);
  for (size_t i = count; i < kEidDigits; ++i) *p++ = '0';
  p = put(p, digits);
  if (tags) p = put(p, eid_tag_c);
  *p = 0;
  *remaining = n;
  return GT_SUCCESS;
}

// The UTF-8 text, unchanged, through a scratch block under the library's
// memory tag. Needs a started library: GT_ERR_NOT_INITIALIZED otherwise.
// A failed allocation gives GT_ERR_NO_MEMORY with *remaining the text's
// byte length; a failed conversion its code with the byte length + 1.
extern "C" int32_t formatError(const char *, int32_t, int32_t, int32_t flags, GTEncodeFn, void *,
                               void **argSlot, size_t *remaining, GTUChar *out) {
  const char *text = static_cast<const char *>(slotValue(argSlot));
  if (text == nullptr) text = "";
  if (!glotReady()) {
    *remaining = 0;
    return GT_ERR_NOT_INITIALIZED;
  }
  size_t m = strlen(text);
  ZedBlock<GTUChar> scratch(m < SIZE_MAX ? allocUnits(m + 1) : nullptr);
  if (scratch.get() == nullptr) {
    *remaining = m;
    return GT_ERR_NO_MEMORY;
  }
  size_t units = m + 1;
  int32_t rc = GTUTF8ToUCS2(text, &units, scratch.get());
  if (rc != GT_SUCCESS) {
    *remaining = m + 1;
    return rc;
  }
  bool tags = (flags & FL_TAGS) != 0;
  size_t n = units + (tags ? tagLength(error_tag_o, error_tag_c) : 0);
  if (n + 1 > *remaining) {
    *remaining = n;
    return GT_ERR_BUFFER_TOO_SMALL;
  }
  GTUChar *p = out;
  if (tags) p = put(p, error_tag_o);
  copyUnits(p, scratch.get(), units);
  p += units;
  if (tags) p = put(p, error_tag_c);
  *p = 0;
  *remaining = n;
  return GT_SUCCESS;
}

// Consumes its argument and writes nothing.
extern "C" int32_t formatIP(const char *, int32_t, int32_t, int32_t, GTEncodeFn, void *, void **,
                            size_t *remaining, GTUChar *) {
  *remaining = 0;
  return GT_SUCCESS;
}
