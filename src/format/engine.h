// The formatting engine: form tables, the syntax check, the output walk.
#ifndef GLOT_ENGINE_H
#define GLOT_ENGINE_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "glot.h"

// One position of a format. The parameter array is indexed by position - 1
// and always ends with at least one all-zero entry; walks over it stop at
// the first entry whose form is null.
struct GTParameter {
  uint32_t id;              // Flag_t of the form
  int32_t width;            // -1 none, -2 "*"
  int32_t precision;        // -1 none, -2 "*"; "." alone gives 0
  int32_t flags;            // FL_* bits
  int32_t argIndex;         // first argument slot; set by the driver
  const GTFormatter *form;  // null: unused; markers: the end row of the list
};

// The encoding markers N and O: positions without a value of their own.
inline bool isMarker(const GTParameter &p) {
  return p.id == FT_ENCODE_ON || p.id == FT_ENCODE_OFF;
}

// The name a marker is written with.
inline const char *markerName(uint32_t id) { return id == FT_ENCODE_ON ? "N" : "O"; }

// Argument slots one conversion takes, from its argIndex on: one per "*"
// width or precision, then one per value (argCount; a negative count
// takes none). A marker takes none.
inline size_t slotsTaken(const GTParameter &p) {
  if (isMarker(p)) return 0;
  size_t values = p.form->argCount > 0 ? static_cast<size_t>(p.form->argCount) : 0;
  return static_cast<size_t>(p.width == -2) + static_cast<size_t>(p.precision == -2) + values;
}

// Type lists of the built-in forms, one code each.
extern const uint32_t signedIntList[], unsignedIntList[], doubleList[], singleCharList[],
    utf8StrList[], ucs2StrList[];

// The seventeen built-in forms (row index = Flag_t) and the end row.
constexpr int kBuiltInFormCount = 17;
extern const GTFormatter builtInFormList[kBuiltInFormCount + 1];

// The shared table. Only its encoder ever changes; read it with
// tableEncoder, never directly.
extern formTable builtInFormTable;

// The largest width, precision or position a format may state.
constexpr int32_t kMaxFormatNumber = INT32_MAX;

// Parses the conversion specification at *cursor (on its "%"), looking its name up in
// the chain starting at table (null: the shared table). Returns the
// position (1 or more) and moves *cursor past the "]", or 0 for a
// malformed conversion (cursor unchanged). A width, precision or
// position beyond kMaxFormatNumber is malformed.
int32_t parseConvSpec(const GTUChar **cursor, const formTable *table, Flag_t *id, int32_t *width,
                      int32_t *precision, int32_t *flags, const GTFormatter **form);

// Checks a whole UCS-2 format into a parameter array (ZED_calloc under
// glbResHandle) with one entry per position 1..n, every one used. On
// failure *params may still hold an array, which the caller frees.
// GT_SUCCESS, GT_ERR_BAD_FORMAT or GT_ERR_NO_MEMORY.
int32_t checkSyntax(const GTUChar *format, const formTable *table, GTParameter **params);

// A parameter array being filled by checkInto. A fixed array (zero-filled,
// capacity + 1 entries) never grows: a position beyond its capacity fails
// the check. Otherwise it grows like checkSyntax's, in ZED_calloc blocks.
struct ParamArray {
  GTParameter *entries;
  int32_t capacity;
  bool fixed;
};

// Why a check failed: the first problem in the text. reason is GT_FMT_OK
// until one is recorded; offset counts UCS-2 units from the format's
// start to the conversion's "%" (to the end for a missing position).
struct FormatProblem {
  int32_t reason;
  size_t offset;
  int32_t position;  // 0 when none
  char name[20];     // the form name, for GT_FMT_UNKNOWN_FORM
};

// checkSyntax of a format of `units` units (before its terminator) into a
// given array; on failure a grown array stays in it. With a problem
// record, the reason of a GT_ERR_BAD_FORMAT is kept there.
int32_t checkInto(const GTUChar *format, size_t units, const formTable *table, ParamArray *array,
                  FormatProblem *problem = nullptr);

// Units from p up to the first "%" before end, or to end. Inline: the
// check and the walk call it for every run of literal text.
inline size_t literalRun(const GTUChar *p, const GTUChar *end) {
  const GTUChar *q = p;
#ifdef __SSE2__
  const __m128i percent = _mm_set1_epi16('%');
  for (; end - q >= 8; q += 8) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(q));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, percent)));
    if (mask != 0) return static_cast<size_t>(q - p) + __builtin_ctz(mask) / 2;
  }
#endif
  // Four units a step: the lowest lane equal to "%" marks the first one.
  for (; end - q >= 4; q += 4) {
    uint64_t w;
    memcpy(&w, q, sizeof w);
    uint64_t x = w ^ 0x0025002500250025ull;
    uint64_t hit = (x - 0x0001000100010001ull) & ~x & 0x8000800080008000ull;
    if (hit != 0) return static_cast<size_t>(q - p) + __builtin_ctzll(hit) / 16;
  }
  while (q < end && *q != '%') ++q;
  return static_cast<size_t>(q - p);
}

// The most positions a valid format of this many units can have: each
// conversion takes at least five units ("%d[1]").
size_t maxPositions(size_t units);

// Position of a conversion that passed checkSyntax; moves *cursor past it.
int32_t getConvSpecOrder(const GTUChar **cursor);

// Where one "%" construct of a checked format lies, in units from the
// format's start: a conversion (position 1 or more) or "%%" (position 0,
// form, bracket and end all past its second "%").
struct SpecExtent {
  size_t start;      // the "%"
  size_t form;       // the modifier and name
  size_t bracket;    // the "["
  size_t end;        // past the "]"
  int32_t position;
};

// The "%" constructs of a format that passed checkSyntax, in text order.
class SpecWalk {
 public:
  SpecWalk(const GTUChar *format, size_t units) : format_(format), p_(format), end_(format + units) {}
  // The next construct; false at the end of the format.
  bool next(SpecExtent *extent);

 private:
  const GTUChar *format_;
  const GTUChar *p_;
  const GTUChar *end_;
};

// Walks a checked format into out (capacity *length on entry, terminator
// included), calling each conversion's formatter with its slots.
// GT_SUCCESS: *length = units written. GT_ERR_BUFFER_TOO_SMALL: out holds
// the prefix that fitted, terminated, and *length the units the whole text
// needs. Any other code (a formatter's, or GT_ERR_BAD_ARGUMENT for a
// missing slot) wins over an earlier overflow: out is emptied and *length
// is 0. With a capacity of 0 nothing at all is written to out.
int32_t buildBuffer(char *spare, const GTParameter *params, GTEncodeFn encoder,
                    void *callerContext, size_t *length, GTUChar *out, const GTUChar *format,
                    void **slots);
// The same walk over a format whose units before the terminator are known.
int32_t buildBuffer(char *spare, const GTParameter *params, GTEncodeFn encoder,
                    void *callerContext, size_t *length, GTUChar *out, const GTUChar *format,
                    size_t units, void **slots);

// Entries of a null-terminated slot vector before its null; 0 for null.
size_t slotVectorLength(void *const *slots);

// The encoder field of one table, read atomically (GTRegisterEncoder may
// store the shared table's at any time).
GTEncodeFn tableEncoder(const formTable *table);

// The first non-null encoder along the chain; null for a null table.
GTEncodeFn chainEncoder(const formTable *table);

#endif  // GLOT_ENGINE_H
