// The ready-made encoders: escapes, data types and the room protocol.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "glot.h"
#include "test_support.h"

using gtest_support::U16;
using gtest_support::W;

namespace {

struct Encoded {
  int32_t rc;
  size_t length;
  std::u16string text;  // the units written (length units on success)
};

// Runs an encoder on a UCS-2 string with the given room; the buffer has
// guard units behind the room that must stay untouched.
Encoded run(GTEncodeFn fn, const void *data, int32_t type, size_t room) {
  std::vector<GTUChar> buf(room + 4, 0xBEEF);
  size_t length = room;
  int32_t rc = fn(data, type, &length, buf.data());
  for (size_t i = room; i < buf.size(); ++i) EXPECT_EQ(0xBEEF, buf[i]) << "unit " << i;
  size_t shown = rc == GT_SUCCESS ? length : 0;
  return {rc, length, U16(buf.data(), shown)};
}

struct Case {
  int line;
  GTEncodeFn fn;
  const char16_t *in;
  const char16_t *out;
};

const Case kStrings[] = {
    {__LINE__, GTEncodeXMLText, u"plain", u"plain"},
    {__LINE__, GTEncodeXMLText, u"", u""},
    {__LINE__, GTEncodeXMLText, u"a<b>&c", u"a&lt;b&gt;&amp;c"},
    {__LINE__, GTEncodeXMLText, u"\"it's\"", u"\"it's\""},
    {__LINE__, GTEncodeXMLText, u"t\tl\nc\r", u"t\tl\nc\r"},
    {__LINE__, GTEncodeXMLText, u"\x01x\x1F", u"\xFFFDx\xFFFD"},
    {__LINE__, GTEncodeXMLText, u"\xFFFE\xFFFF", u"\xFFFD\xFFFD"},
    {__LINE__, GTEncodeXMLText, u"\xD83D\xDE00", u"\xD83D\xDE00"},  // a pair stays
    {__LINE__, GTEncodeXMLText, u"a\xD83D" u"b\xDE00", u"a\xFFFD" u"b\xFFFD"},
    {__LINE__, GTEncodeXMLText, u"caf\x00E9", u"caf\x00E9"},
    {__LINE__, GTEncodeXMLAttr, u"a<b>&c", u"a&lt;b&gt;&amp;c"},
    {__LINE__, GTEncodeXMLAttr, u"\"it's\"", u"&quot;it&apos;s&quot;"},
    {__LINE__, GTEncodeXMLAttr, u"t\tl\nc\r", u"t&#9;l&#10;c&#13;"},
    {__LINE__, GTEncodeXMLAttr, u"\x02", u"\xFFFD"},
    {__LINE__, GTEncodeJSON, u"plain <&> 'x'", u"plain <&> 'x'"},
    {__LINE__, GTEncodeJSON, u"say \"hi\"\\", u"say \\\"hi\\\"\\\\"},
    {__LINE__, GTEncodeJSON, u"\b\f\n\r\t", u"\\b\\f\\n\\r\\t"},
    {__LINE__, GTEncodeJSON, u"\x01\x1F\x7F", u"\\u0001\\u001f\x7F"},
    {__LINE__, GTEncodeJSON, u"\xD83D\xDE00", u"\xD83D\xDE00"},
    {__LINE__, GTEncodeJSON, u"\xDE00x\xD83D", u"\\ude00x\\ud83d"},
    {__LINE__, GTEncodeJSON, u"/", u"/"},
};

}  // namespace

TEST(Encoders, EscapeStrings) {
  for (const Case &c : kStrings) {
    SCOPED_TRACE(c.line);
    Encoded e = run(c.fn, c.in, GT_ENC_UCS2STR, 64);
    EXPECT_EQ(GT_SUCCESS, e.rc);
    EXPECT_EQ(std::u16string(c.out), e.text);
    EXPECT_EQ(std::u16string(c.out).size(), e.length);
  }
}

