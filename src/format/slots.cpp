// Argument slots: their numbering in position order and the copying of
// the variable arguments.
#include "format/slots.h"

#include <cstring>

#include "formatters/formatters.h"

namespace {

// A form's type list must give exactly argCount slots: the slots are
// numbered by argCount and filled by the list, so a mismatch would
// misplace or overrun them.
bool typesMatchCount(const GTFormatter &form) {
  int64_t slots = 0;
  if (form.argTypes != nullptr)
    for (const uint32_t *t = form.argTypes; *t != 0; ++t) slots += takesSlot(*t);
  return slots == form.argCount;
}

// All slot copies of a call in one block: the slot array (slotCount + 1
// pointers, the last null), then every copy at its own alignment. Writes
// into the block while everything fits its capacity and measures on after
// that, so one pass fills a block that is large enough and sizes one that
// is not.
class SlotWriter {
 public:
  SlotWriter(size_t slotCount, void *block, size_t capacity)
      : base_(static_cast<char *>(block)),
        capacity_(capacity),
        used_((slotCount + 1) * sizeof(void *)),
        writing_(base_ != nullptr && used_ <= capacity) {
    if (writing_) slots()[slotCount] = nullptr;
  }

  size_t bytes() const { return used_; }
  bool tooBig() const { return tooBig_; }
  bool fitted() const { return writing_; }
  void **slots() const { return reinterpret_cast<void **>(base_); }

  // Room for the next slot's copy; null once the block is outgrown.
  // Alignments are powers of two.
  void *reserve(size_t size, size_t align) {
    size_t at = (used_ + align - 1) & ~(align - 1);
    if (at < used_ || size > SIZE_MAX - at) {
      tooBig_ = true;
      writing_ = false;
      return nullptr;
    }
    used_ = at + size;
    if (used_ > capacity_) writing_ = false;
    if (!writing_) return nullptr;
    void *p = base_ + at;
    slots()[next_++] = p;
    return p;
  }

  void putBytes(const void *src, size_t size, size_t align) {
    if (void *p = reserve(size, align)) memcpy(p, src, size);
  }

 private:
  char *base_;
  size_t capacity_;
  size_t used_;
  size_t next_ = 0;
  bool writing_;
  bool tooBig_ = false;
};

template <typename T>
void putValue(SlotWriter *w, T value) {
  w->putBytes(&value, sizeof value, alignof(T));
}

// An int argument stored in its low 1, 2 or 4 bytes.
[[gnu::always_inline]] inline void putInt(SlotWriter *w, int value, uint8_t size) {
  if (size == 1)
    putValue(w, static_cast<uint8_t>(value));
  else if (size == 2)
    putValue(w, static_cast<uint16_t>(value));
  else
    putValue(w, static_cast<int32_t>(value));
}

// Inlined at each slot fetchArgs visits, so that an amount's copy folds
// to its one case.
[[gnu::always_inline]] inline void fetchOne(SlotKind kind, va_list *ap, SlotWriter *w) {
  switch (kind.fetch) {
    case Fetch::Int:
      putInt(w, va_arg(*ap, int), kind.size);
      break;
    case Fetch::Int64:
      putValue(w, static_cast<int64_t>(va_arg(*ap, long long)));
      break;
    case Fetch::Double:
      putValue(w, va_arg(*ap, double));
      break;
    case Fetch::LongDouble:
      putValue(w, va_arg(*ap, long double));
      break;
    case Fetch::Pointer:
      putValue(w, static_cast<uint64_t>(va_arg(*ap, uintptr_t)));
      break;
    case Fetch::Utf8: {
      const char *s = va_arg(*ap, const char *);
      if (s == nullptr) s = "";
      w->putBytes(s, strlen(s) + 1, 1);
      break;
    }
    case Fetch::Ucs2: {
      const GTUChar *s = va_arg(*ap, const GTUChar *);
      if (s == nullptr) s = ucs2_null;
      w->putBytes(s, (GTUCS2strlen(s) + 1) * sizeof(GTUChar), alignof(GTUChar));
      break;
    }
  }
}

// Fetches every argument in slot order. Out of line: copyArgs calls it
// twice.
[[gnu::noinline]] void fetchArgs(const GTParameter *params, va_list *ap, SlotWriter *w) {
  for (const GTParameter *p = params; p->form != nullptr; ++p)
    forEachSlot(*p, [&](uint32_t, const SlotKind &kind) { fetchOne(kind, ap, w); });
}

}  // namespace

int32_t assignSlots(GTParameter *params, bool tags, size_t *slotCount) {
  bool encoding = false;
  int64_t slots = 0;
  for (GTParameter *p = params; p->form != nullptr; ++p) {
    if (isMarker(*p)) {
      encoding = p->id == FT_ENCODE_ON;
      continue;
    }
    if (!typesMatchCount(*p->form)) return GT_ERR_BAD_ARGUMENT;
    int64_t need = static_cast<int64_t>(slotsTaken(*p));
    if (need > INT32_MAX - slots) return GT_ERR_NO_MEMORY;
    p->argIndex = static_cast<int32_t>(slots);
    slots += need;
    if (tags) p->flags |= FL_TAGS;
    if (encoding) p->flags |= FL_ENCODE;
  }
  *slotCount = static_cast<size_t>(slots);
  return GT_SUCCESS;
}


// One pass into the room; when the copies outgrow it, a second pass into
// a block of the size the first one measured.
int32_t copyArgs(const GTParameter *params, size_t slotCount, char *room, size_t roomBytes,
                 va_list ap, ZedBlock<void *> *own, void ***slots) {
  SlotWriter first(slotCount, room, roomBytes);
  va_list once;
  va_copy(once, ap);
  fetchArgs(params, &once, &first);
  va_end(once);
  if (first.tooBig()) return GT_ERR_NO_MEMORY;
  if (first.fitted()) {
    *slots = first.slots();
    return GT_SUCCESS;
  }
  own->reset(static_cast<void **>(ZED_malloc(glbResHandle, first.bytes())));
  if (own->get() == nullptr) return GT_ERR_NO_MEMORY;
  SlotWriter second(slotCount, own->get(), first.bytes());
  va_list again;
  va_copy(again, ap);
  fetchArgs(params, &again, &second);
  va_end(again);
  *slots = second.slots();
  return GT_SUCCESS;
}

size_t slotVectorLength(void *const *slots) {
  size_t n = 0;
  if (slots != nullptr)
    while (slots[n] != nullptr) ++n;
  return n;
}
