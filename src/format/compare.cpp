// GTCompareFormats: how a translation's format differs from its base
// format, position by position, in what its arguments must be.
#include <algorithm>

#include "core/names.h"
#include "format/driver.h"

namespace {

// These flags choose the type and size in which an argument is fetched; a difference in other
// flags is not reported.
constexpr int32_t kSizeFlags = FL_SHORT | FL_LONG | FL_LONGDBL | FL_INT64;

const char *differenceText(int32_t reason) {
  switch (reason) {
#define GT_DIFFERENCE_TEXT_(name, value, text) \
  case name:                                   \
    return text;
    GT_FORMAT_DIFFERENCE_LIST(GT_DIFFERENCE_TEXT_)
#undef GT_DIFFERENCE_TEXT_
    default:
      return "unknown reason";
  }
}

// Equal ids make both sides markers or neither, so testing a is enough, and form names are
// compared only for real conversions.
bool sameForm(const GTParameter &a, const GTParameter &b) {
  return a.id == b.id && (isMarker(a) || sameName(a.form->name, b.form->name));
}

// A width or precision of -2 is a "*", which takes an int argument of its own. "%*d" against "%5d"
// differs here, because the extra int shifts every argument after it.
bool sameAmounts(const GTParameter &a, const GTParameter &b) {
  return (a.width == -2) == (b.width == -2) && (a.precision == -2) == (b.precision == -2);
}

// The first way one position differs from the base's, or GT_DIFF_NONE.
int32_t difference(const GTParameter &mine, const GTParameter &base) {
  if (!sameForm(mine, base)) return GT_DIFF_FORM;
  // The exclusive or keeps the bits set on one side only: FL_LONG in mine but not in base survives
  // the mask and gives GT_DIFF_SIZE.
  if (((mine.flags ^ base.flags) & kSizeFlags) != 0) return GT_DIFF_SIZE;
  if (!sameAmounts(mine, base)) return GT_DIFF_AMOUNTS;
  if (mine.width != base.width) return GT_DIFF_WIDTH;
  return GT_DIFF_NONE;
}

// Where a conversion stands in the UTF-8 text.
struct Span {
  size_t offset;
  size_t length;
};

// The spans of a checked format's conversions, indexed by position - 1.
int32_t spansOf(const char *format, const Job &job, size_t positions, ZedBlock<Span> *spans) {
  // Without positions the array stays null; no caller may index it then.
  if (positions == 0) return GT_SUCCESS;
  spans->reset(static_cast<Span *>(ZED_malloc(glbResHandle, positions * sizeof(Span))));
  if (spans->get() == nullptr) return GT_ERR_NO_MEMORY;
  ByteOffsets bytes(format);
  // The walk goes in text order, which suits the forward-only ByteOffsets, while the results are
  // stored by position. For "%s[2] %d[1]" it fills element 1 first, then element 0.
  SpecWalk walk(job.format, job.units);
  SpecExtent e;
  while (walk.next(&e)) {
    // Position 0 is a "%%", which has no element; without this skip the index below would wrap
    // around.
    if (e.position == 0) continue;
    // The start must be converted before the end, since bytes cannot go back.
    size_t offset = bytes.at(e.start);
    spans->get()[e.position - 1] = Span{offset, bytes.at(e.end) - offset};
  }
  return GT_SUCCESS;
}

// One checked side of the comparison.
struct Side {
  const char *text;
  Job job;
  size_t positions = 0;
  ZedBlock<Span> spans;
};

// The records, up to room of them, in order: the count of positions,
// then each position that differs.
int32_t writeDifferences(Side *mine, Side *base, size_t room, GTFormatDifference *out,
                         size_t recordSize) {
  // Both sides need their spans before the loop below, as each record gives the place in both
  // texts.
  for (Side *s : {mine, base})
    if (int32_t rc = spansOf(s->text, s->job, s->positions, &s->spans)) return rc;
  size_t n = 0;
  if (mine->positions != base->positions && n < room)
    putRecord(out, recordSize, n++, GTFormatDifference{GT_DIFF_POSITIONS, 0, 0, 0, 0, 0});
  // Positions beyond the shorter side have no counterpart; the GT_DIFF_POSITIONS record alone
  // stands for them.
  size_t common = std::min(mine->positions, base->positions);
  for (size_t i = 0; i < common && n < room; ++i) {
    int32_t reason = difference(mine->job.params[i], base->job.params[i]);
    if (reason == GT_DIFF_NONE) continue;
    const Span &a = mine->spans.get()[i], &b = base->spans.get()[i];
    // recordSize is the caller's distance between records and may exceed the size of
    // GTFormatDifference.
    putRecord(out, recordSize, n++,
              GTFormatDifference{reason, static_cast<uint32_t>(i + 1), a.offset, a.length,
                                 b.offset, b.length});
  }
  return GT_SUCCESS;
}

}  // namespace

extern "C" {

GT_API const char *GTFormatDifferenceText(int32_t reason) { return differenceText(reason); }

GT_API int32_t GTCompareFormats(const char *format, const char *base, const formTable *table,
                                GTFormatDifference *differences, size_t recordSize,
                                size_t *count) {
  if (!glotReady()) return GT_ERR_NOT_INITIALIZED;
  if (format == nullptr || base == nullptr || count == nullptr ||
      (differences != nullptr && recordSize < sizeof(GTFormatDifference)))
    return GT_ERR_BAD_ARGUMENT;
  Side mine, theirs;
  mine.text = format;
  theirs.text = base;
  int32_t rc = prepareChecked(format, table, &mine.job, nullptr);
  if (rc == GT_SUCCESS) rc = prepareChecked(base, table, &theirs.job, nullptr);
  if (rc != GT_SUCCESS) return rc;
  mine.positions = positionCount(mine.job.params);
  theirs.positions = positionCount(theirs.job.params);
  // Unequal counts add one difference, however many positions are extra. With 3 against 2
  // positions, found starts at 1 and the loop compares the first 2.
  size_t found = mine.positions != theirs.positions;
  for (size_t i = 0; i < std::min(mine.positions, theirs.positions); ++i)
    found += difference(mine.job.params[i], theirs.job.params[i]) != GT_DIFF_NONE;
  // On entry *count is the caller's room. A null array gives room 0, so the call only counts and
  // allocates no spans.
  size_t room = differences != nullptr ? std::min(*count, found) : 0;
  if (room > 0) {
    rc = writeDifferences(&mine, &theirs, room, differences, recordSize);
    if (rc != GT_SUCCESS) return rc;
  }
  *count = found;
  // *count now holds all differences found, even if fewer were written: room 2 with 3 found stores
  // 2 records and returns 3. Every error return above leaves *count as it was.
  return GT_SUCCESS;
}

}  // extern "C"