// The room is exact: a text that fills it succeeds, one unit less fails
// with the needed count and writes nothing past the room, only whole
// escapes. Every room from 0 upwards is tried.
TEST(Encoders, RoomProtocol) {
  for (const Case &c : kStrings) {
    SCOPED_TRACE(c.line);
    const size_t need = std::u16string(c.out).size();
    for (size_t room = 0; room <= need; ++room) {
      SCOPED_TRACE(room);
      Encoded e = run(c.fn, c.in, GT_ENC_UCS2STR, room);
      EXPECT_EQ(need, e.length);
      EXPECT_EQ(room == need ? GT_SUCCESS : GT_ERR_BUFFER_TOO_SMALL, e.rc);
    }
  }
}

TEST(Encoders, OverflowLeavesAPrefixOfWholeEscapes) {
  std::vector<GTUChar> buf(16, 0xBEEF);
  size_t length = 6;  // "a&lt;" fits, "&gt;" does not
  EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, GTEncodeXMLText(W(u"a<>b"), GT_ENC_UCS2STR, &length, buf.data()));
  EXPECT_EQ(10u, length);
  EXPECT_EQ(u"a&lt;", U16(buf.data(), 5));
  EXPECT_EQ(0xBEEF, buf[5]);  // nothing of the next escape
}

TEST(Encoders, SingleCharacters) {
  struct Row {
    int line;
    GTEncodeFn fn;
    int32_t type;
    GTUChar unit;  // the value handed over, as the type stores it
    const char16_t *out;
  } rows[] = {
      {__LINE__, GTEncodeXMLText, GT_ENC_UCHAR, '<', u"&lt;"},
      {__LINE__, GTEncodeXMLText, GT_ENC_UCHAR, 0x263A, u"\x263A"},
      {__LINE__, GTEncodeXMLText, GT_ENC_UCHAR, 0xD800, u"\xFFFD"},  // alone, never paired
      {__LINE__, GTEncodeJSON, GT_ENC_UCHAR, 0xDC00, u"\\udc00"},
      {__LINE__, GTEncodeXMLAttr, GT_ENC_CHAR, '\'', u"&apos;"},
      {__LINE__, GTEncodeJSON, GT_ENC_CHAR, '"', u"\\\""},
      {__LINE__, GTEncodeXMLText, GT_ENC_CHAR, 'A', u"A"},
      {__LINE__, GTEncodeXMLText, GT_ENC_CHAR, 0xE9, u"\x00E9"},  // a byte is Latin-1
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    GTUChar unit = r.unit;
    unsigned char byte = static_cast<unsigned char>(r.unit);
    const void *data = r.type == GT_ENC_CHAR ? static_cast<const void *>(&byte) : &unit;
    Encoded e = run(r.fn, data, r.type, 8);
    EXPECT_EQ(GT_SUCCESS, e.rc);
    EXPECT_EQ(std::u16string(r.out), e.text);
  }
}

// A single unit must not read past itself: the data is one unit, not a
// string, so a following '<' is never seen.
TEST(Encoders, SingleUnitReadsOnlyOneUnit) {
  const GTUChar two[] = {'x', '<', 0};
  Encoded e = run(GTEncodeXMLText, two, GT_ENC_UCHAR, 8);
  EXPECT_EQ(GT_SUCCESS, e.rc);
  EXPECT_EQ(u"x", e.text);
}

TEST(Encoders, BadArguments) {
  GTUChar buf[8];
  for (GTEncodeFn fn : {GTEncodeXMLText, GTEncodeXMLAttr, GTEncodeJSON}) {
    size_t length = 8;
    EXPECT_EQ(GT_ERR_BAD_ARGUMENT, fn(W(u"x"), 3, &length, buf));
    EXPECT_EQ(0u, length);
    length = 8;
    EXPECT_EQ(GT_ERR_BAD_ARGUMENT, fn(W(u"x"), -1, &length, buf));
    length = 8;
    EXPECT_EQ(GT_ERR_BAD_ARGUMENT, fn(nullptr, GT_ENC_UCS2STR, &length, buf));
    EXPECT_EQ(0u, length);
    length = 8;
    EXPECT_EQ(GT_ERR_BAD_ARGUMENT, fn(W(u"x"), GT_ENC_UCS2STR, &length, nullptr));
    EXPECT_EQ(GT_ERR_BAD_ARGUMENT, fn(W(u"x"), GT_ENC_UCS2STR, nullptr, buf));
    // No room and no buffer is a plain measurement.
    length = 0;
    EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, fn(W(u"x"), GT_ENC_UCS2STR, &length, nullptr));
    EXPECT_EQ(1u, length);
  }
}

