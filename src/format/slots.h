// Argument slots: what each slot of a conversion holds, their numbering,
// and the copying of the variable arguments into one block.
#ifndef GLOT_SLOTS_H
#define GLOT_SLOTS_H

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "core/glot_internal.h"
#include "format/engine.h"

// How one argument is fetched from the variable arguments.
enum class Fetch : uint8_t { Int, Int64, Double, LongDouble, Pointer, Utf8, Ucs2 };

// What one slot holds: its type code (ARG_INT for a "*" amount), how it is
// fetched, and the bytes and alignment of its copy (size 0: a string,
// sized by its length; its slot is the string itself).
struct SlotKind {
  uint32_t type;
  Fetch fetch;
  uint8_t size;
  uint8_t align;
};

constexpr SlotKind kAmountSlot = {ARG_INT, Fetch::Int, 4, 4};  // a "*" width or precision

// Whether a code of a type list takes an argument and a slot: 1 to 7 do,
// larger ones are skipped (0 ends the list).
inline bool takesSlot(uint32_t type) { return type != 0 && type <= ARG_PTR64; }

// The slot of a value of this type under these flags: the integer width
// from h and ! (and "%l", "%ul"), the wide character of "%lc", the long
// double of "%Lf".
inline SlotKind slotKind(uint32_t type, int32_t flags) {
  switch (type) {
    case ARG_CHAR:
      return (flags & FL_LONG) != 0 ? SlotKind{type, Fetch::Int, 2, 2}
                                    : SlotKind{type, Fetch::Int, 1, 1};
    case ARG_UTF8STR:
      return {type, Fetch::Utf8, 0, 1};
    case ARG_UCS2STR:
      return {type, Fetch::Ucs2, 0, alignof(GTUChar)};
    case ARG_INT:
    case ARG_UINT:
      if ((flags & FL_SHORT) != 0) return {type, Fetch::Int, 2, 2};
      if ((flags & FL_INT64) != 0) return {type, Fetch::Int64, 8, alignof(int64_t)};
      return {type, Fetch::Int, 4, 4};
    case ARG_DOUBLE:
      if ((flags & FL_LONGDBL) != 0)
        return {type, Fetch::LongDouble, sizeof(long double), alignof(long double)};
      return {type, Fetch::Double, sizeof(double), alignof(double)};
    default:  // ARG_PTR64
      return {type, Fetch::Pointer, 8, alignof(uint64_t)};
  }
}

// Calls visit(role, kind) for each slot of one conversion in slot order:
// its "*" width, its "*" precision, then one per slot-taking code of its
// form's type list (role GT_SLOT_*). A marker takes none. Once the form
// passed assignSlots these are slotsTaken(p) slots.
template <typename Visit>
inline void forEachSlot(const GTParameter &p, Visit &&visit) {
  if (isMarker(p)) return;
  if (p.width == -2) visit(GT_SLOT_WIDTH, kAmountSlot);
  if (p.precision == -2) visit(GT_SLOT_PRECISION, kAmountSlot);
  for (const uint32_t *t = p.form->argTypes; t != nullptr && *t != 0; ++t)
    if (takesSlot(*t)) visit(GT_SLOT_VALUE, slotKind(*t, p.flags));
}

// Numbers the slots of a checked parameter array in position order
// (argIndex) and marks FL_TAGS (when tags) and FL_ENCODE (between an N and
// an O marker). GT_ERR_BAD_ARGUMENT for a form whose type list does not
// give its argCount, GT_ERR_NO_MEMORY for more than INT32_MAX slots.
int32_t assignSlots(GTParameter *params, bool tags, size_t *slotCount);

// Copies the variable arguments of a numbered parameter array into one
// block: the slot array (slotCount + 1 pointers, the last null), then each
// copy at its own alignment. The block is room (roomBytes, aligned for any
// copy) when they fit there, else a block of their own in *own.
// GT_SUCCESS with *slots set, or GT_ERR_NO_MEMORY.
int32_t copyArgs(const GTParameter *params, size_t slotCount, char *room, size_t roomBytes,
                 va_list ap, ZedBlock<void *> *own, void ***slots);

#endif  // GLOT_SLOTS_H
