// The format driver and the output walk: argument storage and order,
// markup and encoding marks, the encoder lookup, buffer accounting, every
// entry point and the failures that leave the caller's buffer alone.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "format/engine.h"
#include "format_probe.h"
#include "core/glot_internal.h"
#include "test_support.h"

using namespace gtest_support;

namespace {

// Formats through the public entry points, and at times through the internal checker, walker and
// scanner, then compares the return code, the text, the reported length and the state of the
// buffer. Most engine tests go through Probe, which ties the probe table to a recorder and hands
// the call to run; run supplies a prefilled, guarded buffer and sums up what was left in it. Later
// tests use the built-in formatters with the same run, so their expectations also cover lengths
// and untouched buffers. Recorded calls pile up in a Probe until a test clears them.
constexpr GTUChar kFill = 0xBEEF;
// These units lie past the capacity the callee is told about, so a write that overruns shows as a
// changed fill value instead of damaging other memory. They also keep the buffer non-empty when
// the capacity is 0.
constexpr size_t kGuard = 4;
constexpr size_t kRoomy = 256;

// What a formatting call left in a buffer of `capacity` units followed by
// guard units.
struct Result {
  int32_t rc;
  // The value after the call: the text's length without its terminator on success, the length
  // needed when the buffer is too small, and still the capacity when a call fails before it starts
  // output.
  size_t length;
  std::u16string text;  // up to the first 0 within the capacity
  bool terminated;      // a 0 unit lies within the capacity
  bool guardIntact;     // nothing past the capacity changed
  bool untouched;       // nothing changed at all
};

// Calls back once with the length set to the capacity, then inspects the buffer. The callback runs
// before run returns, so callers may capture their locals by reference.
Result run(size_t capacity, const std::function<int32_t(size_t *, GTUChar *)> &call) {
  std::vector<GTUChar> buf(capacity + kGuard, kFill);
  size_t length = capacity;
  Result r;
  r.rc = call(&length, buf.data());
  r.length = length;
  // The scan is bounded by the capacity, since a callee that wrote nothing leaves no 0 to stop at.
  // In that case text holds fill units, so it means something only when terminated is true.
  size_t end = 0;
  while (end < capacity && buf[end] != 0) ++end;
  r.terminated = end < capacity;
  r.text = U16(buf.data(), end);
  r.guardIntact = true;
  for (size_t i = capacity; i < buf.size(); ++i) r.guardIntact &= buf[i] == kFill;
  // Starts from the guard's result, so the guard loop has to come first. Untouched then means that
  // both the guard and the usable part still hold the fill value.
  r.untouched = r.guardIntact;
  for (size_t i = 0; i < capacity; ++i) r.untouched &= buf[i] == kFill;
  return r;
}

// GTFormatStringWithPassThru on the probe table (in front of `next`).
struct Probe {
  formTable table;
  // Passed as the caller context on each call. It is never emptied here, so a test that formats
  // twice with one Probe clears rec.calls in between to index from 0 again.
  probe::Recorder rec;
  // Read at the time of the call, so a test may switch markup on or off between two calls of the
  // same Probe.
  bool tags = false;
  explicit Probe(formTable *next = nullptr, GTEncodeFn encoder = nullptr)
      : table(probe::table(next, encoder)) {}

