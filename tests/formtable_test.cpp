// Form tables, the conversion-specification syntax, the lookup along table chains and
// the form-table functions.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "format/engine.h"
#include "format_probe.h"
#include "core/glot_internal.h"
#include "test_support.h"

using namespace gtest_support;

namespace {

using FormTable = StartedLibrary;

// checkSyntax on a UTF-8 literal; the array is freed on scope exit.
struct Checked {
  // The text is copied into the object so that the pointer handed to checkSyntax refers to storage
  // the object owns. format stands first because members are initialised in declaration order, and
  // the constructor body then reads it.
  std::u16string format;
  GTParameter *params = nullptr;
  // Set in the constructor body; each test reads it before it looks at params, because params is
  // only meaningful after GT_SUCCESS.
  int32_t rc;
  Checked(const char16_t *f, const formTable *table) : format(f) {
    rc = checkSyntax(reinterpret_cast<const GTUChar *>(format.c_str()), table, &params);
  }
  ~Checked() { ZED_free(params); }
  // A copy would hold the same params pointer, and two destructors would free one array twice.
  Checked(const Checked &) = delete;
  Checked &operator=(const Checked &) = delete;
};

// A null form is an ordinary result (a name that matched nothing), so it gets a printable text
// instead of being dereferenced.
const char *formName(const GTFormatter *f) { return f == nullptr ? "(none)" : f->name; }

TEST_F(FormTable, BuiltInListRowsAndIndex) {
  // Row order is part of the contract, not just the set of names: other tests use FT_d, FT_x,
  // FT_EID and the like directly as subscripts into builtInFormList and into copies of it. Moving
  // a row means changing its FT_ number as well.
  const char *names[] = {"d", "DND", "DNS", "DT", "D", "T", "u", "U", "o",
                         "x", "X",   "f",   "c",  "s", "E", "EID", "IP"};
  // Parallel to names, one entry per row. The comparison below is by address, so an equal list
  // stored elsewhere would not pass.
  const uint32_t *types[] = {signedIntList, ucs2StrList, ucs2StrList, utf8StrList, utf8StrList,
                             utf8StrList, unsignedIntList, ucs2StrList, unsignedIntList,
                             unsignedIntList, unsignedIntList, doubleList, singleCharList,
                             utf8StrList, utf8StrList, unsignedIntList, utf8StrList};
  for (int row = 0; row < kBuiltInFormCount; ++row) {
    SCOPED_TRACE(row);
    const GTFormatter &f = builtInFormList[row];
    EXPECT_STREQ(names[row], f.name);
    EXPECT_EQ(0u, f.reserved);
    EXPECT_EQ(1, f.argCount);
    EXPECT_EQ(types[row], f.argTypes);
    EXPECT_NE(nullptr, f.formatter);
  }
  // The row behind the last form has a null name, which ends a scan of the list. The same row also
  // serves as the form of the %N and %O markers, so its address matters too.
  const GTFormatter &end = builtInFormList[kBuiltInFormCount];
  EXPECT_EQ(nullptr, end.name);
  EXPECT_EQ(nullptr, end.formatter);

  // Each index entry names the first row of its letter, and the rows of a
  // letter are consecutive: the lookup relies on both.
  EXPECT_EQ(1, builtInFormTable.indexed);
  EXPECT_EQ(builtInFormList, builtInFormTable.forms);
  EXPECT_EQ(nullptr, builtInFormTable.next);
  // The expected index is recomputed from the rows. Upper and lower case share a letter: 'd'
  // covers rows 0 to 4 (d, DND, DNS, DT, D), so its entry is 1, and 'u' covers rows 6 and 7, so
  // its entry is 7.
  for (int letter = 0; letter < 26; ++letter) {
    SCOPED_TRACE(static_cast<char>('a' + letter));
    int first = -1, last = -1;
    for (int row = 0; row < kBuiltInFormCount; ++row) {
      if (tolower(builtInFormList[row].name[0]) != 'a' + letter) continue;
      if (first < 0) first = row;
      // Passes for the first row of a letter (last is still -1) and afterwards only when the
      // previous match was the row just above. A gap would hide the later rows, since the lookup
      // stops at the end of the run.
      EXPECT_TRUE(last < 0 || last == row - 1) << "rows of a letter must be consecutive";
      last = row;
    }
    // Entries are one-based so that 0 can mean "no form with this letter": with no match first
    // stays -1, and -1 + 1 gives 0, as for 'a'.
    EXPECT_EQ(static_cast<uint32_t>(first + 1), builtInFormTable.index[letter]);
  }
}

// The parts have a fixed order: flags, width, precision, size prefix, name. What comes too late
// falls into the name: in "%5-d[1]" the name is "-d", in "%hhd[1]" the first h is the prefix and
// "hd" the name, and in "%d [1]" the name is "d " with its space. These are well formed but match
// nothing, so the position is still returned, with FT_NONE.
TEST_F(FormTable, ParseConvSpec) {
  struct Case {
    // Filled from __LINE__, so a failure in the shared loop points at the row that caused it.
    int line;
    const char16_t *spec;
    int32_t position;  // 0: malformed
    uint32_t id;
    // -1 stands for a width or precision that was not given, -2 for a '*' to be taken from an
    // argument. A lone '.' is a precision of 0, not -1.
    int32_t width, precision, flags;
    // Null covers two different outcomes, told apart by id: a name that matched nothing, and the
    // markers %N and %O, which do have a form pointer.
    const char *form;  // expected form name; null for none
  } cases[] = {
      {__LINE__, u"%d[1]", 1, FT_d, -1, -1, 0, "d"},
      {__LINE__, u"%-5d[2]", 2, FT_d, 5, -1, FL_LEFT, "d"},
      {__LINE__, u"%--5d[1]", 1, FT_d, 5, -1, FL_LEFT, "d"},
      {__LINE__, u"%+ #0-d[3]", 3, FT_d, -1, -1, FL_PLUS | FL_SPACE | FL_ALT | FL_ZERO | FL_LEFT, "d"},
      {__LINE__, u"%.d[1]", 1, FT_d, -1, 0, 0, "d"},
      {__LINE__, u"%012.34d[1]", 1, FT_d, 12, 34, FL_ZERO, "d"},
      {__LINE__, u"%*.*d[1]", 1, FT_d, -2, -2, 0, "d"},
      {__LINE__, u"%.*s[1]", 1, FT_s, -1, -2, 0, "s"},
      {__LINE__, u"%hd[1]", 1, FT_d, -1, -1, FL_SHORT, "d"},
      {__LINE__, u"%ld[1]", 1, FT_d, -1, -1, FL_LONG, "d"},
      {__LINE__, u"%!d[1]", 1, FT_d, -1, -1, FL_INT64, "d"},
      {__LINE__, u"%Lf[1]", 1, FT_f, -1, -1, FL_LONGDBL, "f"},
      {__LINE__, u"%l[1]", 1, FT_d, -1, -1, FL_LONG | FL_INT64, "d"},
      {__LINE__, u"%ul[1]", 1, FT_u, -1, -1, FL_INT64, "u"},
      {__LINE__, u"%lu[1]", 1, FT_u, -1, -1, FL_LONG, "u"},
      {__LINE__, u"%!x[1]", 1, FT_x, -1, -1, FL_INT64, "x"},
      {__LINE__, u"%D[1]", 1, FT_D, -1, -1, 0, "D"},
      {__LINE__, u"%DT[1]", 1, FT_DT, -1, -1, 0, "DT"},
      {__LINE__, u"%DNS[4]", 4, FT_DNS, -1, -1, 0, "DNS"},
      {__LINE__, u"%EID[1]", 1, FT_EID, -1, -1, 0, "EID"},
      {__LINE__, u"%IP[1]", 1, FT_IP, -1, -1, 0, "IP"},
      {__LINE__, u"%X[1]", 1, FT_X, -1, -1, 0, "X"},
      {__LINE__, u"%U[01]", 1, FT_U, -1, -1, 0, "U"},
      {__LINE__, u"%N[1]", 1, FT_ENCODE_ON, -1, -1, 0, nullptr},
      {__LINE__, u"%O[2]", 2, FT_ENCODE_OFF, -1, -1, 0, nullptr},
      // Well-formed, but the name matches nothing.
      {__LINE__, u"%5-d[1]", 1, FT_NONE, 5, -1, 0, nullptr},
      {__LINE__, u"%hhd[1]", 1, FT_NONE, -1, -1, FL_SHORT, nullptr},
      {__LINE__, u"%dd[1]", 1, FT_NONE, -1, -1, 0, nullptr},
      {__LINE__, u"%NO[1]", 1, FT_NONE, -1, -1, 0, nullptr},
      {__LINE__, u"%[1]", 1, FT_NONE, -1, -1, 0, nullptr},
      {__LINE__, u"%L[1]", 1, FT_NONE, -1, -1, FL_LONGDBL, nullptr},
      // Malformed.
      {__LINE__, u"%d", 0, 0, 0, 0, 0, nullptr},
      {__LINE__, u"%d[0]", 0, 0, 0, 0, 0, nullptr},
      {__LINE__, u"%d[]", 0, 0, 0, 0, 0, nullptr},
      {__LINE__, u"%d[1", 0, 0, 0, 0, 0, nullptr},
      {__LINE__, u"%d[1x]", 0, 0, 0, 0, 0, nullptr},
      {__LINE__, u"%d [1]", 1, FT_NONE, -1, -1, 0, nullptr},
      {__LINE__, u"%", 0, 0, 0, 0, 0, nullptr},
      {__LINE__, u"%\u00e9d[1]", 0, 0, 0, 0, 0, nullptr},  // a unit above 127 ends the name
      {__LINE__, u"%abcdefghijklmnopqrst[1]", 0, 0, 0, 0, 0, nullptr},  // 20 units
      // Digit runs beyond 32 bits.
      {__LINE__, u"%2147483647d[1]", 1, FT_d, 2147483647, -1, 0, "d"},
      {__LINE__, u"%.2147483647d[1]", 1, FT_d, -1, 2147483647, 0, "d"},
      {__LINE__, u"%d[2147483647]", 2147483647, FT_d, -1, -1, 0, "d"},
      {__LINE__, u"%2147483648d[1]", 0, 0, 0, 0, 0, nullptr},
      {__LINE__, u"%.4294967306d[1]", 0, 0, 0, 0, 0, nullptr},  // 2^32 + 10
      {__LINE__, u"%d[4294967297]", 0, 0, 0, 0, 0, nullptr},    // 2^32 + 1
      {__LINE__, u"%d[99999999999999999999]", 0, 0, 0, 0, 0, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    // The tail shows where the cursor stops. It also changes what the malformed rows exercise:
    // "%d[1" is parsed as "%d[1tail", so it fails on a letter among the digits and not on the end
    // of the string.
    std::u16string text = std::u16string(c.spec) + u"tail";
    const GTUChar *start = reinterpret_cast<const GTUChar *>(text.c_str());
    const GTUChar *cursor = start;
    // The starting values differ from what the rows expect, so an output that parseConvSpec
    // forgets to write shows up as a mismatch; no row expects FT_CUSTOM, or 99 as a width or
    // precision.
    Flag_t id = FT_CUSTOM;
    int32_t width = 99, precision = 99, flags = 99;
    const GTFormatter *form = nullptr;
    // A null table selects the built-in forms.
    int32_t position = parseConvSpec(&cursor, nullptr, &id, &width, &precision, &flags, &form);
    EXPECT_EQ(c.position, position);
    // For a malformed specification only the returned 0 and the unmoved cursor are checked; the
    // other columns of such a row are filler.
    if (c.position == 0) {
      EXPECT_EQ(start, cursor) << "a malformed specification leaves the cursor";
      continue;
    }
    EXPECT_EQ(std::u16string(u"tail"), U16(cursor)) << "cursor moves past the ]";
    EXPECT_EQ(c.id, static_cast<uint32_t>(id));
    EXPECT_EQ(c.width, width);
    EXPECT_EQ(c.precision, precision);
    EXPECT_EQ(c.flags, flags);
    // The markers must be tested before the null case, because their rows also carry a null form
    // name.
    if (c.id == FT_ENCODE_ON || c.id == FT_ENCODE_OFF)
      EXPECT_EQ(&builtInFormList[kBuiltInFormCount], form) << "markers point at the end row";
    else if (c.form == nullptr)
      EXPECT_EQ(nullptr, form);
    else
      EXPECT_STREQ(c.form, formName(form));
  }
}

TEST_F(FormTable, GetConvSpecOrder) {
  // All optional parts are present at once, to show that the position is found behind flags,
  // width, precision, size prefix and a three-letter name. No table is passed, so the name is
  // stepped over without a lookup.
  std::u16string text = u"%-12.3hDNS[345]rest";
  const GTUChar *cursor = reinterpret_cast<const GTUChar *>(text.c_str());
  EXPECT_EQ(345, getConvSpecOrder(&cursor));
  EXPECT_EQ(std::u16string(u"rest"), U16(cursor));
}

// Stricter than parseConvSpec: an unknown name such as "%Q[1]" is an error here, and the positions
// must cover 1 to n without a gap or a repeat. "%d[2147483647]" therefore parses but is refused,
// as positions 1 to 2147483646 are absent. In "%%%d[1]%%" the first pair is a literal percent sign
// and the third starts the specification.
TEST_F(FormTable, CheckSyntaxResults) {
  struct Case {
    int line;
    const char16_t *format;
    int32_t rc;
    int count;  // positions on success
  } cases[] = {
      {__LINE__, u"", GT_SUCCESS, 0},
      {__LINE__, u"plain text", GT_SUCCESS, 0},
      {__LINE__, u"100%% sure %%", GT_SUCCESS, 0},
      {__LINE__, u"%d[1]", GT_SUCCESS, 1},
      {__LINE__, u"%s[2]=%d[1]", GT_SUCCESS, 2},
      {__LINE__, u"%N[1]%s[2]%O[3]", GT_SUCCESS, 3},
      {__LINE__, u"%%d[1]", GT_SUCCESS, 0},
      {__LINE__, u"%%%d[1]%%", GT_SUCCESS, 1},
      {__LINE__, u"%d", GT_ERR_BAD_FORMAT, 0},
      {__LINE__, u"%d[0]", GT_ERR_BAD_FORMAT, 0},
      {__LINE__, u"%d[]", GT_ERR_BAD_FORMAT, 0},
      {__LINE__, u"%d [1]", GT_ERR_BAD_FORMAT, 0},
      {__LINE__, u"%s[1]%s[1]", GT_ERR_BAD_FORMAT, 0},
      {__LINE__, u"%s[1]%s[3]", GT_ERR_BAD_FORMAT, 0},
      {__LINE__, u"%s[2]", GT_ERR_BAD_FORMAT, 0},
      {__LINE__, u"abc%", GT_ERR_BAD_FORMAT, 0},
      {__LINE__, u"%d[1]%", GT_ERR_BAD_FORMAT, 0},
      {__LINE__, u"%5-d[1]", GT_ERR_BAD_FORMAT, 0},
      {__LINE__, u"%Q[1]", GT_ERR_BAD_FORMAT, 0},
      {__LINE__, u"%abcdefghijklmnopqrst[1]", GT_ERR_BAD_FORMAT, 0},
      {__LINE__, u"%\u00e9[1]", GT_ERR_BAD_FORMAT, 0},
      {__LINE__, u"%d[2147483647]", GT_ERR_BAD_FORMAT, 0},
      {__LINE__, u"%d[4294967297]", GT_ERR_BAD_FORMAT, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Checked k(c.format, nullptr);
    EXPECT_EQ(c.rc, k.rc);
    // With no positions there is nothing to look at, and this test makes no demand on params in
    // that case.
    if (c.rc != GT_SUCCESS || c.count == 0) continue;
    ASSERT_NE(nullptr, k.params);
    // The markers pass this check too, because their form is the address of the end row and not
    // null. Otherwise "%N[1]%s[2]%O[3]" would look like an empty array, as a null form is what
    // marks the end.
    for (int i = 0; i < c.count; ++i) EXPECT_NE(nullptr, k.params[i].form) << i;
    EXPECT_EQ(nullptr, k.params[c.count].form) << "a zero entry follows the last position";
  }
}

TEST_F(FormTable, HugePositionIsRejectedWithoutSizingTheArray) {
  FaultReset reset;
  // A valid string with highest position p needs p specifications, so none of these can succeed.
  // 11 is the smallest position that lies beyond the first ten entries.
  for (const char16_t *f : {u"%d[2000000000]", u"%d[1]%s[2]%d[1000000]", u"%d[11]"}) {
    SCOPED_TRACE(Utf8(std::u16string(f)));
    ZEDTest_Fail(ZEDTEST_MALLOC, 0, 0, 0);
    Checked k(f, nullptr);
    // The refusal has to be a format error; a GT_ERR_NO_MEMORY would mean that an array of the
    // claimed size had been requested.
    EXPECT_EQ(GT_ERR_BAD_FORMAT, k.rc);
    EXPECT_LE(ZEDTest_Calls(ZEDTEST_MALLOC), 1u) << "at most the first step of ten";
  }
}

TEST_F(FormTable, PositionsOrderAndGrowth) {
  // Entries are stored by position, not by order in the text: %-3d[1] comes second but lands in
  // params[0], and %s[2] in params[1].
  Checked order(u"%s[2]=%-3d[1]", nullptr);
  ASSERT_EQ(GT_SUCCESS, order.rc);
  EXPECT_EQ(FT_d, order.params[0].id);
  EXPECT_EQ(3, order.params[0].width);
  EXPECT_EQ(FL_LEFT, order.params[0].flags);
  EXPECT_EQ(0, order.params[0].argIndex) << "left for the driver";
  EXPECT_EQ(FT_s, order.params[1].id);

  // 25 positions written from the highest down: the array grows to 30
  // entries in steps of ten and keeps what it held.
  std::u16string f;
  // The text begins "%25d[25]%24d[24]", so the first write already goes to index 24. Width equals
  // position, which lets the loop below spot an entry that was lost or moved while the array grew.
  for (int pos = 25; pos >= 1; --pos) {
    std::string spec = "%" + std::to_string(pos) + "d[" + std::to_string(pos) + "]";
    f += std::u16string(spec.begin(), spec.end());
  }
  Checked many(f.c_str(), nullptr);
  ASSERT_EQ(GT_SUCCESS, many.rc);
  for (int i = 0; i < 25; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(FT_d, many.params[i].id);
    EXPECT_EQ(i + 1, many.params[i].width);
  }
  // Reads up to and including index 30: the array holds one entry more than its thirty positions,
  // so that even a full array ends in a null form.
  for (int i = 25; i <= 30; ++i) EXPECT_EQ(nullptr, many.params[i].form);
}

TEST_F(FormTable, GrowthFailureFreesTheArray) {
  FaultReset reset;
  std::u16string f;
  // Ascending positions make the array grow in three separate steps, to 10, 20 and 30 entries,
  // when positions 1, 11 and 21 arrive.
  for (int pos = 1; pos <= 25; ++pos) {
    std::string spec = "%d[" + std::to_string(pos) + "]";
    f += std::u16string(spec.begin(), spec.end());
  }
  int64_t started = liveBlocks();
  // Each round fails a different step. For n = 1 there is no array yet; for n = 2 and 3 an
  // earlier, smaller one exists and must be released.
  for (uint64_t n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    ZEDTest_Fail(ZEDTEST_MALLOC, n, 0, 0);
    {
      // The inner block ends the life of k before the live blocks are counted. The null params
      // checked here shows that the release was done by checkSyntax and not by this destructor.
      Checked k(f.c_str(), nullptr);
      EXPECT_EQ(GT_ERR_NO_MEMORY, k.rc);
      EXPECT_EQ(nullptr, k.params);
    }
    EXPECT_EQ(started, liveBlocks());
  }
}

// A caller's table: indexed forms "d" (own), "date" and "dz", none other.
GTFormatter ownForms[] = {
    {"d", 0, 1, probe::kInt, probe::numFmt},
    {"date", 0, 1, probe::kUtf8, probe::textFmt},
    {"dz", 0, 1, probe::kUtf8, probe::textFmt},
    {"w", 0, 1, probe::kUtf8, probe::textFmt},
    {"abcdefghijklmnopqrs", 0, 1, probe::kInt, probe::numFmt},  // 19 units
    {"dlate", 0, 1, probe::kUtf8, probe::textFmt},  // after the run of "d": unreachable when indexed
    {nullptr, 0, 0, nullptr, nullptr},
};

// The result holds plain pointers: every table made here shares ownForms, and next must stay valid
// as long as the chain is used.
formTable ownTable(bool indexed, formTable *next) {
  formTable t{};
  t.indexed = indexed ? 1 : 0;
  // One-based like the built-in index: 1 is row 0 ("d"), 4 is row 3 ("w"), 5 is row 4 (the 19-unit
  // name). The entries are filled in even when indexed is 0; the list is then scanned from the
  // top, which is how "dlate" in row 5 is found.
  t.index['d' - 'a'] = 1;
  t.index['w' - 'a'] = 4;
  t.index['a' - 'a'] = 5;
  t.forms = ownForms;
  t.next = next;
  return t;
}

TEST_F(FormTable, LookupAlongChains) {
  formTable *copy = nullptr, *standard = nullptr;
  ASSERT_EQ(GT_SUCCESS, GTGetBuiltInFormTable(GT_FORMTABLE_COPY, &copy));
  ASSERT_EQ(GT_SUCCESS, GTGetBuiltInFormTable(GT_FORMTABLE_COPY | GT_FORMTABLE_STANDARD, &standard));
  formTable inFront = ownTable(true, &builtInFormTable);
  formTable alone = ownTable(true, nullptr);
  formTable unindexed = ownTable(false, nullptr);
  // This table links to a heap copy, so it may not be used after copy is freed at the end of the
  // test.
  formTable beforeCopy = ownTable(true, copy);
  formTable noForms{};  // indexed 0, forms null: skipped
  noForms.next = &builtInFormTable;
  formTable emptyIndex{};
  emptyIndex.indexed = 1;
  emptyIndex.forms = ownForms;  // every entry 0: no candidate
  emptyIndex.next = &builtInFormTable;

  // What the rows show: the first match along the chain wins, so an own "d" hides the built-in
  // one. "%l" and "%ul" as short forms of d and u work only if the chain reaches builtInFormTable
  // itself; with a copy they match nothing. The markers %N and %O are recognised whatever the
  // chain holds.
  struct Case {
    int line;
    const formTable *table;
    const char16_t *spec;
    // A specific FT_ number is reported only for a match in builtInFormTable. A match in any other
    // table gives FT_CUSTOM, even in a copy where the row is the same.
    uint32_t id;     // FT_NONE: no match
    // Compared by address, which tells which table of the chain supplied the row, not just which
    // name matched.
    const GTFormatter *form;
    int32_t flags;
  } cases[] = {
      {__LINE__, &inFront, u"%d[1]", FT_CUSTOM, &ownForms[0], 0},
      {__LINE__, &inFront, u"%date[1]", FT_CUSTOM, &ownForms[1], 0},
      {__LINE__, &inFront, u"%D[1]", FT_D, &builtInFormList[FT_D], 0},
      {__LINE__, &inFront, u"%x[1]", FT_x, &builtInFormList[FT_x], 0},
      {__LINE__, &inFront, u"%l[1]", FT_d, &builtInFormList[FT_d], FL_LONG | FL_INT64},
      {__LINE__, &inFront, u"%ul[1]", FT_u, &builtInFormList[FT_u], FL_INT64},
      {__LINE__, &inFront, u"%abcdefghijklmnopqrs[1]", FT_CUSTOM, &ownForms[4], 0},
      {__LINE__, &inFront, u"%dlate[1]", FT_NONE, nullptr, 0},  // the run of "d" ended at "w"
      {__LINE__, &unindexed, u"%dlate[1]", FT_CUSTOM, &ownForms[5], 0},
      {__LINE__, &unindexed, u"%w[1]", FT_CUSTOM, &ownForms[3], 0},
      {__LINE__, &alone, u"%s[1]", FT_NONE, nullptr, 0},  // next null hides the built-ins
      {__LINE__, &alone, u"%l[1]", FT_NONE, nullptr, FL_LONG},
      {__LINE__, &alone, u"%N[1]", FT_ENCODE_ON, &builtInFormList[kBuiltInFormCount], 0},
      {__LINE__, &alone, u"%O[1]", FT_ENCODE_OFF, &builtInFormList[kBuiltInFormCount], 0},
      {__LINE__, &beforeCopy, u"%x[1]", FT_CUSTOM, &copy->forms[FT_x], 0},
      {__LINE__, &beforeCopy, u"%d[1]", FT_CUSTOM, &ownForms[0], 0},
      {__LINE__, copy, u"%l[1]", FT_NONE, nullptr, FL_LONG},
      {__LINE__, copy, u"%ul[1]", FT_NONE, nullptr, 0},
      {__LINE__, copy, u"%lu[1]", FT_CUSTOM, &copy->forms[FT_u], FL_LONG},
      {__LINE__, copy, u"%EID[1]", FT_CUSTOM, &copy->forms[FT_EID], 0},
      {__LINE__, standard, u"%x[1]", FT_CUSTOM, &standard->forms[FT_x], 0},
      {__LINE__, standard, u"%X[1]", FT_CUSTOM, &standard->forms[FT_X], 0},
      {__LINE__, standard, u"%U[1]", FT_CUSTOM, &standard->forms[FT_U], 0},
      {__LINE__, standard, u"%d[1]", FT_CUSTOM, &standard->forms[FT_d], 0},
      {__LINE__, standard, u"%E[1]", FT_NONE, nullptr, 0},
      {__LINE__, standard, u"%D[1]", FT_NONE, nullptr, 0},
      {__LINE__, standard, u"%IP[1]", FT_NONE, nullptr, 0},
      {__LINE__, standard, u"%DT[1]", FT_NONE, nullptr, 0},
      {__LINE__, &noForms, u"%s[1]", FT_s, &builtInFormList[FT_s], 0},
      {__LINE__, &emptyIndex, u"%date[1]", FT_NONE, nullptr, 0},
      {__LINE__, &emptyIndex, u"%c[1]", FT_c, &builtInFormList[FT_c], 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    std::u16string text(c.spec);
    const GTUChar *cursor = reinterpret_cast<const GTUChar *>(text.c_str());
    Flag_t id = FT_d;
    // Left uninitialised on purpose of output only: parseConvSpec writes them, and of the three
    // just flags is compared.
    int32_t width, precision, flags;
    // Starts non-null, so the FT_NONE rows also prove that the pointer is cleared when nothing
    // matches.
    const GTFormatter *form = &ownForms[0];
    // Position 1 is returned even when the name is unknown; a failed lookup is reported through id
    // and form, not through the result.
    ASSERT_EQ(1, parseConvSpec(&cursor, c.table, &id, &width, &precision, &flags, &form));
    EXPECT_EQ(c.id, static_cast<uint32_t>(id));
    EXPECT_EQ(c.form, form) << formName(form);
    EXPECT_EQ(c.flags, flags);
  }
  EXPECT_EQ(GT_SUCCESS, GTFreeFormTable(copy));
  EXPECT_EQ(GT_SUCCESS, GTFreeFormTable(standard));
}

TEST_F(FormTable, CopiesAreOneBlock) {
  size_t size = 0;
  ASSERT_EQ(GT_SUCCESS, GTGetFormTableSize(GT_FORMTABLE_COPY, &size));
  for (int32_t options : {GT_FORMTABLE_COPY, GT_FORMTABLE_COPY | GT_FORMTABLE_STANDARD}) {
    SCOPED_TRACE(options);
    // Both the number of blocks and the number of bytes are noted, to prove below that the copy is
    // a single allocation of exactly the size that GTGetFormTableSize reports.
    int64_t blocks = liveBlocks(), bytes = ZEDTest_LiveBytes(glbResHandle);
    formTable *copy = nullptr;
    ASSERT_EQ(GT_SUCCESS, GTGetBuiltInFormTable(options, &copy));
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(&builtInFormTable, copy);
    EXPECT_EQ(blocks + 1, liveBlocks());
    EXPECT_EQ(bytes + static_cast<int64_t>(size), ZEDTest_LiveBytes(glbResHandle));
    const char *lo = reinterpret_cast<const char *>(copy), *hi = lo + size;
    EXPECT_EQ(1, copy->indexed);
    // The index is the same for both kinds of copy, since the reduced one keeps every row in its
    // place.
    EXPECT_EQ(0, memcmp(copy->index, builtInFormTable.index, sizeof copy->index));
    EXPECT_EQ(nullptr, copy->next);
    for (int row = 0; row < kBuiltInFormCount; ++row) {
      SCOPED_TRACE(row);
      const GTFormatter &f = copy->forms[row];
      // Names are duplicated into the block, whereas argTypes and formatter below still point to
      // the shared originals.
      EXPECT_TRUE(f.name >= lo && f.name < hi) << "names live in the block";
      EXPECT_EQ(builtInFormList[row].argTypes, f.argTypes);
      EXPECT_EQ(builtInFormList[row].formatter, f.formatter);
      // The search is case-sensitive: "d" is found in the string, but "D", "DT" and "IP" are not.
      bool standardName = strstr("d u U o x X f c s ", builtInFormList[row].name) != nullptr;
      // A form left out of the standard copy keeps its row and gets an empty name, not a null one.
      // A null name would end the list early and cut off the rows behind it.
      if ((options & GT_FORMTABLE_STANDARD) && !standardName)
        EXPECT_EQ(0, f.name[0]) << builtInFormList[row].name;
      else
        EXPECT_STREQ(builtInFormList[row].name, f.name);
    }
    EXPECT_EQ(nullptr, copy->forms[kBuiltInFormCount].name);
    EXPECT_EQ(GT_SUCCESS, GTFreeFormTable(copy));
    EXPECT_EQ(blocks, liveBlocks());
  }
}

TEST_F(FormTable, SharedTableAndFailures) {
  FaultReset reset;
  formTable *t = nullptr;
  ASSERT_EQ(GT_SUCCESS, GTGetBuiltInFormTable(GT_FORMTABLE_STANDARD, &t));
  EXPECT_EQ(&builtInFormTable, t) << "bit 0x2 alone is ignored";
  EXPECT_EQ(GT_ERR_BAD_ARGUMENT, GTFreeFormTable(t)) << "the shared table is never freed";
  // Parses through the shared table once more, to show that the refused free left it usable.
  Checked still(u"%DT[1]", t);
  EXPECT_EQ(GT_SUCCESS, still.rc);
  EXPECT_EQ(GT_SUCCESS, GTFreeFormTable(nullptr));
  EXPECT_EQ(GT_ERR_BAD_ARGUMENT, GTGetBuiltInFormTable(0, nullptr));

  ZEDTest_Fail(ZEDTEST_MALLOC, 1, 0, 0);
  // Set to a non-null value first, so the check after the call proves that a failed allocation
  // clears the output.
  t = &builtInFormTable;
  EXPECT_EQ(GT_ERR_NO_MEMORY, GTGetBuiltInFormTable(GT_FORMTABLE_COPY, &t));
  EXPECT_EQ(nullptr, t);
}

TEST_F(FormTable, FormTableSize) {
  // Starts at 7 so that the expected 0 must have been written. Without the copy bit there is no
  // block to size, as the shared table is handed out.
  size_t size = 7;
  EXPECT_EQ(GT_SUCCESS, GTGetFormTableSize(0, &size));
  EXPECT_EQ(0u, size);
  EXPECT_EQ(GT_SUCCESS, GTGetFormTableSize(GT_FORMTABLE_STANDARD, &size));
  EXPECT_EQ(0u, size);
  // The standard bit does not shrink the block. The names with their terminators take 12 * 2 bytes
  // for one letter, 2 * 3 for DT and IP, and 3 * 4 for DND, DNS and EID, which makes 42; the
  // eighteenth row is the end row.
  EXPECT_EQ(GT_SUCCESS, GTGetFormTableSize(GT_FORMTABLE_COPY | GT_FORMTABLE_STANDARD, &size));
  // Header, eighteen rows and the 42 bytes of names.
  EXPECT_EQ(sizeof(formTable) + 18 * sizeof(GTFormatter) + 42, size);
  EXPECT_EQ(GT_SUCCESS, GTGetFormTableSize(GT_FORMTABLE_COPY, nullptr));
}

// Needed as a second function with an address different from probe::braces; this test compares the
// pointers and does not format anything.
int32_t otherEncoder(const void *, int32_t, size_t *length, GTUChar *) {
  *length = 0;
  return 0;
}

TEST_F(FormTable, RegisterEncoder) {
  formTable *before = nullptr, *after = nullptr;
  ASSERT_EQ(GT_SUCCESS, GTGetBuiltInFormTable(GT_FORMTABLE_COPY, &before));
  // Registration writes into the shared table, so it affects the whole process. Copies take the
  // value at the moment they are made and do not follow later changes.
  ASSERT_EQ(GT_SUCCESS, GTRegisterEncoder(probe::braces));
  EXPECT_EQ(probe::braces, builtInFormTable.encoder);
  ASSERT_EQ(GT_SUCCESS, GTGetBuiltInFormTable(GT_FORMTABLE_COPY, &after));
  EXPECT_EQ(nullptr, before->encoder) << "a copy keeps the encoder it was made with";
  EXPECT_EQ(probe::braces, after->encoder);
  ASSERT_EQ(GT_SUCCESS, GTRegisterEncoder(otherEncoder));
  EXPECT_EQ(probe::braces, after->encoder);
  EXPECT_EQ(otherEncoder, builtInFormTable.encoder);
  // Both copies are freed before GTClean, because GTFreeFormTable refuses to work while the
  // library is stopped.
  EXPECT_EQ(GT_SUCCESS, GTFreeFormTable(before));
  EXPECT_EQ(GT_SUCCESS, GTFreeFormTable(after));

  // The registration outlives a tear-down and a new start-up.
  ASSERT_EQ(GT_SUCCESS, GTClean());
  ASSERT_EQ(GT_SUCCESS, GTInit());
  EXPECT_EQ(otherEncoder, builtInFormTable.encoder);
  // Null removes the encoder. As the registration survives a restart, leaving it set would reach
  // other tests: this one and FormTableStopped both expect a null encoder to begin with.
  ASSERT_EQ(GT_SUCCESS, GTRegisterEncoder(nullptr));
  EXPECT_EQ(nullptr, builtInFormTable.encoder);
}

// A plain TEST without the StartedLibrary fixture, because the first calls must meet a stopped
// library.
TEST(FormTableStopped, NeedsInitExceptSize) {
  // A recognisable pointer value that is never dereferenced. It must come back unchanged: the
  // not-initialized error leaves the output alone, unlike the out-of-memory error, which sets it
  // to null.
  formTable *t = reinterpret_cast<formTable *>(8);
  EXPECT_EQ(GT_ERR_NOT_INITIALIZED, GTGetBuiltInFormTable(0, &t));
  EXPECT_EQ(GT_ERR_NOT_INITIALIZED, GTGetBuiltInFormTable(GT_FORMTABLE_COPY, &t));
  EXPECT_EQ(reinterpret_cast<formTable *>(8), t);
  EXPECT_EQ(GT_ERR_NOT_INITIALIZED, GTRegisterEncoder(probe::braces));
  EXPECT_EQ(nullptr, builtInFormTable.encoder);
  // The start-up check comes before the null check: on a started library the same call returns
  // GT_SUCCESS.
  EXPECT_EQ(GT_ERR_NOT_INITIALIZED, GTFreeFormTable(nullptr));

  // A copy made while started cannot be freed once the library stopped.
  formTable *copy = nullptr;
  {
    // Keeps the library started for this block only; at the closing brace it is stopped while copy
    // is still allocated.
    Library lib;
    ASSERT_EQ(GT_SUCCESS, GTGetBuiltInFormTable(GT_FORMTABLE_COPY, &copy));
  }
  EXPECT_EQ(GT_ERR_NOT_INITIALIZED, GTFreeFormTable(copy));
  // Started again so that the copy from the earlier run can be released; the refused call before
  // has left it intact.
  Library lib;
  EXPECT_EQ(GT_SUCCESS, GTFreeFormTable(copy));

  size_t size = 0;
  // Stops the library by hand while lib is still in scope. The size can be asked for in this
  // state, and GTInit at the end restores the started state before lib is destroyed.
  GTClean();
  EXPECT_EQ(GT_SUCCESS, GTGetFormTableSize(GT_FORMTABLE_COPY, &size));
  EXPECT_GT(size, 0u);
  GTInit();
}

}  // namespace