// Through the engine: only values inside %N...%O are encoded, never the
// literal text, and the formatters' width, precision and room protocol
// hold with an encoder in the chain.
namespace {

struct Formatted {
  int32_t rc;
  size_t length;
  std::u16string text;
};

template <typename... Args>
Formatted formatWith(GTEncodeFn fn, size_t capacity, const char *format, Args... args) {
  formTable *builtIn = nullptr;
  EXPECT_EQ(GT_SUCCESS, GTGetBuiltInFormTable(0, &builtIn));
  formTable head{};  // no forms of its own: names resolve in the built-in table
  head.encoder = fn;
  head.next = builtIn;
  std::vector<GTUChar> buf(capacity + 2, 0xBEEF);
  size_t length = capacity;
  int32_t rc = GTFormatStringWithPassThru(nullptr, false, &head, nullptr, &length, buf.data(),
                                          format, args...);
  EXPECT_EQ(0xBEEF, buf[capacity]) << "written past the capacity";
  return {rc, length, U16(buf.data())};
}

}  // namespace

TEST(EncodersInTheEngine, OnlyMarkedValuesAreEncoded) {
  gtest_support::Library lib;
  ASSERT_EQ(GT_SUCCESS, lib.rc);
  struct Row {
    int line;
    GTEncodeFn fn;
    const char *format;
    const char16_t *out;
  } rows[] = {
      {__LINE__, GTEncodeXMLText, "<%N[1]%s[2]%O[3]> & %s[4]", u"<a&lt;b&amp;\"> & a<b&\""},
      {__LINE__, GTEncodeXMLAttr, "<%N[1]%s[2]%O[3]> & %s[4]", u"<a&lt;b&amp;&quot;> & a<b&\""},
      {__LINE__, GTEncodeJSON, "\"%N[1]%s[2]%O[3]\" %s[4]", u"\"a<b&\\\"\" a<b&\""},
      // Width and precision count the encoded units.
      {__LINE__, GTEncodeXMLText, "[%N[1]%14s[2]%O[3]]%s[4]", u"[  a&lt;b&amp;\"]a<b&\""},
      {__LINE__, GTEncodeXMLText, "[%N[1]%-14s[2]%O[3]]%s[4]", u"[a&lt;b&amp;\"  ]a<b&\""},
      {__LINE__, GTEncodeXMLText, "[%N[1]%.5s[2]%O[3]]%s[4]", u"[a&lt;]a<b&\""},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    Formatted f = formatWith(r.fn, 64, r.format, "a<b&\"", "a<b&\"");
    EXPECT_EQ(GT_SUCCESS, f.rc);
    EXPECT_EQ(std::u16string(r.out), f.text);
  }
}

TEST(EncodersInTheEngine, Characters) {
  gtest_support::Library lib;
  ASSERT_EQ(GT_SUCCESS, lib.rc);
  Formatted f = formatWith(GTEncodeXMLText, 32, "%N[1]%c[2]%lc[3]%3c[4]%O[5]", '&', 0x3C, '>');
  EXPECT_EQ(GT_SUCCESS, f.rc);
  EXPECT_EQ(u"&amp;&lt;&gt;", f.text);  // a width below the escape's length adds nothing
}

// Every capacity from 1 up: too small reports the whole length, and that
// length + 1 always suffices.
TEST(EncodersInTheEngine, RoomProtocolEndToEnd) {
  gtest_support::Library lib;
  ASSERT_EQ(GT_SUCCESS, lib.rc);
  const char *format = "x%N[1]%s[2]%O[3]y%s[4]";
  const std::u16string whole = u"x&lt;&amp;&gt;y<&>";
  for (size_t capacity = 1; capacity <= whole.size() + 1; ++capacity) {
    SCOPED_TRACE(capacity);
    Formatted f = formatWith(GTEncodeXMLText, capacity, format, "<&>", "<&>");
    EXPECT_EQ(whole.size(), f.length);
    if (capacity > whole.size()) {
      EXPECT_EQ(GT_SUCCESS, f.rc);
      EXPECT_EQ(whole, f.text);
    } else {
      EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, f.rc);
      EXPECT_EQ(whole.substr(0, f.text.size()), f.text);  // a terminated prefix
    }
  }
}