  template <typename... A>
  Result fmt(size_t capacity, const char *format, A... args) {
    // The arguments arrive by value, which turns arrays into pointers, and are then passed on as C
    // variadic arguments. Their types must therefore be what the conversions fetch: a null string
    // has to be cast to a string pointer first, and a 64-bit value must already have a 64-bit
    // type.
    return run(capacity, [&](size_t *length, GTUChar *out) {
      return GTFormatStringWithPassThru(nullptr, tags, &table, &rec, length, out, format, args...);
    });
  }
  Result vec(size_t capacity, const char *format, std::vector<void *> args) {
    // The vector is taken by value so that the terminating null can be appended without changing
    // the caller's rows. A null already among the entries ends the vector there.
    args.push_back(nullptr);
    return run(capacity, [&](size_t *length, GTUChar *out) {
      return GTvpFormatStringWithPassThru(nullptr, tags, &table, &rec, length, out, format,
                                          args.data());
    });
  }
};

// The va_list entry points can only be reached from a variadic function, so this and the next
// wrapper exist to build the list. Both end it before returning the code unchanged.
int32_t viaVFormatString(size_t *length, GTUChar *out, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int32_t rc = GTvFormatString(nullptr, false, length, out, format, ap);
  va_end(ap);
  return rc;
}

int32_t viaVFormatStringWithPassThru(formTable *table, void *context, size_t *length,
                                     GTUChar *out, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int32_t rc = GTvFormatStringWithPassThru(nullptr, false, table, context, length, out, format, ap);
  va_end(ap);
  return rc;
}

using Format = StartedLibrary;

TEST_F(Format, ArgumentStorageByTypeAndFlags) {
  using Rec = probe::Recorder;
  // Builds a fresh probe table with no next table and no encoder for each call, so a row depends
  // on its own format and arguments alone. The output buffer is thrown away: the recording forms
  // write nothing, and the result is read from the recorder.
  auto call = [](Rec *r, const char *f, auto... a) {
    formTable t = probe::table();
    size_t length = kRoomy;
    GTUChar out[kRoomy];
    return GTFormatStringWithPassThru(nullptr, false, &t, r, &length, out, f, a...);
  };
  // One third has no exact binary form. Where long double is wider than double, a value squeezed
  // through a double on its way to the formatter would no longer compare equal.
  const long double third = 1.0L / 3;
  struct Case {
    // The row's own source line, which the trace prints on failure, since all rows share the same
    // assertions.
    int line;
    std::function<int32_t(Rec *)> fmt;
    int32_t flags;
    // The value as read back at its stored size and zero-extended. A plain character keeps one
    // byte, so 0x1C3 becomes 0xC3; with "l" it keeps 16 bits, so 0x1263A becomes 0x263A. With "h"
    // an int of 0x12345 becomes 0x2345. The int -2 is read as 32 bits and gives 0xFFFFFFFE, not a
    // 64-bit value.
    uint64_t bits;
    double real;
    long double ext;
    // The recorder widens "rs" byte by byte, so the two UTF-8 bytes of one accented letter show up
    // as two units: the formatter receives the argument's bytes unconverted. For a null argument
    // it must receive a readable empty string, because the recorder reads through the slot without
    // a check.
    std::u16string text;
  } cases[] = {
      {__LINE__, [&](Rec *r) { return call(r, "%rc[1]", 'A'); }, 0, 0x41, 0, 0, u""},
      {__LINE__, [&](Rec *r) { return call(r, "%rc[1]", 0x1C3); }, 0, 0xC3, 0, 0, u""},
      {__LINE__, [&](Rec *r) { return call(r, "%lrc[1]", 0x1263A); }, FL_LONG, 0x263A, 0, 0, u""},
      {__LINE__, [&](Rec *r) { return call(r, "%ri[1]", -2); }, 0, 0xFFFFFFFEu, 0, 0, u""},
      {__LINE__, [&](Rec *r) { return call(r, "%hri[1]", 0x12345); }, FL_SHORT, 0x2345, 0, 0, u""},
      {__LINE__, [&](Rec *r) { return call(r, "%lri[1]", 0x7FFFFFFF); }, FL_LONG, 0x7FFFFFFF, 0, 0, u""},
      {__LINE__, [&](Rec *r) { return call(r, "%!ri[1]", 0x123456789ABCDEF0LL); }, FL_INT64,
       0x123456789ABCDEF0ull, 0, 0, u""},
      {__LINE__, [&](Rec *r) { return call(r, "%!ru[1]", ~0ull); }, FL_INT64, ~0ull, 0, 0, u""},
      {__LINE__, [&](Rec *r) { return call(r, "%hru[1]", 0xFFFFu); }, FL_SHORT, 0xFFFF, 0, 0, u""},
      {__LINE__, [&](Rec *r) { return call(r, "%rf[1]", 2.5); }, 0, 0, 2.5, 0, u""},
      {__LINE__, [&](Rec *r) { return call(r, "%Lrf[1]", third); }, FL_LONGDBL, 0, 0, third, u""},
      {__LINE__, [&](Rec *r) { return call(r, "%rp[1]", static_cast<uintptr_t>(0x1122334455667788ull)); },
       0, 0x1122334455667788ull, 0, 0, u""},
      {__LINE__, [&](Rec *r) { return call(r, "%rs[1]", "h\xC3\xA9"); }, 0, 0, 0, 0, u"h\u00C3\u00A9"},
      {__LINE__, [&](Rec *r) { return call(r, "%rs[1]", static_cast<const char *>(nullptr)); }, 0, 0, 0, 0, u""},
      {__LINE__, [&](Rec *r) { return call(r, "%rU[1]", W(u"wide\u263A")); }, 0, 0, 0, 0, u"wide\u263A"},
      {__LINE__, [&](Rec *r) { return call(r, "%rU[1]", static_cast<const GTUChar *>(nullptr)); }, 0, 0, 0, 0, u""},
      {__LINE__, [&](Rec *r) { return call(r, "%r2[1]", 7, "two"); }, 0, 7, 0, 0, u"two"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Rec rec;
    ASSERT_EQ(GT_SUCCESS, c.fmt(&rec));
    ASSERT_EQ(1u, rec.calls.size());
    const probe::Call &got = rec.calls[0];
    // Every field is compared in every row, including those the form does not use. A value stored
    // as the wrong kind therefore shows up as a nonzero field elsewhere.
    EXPECT_EQ(c.flags, got.flags);
    EXPECT_EQ(c.bits, got.bits);
    EXPECT_EQ(c.real, got.real);
    EXPECT_EQ(c.ext, got.ext);
    EXPECT_EQ(c.text, got.text);
    EXPECT_EQ(&rec, got.context);
  }
}

TEST_F(Format, ArgumentsFollowPositionsNotText) {
  Probe p;
  // Arguments are taken by position, so 5 belongs to "%ri[1]" and "x" to "%rs[2]". Formatters run
  // in text order, which is why the string is the first recorded call.
  ASSERT_EQ(GT_SUCCESS, p.fmt(kRoomy, "%rs[2]%ri[1]", 5, "x").rc);
  ASSERT_EQ(2u, p.rec.calls.size());
  EXPECT_EQ(u"x", p.rec.calls[0].text);
  EXPECT_EQ(5u, p.rec.calls[1].bits);

  // Within a position: "*" width, "*" precision, then the value. Codes
  // above 7 in a type list take no argument.
  p.rec.calls.clear();
  // Sorted by position, the arguments split into 4 and "s" for position 1, 2 and 9 for position 2,
  // 11 for position 3, -7, 3 and 42 for position 4, and 55 for position 5. The text starts with
  // position 3, so that call is recorded first.
  ASSERT_EQ(GT_SUCCESS,
            p.fmt(kRoomy, "%ri[3] %*rs[1] %.*ri[2] %*.*ri[4]%rh[5]", 4, "s", 2, 9, 11, -7, 3, 42, 55)
                .rc);
  ASSERT_EQ(5u, p.rec.calls.size());
  const std::vector<probe::Call> &c = p.rec.calls;
  EXPECT_EQ(11u, c[0].bits);
  // -1 is how a formatter is told that the format gave no width.
  EXPECT_EQ(-1, c[0].width);
  EXPECT_EQ(4, c[1].width);
  EXPECT_EQ(u"s", c[1].text);
  EXPECT_EQ(2, c[2].precision);
  EXPECT_EQ(9u, c[2].bits);
  EXPECT_EQ(-7, c[3].width) << "a negative \"*\" value reaches the formatter as it is";
  EXPECT_EQ(3, c[3].precision);
  EXPECT_EQ(42u, c[3].bits);
  EXPECT_EQ(55u, c[4].bits);

  // The vector entry points hand the caller's entries over as the slots.
  p.rec.calls.clear();
  int32_t width = 6, value = 8;
  char str[] = "str";
  // The entries follow positions: position 1 takes str, and position 2 takes the width and then
  // the value. Strings are entered directly, integers by address, and the null ends the list.
  std::vector<void *> args = {str, &width, &value, nullptr};
  size_t length = kRoomy;
  GTUChar out[kRoomy];
  ASSERT_EQ(GT_SUCCESS, GTvpFormatStringWithPassThru(nullptr, false, &p.table, &p.rec, &length, out,
                                                     "%*ri[2]%rs[1]", args.data()));
  ASSERT_EQ(2u, p.rec.calls.size());
  // The slot pointer points into the caller's own array, past the entry that the "*" used up, so
  // the formatter finds its value at slot[0] whether or not a width came first.
  EXPECT_EQ(&args[2], p.rec.calls[0].slot);
  EXPECT_EQ(6, p.rec.calls[0].width);
  EXPECT_EQ(&args[0], p.rec.calls[1].slot);
}

TEST_F(Format, MarkupAndEncodingMarksByPosition) {
  Probe p;
  p.tags = true;
  // Positions: N at 1, O at 3, so only position 2 lies in the region,
  // whatever the order of the text.
  ASSERT_EQ(GT_SUCCESS, p.fmt(kRoomy, "%O[3]%ri[4]%rs[2]%N[1]%ri[5]", "in", 4, 5).rc);
  // The recorded calls are those of positions 4, 2 and 5, in text order. The markers record
  // nothing, and only the middle call carries the encode flag.
  ASSERT_EQ(3u, p.rec.calls.size());
  EXPECT_EQ(FL_TAGS, p.rec.calls[0].flags);
  EXPECT_EQ(FL_TAGS | FL_ENCODE, p.rec.calls[1].flags);
  EXPECT_EQ(FL_TAGS, p.rec.calls[2].flags);

  p.tags = false;
  p.rec.calls.clear();
  // The region is a switch, not a nesting count: the second "%N" at position 3 changes nothing,
  // and the single "%O" at position 5 ends it. The "%O" at position 7 comes when encoding is
  // already off and is harmless.
  ASSERT_EQ(GT_SUCCESS, p.fmt(kRoomy, "%N[1]%ri[2]%N[3]%-ri[4]%O[5]%ri[6]%O[7]", 2, 4, 6).rc);
  ASSERT_EQ(3u, p.rec.calls.size());
  EXPECT_EQ(FL_ENCODE, p.rec.calls[0].flags);
  EXPECT_EQ(FL_ENCODE | FL_LEFT, p.rec.calls[1].flags);
  EXPECT_EQ(0, p.rec.calls[2].flags);
  EXPECT_EQ(6u, p.rec.calls[2].bits) << "markers take no argument";
}

TEST_F(Format, EncoderIsTheFirstAlongTheCallersChain) {
  // The order of these steps matters. The copy is made while braces is registered and keeps it,
  // then brackets replaces it in the shared table only. The rows can so tell which of the two
  // tables supplied the encoder.
  ASSERT_EQ(GT_SUCCESS, GTRegisterEncoder(probe::braces));
  formTable *copy = nullptr;
  ASSERT_EQ(GT_SUCCESS, GTGetBuiltInFormTable(GT_FORMTABLE_COPY, &copy));
  ASSERT_EQ(GT_SUCCESS, GTRegisterEncoder(probe::brackets));
  struct Case {
    int line;
    formTable *next;
    GTEncodeFn own;
    // With no next table the result is null although an encoder is registered, because only the
    // caller's chain is searched. A table's own encoder wins over one further along.
    GTEncodeFn expected;
    const char16_t *text;
  } cases[] = {
      {__LINE__, nullptr, nullptr, nullptr, u"a-v-b"},
      {__LINE__, &builtInFormTable, nullptr, probe::brackets, u"a-[v]-b"},
      {__LINE__, &builtInFormTable, probe::braces, probe::braces, u"a-{v}-b"},
      {__LINE__, copy, nullptr, probe::braces, u"a-{v}-b"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Probe p(c.next, c.own);
    // "%enc[3]" lies inside the region and shows the encoder in the text. "%ri[5]" lies outside
    // and only records the pointer, so the lookup can be checked apart from the flag.
    Result r = p.fmt(kRoomy, "%text[1]-%N[2]%enc[3]%O[4]-%ri[5]%text[6]", "a", "v", 1, "b");
    ASSERT_EQ(GT_SUCCESS, r.rc);
    EXPECT_EQ(c.text, r.text);
    ASSERT_EQ(1u, p.rec.calls.size());
    EXPECT_EQ(c.expected, p.rec.calls[0].encoder) << "every formatter gets the call's encoder";
  }
  EXPECT_EQ(GT_SUCCESS, GTFreeFormTable(copy));
}

// Rows formatted through the vector entry point with the probe table:
// the slots of "text" are the strings themselves, of "err" an int code.
TEST_F(Format, BufferAccounting) {
  char xyz[] = "XYZ", one[] = "one", two[] = "two";
  int32_t failed = GT_ERR_BAD_MSG_FILE;
  struct Case {
    int line;
    const char *format;
    std::vector<void *> args;
    // In units, terminator included. "ab%text[1]cd" needs 2 + 3 + 2 = 7 and so fits in 8. At 6 the
    // literal "cd" is dropped, leaving "abXYZ". At 5 only 3 units remain after "ab" while "XYZ"
    // needs 4 with its terminator, so none of it is written. Literal text may be cut anywhere, a
    // conversion is written whole or not at all.
    size_t capacity;
    int32_t rc;
    const char16_t *text;
    // The length of the full text even when it was cut, so a caller can allocate that plus one and
    // try again. After a formatter's error it is 0, since no length is known.
    size_t length;
  } cases[] = {
      {__LINE__, "hello", {}, 6, GT_SUCCESS, u"hello", 5},
      {__LINE__, "hello", {}, 5, GT_ERR_BUFFER_TOO_SMALL, u"hell", 5},
      {__LINE__, "hello", {}, 1, GT_ERR_BUFFER_TOO_SMALL, u"", 5},
      {__LINE__, "", {}, 1, GT_SUCCESS, u"", 0},
      {__LINE__, "h\xC3\xA9llo \xE2\x98\xBA", {}, 8, GT_SUCCESS, u"h\u00E9llo \u263A", 7},
      {__LINE__, "100%% %%", {}, 7, GT_SUCCESS, u"100% %", 6},
      {__LINE__, "100%%", {}, 4, GT_ERR_BUFFER_TOO_SMALL, u"100", 4},
      {__LINE__, "ab%text[1]cd", {xyz}, 8, GT_SUCCESS, u"abXYZcd", 7},
      {__LINE__, "ab%text[1]cd", {xyz}, 7, GT_ERR_BUFFER_TOO_SMALL, u"abXYZc", 7},
      {__LINE__, "ab%text[1]cd", {xyz}, 6, GT_ERR_BUFFER_TOO_SMALL, u"abXYZ", 7},
      // The conversion does not fit: the text after it is counted only.
      {__LINE__, "ab%text[1]cd", {xyz}, 5, GT_ERR_BUFFER_TOO_SMALL, u"ab", 7},
      {__LINE__, "ab%text[1]cd", {xyz}, 3, GT_ERR_BUFFER_TOO_SMALL, u"ab", 7},
      {__LINE__, "ab%text[1]cd", {xyz}, 2, GT_ERR_BUFFER_TOO_SMALL, u"a", 7},
      {__LINE__, "ab%text[1]cd", {xyz}, 1, GT_ERR_BUFFER_TOO_SMALL, u"", 7},
      {__LINE__, "%text[1]%text[2]", {one, two}, 4, GT_ERR_BUFFER_TOO_SMALL, u"one", 6},
      {__LINE__, "%text[2]-%text[1]", {one, two}, 8, GT_SUCCESS, u"two-one", 7},
      {__LINE__, "a%N[1]b%O[2]c", {}, 4, GT_SUCCESS, u"abc", 3},
      {__LINE__, "x%nothing[1]y", {}, 3, GT_SUCCESS, u"xy", 2},
      // An error ends the walk, also after an overflow: empty output.
      {__LINE__, "ab%err[1]cd", {&failed}, kRoomy, GT_ERR_BAD_MSG_FILE, u"", 0},
      {__LINE__, "ab%err[1]cd", {&failed}, 2, GT_ERR_BAD_MSG_FILE, u"", 0},
      {__LINE__, "%text[1]%err[2]", {xyz, &failed}, 3, GT_ERR_BAD_MSG_FILE, u"", 0},
      // A formatter that fills its room without leaving the terminator's
      // unit is treated as not fitting.
      {__LINE__, "ab%greedy[1]cd", {}, 5, GT_ERR_BUFFER_TOO_SMALL, u"ab", 7},
  };
  // In the row with "%text[1]%err[2]" and capacity 3, the string already fails to fit, but the
  // walk goes on calling formatters to measure. That is how the error is still found and replaces
  // the too-small code. In the "greedy" row the 3 units it claims are counted, giving 2 + 3 + 2 =
  // 7, though its text is discarded.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Probe p;
    Result r = p.vec(c.capacity, c.format, c.args);
    EXPECT_EQ(c.rc, r.rc);
    EXPECT_EQ(c.text, r.text);
    EXPECT_EQ(c.length, r.length);
    // Holds for failing rows as well, because each row has room for at least one unit.
    EXPECT_TRUE(r.terminated);
    EXPECT_TRUE(r.guardIntact);
  }
}

TEST_F(Format, LaterConversionsGetNoRoomAfterAnOverflow) {
  Probe p;
  // The literal alone overflows the 4 units. The formatter is still called, for the length it
  // reports, but with a room of 0 so that it cannot write after the cut.
  Result r = p.fmt(4, "abcdef%ri[1]", 1);
  EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, r.rc);
  ASSERT_EQ(1u, p.rec.calls.size());
  EXPECT_EQ(0u, p.rec.calls[0].room);

  p.rec.calls.clear();
  r = p.fmt(10, "ab%ri[1]", 1);
  ASSERT_EQ(1u, p.rec.calls.size());
  EXPECT_EQ(8u, p.rec.calls[0].room) << "the room includes the terminator's unit";
}

TEST_F(Format, ZeroCapacityOnlyMeasures) {
  Probe p;
  char xyz[] = "XYZ";
  void *args[] = {xyz, nullptr};
  size_t length = 0;
  // A null buffer is allowed here because a capacity of 0 leaves nothing to write. The length
  // comes out as 2 + 3 + 1 = 6.
  EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, GTvpFormatStringWithPassThru(nullptr, false, &p.table, nullptr,
                                                                  &length, nullptr, "ab%text[1]c", args));
  EXPECT_EQ(6u, length);
  Result r = p.vec(0, "", {});
  EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, r.rc) << "not even the terminator fits";
  EXPECT_EQ(0u, r.length);
  EXPECT_TRUE(r.untouched);
}

