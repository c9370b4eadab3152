// The syntax of conversion specifications: the parser, the form lookup
// along a chain of tables, the whole-format check, and the readings of a
// checked format: a conversion's position for the output walk, and where
// each "%" construct lies for its description.
#include <cstring>

#include "format/engine.h"
#include "core/glot_internal.h"
#include "core/names.h"

namespace {

const GTFormatter *const kMarkerForm = &builtInFormList[kBuiltInFormCount];

constexpr size_t kNameMax = 19;   // longest name that can match
constexpr int32_t kGrowStep = 10;  // parameter array growth
constexpr size_t kMinSpecUnits = 5;  // "%d[1]": the shortest conversion

bool isDigit(GTUChar c) { return c >= '0' && c <= '9'; }

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool isAsciiLetter(char c) {
  char l = lowerAscii(c);
  return l >= 'a' && l <= 'z';
}

int32_t flagBit(GTUChar c) {
  switch (c) {
    case '-': return FL_LEFT;
    case '+': return FL_PLUS;
    case ' ': return FL_SPACE;
    case '#': return FL_ALT;
    case '0': return FL_ZERO;
    default: return 0;
  }
}

int32_t modifierBit(GTUChar c) {
  switch (c) {
    case 'L': return FL_LONGDBL;
    case 'h': return FL_SHORT;
    case 'l': return FL_LONG;
    case '!': return FL_INT64;
    default: return 0;
  }
}

// Accumulates a run of decimal digits into *value (which holds its start
// value). False when the run exceeds kMaxFormatNumber; the cursor then
// stands somewhere inside the run.
bool readDigits(const GTUChar **p, int32_t *value) {
  int64_t v = *value;
  for (; isDigit(**p); ++*p) {
    v = v * 10 + (**p - '0');
    if (v > kMaxFormatNumber) return false;
  }
  *value = static_cast<int32_t>(v);
  return true;
}

// A width or precision: "*" gives -2, digits their value, nothing -1
// (or `absent` for a precision after its "."). False on overflow.
bool readAmount(const GTUChar **p, int32_t absent, int32_t *amount) {
  *amount = absent;
  if (**p == '*') {
    *amount = -2;
    ++*p;
    return true;
  }
  if (!isDigit(**p)) return true;
  *amount = 0;
  return readDigits(p, amount);
}

// Flags, width and precision from *p (just past the "%"), leaving *p at
// the modifier. GT_FMT_OK, or the reason of an amount beyond
// kMaxFormatNumber.
int32_t readHead(const GTUChar **p, int32_t *flags, int32_t *width, int32_t *precision) {
  *flags = 0;
  for (int32_t bit; (bit = flagBit(**p)) != 0; ++*p) *flags |= bit;
  if (!readAmount(p, -1, width)) return GT_FMT_WIDTH_TOO_LARGE;
  *precision = -1;
  if (**p == '.') {
    ++*p;
    if (!readAmount(p, 0, precision)) return GT_FMT_PRECISION_TOO_LARGE;
  }
  return GT_FMT_OK;
}

// The "[" of a conversion that passed the check, found from anywhere
// before it.
const GTUChar *bracketFrom(const GTUChar *p) {
  while (*p != '[') ++p;
  return p;
}

// The position of a checked conversion whose "[" is at *p; moves *p past
// its "]".
int32_t positionAt(const GTUChar **p) {
  int32_t position = 0;
  const GTUChar *q = *p + 1;
  for (; isDigit(*q); ++q) position = position * 10 + (*q - '0');
  *p = q + 1;
  return position;
}

// Copies the name (up to kNameMax units of 1..127, ending at "[").
void readName(const GTUChar **p, char *name) {
  size_t n = 0;
  for (; **p != 0 && **p != '[' && **p <= 127 && n < kNameMax; ++*p) name[n++] = static_cast<char>(**p);
  name[n] = 0;
}


// The "l" and "ul" short forms, known to the shared table only.
const GTFormatter *sharedShortForm(const char *name, int32_t *flags) {
  if ((*flags & FL_LONG) != 0 && name[0] == 0) {
    *flags |= FL_INT64;
    return &builtInFormList[FT_d];
  }
  if (sameName(name, "ul")) {
    *flags |= FL_INT64;
    return &builtInFormList[FT_u];
  }
  return nullptr;
}

// The row of one table whose name equals name, or null.
const GTFormatter *findInTable(const formTable *t, const char *name) {
  if (!isAsciiLetter(name[0])) return nullptr;
  char first = lowerAscii(name[0]);
  size_t row = 0;
  if (t->indexed != 0) {
    uint32_t entry = t->index[first - 'a'];
    if (entry == 0) return nullptr;
    row = entry - 1;
  }
  if (t->forms == nullptr) return nullptr;
  for (const GTFormatter *f = t->forms + row; f->name != nullptr; ++f) {
    if (t->indexed != 0 && lowerAscii(f->name[0]) != first) break;
    if (sameName(f->name, name)) return f;
  }
  return nullptr;
}

// Looks name up along the chain; sets *id and returns the form, or null
// with FT_NONE.
const GTFormatter *lookupForm(const formTable *table, const char *name, int32_t *flags,
                              Flag_t *id) {
  for (const formTable *t = table != nullptr ? table : &builtInFormTable; t != nullptr;
       t = t->next) {
    const GTFormatter *f = nullptr;
    if (t == &builtInFormTable) f = sharedShortForm(name, flags);
    if (f == nullptr) f = findInTable(t, name);
    if (f == nullptr) continue;
    *id = t == &builtInFormTable ? static_cast<Flag_t>(f - builtInFormList) : FT_CUSTOM;
    return f;
  }
  *id = FT_NONE;
  return nullptr;
}

// "[digits]" with a value of at least 1; 0 otherwise, with *overflow set
// when the digits exceed kMaxFormatNumber.
int32_t readPosition(const GTUChar **p, bool *overflow) {
  if (**p != '[') return 0;
  ++*p;
  int32_t position = 0;
  if (!readDigits(p, &position)) {
    *overflow = true;
    return 0;
  }
  if (**p != ']' || position < 1) return 0;
  ++*p;
  return position;
}

// Raises the array to hold position, keeping its entries; false when out
// of memory (the old array is then freed and *params null).
bool growParams(GTParameter **params, int32_t *capacity, int32_t position) {
  // Steps of kGrowStep from a multiple of it: round position up.
  size_t cap = (static_cast<size_t>(position) + kGrowStep - 1) / kGrowStep * kGrowStep;
  GTParameter *grown =
      static_cast<GTParameter *>(ZED_calloc(glbResHandle, (cap + 1) * sizeof(GTParameter)));
  if (grown != nullptr && *capacity > 0)
    memcpy(grown, *params, static_cast<size_t>(*capacity) * sizeof(GTParameter));
  ZED_free(*params);
  *params = grown;
  if (grown == nullptr) return false;
  *capacity = static_cast<int32_t>(cap);
  return true;
}

// Records a problem unless one is recorded already (the first one in the
// text is the one reported).
void note(FormatProblem *problem, int32_t reason, const GTUChar *where, const GTUChar *format,
          int32_t position = 0, const char *name = nullptr) {
  if (problem == nullptr || problem->reason != GT_FMT_OK) return;
  problem->reason = reason;
  problem->offset = static_cast<size_t>(where - format);
  problem->position = position;
  problem->name[0] = 0;
  if (name != nullptr) {
    size_t n = strnlen(name, sizeof problem->name - 1);
    memcpy(problem->name, name, n);
    problem->name[n] = 0;
  }
}

// parseConvSpec, saying why a conversion is malformed or names no
// form. format is the start of the text, for the problem's offset.
int32_t parseSpec(const GTUChar **cursor, const GTUChar *format, const formTable *table, Flag_t *id,
                  int32_t *width, int32_t *precision, int32_t *flags, const GTFormatter **form,
                  FormatProblem *problem) {
  const GTUChar *start = *cursor;
  const GTUChar *p = start + 1;
  if (int32_t reason = readHead(&p, flags, width, precision)) {
    note(problem, reason, start, format);
    return 0;
  }
  if (int32_t bit = modifierBit(*p)) {
    *flags |= bit;
    ++p;
  }
  char name[kNameMax + 1];
  readName(&p, name);
  *form = nullptr;
  if ((name[0] == 'N' || name[0] == 'O') && name[1] == 0) {
    *id = name[0] == 'N' ? FT_ENCODE_ON : FT_ENCODE_OFF;
    *form = kMarkerForm;
  } else {
    *form = lookupForm(table, name, flags, id);
  }
  bool bracket = *p == '[';
  bool overflow = false;
  int32_t position = readPosition(&p, &overflow);
  if (position == 0) {
    int32_t reason = overflow     ? GT_FMT_POSITION_TOO_LARGE
                     : bracket    ? GT_FMT_BAD_POSITION
                     : name[0] == 0 ? GT_FMT_BAD_SPEC
                                    : GT_FMT_NO_POSITION;
    note(problem, reason, start, format);
    return 0;
  }
  if (*id == FT_NONE) note(problem, GT_FMT_UNKNOWN_FORM, start, format, position, name);
  *cursor = p;
  return position;
}

}  // namespace

