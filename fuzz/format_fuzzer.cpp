// Formatting: a format string and its arguments through the vector entry
// points, with markup on or off, a chain of form tables with or without
// an encoder, and output buffers from none to large.
//
// Input:
//   byte 0: bit 0 markup; bits 1-3 the table chain (see chainFor); bits
//           4-5 the encoder of the private tables (none, XML text, XML
//           attribute, JSON); bits 6-7 the vector's length (0 and 3 as
//           the format needs, 1 one entry short, 2 one entry long)
//   byte 1: the capacity of the output: 0 to 127 units, else 4096
//   then the UTF-8 format up to a zero byte, then the argument values,
//   each a length byte (low 6 bits) and that many bytes.
//
// Every argument slot points at a buffer of its own that is safe for any
// argument type: its value bytes, then at least 16 zero bytes, so it is
// terminated as UTF-8 and as UCS-2 and long enough for a long double.
//
// What must hold: the result agrees with the format's layout; a
// wrong vector length or a bad format leaves the output and the length
// untouched; a formatter's error empties the output; a text that does not
// fit reports the length that a second call with that length + 1 units
// fills exactly, and a prefix of that text; a text that fits is the same
// at capacity length + 1 and too large at capacity length.
#include <algorithm>
#include <cstring>
#include <memory>

#include "fuzz_support.h"

using namespace fuzz;