TEST_F(Format, MissingSlot) {
  std::u16string f = u"a%text[1]b%text[2]";
  GTParameter *params = nullptr;
  formTable t = probe::table();
  // Goes below the public entry points, which refuse a vector of the wrong length before the walk
  // starts. Only by calling the checker and the walker directly can a slot be missing during the
  // walk.
  ASSERT_EQ(GT_SUCCESS, checkSyntax(reinterpret_cast<const GTUChar *>(f.c_str()), &t, &params));
  // Sets by hand which slot position 2 reads, as no entry point has numbered the arguments here.
  params[1].argIndex = 1;
  char s[] = "s";
  // The number of leading slots that are present: with 0 the first conversion finds none, with 1
  // the second.
  for (size_t given : {0, 1}) {
    SCOPED_TRACE(given);
    void *slots[] = {s, nullptr};
    slots[given] = nullptr;
    Result r = run(kRoomy, [&](size_t *length, GTUChar *out) {
      return buildBuffer(nullptr, params, nullptr, nullptr, length, out,
                         reinterpret_cast<const GTUChar *>(f.c_str()), slots);
    });
    // By the time the second slot is found missing, "asb" comes before it in the text. The output
    // must still end up empty and terminated with length 0, unlike failures found before the walk,
    // which leave the buffer as it was.
    EXPECT_EQ(GT_ERR_BAD_ARGUMENT, r.rc);
    EXPECT_EQ(u"", r.text);
    EXPECT_EQ(0u, r.length);
  }
  // The checker hands over an allocated array, and its caller has to release it.
  ZED_free(params);
}