size_t maxPositions(size_t units) { return units / kMinSpecUnits; }

int32_t parseConvSpec(const GTUChar **cursor, const formTable *table, Flag_t *id, int32_t *width,
                      int32_t *precision, int32_t *flags, const GTFormatter **form) {
  return parseSpec(cursor, *cursor, table, id, width, precision, flags, form, nullptr);
}

int32_t getConvSpecOrder(const GTUChar **cursor) {
  const GTUChar *p = bracketFrom(*cursor);
  int32_t position = positionAt(&p);
  *cursor = p;
  return position;
}

bool SpecWalk::next(SpecExtent *e) {
  p_ += literalRun(p_, end_);
  if (p_ == end_) return false;
  const GTUChar *start = p_;
  e->start = static_cast<size_t>(start - format_);
  if (start[1] == '%') {
    p_ = start + 2;
    e->form = e->bracket = e->end = static_cast<size_t>(p_ - format_);
    e->position = 0;
    return true;
  }
  const GTUChar *form = start + 1;
  int32_t flags, width, precision;
  readHead(&form, &flags, &width, &precision);
  const GTUChar *bracket = bracketFrom(form);
  p_ = bracket;
  e->position = positionAt(&p_);
  e->form = static_cast<size_t>(form - format_);
  e->bracket = static_cast<size_t>(bracket - format_);
  e->end = static_cast<size_t>(p_ - format_);
  return true;
}

