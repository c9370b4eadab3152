// GTDescribeConversions and GTCompareFormats: a format's "%" constructs
// as written and as the engine reads them, its argument slots as the
// engine numbers and fills them, and a translation's differences from
// its base format.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "format_probe.h"
#include "test_support.h"

using namespace gtest_support;

namespace {

// ------------------------------------------------------------ the layout

// A described format, with room for any test format.
struct Described {
  // Result of the last call made. If the sizing call fails, both vectors stay empty and
  // layout.check holds the verdict.
  int32_t rc;
  // After a successful describe() its array pointers point into the two vectors below. Moving a
  // Described keeps them valid, but a copy's layout would still point into the original's vectors.
  GTFormatLayout layout;
  std::vector<GTConversion> conversions;
  std::vector<GTArgSlot> slots;
};

// The three sizes must be set before any call that passes arrays, as the engine refuses sizes
// below its own. Everything else is zero: no arrays, no room.
GTFormatLayout emptyLayout() {
  GTFormatLayout l{};
  l.size = sizeof l;
  l.conversionSize = sizeof(GTConversion);
  l.slotSize = sizeof(GTArgSlot);
  return l;
}

// Sized by a first call without arrays, filled by a second.
Described describe(const char *format, const formTable *table = nullptr) {
  Described d{};
  d.layout = emptyLayout();
  d.rc = GTDescribeConversions(format, table, &d.layout);
  // The caller still gets the check's verdict in d.layout, which the refusal tests read.
  if (d.rc != GT_SUCCESS) return d;
  // Both vectors get their final size before data() is taken, since a later resize could move the
  // records away from the pointers in the layout.
  d.conversions.resize(d.layout.conversionCount);
  d.slots.resize(d.layout.slotCount);
  d.layout.conversions = d.conversions.data();
  d.layout.conversionRoom = d.conversions.size();
  d.layout.slots = d.slots.data();
  d.layout.slotRoom = d.slots.size();
  d.rc = GTDescribeConversions(format, table, &d.layout);
  return d;
}

const char *kindLetter(uint32_t kind) {
  switch (kind) {
    case GT_CONV_FORM: return "F";
    case GT_CONV_MARKER: return "M";
    case GT_CONV_PERCENT: return "%";
  }
  // An unexpected kind becomes "?", so it shows up as a readable mismatch in the comparison of the
  // texts.
  return "?";
}

// One conversion as "F2 0+9 6+1 s w5 p-2 f41 @1+2": kind and position,
// offset+length, formOffset+formLength, name, width, precision, flags in
// hex, firstSlot+slotCount. "%%" is "%0 OFFSET+LENGTH".
std::string text(const GTConversion &c) {
  char buf[160];
  // A percent record has no form, position or slots to print. The test of the conversions checks
  // its remaining fields one by one.
  if (c.kind == GT_CONV_PERCENT) {
    snprintf(buf, sizeof buf, "%%0 %zu+%zu", c.offset, c.length);
    return buf;
  }
  // For example "%-5hd[1]" at byte 10 gives "F1 10+8 13+2 d w5 p-1 f101 @0+1": eight bytes in all,
  // with the form "hd" starting after "%-5". A width or precision of -1 means none was written and
  // -2 means "*". The name is tested for null because passing null to %s is undefined.
  snprintf(buf, sizeof buf, "%s%u %zu+%zu %zu+%zu %s w%d p%d f%x @%u+%u", kindLetter(c.kind),
           c.position, c.offset, c.length, c.formOffset, c.formLength,
           c.name != nullptr ? c.name : "(null)", c.width, c.precision,
           static_cast<unsigned>(c.flags), c.firstSlot, c.slotCount);
  return buf;
}

const char *typeName(uint32_t type) {
  switch (type) {
    case ARG_CHAR: return "char";
    case ARG_UTF8STR: return "utf8";
    case ARG_UCS2STR: return "ucs2";
    case ARG_INT: return "int";
    case ARG_UINT: return "uint";
    case ARG_DOUBLE: return "double";
    case ARG_PTR64: return "ptr64";
  }
  return "?";
}

// One slot as "2W int 4": position, role (W, P, V), type, size.
std::string text(const GTArgSlot &s) {
  const char *role = s.role == GT_SLOT_WIDTH ? "W" : s.role == GT_SLOT_PRECISION ? "P" : "V";
  // The size is what tells the modifiers apart: "%hd", "%d" and "%!d" are all "int", with sizes 2,
  // 4 and 8. Strings have size 0.
  return std::to_string(s.position) + role + " " + typeName(s.type) + " " + std::to_string(s.size);
}

// One difference as "3@1 0+6 0+5": reason, position, the conversion's
// offset+length in the format, then in the base.
std::string text(const GTFormatDifference &d) {
  char buf[96];
  // A difference in the number of positions belongs to no conversion and reads "0+0 0+0" after its
  // reason and position 0.
  snprintf(buf, sizeof buf, "%d@%u %zu+%zu %zu+%zu", d.reason, d.position, d.offset, d.length,
           d.baseOffset, d.baseLength);
  return buf;
}

// Picks the text() overload by record type. Ordinary lookup in a template sees only what is
// declared above it, so an overload for another record type belongs before this function.
template <typename T>
std::vector<std::string> texts(const std::vector<T> &records) {
  std::vector<std::string> r;
  for (const T &t : records) r.push_back(text(t));
  return r;
}

// The size of long double depends on the platform, so the expected slot text is built from it and
// not written as a number.
const std::string kLongDouble = std::to_string(sizeof(long double));

class Layout : public StartedLibrary {};

// firstSlot is the running sum of slot counts in position order. In "%*.*d[1] %-.*s[2] %*U[3]" the
// conversions take 3, 2 and 2 slots, so they start at 0, 3 and 5 and there are seven slots. A
// marker takes none and reads "@0+0" wherever it stands.
TEST_F(Layout, ConversionsInTextOrderAndSlotsInSlotOrder) {
  struct Case {
    int line;
    const char *format;
    // Counts markers but not percent signs: "%d[1]%%%s[2] 100%%" has four conversion records but
    // two positions.
    size_t positions;
    std::vector<std::string> conversions;
    std::vector<std::string> slots;
  } cases[] = {
      {__LINE__, "plain text", 0, {}, {}},
      {__LINE__, "100%% sure", 0, {"%0 3+2"}, {}},
      {__LINE__, "%d[1]", 1, {"F1 0+5 1+1 d w-1 p-1 f0 @0+1"}, {"1V int 4"}},
      // Offsets count the bytes of the text as written: two, three and
      // four bytes before the conversion (the last one two UCS-2 units).
      {__LINE__, "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80 %-5hd[1]!",
       1,
       {"F1 10+8 13+2 d w5 p-1 f101 @0+1"},
       {"1V int 2"}},
      // Bytes that are not UTF-8 are one U+FFFD each (a truncated
      // sequence one for all its bytes), as when formatting.
      {__LINE__, "\xff\xfe %s[1] \xe2\x82 %c[2]", 2,
       {"F1 3+5 4+1 s w-1 p-1 f0 @0+1", "F2 12+5 13+1 c w-1 p-1 f0 @1+1"},
       {"1V utf8 0", "2V char 1"}},
      // A percent sign is a record of its own; the offsets after it stay
      // those of the text.
      {__LINE__, "%d[1]%%%s[2] 100%%", 2,
       {"F1 0+5 1+1 d w-1 p-1 f0 @0+1", "%0 5+2", "F2 7+5 8+1 s w-1 p-1 f0 @1+1", "%0 16+2"},
       {"1V int 4", "2V utf8 0"}},
      // Text order and slot order differ: the slots follow the positions.
      {__LINE__, "%s[2]=%d[1]", 2,
       {"F2 0+5 1+1 s w-1 p-1 f0 @1+1", "F1 6+5 7+1 d w-1 p-1 f0 @0+1"},
       {"1V int 4", "2V utf8 0"}},
      // The markers take positions and no slot (even with a "*"); the
      // positions between them carry FL_ENCODE.
      {__LINE__, "%N[1]%s[2]%*O[3]%d[4]", 4,
       {"M1 0+5 1+1 N w-1 p-1 f0 @0+0", "F2 5+5 6+1 s w-1 p-1 f40 @0+1",
        "M3 10+6 12+1 O w-2 p-1 f0 @0+0", "F4 16+5 17+1 d w-1 p-1 f0 @1+1"},
       {"2V utf8 0", "4V int 4"}},
      // "*" amounts come before the value, width first.
      {__LINE__, "%*.*d[1] %-.*s[2] %*U[3]", 3,
       {"F1 0+8 4+1 d w-2 p-2 f0 @0+3", "F2 9+8 13+1 s w-1 p-2 f1 @3+2",
        "F3 18+6 20+1 U w-2 p-1 f0 @5+2"},
       {"1W int 4", "1P int 4", "1V int 4", "2P int 4", "2V utf8 0", "3W int 4", "3V ucs2 0"}},
      // 64 bits: "!", the bare "%l" and "%ul"; the form as written.
      {__LINE__, "%!d[1] %l[2] %ul[3] %#!x[4] %ld[5]", 5,
       {"F1 0+6 1+2 d w-1 p-1 f800 @0+1", "F2 7+5 8+1 d w-1 p-1 fa00 @1+1",
        "F3 13+6 14+2 u w-1 p-1 f800 @2+1", "F4 20+7 22+2 x w-1 p-1 f808 @3+1",
        "F5 28+6 29+2 d w-1 p-1 f200 @4+1"},
       {"1V int 8", "2V int 8", "3V uint 8", "4V uint 8", "5V int 4"}},
      // 16 bits, and h wins over !.
      {__LINE__, "%hd[1] %hu[2] %hX[3] %hEID[4]", 4,
       {"F1 0+6 1+2 d w-1 p-1 f100 @0+1", "F2 7+6 8+2 u w-1 p-1 f100 @1+1",
        "F3 14+6 15+2 X w-1 p-1 f100 @2+1", "F4 21+8 22+4 EID w-1 p-1 f100 @3+1"},
       {"1V int 2", "2V uint 2", "3V uint 2", "4V uint 2"}},
      {__LINE__, "%c[1]%lc[2]%f[3]%Lf[4]%DT[5]%DND[6]%IP[7]", 7,
       {"F1 0+5 1+1 c w-1 p-1 f0 @0+1", "F2 5+6 6+2 c w-1 p-1 f200 @1+1",
        "F3 11+5 12+1 f w-1 p-1 f0 @2+1", "F4 16+6 17+2 f w-1 p-1 f400 @3+1",
        "F5 22+6 23+2 DT w-1 p-1 f0 @4+1", "F6 28+7 29+3 DND w-1 p-1 f0 @5+1",
        "F7 35+6 36+2 IP w-1 p-1 f0 @6+1"},
       {"1V char 1", "2V char 2", "3V double 8", "4V double " + kLongDouble, "5V utf8 0",
        "6V ucs2 0", "7V utf8 0"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Described d = describe(c.format);
    ASSERT_EQ(GT_SUCCESS, d.rc);
    EXPECT_EQ(c.positions, d.layout.positionCount);
    // Whole lists are compared, so an extra, missing or reordered record fails as well as a wrong
    // field.
    EXPECT_EQ(c.conversions, texts(d.conversions));
    EXPECT_EQ(c.slots, texts(d.slots));
    EXPECT_EQ(GT_SUCCESS, d.layout.check.code);
    EXPECT_EQ(GT_FMT_OK, d.layout.check.reason);
    EXPECT_STREQ("", d.layout.check.text);
    // text() prints only the place of a percent record, so a wrong value in its other fields would
    // go unnoticed without this loop.
    for (const GTConversion &p : d.conversions) {
      if (p.kind != GT_CONV_PERCENT) continue;
      EXPECT_EQ(nullptr, p.name);
      EXPECT_EQ(nullptr, p.form);
      EXPECT_EQ(FT_NONE, p.id);
      EXPECT_EQ(-1, p.width);
      EXPECT_EQ(-1, p.precision);
      EXPECT_EQ(0u, p.formLength);
      EXPECT_EQ(0u, p.slotCount);
    }
  }
}

// A caller's forms with several values, codes above 7 and no values; the
// slots described are the slots the engine fills.
TEST_F(Layout, CallersTableWithSeveralValuesAndHighCodes) {
  formTable *builtIn = nullptr;
  // The test owns this copy and has to free it. The table built on it next lets "%d" be found
  // beside the probe's own forms.
  ASSERT_EQ(GT_SUCCESS, GTGetBuiltInFormTable(GT_FORMTABLE_COPY, &builtIn));
  formTable t = probe::table(builtIn);
  const char *format = "%htwo[1] %rh[2] %nothing[3] %*d[4] %rp[5]";
  Described d = describe(format, &t);
  ASSERT_EQ(GT_SUCCESS, d.rc);
  // The slot counts 2, 1, 0, 2 and 1 add up to the six slots expected below. "nothing" takes no
  // slot but still records where one would start, so it and the "%*d" after it both read "@3". In
  // "htwo" the h is a size modifier and the name is "two", while "rh" is a name as a whole.
  EXPECT_EQ((std::vector<std::string>{
                "F1 0+8 1+4 two w-1 p-1 f100 @0+2", "F2 9+6 10+2 rh w-1 p-1 f0 @2+1",
                "F3 16+11 17+7 nothing w-1 p-1 f0 @3+0", "F4 28+6 30+1 d w-2 p-1 f0 @3+2",
                "F5 35+6 36+2 rp w-1 p-1 f0 @5+1"}),
            texts(d.conversions));
  EXPECT_EQ((std::vector<std::string>{"1V int 2", "1V utf8 0", "2V int 4", "4W int 4", "4V int 4",
                                      "5V ptr64 8"}),
            texts(d.slots));
  // form points at the caller's own record, not at a copy, so that table must outlive the
  // description.
  EXPECT_EQ(&probe::kForms[3], d.conversions[0].form);
  EXPECT_EQ(FT_CUSTOM, d.conversions[0].id);
  EXPECT_EQ(FT_CUSTOM, d.conversions[3].id) << "a copy of the built-in table is another table";
  EXPECT_STREQ("d", d.conversions[3].name);

  // The vector entry point takes exactly that many entries.
  int16_t h = 7;
  // In slot order i is the value of "%rh[2]", w the "*" width of "%*d[4]" and n its value;
  // "%nothing[3]" has no entry.
  int32_t i = 9, w = 3, n = 5;
  uint64_t p = 0xAB;
  // One entry for each slot, then a null that ends the list. Numbers are passed by address, the
  // string as the pointer itself.
  void *args[] = {&h, const_cast<char *>("x"), &i, &w, &n, &p, nullptr};
  GTUChar out[64];
  size_t length = 64;
  EXPECT_EQ(GT_SUCCESS,
            GTvpFormatStringWithPassThru(nullptr, false, &t, nullptr, &length, out, format, args));
  // Clears the entry of "%rp[5]", so the list now ends after five entries where the format needs
  // six.
  args[5] = nullptr;
  // length is the room on entry and the length of the output afterwards, so it has to be set again
  // before each call.
  length = 64;
  EXPECT_EQ(GT_ERR_BAD_ARGUMENT,
            GTvpFormatStringWithPassThru(nullptr, false, &t, nullptr, &length, out, format, args));

  // A type list that does not give its argCount is refused as when
  // formatting, with the check's reason.
  const uint32_t twoInts[] = {ARG_INT, 9, ARG_INT, 0};
  const GTFormatter wrong[] = {{"wide", 0, 1, twoInts, formatInteger}, {nullptr, 0, 0, nullptr, nullptr}};
  formTable bad{};
  bad.forms = wrong;
  // Replaces the earlier description, whose records are no longer needed.
  d = describe("%wide[1]", &bad);
  EXPECT_EQ(GT_ERR_BAD_ARGUMENT, d.rc);
  EXPECT_EQ(GT_FMT_BAD_FORM_TYPES, d.layout.check.reason);
  // t was built on this copy, so it is freed only after the last call that uses t.
  EXPECT_EQ(GT_SUCCESS, GTFreeFormTable(builtIn));
}

// Position by position the same reading as GTDescribeFormat.
TEST_F(Layout, AgreesWithTheDescriptionByPosition) {
  for (const char *f : {"%-5.*s[2] %N[1]x%O[3] %l[4] %%", "%d[3]%hd[2]%c[1]", "%ul[2]%*.3Lf[1]",
                        "no conversions"}) {
    SCOPED_TRACE(f);
    Described d = describe(f);
    ASSERT_EQ(GT_SUCCESS, d.rc);
    // One element more than needed, which gives even "no conversions" a real array. It also shows
    // that the call sets count to the true number and does not just leave the room in it.
    std::vector<GTConversionInfo> info(d.layout.positionCount + 1);
    size_t count = info.size();
    ASSERT_EQ(GT_SUCCESS, GTDescribeFormat(f, nullptr, info.data(), &count));
    ASSERT_EQ(d.layout.positionCount, count);
    size_t seen = 0;
    for (const GTConversion &c : d.conversions) {
      // GTDescribeFormat reports by position, and a percent sign has none to be looked up by.
      if (c.kind == GT_CONV_PERCENT) continue;
      ++seen;
      // Positions start at 1 and info is indexed by position, while the conversions come in text
      // order.
      const GTConversionInfo &old = info[c.position - 1];
      EXPECT_EQ(old.id, c.id);
      EXPECT_STREQ(old.name, c.name);
      EXPECT_EQ(old.width, c.width);
      EXPECT_EQ(old.precision, c.precision);
      EXPECT_EQ(old.flags, c.flags);
      // argCount covers the values alone, and each "*" adds a slot. For "%-5.*s[2]" that is 1+0+1
      // = 2. A marker has no argTypes, and then a "*" adds nothing.
      EXPECT_EQ(old.argCount + (c.width == -2 && old.argTypes != nullptr) +
                    (c.precision == -2 && old.argTypes != nullptr),
                static_cast<int32_t>(c.slotCount));
    }
    // Together with the lookup by position this shows that no position was left out.
    EXPECT_EQ(count, seen);
  }
}

TEST_F(Layout, RoomsAndRecordSizes) {
  const char *format = "%d[1]%s[2]%c[3]";
  // Rooms smaller than the counts: the first records, full counts.
  GTConversion convs[3];
  GTArgSlot slots[3];
  // With each byte set to 0x5A an untouched 32-bit field reads 0x5A5A5A5A, so a write beyond the
  // room is noticed.
  memset(convs, 0x5A, sizeof convs);
  memset(slots, 0x5A, sizeof slots);
  GTFormatLayout l = emptyLayout();
  l.conversions = convs;
  l.conversionRoom = 2;
  l.slots = slots;
  l.slotRoom = 1;
  ASSERT_EQ(GT_SUCCESS, GTDescribeConversions(format, nullptr, &l));
  // The counts tell how much room is needed, not how many records were written: here two
  // conversions and one slot were.
  EXPECT_EQ(3u, l.conversionCount);
  EXPECT_EQ(3u, l.slotCount);
  EXPECT_EQ(3u, l.positionCount);
  EXPECT_EQ(2u, convs[1].position);
  EXPECT_EQ(0x5A5A5A5Au, convs[2].position) << "nothing past the room";
  EXPECT_EQ(1u, slots[0].position);
  EXPECT_EQ(0x5A5A5A5Au, slots[1].position);

  // Records larger than this version's (a newer caller): written at the
  // caller's stride, the rest of each zero-filled.
  constexpr size_t kPad = 24;
  // Stands for a caller whose record has grown at its end; the leading part is the record the
  // engine knows.
  struct WideConv {
    GTConversion c;
    unsigned char pad[kPad];
  } wide[2];
  struct WideSlot {
    GTArgSlot s;
    unsigned char pad[kPad];
  } wideSlots[2];
  // The padding must start out nonzero, or the zero checks at the end would pass without the
  // engine writing anything.
  memset(wide, 0x5A, sizeof wide);
  memset(wideSlots, 0x5A, sizeof wideSlots);
  // Starts afresh, so no pointer, room or count of the call above is carried over.
  l = emptyLayout();
  l.conversions = &wide[0].c;
  // The record size is also the step from one record to the next. With the plain size the second
  // record would land in the first one's padding.
  l.conversionSize = sizeof(WideConv);
  l.conversionRoom = 2;
  l.slots = &wideSlots[0].s;
  l.slotSize = sizeof(WideSlot);
  l.slotRoom = 2;
  ASSERT_EQ(GT_SUCCESS, GTDescribeConversions("%d[2] %s[1]", nullptr, &l));
  // Conversions come in text order, so "%d[2]" is first and "%s[1]" follows at byte 6. Slots come
  // in position order, so the first slot belongs to position 1.
  EXPECT_EQ(2u, wide[0].c.position);
  EXPECT_EQ(1u, wide[1].c.position);
  EXPECT_EQ(6u, wide[1].c.offset);
  EXPECT_EQ(1u, wideSlots[0].s.position);
  for (const auto *w : {&wide[0], &wide[1]})
    for (unsigned char b : w->pad) EXPECT_EQ(0, b);
  for (const auto *w : {&wideSlots[0], &wideSlots[1]})
    for (unsigned char b : w->pad) EXPECT_EQ(0, b);
}

// A format the check refuses gives the check's verdict, nothing else.
TEST_F(Layout, RefusedFormatsGiveTheChecksVerdict) {
  // Built without a further table, so it has no "d" and the row that uses it is refused as an
  // unknown form.
  formTable custom = probe::table();
  struct Case {
    int line;
    const char *format;
    const formTable *table;
  } cases[] = {
      {__LINE__, "ab %q[1]", nullptr},        {__LINE__, "50% off", nullptr},
      {__LINE__, "%d[1] %s[1]", nullptr},     {__LINE__, "%d[1] 100%% %s[3]", nullptr},
      {__LINE__, "%9999999999d[1]", nullptr}, {__LINE__, "\xc3\xa9 %z[1]", nullptr},
      {__LINE__, "%d[1]", &custom},           {__LINE__, "%d[0]", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    // The expected verdict is taken from GTCheckFormat itself, so a reworded reason needs no
    // change here.
    GTFormatCheck check;
    int32_t code = GTCheckFormat(c.format, c.table, &check);
    // Guards the table: a row whose format became valid would no longer test a refusal.
    ASSERT_NE(GT_SUCCESS, code);
    GTConversion conv[2];
    memset(conv, 0x5A, sizeof conv);
    GTFormatLayout l = emptyLayout();
    l.conversions = conv;
    l.conversionRoom = 2;
    // Nonzero counts, so the zeros expected below must come from the call.
    l.conversionCount = l.slotCount = l.positionCount = 99;
    EXPECT_EQ(code, GTDescribeConversions(c.format, c.table, &l));
    EXPECT_EQ(check.code, l.check.code);
    EXPECT_EQ(check.reason, l.check.reason);
    EXPECT_EQ(check.offset, l.check.offset);
    EXPECT_EQ(check.position, l.check.position);
    EXPECT_STREQ(check.text, l.check.text);
    EXPECT_EQ(0u, l.conversionCount);
    EXPECT_EQ(0u, l.positionCount);
    EXPECT_EQ(0u, l.slotCount);
    // A refusal sets the counts and the check but writes no record.
    EXPECT_EQ(0x5A5A5A5Au, conv[0].kind);
  }
}

TEST_F(Layout, BadArguments) {
  GTConversion conv[1];
  GTArgSlot slot[1];
  struct Case {
    int line;
    const char *format;
    // False passes a null layout; the sizes of that row are never used by the call.
    bool layout;
    size_t size, conversionSize, slotSize;
    // Whether both arrays are given or both are null.
    bool arrays;
    int32_t rc;
  } cases[] = {
      {__LINE__, nullptr, true, sizeof(GTFormatLayout), sizeof conv[0], sizeof slot[0], true,
       GT_ERR_BAD_ARGUMENT},
      {__LINE__, "%d[1]", false, 0, 0, 0, false, GT_ERR_BAD_ARGUMENT},
      {__LINE__, "%d[1]", true, sizeof(GTFormatLayout) - 1, sizeof conv[0], sizeof slot[0], true,
       GT_ERR_BAD_ARGUMENT},
      {__LINE__, "%d[1]", true, 0, sizeof conv[0], sizeof slot[0], true, GT_ERR_BAD_ARGUMENT},
      {__LINE__, "%d[1]", true, sizeof(GTFormatLayout), sizeof conv[0] - 1, sizeof slot[0], true,
       GT_ERR_BAD_ARGUMENT},
      {__LINE__, "%d[1]", true, sizeof(GTFormatLayout), sizeof conv[0], sizeof slot[0] - 1, true,
       GT_ERR_BAD_ARGUMENT},
      // Record sizes matter only for the arrays that are given.
      {__LINE__, "%d[1]", true, sizeof(GTFormatLayout), 0, 0, false, GT_SUCCESS},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    GTFormatLayout l{};
    // A known pattern in every field lets the comparison with before show any write, including one
    // to the counts or the check.
    memset(&l, 0x5A, sizeof l);
    l.size = c.size;
    l.conversionSize = c.conversionSize;
    l.slotSize = c.slotSize;
    l.conversions = c.arrays ? conv : nullptr;
    l.slots = c.arrays ? slot : nullptr;
    // The room stays 1 even when the arrays are null: the last row shows that a null array is
    // skipped whatever its room.
    l.conversionRoom = l.slotRoom = 1;
    GTFormatLayout before = l;
    EXPECT_EQ(c.rc, GTDescribeConversions(c.format, nullptr, c.layout ? &l : nullptr));
    if (c.rc != GT_SUCCESS) {
      // Unlike a refused format, a bad argument leaves even the counts and the check as they were.
      EXPECT_EQ(0, memcmp(&before, &l, sizeof l)) << "nothing written";
    } else {
      EXPECT_EQ(1u, l.slotCount);
    }
  }
}

// A plain TEST, as the Layout fixture would start the library. The arguments are valid, so the
// missing start is the only cause of failure.
TEST(LayoutStopped, NeedsInit) {
  GTFormatLayout l = emptyLayout();
  l.slotCount = 7;
  EXPECT_EQ(GT_ERR_NOT_INITIALIZED, GTDescribeConversions("%d[1]", nullptr, &l));
  // The counts keep their starting values of 7 and 3, so a stopped library writes no result.
  EXPECT_EQ(7u, l.slotCount);
  size_t count = 3;
  EXPECT_EQ(GT_ERR_NOT_INITIALIZED, GTCompareFormats("%d[1]", "%d[1]", nullptr, nullptr, 0, &count));
  EXPECT_EQ(3u, count);
}

// ------------------------------------------------------- the comparison

std::vector<std::string> compare(const char *format, const char *base, int32_t *rc,
                                 const formTable *table = nullptr) {
  // The first call has no records and only asks how many differences there are.
  size_t count = 0;
  *rc = GTCompareFormats(format, base, table, nullptr, 0, &count);
  // An empty list also means that nothing differs, so rc is what tells a refusal from equal
  // formats.
  if (*rc != GT_SUCCESS) return {};
  // count now serves as the room for the second call, which must find exactly as many differences
  // again.
  std::vector<GTFormatDifference> d(count);
  *rc = GTCompareFormats(format, base, table, d.data(), sizeof(GTFormatDifference), &count);
  EXPECT_EQ(d.size(), count);
  return texts(d);
}

// Builds the same text as text() does for a GTFormatDifference, so the two have to change
// together. The places are written "offset+length", the translation's first.
std::string diff(int32_t reason, uint32_t position, const char *mine, const char *base) {
  return std::to_string(reason) + "@" + std::to_string(position) + " " + mine + " " + base;
}

class Compare : public StartedLibrary {};

// The reasons are tried in the order form, size, "*" amounts, width, and the first that holds is
// the position's only record. "%*hd[1]" against "%5d[1]" differs in size and in amounts and gives
// only the size.
TEST_F(Compare, DifferencesByPositionWithTheirPlaces) {
  struct Case {
    int line;
    const char *format;
    const char *base;
    // Empty when the two formats agree. Otherwise a difference in the number of positions leads,
    // and a position that only one format has gets no record: "%c[3]" against a base of two
    // positions adds nothing of its own.
    std::vector<std::string> differences;
  } cases[] = {
      // Order in the text, flags and precisions are free.
      {__LINE__, "%s[2] then %d[1]", "%d[1] %s[2]", {}},
      {__LINE__, "%-+.2f[1] %#x[2]", "%.5f[1] %x[2]", {}},
      {__LINE__, "%ul[1] %hd[2]", "%!u[1] %hd[2]", {}},
      {__LINE__, "no conversions 100%%", "none here", {}},
      {__LINE__, "%N[1]%s[2]%O[3]", "%N[1] <%s[2]> %O[3]", {}},
      // The number of positions first, then the positions both have.
      {__LINE__, "%d[1]", "%d[1] %s[2]", {diff(GT_DIFF_POSITIONS, 0, "0+0", "0+0")}},
      {__LINE__, "%u[1] %s[2] %c[3]", "%d[1] %s[2]",
       {diff(GT_DIFF_POSITIONS, 0, "0+0", "0+0"), diff(GT_DIFF_FORM, 1, "0+5", "0+5")}},
      // Forms, markers and caller-visible names.
      {__LINE__, "%s[1]", "%E[1]", {diff(GT_DIFF_FORM, 1, "0+5", "0+5")}},
      {__LINE__, "%O[1]%s[2]%N[3]", "%N[1]%s[2]%O[3]",
       {diff(GT_DIFF_FORM, 1, "0+5", "0+5"), diff(GT_DIFF_FORM, 3, "10+5", "10+5")}},
      {__LINE__, "%N[1]", "%d[1]", {diff(GT_DIFF_FORM, 1, "0+5", "0+5")}},
      // Size modifiers, also where the storage is the same.
      {__LINE__, "%hd[1]", "%d[1]", {diff(GT_DIFF_SIZE, 1, "0+6", "0+5")}},
      {__LINE__, "%ld[1]", "%d[1]", {diff(GT_DIFF_SIZE, 1, "0+6", "0+5")}},
      {__LINE__, "%l[1]", "%!d[1]", {diff(GT_DIFF_SIZE, 1, "0+5", "0+6")}},
      {__LINE__, "%lc[1]", "%c[1]", {diff(GT_DIFF_SIZE, 1, "0+6", "0+5")}},
      {__LINE__, "%Lf[1]", "%f[1]", {diff(GT_DIFF_SIZE, 1, "0+6", "0+5")}},
      // "*" amounts, then widths.
      {__LINE__, "%*d[1]", "%d[1]", {diff(GT_DIFF_AMOUNTS, 1, "0+6", "0+5")}},
      {__LINE__, "%.*s[1]", "%.5s[1]", {diff(GT_DIFF_AMOUNTS, 1, "0+7", "0+7")}},
      {__LINE__, "%*N[1]", "%N[1]", {diff(GT_DIFF_AMOUNTS, 1, "0+6", "0+5")}},
      {__LINE__, "%5d[1]", "%d[1]", {diff(GT_DIFF_WIDTH, 1, "0+6", "0+5")}},
      {__LINE__, "%05d[1]", "%6d[1]", {diff(GT_DIFF_WIDTH, 1, "0+7", "0+6")}},
      // One record a position: the first reason that holds.
      {__LINE__, "%5hu[1]", "%d[1]", {diff(GT_DIFF_FORM, 1, "0+7", "0+5")}},
      {__LINE__, "%*hd[1]", "%5d[1]", {diff(GT_DIFF_SIZE, 1, "0+7", "0+6")}},
      // Places are bytes of each text.
      {__LINE__, "\xc3\xbc %u[1] \xe2\x82\xac %s[2]", "%d[1] %s[2]",
       {diff(GT_DIFF_FORM, 1, "3+5", "0+5")}},
      {__LINE__, "%s[2] \xf0\x9f\x98\x80 %5d[1]", "%d[1] %s[2]",
       {diff(GT_DIFF_WIDTH, 1, "11+6", "0+5")}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    int32_t rc;
    // The sizing call and the filling call both happen in here; rc is the code of the last one
    // made.
    std::vector<std::string> found = compare(c.format, c.base, &rc);
    EXPECT_EQ(GT_SUCCESS, rc);
    EXPECT_EQ(c.differences, found);
  }
}

TEST_F(Compare, CallersTable) {
  formTable t = probe::table();
  int32_t rc;
  // The base has "x " before its conversion, but plain text and the places alone make no
  // difference.
  EXPECT_EQ(std::vector<std::string>{}, compare("%two[1]", "x %two[1]", &rc, &t));
  EXPECT_EQ((std::vector<std::string>{diff(GT_DIFF_FORM, 1, "0+7", "0+7")}),
            compare("%num[1]", "%err[1]", &rc, &t));
  size_t count = 0;
  // Here the translation is valid and the base is refused, which fails the whole comparison.
  EXPECT_EQ(GT_ERR_BAD_FORMAT, GTCompareFormats("%num[1]", "%d[1]", &t, nullptr, 0, &count))
      << "the chain has no d";
}

TEST_F(Compare, RoomsRecordSizesAndRefusals) {
  // Less room than differences: the first ones, the full count.
  GTFormatDifference d[2];
  memset(d, 0x5A, sizeof d);
  // The room on entry and the number of differences afterwards. Here there are three: the number
  // of positions, then the form at positions 1 and 2.
  size_t count = 1;
  ASSERT_EQ(GT_SUCCESS, GTCompareFormats("%u[1]%u[2]%u[3]", "%d[1]%d[2]", nullptr, d, sizeof d[0],
                                         &count));
  EXPECT_EQ(3u, count);
  // The one record there is room for is the difference that comes first, the number of positions.
  EXPECT_EQ(GT_DIFF_POSITIONS, d[0].reason);
  EXPECT_EQ(0x5A5A5A5A, d[1].reason) << "nothing past the room";

  // A larger record size: written at that stride, zero-filled after.
  struct Wide {
    GTFormatDifference d;
    unsigned char pad[16];
  } wide[2];
  memset(wide, 0x5A, sizeof wide);
  // Set to the room again, since the call above left its own count of 3 here.
  count = 2;
  ASSERT_EQ(GT_SUCCESS,
            GTCompareFormats("%u[1]%hd[2]", "%d[1]%d[2]", nullptr, &wide[0].d, sizeof wide[0], &count));
  EXPECT_EQ(2u, count);
  // Both formats have two positions, so no record for their number comes first: "%u" against "%d"
  // is a form, "%hd" against "%d" a size.
  EXPECT_EQ(GT_DIFF_FORM, wide[0].d.reason);
  EXPECT_EQ(GT_DIFF_SIZE, wide[1].d.reason);
  EXPECT_EQ(2u, wide[1].d.position);
  // The bytes were 0x5A before the call, so zeros here show that the engine cleared the rest of
  // each record.
  for (const Wide &w : wide)
    for (unsigned char b : w.pad) EXPECT_EQ(0, b);

  // Refused formats give their code, the translation's first; the count
  // stays.
  struct Case {
    int line;
    const char *format;
    const char *base;
    GTFormatDifference *records;
    size_t recordSize;
    // False passes a null count.
    bool count;
    // The code expected if both formats are valid; the loop replaces it with the check's code if
    // one is refused. A lone "\xc3" is no fault, as it reads as plain text.
    int32_t rc;
  } cases[] = {
      {__LINE__, "%q[1]", "%d[1]", nullptr, 0, true, GT_ERR_BAD_FORMAT},
      {__LINE__, "%d[1]", "%d[2]", nullptr, 0, true, GT_ERR_BAD_FORMAT},
      {__LINE__, "%d[1]", "\xc3", nullptr, 0, true, GT_SUCCESS},
      {__LINE__, nullptr, "%d[1]", nullptr, 0, true, GT_ERR_BAD_ARGUMENT},
      {__LINE__, "%d[1]", nullptr, nullptr, 0, true, GT_ERR_BAD_ARGUMENT},
      {__LINE__, "%d[1]", "%d[1]", nullptr, 0, false, GT_ERR_BAD_ARGUMENT},
      {__LINE__, "%d[1]", "%d[1]", d, sizeof d[0] - 1, true, GT_ERR_BAD_ARGUMENT},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    GTFormatCheck check;
    int32_t expected = c.rc;
    if (c.base != nullptr && c.format != nullptr && GTCheckFormat(c.base, nullptr, &check) != 0)
      expected = check.code;
    // Tested after the base so that it overrides it: when both formats are refused, the
    // translation's code is the one expected.
    if (c.format != nullptr && GTCheckFormat(c.format, nullptr, &check) != 0) expected = check.code;
    // Reset for each row, because a successful comparison overwrites it.
    count = 5;
    EXPECT_EQ(expected, GTCompareFormats(c.format, c.base, nullptr, c.records, c.recordSize,
                                         c.count ? &count : nullptr));
    if (expected != GT_SUCCESS) {
      EXPECT_EQ(5u, count);
    }
  }
}

// Needs no started library: the texts are looked up by number alone.
TEST(FormatTexts, ReasonsAndDifferences) {
  EXPECT_STREQ("", GTFormatDifferenceText(GT_DIFF_NONE));
  EXPECT_STREQ("unknown reason", GTFormatDifferenceText(99));
  // The end marker is a bound and no reason, so it gets the same text as a number out of range.
  EXPECT_STREQ("unknown reason", GTFormatDifferenceText(GT_DIFF_END_));
  EXPECT_STREQ("unknown reason", GTFormatReasonText(GT_FMT_END_));
  // Runs over consecutive numbers; a reason added after GT_DIFF_WIDTH is not covered until this
  // bound is moved.
  for (int32_t r = GT_DIFF_POSITIONS; r <= GT_DIFF_WIDTH; ++r) {
    SCOPED_TRACE(r);
    EXPECT_STRNE("unknown reason", GTFormatDifferenceText(r));
    EXPECT_STRNE("", GTFormatDifferenceText(r));
  }
  // The texts of the check's reasons, exactly.
  EXPECT_STREQ("'%' begins no conversion specification (write %% for a percent sign)",
               GTFormatReasonText(GT_FMT_BAD_SPEC));
  EXPECT_STREQ("the format needs more argument slots than fit in 32 bits",
               GTFormatReasonText(GT_FMT_TOO_MANY_SLOTS));
  // Fixes the number itself, so a reason inserted earlier that shifts the later values fails here.
  EXPECT_EQ(13, GT_FMT_NO_MEMORY);
}

}  // namespace