TEST_F(Format, VectorCountMustMatchTheSlots) {
  int32_t a = 1, b = 2, c = 3;
  struct Case {
    int line;
    const char *format;
    // The format "%num[1] %*num[2]" needs three entries: a value, a width and a value. One too few
    // and one too many are both refused, and the markers need none.
    std::vector<void *> args;
    int32_t rc;
  } cases[] = {
      {__LINE__, "%num[1] %*num[2]", {&a, &b, &c}, GT_SUCCESS},
      {__LINE__, "%num[1] %*num[2]", {&a, &b}, GT_ERR_BAD_ARGUMENT},
      {__LINE__, "%num[1] %*num[2]", {&a, &b, &c, &a}, GT_ERR_BAD_ARGUMENT},
      {__LINE__, "%num[1]%N[2]%O[3]", {&a}, GT_SUCCESS},
      {__LINE__, "plain", {}, GT_SUCCESS},
      {__LINE__, "plain", {&a}, GT_ERR_BAD_ARGUMENT},
      // A null string ends the vector early.
      {__LINE__, "%text[1]%num[2]", {nullptr, &a}, GT_ERR_BAD_ARGUMENT},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.line);
    Probe p;
    Result r = p.vec(kRoomy, k.format, k.args);
    EXPECT_EQ(k.rc, r.rc);
    if (k.rc != GT_SUCCESS) {
      // The count is checked before the walk, so neither the buffer nor the length has changed.
      EXPECT_TRUE(r.untouched);
      EXPECT_EQ(kRoomy, r.length);
    }
  }
  size_t length = kRoomy;
  GTUChar out[kRoomy];
  // A null vector stands for an empty one when the format takes no arguments.
  EXPECT_EQ(GT_SUCCESS, GTvpFormatString(nullptr, false, &length, out, "no args", nullptr));
  EXPECT_EQ(u"no args", U16(out));
}

TEST_F(Format, TypeListMustMatchArgCount) {
  const uint32_t twoInts[] = {ARG_INT, ARG_INT, 0};
  const uint32_t oneInt[] = {ARG_INT, 0};
  const GTFormatter forms[] = {
      {"wide", 0, 1, twoInts, probe::numFmt},   // one slot numbered, two fetched
      {"narrow", 0, 2, oneInt, probe::numFmt},   // two slots numbered, one fetched
      {"untyped", 0, 1, nullptr, probe::numFmt},
      {nullptr, 0, 0, nullptr, nullptr},
  };
  // Zeroed apart from the forms, so it is unindexed, has no next table and finds nothing but the
  // three forms above.
  formTable t{};
  t.forms = forms;
  int32_t v = 1;
  void *args[] = {&v, &v, &v, nullptr};
  for (const char *f : {"%wide[1]", "%narrow[1]", "%untyped[1]"}) {
    SCOPED_TRACE(f);
    Result r = run(kRoomy, [&](size_t *length, GTUChar *out) {
      // Three ints are passed, more than either the count or the list of a form asks for, so the
      // refusal cannot come from a shortage of arguments.
      return GTFormatStringWithPassThru(nullptr, false, &t, nullptr, length, out, f, 1, 2, 3);
    });
    EXPECT_EQ(GT_ERR_BAD_ARGUMENT, r.rc);
    EXPECT_TRUE(r.untouched);
    r = run(kRoomy, [&](size_t *length, GTUChar *out) {
      return GTvpFormatStringWithPassThru(nullptr, false, &t, nullptr, length, out, f, args);
    });
    EXPECT_EQ(GT_ERR_BAD_ARGUMENT, r.rc);
    size_t count = 0;
    // No arguments are involved here at all, which shows that the form itself is refused when the
    // format is checked.
    EXPECT_EQ(GT_ERR_BAD_ARGUMENT, GTDescribeFormat(f, &t, nullptr, &count));
  }
}