namespace {

constexpr GTUChar kCanary = 0xC0DE;
constexpr size_t kLargeCapacity = 4096;
constexpr size_t kValueMax = 63;

// One argument slot's storage.
struct alignas(16) Value {
  unsigned char bytes[kValueMax + 17];
};

// ---------------------------------------------------------- a caller's table

const uint32_t intList[] = {ARG_INT, 0};
const uint32_t ucs2List[] = {ARG_UCS2STR, 0};
const uint32_t intUtf8List[] = {ARG_INT, ARG_UTF8STR, 0};
const uint32_t ptrList[] = {ARG_PTR64, 0};
const uint32_t charDoubleList[] = {ARG_CHAR, ARG_DOUBLE, 0};
const uint32_t noSlotList[] = {99, 0};  // a code above ARG_PTR64 takes no slot

// Two formatters one after the other in the room of one conversion.
int32_t both(GTFormatFn first, const char *firstName, GTFormatFn second, const char *secondName,
             int32_t width, int32_t precision, int32_t flags, GTEncodeFn encoder, void *context,
             void **argSlot, size_t *remaining, GTUChar *out) {
  size_t room = *remaining;
  size_t a = room;
  int32_t ra = first(firstName, width, precision, flags, encoder, context, argSlot, &a, out);
  if (ra != GT_SUCCESS && ra != GT_ERR_BUFFER_TOO_SMALL) return ra;
  bool fits = ra == GT_SUCCESS;
  size_t b = fits ? room - a : 0;
  int32_t rb = second(secondName, -1, -1, flags, encoder, context, argSlot + 1, &b,
                      fits ? out + a : out);
  if (rb != GT_SUCCESS && rb != GT_ERR_BUFFER_TOO_SMALL) return rb;
  *remaining = a + b;
  return fits && rb == GT_SUCCESS ? GT_SUCCESS : GT_ERR_BUFFER_TOO_SMALL;
}

int32_t pairFmt(const char *, int32_t width, int32_t precision, int32_t flags, GTEncodeFn encoder,
                void *context, void **argSlot, size_t *remaining, GTUChar *out) {
  return both(formatInteger, "d", formatUTF8Str, "s", width, precision, flags, encoder, context,
              argSlot, remaining, out);
}

int32_t charDoubleFmt(const char *, int32_t width, int32_t precision, int32_t flags,
                      GTEncodeFn encoder, void *context, void **argSlot, size_t *remaining,
                      GTUChar *out) {
  return both(formatChar, "c", formatDouble, "f", width, precision, flags & ~FL_LONG, encoder,
              context, argSlot, remaining, out);
}

// An 8-byte value in hexadecimal.
int32_t ptrFmt(const char *, int32_t width, int32_t precision, int32_t flags, GTEncodeFn encoder,
               void *context, void **argSlot, size_t *remaining, GTUChar *out) {
  return formatOctHex("x", width, precision, (flags | FL_INT64) & ~FL_SHORT, encoder, context,
                      argSlot, remaining, out);
}

// Takes no slot and writes one "-".
int32_t dashFmt(const char *, int32_t, int32_t, int32_t, GTEncodeFn, void *, void **,
                size_t *remaining, GTUChar *out) {
  bool fits = *remaining > 1;
  if (fits) out[0] = '-';
  *remaining = 1;
  return fits ? GT_SUCCESS : GT_ERR_BUFFER_TOO_SMALL;
}

const GTFormatter customForms[] = {
    {"num", 0, 1, intList, formatInteger},  {"pair", 0, 2, intUtf8List, pairFmt},
    {"ptr", 0, 1, ptrList, ptrFmt},         {"wide", 0, 1, ucs2List, formatUCS2Str},
    {"none", 0, 1, intList, nullptr},       {"dash", 0, 0, noSlotList, dashFmt},
    {"cf", 0, 2, charDoubleList, charDoubleFmt}, {"d", 0, 1, ucs2List, formatDN},
    {nullptr, 0, 0, nullptr, nullptr},
};

struct Tables {
  formTable *shared = nullptr;
  formTable *copy = nullptr;
  formTable *standard = nullptr;
  formTable custom{};
};

Tables &tables() {
  static Tables t = [] {
    Tables t;
    FUZZ_CHECK(GTGetBuiltInFormTable(0, &t.shared) == GT_SUCCESS);
    FUZZ_CHECK(GTGetBuiltInFormTable(GT_FORMTABLE_COPY, &t.copy) == GT_SUCCESS);
    FUZZ_CHECK(GTGetBuiltInFormTable(GT_FORMTABLE_COPY | GT_FORMTABLE_STANDARD, &t.standard) ==
               GT_SUCCESS);
    t.custom.indexed = 0;
    t.custom.forms = customForms;
    return t;
  }();
  return t;
}

GTEncodeFn encoderFor(int choice) {
  static const GTEncodeFn encoders[] = {nullptr, GTEncodeXMLText, GTEncodeXMLAttr, GTEncodeJSON};
  return encoders[choice & 3];
}

// The chain of choice 0 to 7, with the private tables' encoder set.
formTable *chainFor(int choice, GTEncodeFn encoder) {
  Tables &t = tables();
  t.copy->encoder = encoder;
  t.standard->encoder = encoder;
  t.custom.encoder = nullptr;
  t.custom.next = nullptr;
  switch (choice & 7) {
    case 0: return nullptr;
    case 1: return t.shared;  // its encoder is the registered one
    case 2: return t.copy;
    case 3: return t.standard;
    case 4: t.custom.next = t.copy; return &t.custom;
    case 5: t.custom.encoder = encoder; return &t.custom;
    case 6: t.custom.next = t.shared; return &t.custom;
    default: t.custom.encoder = encoder; t.custom.next = t.standard; return &t.custom;
  }
}

// ---------------------------------------------------------------- calls

struct Call {
  bool tags;
  formTable *table;
  bool plainEntry;  // GTvpFormatString (only without a table)
  const char *format;
  void **args;
};

struct Result {
  int32_t rc;
  size_t length;
  std::vector<GTUChar> out;
};

Result run(const Call &c, size_t capacity) {
  // Exactly `capacity` units on the heap: any write past them is caught,
  // also for a capacity of 0.
  Result r{0, capacity, std::vector<GTUChar>(capacity, kCanary)};
  std::unique_ptr<GTUChar[]> none(new GTUChar[0]);
  GTUChar *out = capacity > 0 ? r.out.data() : none.get();
  void *context = &r;
  if (c.plainEntry)
    r.rc = GTvpFormatString(nullptr, c.tags, &r.length, out, c.format, c.args);
  else
    r.rc = GTvpFormatStringWithPassThru(nullptr, c.tags, c.table, context, &r.length, out,
                                        c.format, c.args);
  if (capacity == 0) FUZZ_CHECK(r.rc != GT_SUCCESS || r.length == 0);
  return r;
}

bool untouched(const Result &r, size_t capacity) {
  if (r.length != capacity) return false;
  for (GTUChar u : r.out)
    if (u != kCanary) return false;
  return true;
}

size_t terminatorAt(const Result &r) {
  size_t n = 0;
  while (n < r.out.size() && r.out[n] != 0) ++n;
  return n;
}

// A text that fits: the same text at capacity length + 1, too large at
// capacity length.
void checkFits(const Call &c, const Result &r, size_t capacity) {
  FUZZ_CHECK(r.length < capacity);
  FUZZ_CHECK(r.out[r.length] == 0);
  Result exact = run(c, r.length + 1);
  FUZZ_CHECK(exact.rc == GT_SUCCESS && exact.length == r.length);
  FUZZ_CHECK(std::equal(exact.out.begin(), exact.out.begin() + r.length, r.out.begin()));
  if (r.length == 0) return;
  Result small = run(c, r.length);
  FUZZ_CHECK(small.rc == GT_ERR_BUFFER_TOO_SMALL && small.length == r.length);
}

// A text that does not fit: its reported length fills a second call
// exactly, and what the first call wrote begins that text.
void checkTooSmall(const Call &c, const Result &r, size_t capacity) {
  FUZZ_CHECK(r.length + 1 > capacity);
  size_t prefix = 0;
  if (capacity > 0) {
    prefix = terminatorAt(r);
    FUZZ_CHECK(prefix < capacity);
  }
  if (r.length > (size_t{1} << 20)) return;  // a huge width: measured, not rendered
  Result full = run(c, r.length + 1);
  FUZZ_CHECK(full.rc == GT_SUCCESS);
  FUZZ_CHECK(full.length == r.length);
  FUZZ_CHECK(prefix <= full.length);
  FUZZ_CHECK(std::equal(r.out.begin(), r.out.begin() + prefix, full.out.begin()));
}

// Without a table the shared forms are used (and the engine may reuse a
// checked format); a private copy without an encoder must give the same
// result, except that it lacks the shared table's short forms "l" and
// "ul".
void checkSameAsCopy(const Call &c, const Result &r, size_t capacity) {
  Call viaCopy = c;
  viaCopy.table = tables().copy;
  viaCopy.plainEntry = false;
  tables().copy->encoder = nullptr;
  Result other = run(viaCopy, capacity);
  if (other.rc == GT_ERR_BAD_FORMAT) {
    FUZZ_CHECK(strstr(c.format, "l[") != nullptr);
    return;
  }
  FUZZ_CHECK(other.rc == r.rc && other.length == r.length);
  if (r.rc == GT_SUCCESS)
    FUZZ_CHECK(std::equal(r.out.begin(), r.out.begin() + r.length + 1, other.out.begin()));
}

// ------------------------------------------------------------- the format

// Slots the format needs, from its layout; false when the format is
// refused (rc receives the code). The layout must agree with itself and
// with the description by position: every "%" of the text in exactly one
// record, in text order; each position's slots numbered in position
// order, as many as its record says; and a format equals itself.
bool slotsNeeded(const char *format, formTable *table, size_t *slots, int32_t *rc) {
  GTFormatLayout layout{};
  layout.size = sizeof layout;
  layout.conversionSize = sizeof(GTConversion);
  layout.slotSize = sizeof(GTArgSlot);
  *rc = GTDescribeConversions(format, table, &layout);
  FUZZ_CHECK(layout.check.code == *rc);
  if (*rc != GT_SUCCESS) return false;
  std::vector<GTConversion> conv(layout.conversionCount);
  std::vector<GTArgSlot> slot(layout.slotCount);
  layout.conversions = conv.data();
  layout.conversionRoom = conv.size();
  layout.slots = slot.data();
  layout.slotRoom = slot.size();
  FUZZ_CHECK(GTDescribeConversions(format, table, &layout) == GT_SUCCESS);
  FUZZ_CHECK(layout.conversionCount == conv.size() && layout.slotCount == slot.size());

  const size_t n = layout.positionCount;
  std::vector<GTConversionInfo> info(n);
  size_t count = n;
  FUZZ_CHECK(GTDescribeFormat(format, table, info.data(), &count) == GT_SUCCESS && count == n);
  std::vector<const GTConversion *> byPosition(n, nullptr);
  const size_t bytes = strlen(format);
  size_t inside = 0, end = 0;  // "%" bytes inside the records
  for (const GTConversion &c : conv) {
    FUZZ_CHECK(c.offset >= end && c.length >= 2 && c.length <= bytes - c.offset);
    FUZZ_CHECK(format[c.offset] == '%');
    end = c.offset + c.length;
    inside += static_cast<size_t>(std::count(format + c.offset, format + end, '%'));
    if (c.kind == GT_CONV_PERCENT) {
      FUZZ_CHECK(c.length == 2 && c.position == 0 && c.slotCount == 0);
      continue;
    }
    FUZZ_CHECK(format[end - 1] == ']' && c.formOffset + c.formLength < end);
    FUZZ_CHECK(format[c.formOffset + c.formLength] == '[');
    FUZZ_CHECK(c.position >= 1 && c.position <= n && byPosition[c.position - 1] == nullptr);
    byPosition[c.position - 1] = &c;
    const GTConversionInfo &old = info[c.position - 1];
    FUZZ_CHECK(c.name != nullptr && strcmp(c.name, old.name) == 0 && c.id == old.id);
    FUZZ_CHECK(c.width == old.width && c.precision == old.precision && c.flags == old.flags);
    FUZZ_CHECK((c.kind == GT_CONV_MARKER) == (old.argTypes == nullptr));
  }
  FUZZ_CHECK(inside == static_cast<size_t>(std::count(format, format + bytes, '%')));
  size_t next = 0;
  for (const GTConversion *c : byPosition) {
    FUZZ_CHECK(c != nullptr);
    if (c->kind == GT_CONV_MARKER) {
      FUZZ_CHECK(c->slotCount == 0);
      continue;
    }
    FUZZ_CHECK(c->firstSlot == next);
    for (uint32_t k = 0; k < c->slotCount; ++k) FUZZ_CHECK(slot[next + k].position == c->position);
    next += c->slotCount;
  }
  FUZZ_CHECK(next == slot.size());

  size_t differences = 1;
  FUZZ_CHECK(GTCompareFormats(format, format, table, nullptr, 0, &differences) == GT_SUCCESS &&
             differences == 0);
  *slots = slot.size();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  startLibrary();
  FUZZ_CHECK(GTRegisterEncoder(GTEncodeXMLText) == GT_SUCCESS);
  tables();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Input in(data, size);
  uint8_t opts = in.byte();
  uint8_t cap = in.byte();
  const size_t capacity = cap < 128 ? cap : kLargeCapacity;
  const std::string format = in.text();
  std::vector<std::string> values;
  while (!in.empty()) values.push_back(in.bytes(in.byte() & kValueMax));

  formTable *table = chainFor(opts >> 1, encoderFor(opts >> 4));
  size_t slots = 0;
  int32_t describeRc = GT_SUCCESS;
  bool valid = slotsNeeded(format.c_str(), table, &slots, &describeRc);

  int lengthChoice = opts >> 6;
  size_t entries = slots;
  if (valid && lengthChoice == 1 && slots > 0) --entries;
  if (valid && lengthChoice == 2) ++entries;
  std::vector<Value> storage(entries);
  std::vector<void *> args(entries + 1, nullptr);
  for (size_t i = 0; i < entries; ++i) {
    memset(storage[i].bytes, 0, sizeof storage[i].bytes);
    if (!values.empty()) {
      const std::string &v = values[i % values.size()];
      memcpy(storage[i].bytes, v.data(), v.size());
    }
    args[i] = storage[i].bytes;
  }

  Call call{(opts & 1) != 0, table, table == nullptr && (cap & 1) != 0, format.c_str(),
            args.data()};
  Result r = run(call, capacity);
  if (!valid) {
    FUZZ_CHECK(r.rc == describeRc && untouched(r, capacity));
    return 0;
  }
  if (entries != slots) {
    FUZZ_CHECK(r.rc == GT_ERR_BAD_ARGUMENT && untouched(r, capacity));
    return 0;
  }
  FUZZ_CHECK(r.rc != GT_ERR_BAD_FORMAT && r.rc != GT_ERR_NOT_INITIALIZED);
  if (table == nullptr) checkSameAsCopy(call, r, capacity);
  if (r.rc == GT_SUCCESS) {
    checkFits(call, r, capacity);
  } else if (r.rc == GT_ERR_BUFFER_TOO_SMALL) {
    checkTooSmall(call, r, capacity);
  } else {
    FUZZ_CHECK(r.length == 0);
    if (capacity > 0) FUZZ_CHECK(r.out[0] == 0);
  }
  return 0;
}
