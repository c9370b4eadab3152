// GTDescribeConversions: every "%" construct of a format as written and
// as the engine reads it, and every argument slot as the engine numbers
// and fills it.
#include "format/driver.h"
#include "format/slots.h"

namespace {

// An array the caller gives must have records of at least this version's
// size.
bool recordsFit(const void *array, size_t size, size_t minimum) {
  return array == nullptr || size >= minimum;
}

GTConversion percentRecord(const SpecExtent &e, ByteOffsets *bytes) {
  GTConversion c{};
  c.kind = GT_CONV_PERCENT;
  c.offset = bytes->at(e.start);
  c.formOffset = bytes->at(e.end);
  c.length = c.formOffset - c.offset;
  c.id = FT_NONE;
  c.width = c.precision = -1;
  return c;
}

GTConversion conversionRecord(const GTParameter &p, const SpecExtent &e, ByteOffsets *bytes) {
  GTConversion c{};
  bool marker = isMarker(p);
  c.kind = marker ? GT_CONV_MARKER : GT_CONV_FORM;
  c.position = static_cast<uint32_t>(e.position);
  c.offset = bytes->at(e.start);
  c.formOffset = bytes->at(e.form);
  c.formLength = bytes->at(e.bracket) - c.formOffset;
  c.length = bytes->at(e.end) - c.offset;
  c.id = static_cast<int32_t>(p.id);
  c.name = marker ? markerName(p.id) : p.form->name;
  c.form = marker ? nullptr : p.form;
  c.width = p.width;
  c.precision = p.precision;
  c.flags = p.flags;
  c.firstSlot = marker ? 0 : static_cast<uint32_t>(p.argIndex);
  c.slotCount = static_cast<uint32_t>(slotsTaken(p));
  return c;
}

// The records of a checked format in text order, up to the room; returns
// how many there are.
size_t describeConversions(const char *format, const Job &job, const GTFormatLayout &layout) {
  ByteOffsets bytes(format);
  SpecWalk walk(job.format, job.units);
  SpecExtent e;
  size_t n = 0;
  for (; walk.next(&e); ++n) {
    if (layout.conversions == nullptr || n >= layout.conversionRoom) continue;
    GTConversion c = e.position == 0 ? percentRecord(e, &bytes)
                                     : conversionRecord(job.params[e.position - 1], e, &bytes);
    putRecord(layout.conversions, layout.conversionSize, n, c);
  }
  return n;
}

// The slot records in slot order, up to the room; returns how many there
// are.
size_t describeSlots(const Job &job, const GTFormatLayout &layout) {
  size_t n = 0;
  for (const GTParameter *p = job.params; p->form != nullptr; ++p) {
    uint32_t position = static_cast<uint32_t>(p - job.params + 1);
    forEachSlot(*p, [&](uint32_t role, const SlotKind &kind) {
      if (layout.slots != nullptr && n < layout.slotRoom)
        putRecord(layout.slots, layout.slotSize, n, GTArgSlot{position, role, kind.type, kind.size});
      ++n;
    });
  }
  return n;
}

}  // namespace

extern "C" {

GT_API int32_t GTDescribeConversions(const char *format, const formTable *table,
                                     GTFormatLayout *layout) {
  if (!glotReady()) return GT_ERR_NOT_INITIALIZED;
  if (format == nullptr || layout == nullptr || layout->size < sizeof(GTFormatLayout) ||
      !recordsFit(layout->conversions, layout->conversionSize, sizeof(GTConversion)) ||
      !recordsFit(layout->slots, layout->slotSize, sizeof(GTArgSlot)))
    return GT_ERR_BAD_ARGUMENT;
  Job job;
  FormatProblem problem{};
  int32_t rc = prepareChecked(format, table, &job, &problem);
  layout->conversionCount = layout->positionCount = layout->slotCount = 0;
  describeProblem(format, rc, problem, &layout->check);
  if (rc != GT_SUCCESS) return rc;
  layout->conversionCount = describeConversions(format, job, *layout);
  layout->positionCount = positionCount(job.params);
  layout->slotCount = describeSlots(job, *layout);
  return GT_SUCCESS;
}

}  // extern "C"