TEST_F(Format, FailuresBeforeOutputLeaveBufferAndLength) {
  Probe p;
  // "%text[2]" fails because nothing uses position 1: positions must run from 1 without gaps.
  // "%zz[1]" names a form that the probe table does not have, and a null format is reported as a
  // bad argument, not a bad format.
  struct Case {
    int line;
    const char *format;
    int32_t rc;
  } cases[] = {
      {__LINE__, "%d", GT_ERR_BAD_FORMAT},
      {__LINE__, "%text[2]", GT_ERR_BAD_FORMAT},
      {__LINE__, "%zz[1]", GT_ERR_BAD_FORMAT},
      {__LINE__, nullptr, GT_ERR_BAD_ARGUMENT},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Result r = p.fmt(kRoomy, c.format, "a");
    EXPECT_EQ(c.rc, r.rc);
    EXPECT_TRUE(r.untouched);
    EXPECT_EQ(kRoomy, r.length);
  }
  GTUChar out[4];
  EXPECT_EQ(GT_ERR_BAD_ARGUMENT, GTFormatString(nullptr, false, nullptr, out, "x"));
}

TEST_F(Format, FormatThatDoesNotConvert) {
  // Whatever GTUTF8ToUCS2 makes of broken UTF-8, the driver reports the
  // same: its code with the buffer untouched, or the converted text.
  for (const char *f : {"a\xC3", "\xFF\xFE", "\xED\xA0\x80", "ok\xF4\x90\x80\x80"}) {
    SCOPED_TRACE(f);
    GTUChar direct[16];
    size_t n = 16;
    // The direct conversion serves as the reference. It gets the same capacity as the call below,
    // and the strings hold no "%", so the driver has nothing to add to the converted text.
    int32_t conv = GTUTF8ToUCS2(f, &n, direct);
    Result r = run(16, [&](size_t *length, GTUChar *out) {
      return GTFormatString(nullptr, false, length, out, f);
    });
    EXPECT_EQ(conv, r.rc);
    if (conv != GT_SUCCESS) {
      EXPECT_TRUE(r.untouched);
      EXPECT_EQ(16u, r.length);
    } else {
      EXPECT_EQ(U16(direct, n), r.text);
    }
  }
}

// Uses TEST without the fixture that starts the library. The formats and arguments are valid, so
// the missing start is the only reason left for a call to fail.
TEST(FormatStopped, EveryEntryPointNeedsInit) {
  void *none[] = {nullptr};
  size_t count = 5;
  // One entry for each of the six formatting functions. A new entry point belongs in this list, or
  // its check for a started library goes untested.
  std::vector<std::function<int32_t(size_t *, GTUChar *)>> calls = {
      [](size_t *l, GTUChar *o) { return GTFormatString(nullptr, false, l, o, "x"); },
      [](size_t *l, GTUChar *o) {
        return GTFormatStringWithPassThru(nullptr, false, nullptr, nullptr, l, o, "x");
      },
      [](size_t *l, GTUChar *o) { return viaVFormatString(l, o, "x"); },
      [](size_t *l, GTUChar *o) { return viaVFormatStringWithPassThru(nullptr, nullptr, l, o, "x"); },
      [&](size_t *l, GTUChar *o) { return GTvpFormatString(nullptr, false, l, o, "x", none); },
      [&](size_t *l, GTUChar *o) {
        return GTvpFormatStringWithPassThru(nullptr, false, nullptr, nullptr, l, o, "x", none);
      },
  };
  for (size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(i);
    Result r = run(8, calls[i]);
    EXPECT_EQ(GT_ERR_NOT_INITIALIZED, r.rc);
    EXPECT_TRUE(r.untouched);
    EXPECT_EQ(8u, r.length);
  }
  EXPECT_EQ(GT_ERR_NOT_INITIALIZED, GTDescribeFormat("x", nullptr, nullptr, &count));
  // The describing function leaves its in-out count alone on failure, as the formatting functions
  // do with the length.
  EXPECT_EQ(5u, count);
}

TEST_F(Format, DescribeFormat) {
  GTConversionInfo info[8];
  size_t count = 8;
  // Entries come back sorted by position, not in text order, and "%%" takes no entry, so the count
  // drops from the capacity 8 to 4.
  ASSERT_EQ(GT_SUCCESS, GTDescribeFormat("%-5.*s[2] %N[1]x%O[3] %l[4] %%", nullptr, info, &count));
  ASSERT_EQ(4u, count);
  struct Want {
    uint32_t id;
    const char *name;
    int32_t argCount;
    const uint32_t *types;
    // -1 means not given and -2 means taken from an argument by "*", so the ".*" of "%-5.*s"
    // appears as -2 beside the literal width 5. A bare "%l" is described as "d" with both the long
    // and the 64-bit flag.
    int32_t width, precision, flags;
  } want[] = {
      {FT_ENCODE_ON, "N", 0, nullptr, -1, -1, 0},
      {FT_s, "s", 1, utf8StrList, 5, -2, FL_LEFT | FL_ENCODE},
      {FT_ENCODE_OFF, "O", 0, nullptr, -1, -1, 0},
      {FT_d, "d", 1, signedIntList, -1, -1, FL_LONG | FL_INT64},
  };
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(i + 1, info[i].position);
    EXPECT_EQ(want[i].id, static_cast<uint32_t>(info[i].id));
    EXPECT_STREQ(want[i].name, info[i].name);
    EXPECT_EQ(want[i].argCount, info[i].argCount);
    // Compares addresses, not contents: a built-in form reports the library's own type list, and a
    // marker reports none.
    EXPECT_EQ(want[i].types, info[i].argTypes);
    EXPECT_EQ(want[i].width, info[i].width);
    EXPECT_EQ(want[i].precision, info[i].precision);
    EXPECT_EQ(want[i].flags, info[i].flags);
  }

  // Fewer entries than positions: the first ones are filled, the count is
  // the full one.
  GTConversionInfo two[3];
  // A byte pattern the call would not leave behind by chance, so that a write to the third entry
  // can be seen although only two are offered.
  memset(two, 0x5A, sizeof two);
  count = 2;
  ASSERT_EQ(GT_SUCCESS, GTDescribeFormat("%d[3]%d[2]%c[1]", nullptr, two, &count));
  // The full count of 3 exceeds the 2 offered, although the call succeeds. A caller has to compare
  // the two to notice that entries are missing.
  EXPECT_EQ(3u, count);
  EXPECT_EQ(FT_c, two[0].id);
  EXPECT_EQ(FT_d, two[1].id);
  EXPECT_EQ(0x5A5A5A5Au, two[2].position) << "nothing past the given capacity";
  count = 0;
  ASSERT_EQ(GT_SUCCESS, GTDescribeFormat("no conversions", nullptr, nullptr, &count));
  EXPECT_EQ(0u, count);

  // Failures are those of the formatting functions; the count stays.
  formTable own = probe::table();
  count = 9;
  EXPECT_EQ(GT_ERR_BAD_FORMAT, GTDescribeFormat("%s[1]%s[1]", nullptr, info, &count));
  EXPECT_EQ(GT_ERR_BAD_FORMAT, GTDescribeFormat("%s[1]", &own, info, &count));
  EXPECT_EQ(GT_ERR_BAD_ARGUMENT, GTDescribeFormat(nullptr, nullptr, info, &count));
  EXPECT_EQ(GT_ERR_BAD_ARGUMENT, GTDescribeFormat("x", nullptr, info, nullptr));
  EXPECT_EQ(9u, count);
  count = 1;
  ASSERT_EQ(GT_SUCCESS, GTDescribeFormat("%text[1]", &own, info, &count));
  // A caller's form has no number of its own and is told apart by its name.
  EXPECT_EQ(FT_CUSTOM, info[0].id);
  EXPECT_STREQ("text", info[0].name);
}

}  // namespace

