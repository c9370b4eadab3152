// Argument slots of the variadic entry points: their numbering, the kinds
// of copies and the copying of the variable arguments into one block.
#ifndef GLOT_SLOTS_H
#define GLOT_SLOTS_H

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "core/glot_internal.h"
#include "format/engine.h"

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