int32_t checkInto(const GTUChar *format, size_t units, const formTable *table, ParamArray *array,
                  FormatProblem *problem) {
  int32_t count = 0;
  const GTUChar *end = format + units;
  for (const GTUChar *p = format; p < end;) {
    p += literalRun(p, end);
    if (p == end) break;
    if (p[1] == '%') {
      p += 2;
      continue;
    }
    const GTUChar *spec = p;
    Flag_t id = FT_NONE;
    int32_t width, precision, flags;
    const GTFormatter *form;
    int32_t position = parseSpec(&p, format, table, &id, &width, &precision, &flags, &form, problem);
    if (position == 0 || id == FT_NONE) return GT_ERR_BAD_FORMAT;
    if (position > array->capacity) {
      // Positions 1..n need n conversions of at least kMinSpecUnits
      // each, so a larger one can never pass: reject it before sizing the
      // array by it. A fixed array already holds that bound.
      if (array->fixed) {
        note(problem, GT_FMT_POSITION_TOO_LARGE, spec, format, position);
        return GT_ERR_BAD_FORMAT;
      }
      if (position > kGrowStep && static_cast<size_t>(position) > maxPositions(units)) {
        note(problem, GT_FMT_POSITION_TOO_LARGE, spec, format, position);
        return GT_ERR_BAD_FORMAT;
      }
      if (!growParams(&array->entries, &array->capacity, position)) return GT_ERR_NO_MEMORY;
    }
    // Field by field: a whole-record copy of the just-written locals
    // would wait on store forwarding.
    GTParameter &entry = array->entries[position - 1];
    if (entry.form != nullptr) note(problem, GT_FMT_DUPLICATE_POSITION, spec, format, position);
    entry.id = id;
    entry.width = width;
    entry.precision = precision;
    entry.flags = flags;
    entry.argIndex = 0;
    entry.form = form;
    ++count;
  }
  for (int32_t i = 0; i < count; ++i)
    if (array->entries[i].form == nullptr) {
      note(problem, GT_FMT_MISSING_POSITION, end, format, i + 1);
      return GT_ERR_BAD_FORMAT;
    }
  return GT_SUCCESS;
}

int32_t checkSyntax(const GTUChar *format, const formTable *table, GTParameter **params) {
  ParamArray array{nullptr, 0, false};
  int32_t rc = checkInto(format, GTUCS2strlen(format), table, &array);
  *params = array.entries;
  return rc;
}