// End to end through the built-in formatters.
namespace {

// Escapes "<" and "&" for XML; reports the needed units when short.
int32_t escapeXml(const void *data, int32_t type, size_t *length, GTUChar *out) {
  // The type says how wide the data is: a terminated string, a single 16-bit unit or a single
  // byte. The byte is read as unsigned so that values above 0x7F are not sign-extended.
  std::u16string in;
  if (type == GT_ENC_UCS2STR)
    in = U16(static_cast<const GTUChar *>(data));
  else if (type == GT_ENC_UCHAR)
    in = std::u16string(1, static_cast<char16_t>(*static_cast<const GTUChar *>(data)));
  else
    in = std::u16string(1, static_cast<char16_t>(*static_cast<const unsigned char *>(data)));
  std::u16string s;
  // The whole escaped text is built before anything is written, so a short buffer learns the real
  // need: "a<b" takes 3 units but grows to 6 as "a&lt;b".
  for (char16_t c : in) s += c == u'<' ? u"&lt;" : c == u'&' ? u"&amp;" : std::u16string(1, c);
  return probe::emit(s, length, out) == GT_SUCCESS ? 0 : 1;
}

// The positions run in text order, so the argument lists below can be read from left to right
// along with the format. The closing "!" gives the walk literal text to handle after the last
// conversion.
const char kAllForms[] =
    "%d[1] %DND[2] %DNS[3] %DT[4] %D[5] %T[6] %u[7] %U[8] %o[9] %x[10] %X[11] %.2f[12] "
    "%c[13] %s[14] %E[15] %EID[16] %IP[17]!";

Result allForms(bool tags) {
  // The markup version is longer than kRoomy, hence the larger buffer.
  return run(4 * kRoomy, [&](size_t *length, GTUChar *out) {
    // The time strings are seconds since the start of 1970: 86399 is the last second of its first
    // day, 951782400 falls on the leap day of 2000, and 3661 is one hour, one minute and one
    // second.
    return GTFormatString(nullptr, tags, length, out, kAllForms, -42, W(u"admin.dept.hq"),
                          W(u"admin.dept.hq"), "86399", "951782400", "3661", 42u, W(u"wide"), 8u,
                          255u, 255u, 2.0 / 3, 'A', "h\xC3\xA9llo", "disk full", 0x1A2Bu, "10.0.0.1");
  });
}

TEST_F(Format, AllSeventeenFormsPlainAndMarkup) {
  Result plain = allForms(false);
  ASSERT_EQ(GT_SUCCESS, plain.rc);
  // "%IP" writes nothing, so only the space before it and the "!" remain at the end. "%DNS" turns
  // the dotted name round, while "%DND" leaves it as it is.
  std::u16string want =
      u"-42 admin.dept.hq hq/dept/admin 1/1/1970 23:59:59 2/29/2000 1:1:1 42 wide 10 ff FF 0.67 "
      u"A h\u00E9llo disk full 0X00001A2B !";
  EXPECT_EQ(want, plain.text) << Utf8(plain.text);
  EXPECT_EQ(want.size(), plain.length);

  Result markup = allForms(true);
  ASSERT_EQ(GT_SUCCESS, markup.rc);
  want = u"-42 <DN>admin.dept.hq</DN> <DN>hq/dept/admin</DN> "
         u"<date><year>1970</year><month>1</month><day>1</day></date> "
         u"<time><hour>23</hour><minute>59</minute><second>59</second></time> "
         u"<date><year>2000</year><month>2</month><day>29</day></date> "
         u"<time><hour>1</hour><minute>1</minute><second>1</second></time> "
         u"42 wide 10 ff FF 0.67 A h\u00E9llo <error>disk full</error> <EID>0X00001A2B</EID> !";
  EXPECT_EQ(want, markup.text) << Utf8(markup.text);

  // Two units short: the EID conversion (21 units) no longer fits, the
  // text after it is counted, and the needed length is the whole text's.
  // Measuring alone: capacity 0 and no buffer at all.
  size_t needed = 0;
  // The argument list is repeated in full in these calls because a variadic list cannot be stored
  // and passed again.
  EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL,
            GTFormatString(nullptr, true, &needed, nullptr, kAllForms, -42, W(u"admin.dept.hq"),
                           W(u"admin.dept.hq"), "86399", "951782400", "3661", 42u, W(u"wide"), 8u,
                           255u, 255u, 2.0 / 3, 'A', "h\xC3\xA9llo", "disk full", 0x1A2Bu, "10.0.0.1"));
  EXPECT_EQ(want.size(), needed);

  // The identifier starts 23 units before the end: its own 21 plus the 2 of " !". With a capacity
  // 2 below the text's length, exactly 21 units of room are left there, one fewer than it needs
  // with its terminator.
  Result tooShort = run(want.size() - 2, [&](size_t *length, GTUChar *out) {
    return GTFormatString(nullptr, true, length, out, kAllForms, -42, W(u"admin.dept.hq"),
                          W(u"admin.dept.hq"), "86399", "951782400", "3661", 42u, W(u"wide"), 8u,
                          255u, 255u, 2.0 / 3, 'A', "h\xC3\xA9llo", "disk full", 0x1A2Bu, "10.0.0.1");
  });
  EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, tooShort.rc);
  EXPECT_EQ(want.size(), tooShort.length);
  EXPECT_EQ(want.substr(0, want.size() - 23), tooShort.text) << "up to the EID conversion";
  EXPECT_TRUE(tooShort.guardIntact);
}

TEST_F(Format, EveryEntryPointGivesTheSameText) {
  formTable *shared = nullptr;
  ASSERT_EQ(GT_SUCCESS, GTGetBuiltInFormTable(0, &shared));
  // The text order differs from the position order, and position 4 takes two arguments, so an
  // entry point that fetched or numbered arguments in its own way would give another text.
  const char *f = "n=%-4d[2]|s=%s[1]|u=%.3U[3]|%*x[4]";
  int32_t n = 42, w = 4;
  uint32_t x = 255;
  char s[] = "hi";
  GTUChar u[] = {'w', 'i', 'd', 'e', 0};
  // The same arguments in vector form: strings are entered directly and integers by address, in
  // position order, with the width just before its value.
  void *args[] = {s, &n, u, &w, &x, nullptr};
  probe::Recorder context;
  std::vector<std::function<int32_t(size_t *, GTUChar *)>> calls = {
      [&](size_t *l, GTUChar *o) { return GTFormatString(nullptr, false, l, o, f, "hi", 42, u, 4, 255); },
      [&](size_t *l, GTUChar *o) {
        return GTFormatStringWithPassThru(nullptr, false, shared, &context, l, o, f, "hi", 42, u, 4, 255);
      },
      [&](size_t *l, GTUChar *o) { return viaVFormatString(l, o, f, "hi", 42, u, 4, 255); },
      [&](size_t *l, GTUChar *o) {
        // Passes no table, while the other pass-through calls use the shared one. Both must find
        // the built-in forms.
        return viaVFormatStringWithPassThru(nullptr, nullptr, l, o, f, "hi", 42, u, 4, 255);
      },
      [&](size_t *l, GTUChar *o) { return GTvpFormatString(nullptr, false, l, o, f, args); },
      [&](size_t *l, GTUChar *o) {
        return GTvpFormatStringWithPassThru(nullptr, false, shared, &context, l, o, f, args);
      },
  };
  for (size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(i);
    Result r = run(kRoomy, calls[i]);
    EXPECT_EQ(GT_SUCCESS, r.rc);
    EXPECT_EQ(u"n=42  |s=hi|u=wid|  ff", r.text);
    EXPECT_EQ(22u, r.length);
  }
}

