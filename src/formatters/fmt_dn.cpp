// Directory-name formatters of the forms DND and DNS.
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

#include "formatters/formatters.h"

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
      putUnits(result + at, parts.text() + start, count);
    } else {
      if (!first) result[at++] = separator;
      putUnits(result + at, parts.text() + start, count);
      at += count;
    }
    first = false;
  }
  result[n] = 0;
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
  return putTagged(tags, dn_tag_o, dn_tag_c, body, remaining, out,
                   [&](GTUChar *p) { writeDN(dn, kind, body, p); });
}