TEST_F(Format, NullStringsFormatAsEmpty) {
  Result r = run(kRoomy, [](size_t *length, GTUChar *out) {
    // The casts matter, since a variadic call has no parameter type to convert a bare null to. The
    // width still applies to an empty string, so "%3s" gives three spaces.
    return GTFormatString(nullptr, false, length, out, "[%s[1]][%U[2]][%3s[3]]",
                          static_cast<const char *>(nullptr), static_cast<const GTUChar *>(nullptr),
                          static_cast<const char *>(nullptr));
  });
  EXPECT_EQ(GT_SUCCESS, r.rc);
  EXPECT_EQ(u"[][][   ]", r.text);
}

TEST_F(Format, EncoderEscapesOnlyInsideTheMarkedRegion) {
  // Positions 2 to 4 lie in the region and cover a UTF-8 string, a character and a wide string,
  // one for each kind of input the encoder handles. Position 6 lies outside, so "<raw>" must come
  // through unescaped.
  const char *f = "<b>%N[1]%s[2]%c[3]%U[4]%O[5]</b> %s[6]";
  auto fmt = [&](formTable *table) {
    return run(kRoomy, [&](size_t *length, GTUChar *out) {
      return GTFormatStringWithPassThru(nullptr, false, table, nullptr, length, out, f, "a<b", '&',
                                        W(u"x&y"), "<raw>");
    });
  };
  const std::u16string plain = u"<b>a<b&x&y</b> <raw>";
  const std::u16string escaped = u"<b>a&lt;b&amp;x&amp;y</b> <raw>";

  // Has to run before the registration below, as it checks the shared table while it has no
  // encoder.
  EXPECT_EQ(plain, fmt(&builtInFormTable).text) << "nothing registered yet";
  ASSERT_EQ(GT_SUCCESS, GTRegisterEncoder(escapeXml));
  Result r = run(kRoomy, [&](size_t *length, GTUChar *out) {
    return GTFormatString(nullptr, false, length, out, f, "a<b", '&', W(u"x&y"), "<raw>");
  });
  EXPECT_EQ(plain, r.text) << "without a table there is no encoder";
  formTable *shared = nullptr;
  ASSERT_EQ(GT_SUCCESS, GTGetBuiltInFormTable(0, &shared));
  EXPECT_EQ(escaped, fmt(shared).text);
  // Takes the encoder out of the shared table again, so the two checks below can only succeed
  // through the encoder set on the caller's own table.
  ASSERT_EQ(GT_SUCCESS, GTRegisterEncoder(nullptr));

  // A caller's table with the encoder of its own, in front of the shared
  // table, and a private copy given the encoder.
  formTable front{};
  front.encoder = escapeXml;
  front.next = &builtInFormTable;
  EXPECT_EQ(escaped, fmt(&front).text);
  formTable *copy = nullptr;
  ASSERT_EQ(GT_SUCCESS, GTGetBuiltInFormTable(GT_FORMTABLE_COPY | GT_FORMTABLE_STANDARD, &copy));
  copy->encoder = escapeXml;
  EXPECT_EQ(escaped, fmt(copy).text);
  EXPECT_EQ(GT_SUCCESS, GTFreeFormTable(copy));
}

// GTFormatString of the arguments into a roomy buffer.
#define FORMATTED(...)                                                 \
  [] {                                                                 \
    return run(kRoomy, [](size_t *l, GTUChar *o) {                     \
      return GTFormatString(nullptr, false, l, o, __VA_ARGS__);        \
    });                                                                \
  }

TEST_F(Format, FormatsAgainstExpectedText) {
  struct Case {
    int line;
    // FORMATTED expands to lambdas without captures, so a row can use constants and expressions
    // but no local variables. The arguments are evaluated when the row is called, not when the
    // table is built.
    std::function<Result()> call;
    // Null marks a row that must fail as a bad format. Sizes need care in the others: "%hd" keeps
    // the low 16 bits, so 0x1FFFF prints as -1; "%ld" and "%lu" stay at 32 bits, while "%l" and
    // "%ul" take 64. A width counts the sign, so "%06d" of -42 gives "-00042".
    const char *text;  // UTF-8 of the expected UCS-2 output
  } cases[] = {
      {__LINE__, FORMATTED("Gr\xC3\xB6\xC3\x9F" "e: %d[1] \xE2\x82\xAC", 12), "Gr\xC3\xB6\xC3\x9F" "e: 12 \xE2\x82\xAC"},
      {__LINE__, FORMATTED("\xF0\x9F\x98\x80=%s[1]", "\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80=\xF0\x9F\x98\x80"},
      {__LINE__, FORMATTED("%U[1]|%.1U[1]", W(u"\U0001F600")), nullptr},  // position used twice
      {__LINE__, FORMATTED("%U[1]", W(u"\U0001F600")), "\xF0\x9F\x98\x80"},
      {__LINE__, FORMATTED("50%% of %u[1]", 8u), "50% of 8"},
      {__LINE__, FORMATTED("%s[2] has %d[1] files", 3, "disk"), "disk has 3 files"},
      {__LINE__, FORMATTED("[%-6s[1]][%06d[2]][%+d[3]]", "ab", -42, 5), "[ab    ][-00042][+5]"},
      {__LINE__, FORMATTED("%hd[1]", 0x1FFFF), "-1"},
      {__LINE__, FORMATTED("%ld[1]", -5), "-5"},
      {__LINE__, FORMATTED("%l[1]", INT64_MIN), "-9223372036854775808"},
      {__LINE__, FORMATTED("%ul[1]", UINT64_MAX), "18446744073709551615"},
      {__LINE__, FORMATTED("%lu[1]", 0xFFFFFFFFu), "4294967295"},
      {__LINE__, FORMATTED("%#!X[1]", 0x800000000000ABull), "0X800000000000AB"},
      {__LINE__, FORMATTED("%#o[1]", 8u), "010"},
      {__LINE__, FORMATTED("%lc[1]%c[2]", 0x263A, 'x'), "\xE2\x98\xBA" "x"},
      {__LINE__, FORMATTED("%.3Lf[1] %f[2]", 2.5L, 0.5), "2.500 0.500000"},
      {__LINE__, FORMATTED("%*.*d[1]|%-*d[2]|", 6, 3, 7, 3, 1), "   007|1  |"},
      {__LINE__, FORMATTED("%N[1]<%s[2]>%O[3]", "a&b"), "<a&b>"},
      {__LINE__, FORMATTED("a%IP[1]b", "10.0.0.1"), "ab"},
      {__LINE__, FORMATTED("%EID[1]", 0xFFFFFFFFu), "0XFFFFFFFF"},
      {__LINE__, FORMATTED("%DNS[1] %DND[2]", W(u"CN=admin,OU=dept,O=hq"), W(u"hq/dept")), "hq/dept/admin dept.hq"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Result r = c.call();
    if (c.text == nullptr) {
      EXPECT_EQ(GT_ERR_BAD_FORMAT, r.rc);
      continue;
    }
    EXPECT_EQ(GT_SUCCESS, r.rc);
    EXPECT_EQ(c.text, Utf8(r.text));
    // Counted in UCS-2 units, not characters or UTF-8 bytes: a character beyond the 16-bit range
    // counts as two.
    EXPECT_EQ(r.text.size(), r.length);
  }
}

}  // namespace

namespace {

// Each thread keeps the formats it checked: repeating, alternating and
// crowding them out must never change a result, and a kept format still
// fails cleanly when its call cannot allocate.
TEST_F(Format, CheckedFormatsAreKeptWithoutChangingResults) {
  // Takes its two ints in position order, while the formats below print position 2 first: a is
  // shown in hexadecimal after b in decimal.
  auto text = [](const char *format, int a, int b) {
    return run(kRoomy, [&](size_t *length, GTUChar *out) {
      return GTFormatString(nullptr, false, length, out, format, a, b);
    });
  };
  // Twelve formats of equal length, more than a thread keeps, twice round.
  std::vector<std::string> formats;
  for (char c = 'a'; c < 'a' + 12; ++c)
    formats.push_back(std::string("<") + c + "> %d[2] %x[1]");
  // The second round meets formats that others may have crowded out in the meantime. Whether one
  // is found again or checked anew, its text must be the same as in the first round.
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < formats.size(); ++i) {
      SCOPED_TRACE(formats[i]);
      Result r = text(formats[i].c_str(), 255, static_cast<int>(i));
      ASSERT_EQ(GT_SUCCESS, r.rc);
      // For i = 2 this is "<c> 2 ff". The letter and the number both depend on i, so a result made
      // from another kept format of the same length would not match.
      std::string ascii = "<" + std::string(1, static_cast<char>('a' + i)) + "> " +
                          std::to_string(i) + " ff";
      std::u16string want(ascii.begin(), ascii.end());
      EXPECT_EQ(want, r.text) << Utf8(r.text);
    }
  }
  // The same bytes in a buffer of their own are the same format.
  std::string copy = formats[3];
  EXPECT_EQ(text(formats[3].c_str(), 1, 2).text, text(copy.c_str(), 1, 2).text);
  // A bad format is never kept: it fails every time.
  EXPECT_EQ(GT_ERR_BAD_FORMAT, text("%d[1] %d[3]", 1, 2).rc);
  EXPECT_EQ(GT_ERR_BAD_FORMAT, text("%d[1] %d[3]", 1, 2).rc);

  // A kept format's call allocates nothing while its argument copies fit
  // the room on the stack: it succeeds with every allocation failing.
  FaultReset reset;
  // Formats once beforehand, because the rounds above may have crowded this format out. Without it
  // the call under failing allocations might have to check the format again.
  ASSERT_EQ(GT_SUCCESS, text(formats[0].c_str(), 1, 2).rc);
  ZEDTest_Fail(ZEDTEST_MALLOC, 1, 0, 1);
  Result kept = text(formats[0].c_str(), 1, 2);
  EXPECT_EQ(GT_SUCCESS, kept.rc);
  EXPECT_EQ(u"<a> 2 1", kept.text);
  // Success alone could hide an allocation that failed and was worked around; a count of 0 shows
  // that none was tried.
  EXPECT_EQ(0u, ZEDTest_Calls(ZEDTEST_MALLOC));
  ZEDTest_Reset();

  // Copies that outgrow the room take a block, and a kept format still
  // fails cleanly when that block cannot be allocated.
  const std::string longText(2000, 'z');
  auto withString = [&] {
    return run(kRoomy, [&](size_t *length, GTUChar *out) {
      return GTFormatString(nullptr, false, length, out, "%.3s[1]", longText.c_str());
    });
  };
  // Makes sure that the format is already kept, so the failure provoked next comes from the
  // argument block and not from checking the format.
  ASSERT_EQ(GT_SUCCESS, withString().rc);
  ZEDTest_Fail(ZEDTEST_MALLOC, 1, 0, 0);
  Result failed = withString();
  EXPECT_EQ(GT_ERR_NO_MEMORY, failed.rc);
  // The block is needed before output starts, so even this failure leaves both buffer and length
  // alone.
  EXPECT_TRUE(failed.untouched);
  EXPECT_EQ(kRoomy, failed.length);
}

}  // namespace

namespace {

// literalRun reads eight, then four units a step, then one: a "%" at every
// offset, in runs of every length up to three steps of eight, is found
// where a plain scan finds it, and nothing past the end is read as text.
TEST(LiteralRun, FindsThePercentAtEveryOffset) {
  for (size_t n = 0; n <= 24; ++n) {
    // When at equals n, the run holds no "%" and the scan has to return the full length. With n at
    // 0 this also covers the empty run.
    for (size_t at = 0; at <= n; ++at) {
      SCOPED_TRACE(std::to_string(n) + " units, '%' at " + std::to_string(at));
      // The eight extra units also keep a full eight-unit read that begins before the end inside
      // the vector.
      std::vector<GTUChar> units(n + 8, '%');  // '%' past the end must not count
      // The filler is lower-case letters only, so the "%" placed at the chosen offset is the only
      // one within the run.
      for (size_t i = 0; i < n; ++i) units[i] = i == at ? '%' : static_cast<GTUChar>('a' + i % 26);
      EXPECT_EQ(at, literalRun(units.data(), units.data() + n));
    }
  }
}

TEST_F(Format, LiteralTextAroundConversionsOfEveryLength) {
  for (size_t n = 0; n <= 20; ++n) {
    SCOPED_TRACE(n);
    // The three lengths wrap at different points, so short and long runs meet in varying
    // combinations. For n = 9 they are 9, 2 and 4, and the result is nine "a", "7", "bb", "%" and
    // "cccc".
    std::string pre(n, 'a'), mid(n % 7, 'b'), post(n % 5, 'c');
    // The runs end in different ways: the first at a conversion, the second at an escaped percent
    // sign and the third at the end of the format. Each may be empty, which puts the conversion
    // directly before "%%".
    std::string f = pre + "%d[1]" + mid + "%%" + post;
    Result r = run(kRoomy, [&](size_t *length, GTUChar *out) {
      return GTFormatString(nullptr, false, length, out, f.c_str(), 7);
    });
    ASSERT_EQ(GT_SUCCESS, r.rc);
    EXPECT_EQ(pre + "7" + mid + "%" + post, Utf8(r.text));
  }
}

}  // namespace
