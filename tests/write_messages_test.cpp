// GTWriteMessages: whatever it writes, the loader loads back exactly (every
// text byte for byte, the header's fields, raw placeholders), also when
// the parser gets the document in tiny pieces; too small a buffer and bad
// arguments write nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "glot.h"
#include "test_support.h"
#include "xliff_support.h"

using namespace gtest_support;
using namespace xliff_support;

namespace {

// Checks that the catalog writer and the loader agree. Most tests pass messages to written, which
// calls GTWriteMessages once for the size and once for the document, save the result in a
// temporary file and load it again. The loaded table is then compared with the input, both with
// positions and in raw form, and is freed after each load. TheDocument compares the written bytes
// directly, and the last tests call the writer themselves to check sizes, refusals and untouched
// buffers.
class WriteMessages : public StartedLibrary {};

struct Message {
  uint32_t number;
  std::string text;
  std::vector<std::string> notes;
};

// The catalog the writer makes, or "<error N>".
std::string written(const GTCatalogHeader &h, const std::vector<Message> &ms) {
  // The writer's input only borrows pointers, to the texts and notes in ms and to these arrays.
  // The arrays are completed in a first loop, because adding a note can move an array whose
  // address was already taken.
  std::vector<std::vector<const char *>> notes;
  std::vector<GTCatalogMessage> in;
  for (const Message &m : ms) {
    notes.emplace_back();
    for (const std::string &n : m.notes) notes.back().push_back(n.c_str());
  }
  for (size_t i = 0; i < ms.size(); ++i)
    in.push_back({ms[i].number, ms[i].text.c_str(), notes[i].empty() ? nullptr : notes[i].data(), notes[i].size()});
  size_t size = 0;
  // With no buffer, "too small" is the expected answer and size receives the length needed. Any
  // other code means that the input was refused.
  int32_t rc = GTWriteMessages(&h, in.data(), in.size(), nullptr, &size);
  if (rc != GT_ERR_BUFFER_TOO_SMALL) return "<error " + std::to_string(rc) + ">";
  std::string out(size, '\0');
  rc = GTWriteMessages(&h, in.data(), in.size(), &out[0], &size);
  // The second call must fill exactly the length the first one announced. On an error the returned
  // text is no catalog, so the caller's load or comparison fails.
  if (rc != GT_SUCCESS || size != out.size()) return "<error " + std::to_string(rc) + ">";
  return out;
}

// The fields are language, product name and version. On loading, "de-AT" is split into language
// "de" and country "AT".
const GTCatalogHeader kHeader = {"de-AT", "Notes", "2.0"};

// What a raw load gives for a text: each conversion without its position.
struct Text {
  int line;
  std::string text;
  std::string raw;
};

// A position counts only after a conversion the loader knows, so the raw form of "%s[2]" is "%s",
// while "%Q[1]" stays whole. In "%%d[1]" the percent sign is escaped and "[1]" is plain text.
// "[01]" is read as a position, but "[0]" and "[x]" are not.
const std::vector<Text> &texts() {
  static const std::vector<Text> t = {
      {__LINE__, "", ""},
      {__LINE__, "plain", "plain"},
      {__LINE__, "In %s[2] warten %d[1] neue Nachrichten.", "In %s warten %d neue Nachrichten."},
      {__LINE__, "C:\\dir\\new", "C:\\dir\\new"},                 // backslashes the loader would read
      {__LINE__, "\\\\ \\n \\t \\r \\\" \\q \\", "\\\\ \\n \\t \\r \\\" \\q \\"},  // escapes as text
      {__LINE__, "tab\there\nline\r\nend", "tab\there\nline\r\nend"},
      {__LINE__, "\"quoted\" 'single'", "\"quoted\" 'single'"},
      {__LINE__, "<b>&amp; & ]]> </b>", "<b>&amp; & ]]> </b>"},
      {__LINE__, "100%% sure, %% left", "100%% sure, %% left"},
      {__LINE__, "%%d[1] %%%s[1]", "%%d[1] %%%s"},
      {__LINE__, "%-5.2f[1]|%*d[2]|%.*s[3]|%!x[4]|%ul[5]|%l[6]", "%-5.2f|%*d|%.*s|%!x|%ul|%l"},
      {__LINE__, "%N[1]<%s[2]>%O[3]", "%N<%s>%O"},
      {__LINE__, "%Q[1] of a caller's table", "%Q[1] of a caller's table"},  // no built-in form
      {__LINE__, "%<b>[1] %a\"b[2] %\\[3] %[4]", "%<b>[1] %a\"b[2] %\\[3] %[4]"},
      {__LINE__, "% d[01]", "% d"},
      {__LINE__, "broken %[1] % %d %s[x] %s[0] %", "broken %[1] % %d %s[x] %s[0] %"},
      {__LINE__, "Caf\xC3\xA9 \xE7\x8C\xAB \xF0\x9F\x98\x80 %s[1]\xC2\x85\x7F", "Caf\xC3\xA9 \xE7\x8C\xAB \xF0\x9F\x98\x80 %s\xC2\x85\x7F"},
      {__LINE__, "\xF0\x9F\x98\x80%s[1]", "\xF0\x9F\x98\x80%s"},    // a pair of units before a conversion
  };
  return t;
}

TEST_F(WriteMessages, TextsLoadBackExactly) {
  std::vector<Message> ms;
  uint32_t n = 1;
  // Numbers start at 3 and go up by two, which leaves a gap before each message.
  for (const Text &t : texts()) ms.push_back({n += 2, t.text, {}});
  TempFile f(written(kHeader, ms));
  for (Feed feed : {passFeed, piecesOf(kXliffChunk)}) {
    // Sets how the parser is fed for as long as it is in scope, so it has to surround both loads.
    PassPieces pieces(feed);
    for (bool raw : {false, true}) {
      MessageTable *t = nullptr;
      ASSERT_EQ(GT_SUCCESS, raw ? GTLoadRawMessages(f.path(), &t) : GTLoadMessages(f.path(), &t));
      EXPECT_STREQ("Notes", t->productName);
      EXPECT_STREQ("2.0", t->productVersion);
      EXPECT_STREQ("de", t->language);
      EXPECT_STREQ("AT", t->country);
      // msgCount is the highest message number, not the number of messages: the 18 texts end at
      // number 37.
      EXPECT_EQ(n, t->msgCount);
      for (size_t i = 0; i < texts().size(); ++i) {
        SCOPED_TRACE(texts()[i].line);
        EXPECT_EQ(raw ? texts()[i].raw : texts()[i].text, msg(t, ms[i].number));
        // The number just below each message was never written, so looking it up must find
        // nothing.
        EXPECT_EQ("<null>", msg(t, ms[i].number - 1));
      }
      EXPECT_EQ(GT_SUCCESS, GTFreeMessages(t));
    }
  }
}

// Long texts put escapes, references and placeholders across the
// boundaries of the loader's reads, whole and piece by piece.
TEST_F(WriteMessages, LongTextsAcrossPieces) {
  std::string text;
  // Each round adds 12 bytes and then 0 to 6 fillers. The changing length shifts the escapes,
  // references and placeholders, so that they meet the read boundaries at different points.
  for (int i = 0; i < 200; ++i) text += "a\\<&\t\xC3\xA9%s[1]" + std::string(static_cast<size_t>(i % 7), 'x');
  TempFile f(written(kHeader, {{1, text, {}}, {2, text + "%%", {}}}));
  for (Feed feed : {passFeed, piecesOf(kXliffChunk)}) {
    PassPieces pieces(feed);
    MessageTable *t = nullptr;
    ASSERT_EQ(GT_SUCCESS, GTLoadMessages(f.path(), &t));
    EXPECT_EQ(text, msg(t, 1));
    EXPECT_EQ(text + "%%", msg(t, 2));
    EXPECT_EQ(GT_SUCCESS, GTFreeMessages(t));
  }
}

TEST_F(WriteMessages, HeaderFieldsLoadBack) {
  struct Row {
    int line;
    GTCatalogHeader header;
    const char *language, *country;
  };
  // Both "-" and "_" separate language and country, and without either the country is empty. The
  // tab, line feed and carriage return in a version survive only as character references, because
  // XML turns raw ones in an attribute into spaces.
  const Row rows[] = {
      {__LINE__, {"en", "glot", "1"}, "en", ""},
      {__LINE__, {"zh_TW", "A & B <\"C\">", "1.0\tbeta\nrc\r1"}, "zh", "TW"},
      {__LINE__, {"&<", "Caf\xC3\xA9", "\xE7\x8C\xAB"}, "&<", ""},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    TempFile f(written(r.header, {{1, "x", {}}}));
    MessageTable *t = nullptr;
    ASSERT_EQ(GT_SUCCESS, GTLoadMessages(f.path(), &t));
    EXPECT_STREQ(r.header.productName, t->productName);
    EXPECT_STREQ(r.header.productVersion, t->productVersion);
    EXPECT_STREQ(r.language, t->language);
    EXPECT_STREQ(r.country, t->country);
    // The version probe accepts at most 19 bytes, so the versions in the rows must stay within
    // that. The longest one has 13.
    char version[GT_MSG_VERSION_MAX];
    EXPECT_EQ(GT_SUCCESS, GTGetMsgFileVer(f.path(), version));
    EXPECT_STREQ(r.header.productVersion, version);
    EXPECT_EQ(GT_SUCCESS, GTFreeMessages(t));
  }
}

// The dialect as written, notes included (characters XML cannot hold in a
// note become spaces), messages in the order given.
TEST_F(WriteMessages, TheDocument) {
  // "%s[2]" becomes an x element with the position as id and the conversion as ts. In the text, a
  // backslash is doubled and a line feed is written as \n, while "100%%" stays as it is. In the
  // note, byte 0x01 becomes a space but the tab is kept.
  EXPECT_EQ(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<xliff version=\"1.2\">\n"
      "  <file source-language=\"de-AT\" product-name=\"Notes\" product-version=\"2.0\">\n"
      "    <header/>\n"
      "    <body>\n"
      "      <trans-unit id=\"9\">\n"
      "        <source>In <x id=\"2\" ts=\"%s\"/> warten <x id=\"1\" ts=\"%-3d\"/> \\\\ 100%% &lt;\\n</source>\n"
      "        <note>id: inbox</note>\n"
      "        <note>a b &amp; c\td</note>\n"
      "      </trans-unit>\n"
      "      <trans-unit id=\"2\">\n"
      "        <source></source>\n"
      "      </trans-unit>\n"
      "    </body>\n"
      "  </file>\n"
      "</xliff>\n",
      written(kHeader, {{9, "In %s[2] warten %-3d[1] \\ 100%% <\n", {"id: inbox", "a\x01" "b & c\td"}}, {2, "", {}}}));
  // No messages at all is valid input and gives a complete document with an empty body.
  EXPECT_EQ(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xliff version=\"1.2\">\n"
      "  <file source-language=\"de-AT\" product-name=\"Notes\" product-version=\"2.0\">\n"
      "    <header/>\n    <body>\n    </body>\n  </file>\n</xliff>\n",
      written(kHeader, {}));
}

TEST_F(WriteMessages, TooSmallWritesNothing) {
  const GTCatalogMessage m = {1, "%s[1] and more", nullptr, 0};
  size_t needed = 0;
  ASSERT_EQ(GT_ERR_BUFFER_TOO_SMALL, GTWriteMessages(&kHeader, &m, 1, nullptr, &needed));
  std::string out(needed + 8, '#');
  // needed - 1 is the closest miss: a single missing byte must still leave the whole buffer alone.
  for (size_t room : {size_t{0}, size_t{1}, needed - 1}) {
    SCOPED_TRACE(room);
    size_t size = room;
    EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, GTWriteMessages(&kHeader, &m, 1, &out[0], &size));
    // Whatever room was offered, a refusal reports the full length, so a caller can allocate that
    // much and call again.
    EXPECT_EQ(needed, size);
    EXPECT_EQ(std::string(needed + 8, '#'), out);
  }
  size_t size = needed + 8;
  ASSERT_EQ(GT_SUCCESS, GTWriteMessages(&kHeader, &m, 1, &out[0], &size));
  EXPECT_EQ(needed, size);
  // The document gets no terminating zero: the byte right after it is still '#'. Callers have to
  // use size for its length.
  EXPECT_EQ(std::string(8, '#'), out.substr(needed)) << "nothing past the document";
  size = needed;
  EXPECT_EQ(GT_SUCCESS, GTWriteMessages(&kHeader, &m, 1, &out[0], &size)) << "exactly the room";
}

TEST_F(WriteMessages, BadArgumentsWriteNothing) {
  const char *const note[] = {"n"};
  // A note count of 1 is refused both when the array is null and when the array holds a null
  // pointer.
  const char *const nullNote[] = {nullptr};
  const GTCatalogMessage ok = {1, "ok", nullptr, 0};
  struct Row {
    int line;
    GTCatalogHeader header;
    std::vector<GTCatalogMessage> messages;
  };
  // "e", "eng" and "en-US-x" fail as language codes. Number 0 is refused, and so is 2147483648,
  // one more than a signed 32-bit integer holds. Texts must be well-formed UTF-8 made of
  // characters XML 1.0 allows, which rules out overlong forms, surrogates, cut sequences, U+FFFE
  // and most control characters. In the last row the fault is in the third message, and the two
  // good ones before it are not written either.
  const Row rows[] = {
      {__LINE__, {nullptr, "p", "1"}, {ok}},
      {__LINE__, {"en", nullptr, "1"}, {ok}},
      {__LINE__, {"en", "p", nullptr}, {ok}},
      {__LINE__, {"e", "p", "1"}, {ok}},
      {__LINE__, {"eng", "p", "1"}, {ok}},
      {__LINE__, {"en-US-x", "p", "1"}, {ok}},
      {__LINE__, {"en", "", "1"}, {ok}},
      {__LINE__, {"en", "p", ""}, {ok}},
      {__LINE__, {"en", "p\x01", "1"}, {ok}},
      {__LINE__, {"en", "p", "\xC3"}, {ok}},
      {__LINE__, {"\xC3\xA9", "p", "1"}, {{1, "ok", nullptr, 0}, {1, "again", nullptr, 0}}},  // twice
      {__LINE__, {"en", "p", "1"}, {{0, "zero", nullptr, 0}}},
      {__LINE__, {"en", "p", "1"}, {{2147483648u, "too large", nullptr, 0}}},
      {__LINE__, {"en", "p", "1"}, {ok, {7, nullptr, nullptr, 0}}},
      {__LINE__, {"en", "p", "1"}, {{1, "bell \a", nullptr, 0}}},
      {__LINE__, {"en", "p", "1"}, {{1, "nonchar \xEF\xBF\xBE", nullptr, 0}}},
      {__LINE__, {"en", "p", "1"}, {{1, "nonchar \xEF\xBF\xBF", nullptr, 0}}},
      {__LINE__, {"en", "p", "1"}, {{1, "overlong \xC0\xAF", nullptr, 0}}},
      {__LINE__, {"en", "p", "1"}, {{1, "surrogate \xED\xA0\x80", nullptr, 0}}},
      {__LINE__, {"en", "p", "1"}, {{1, "cut \xE7\x8C", nullptr, 0}}},
      {__LINE__, {"en", "p", "1"}, {{1, "notes", nullptr, 1}}},
      {__LINE__, {"en", "p", "1"}, {{1, "notes", nullNote, 1}}},
      {__LINE__, {"en", "p", "1"}, {{1, "notes", note, 1}, {2, "bad note", nullptr, 0}, {3, "\x7F\x02", note, 1}}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    char out[8] = "#######";
    size_t size = sizeof out;
    EXPECT_EQ(GT_ERR_BAD_ARGUMENT, GTWriteMessages(&r.header, r.messages.data(), r.messages.size(), out, &size));
    // Unlike a buffer that is too small, a bad argument leaves size as it was, so size means
    // something only after the code has been checked.
    EXPECT_EQ(sizeof out, size);
    EXPECT_STREQ("#######", out);
  }
  size_t size = 0;
  // A valid call with no buffer would answer "too small", so these results show that the arguments
  // are checked first.
  EXPECT_EQ(GT_ERR_BAD_ARGUMENT, GTWriteMessages(nullptr, &ok, 1, nullptr, &size));
  EXPECT_EQ(GT_ERR_BAD_ARGUMENT, GTWriteMessages(&kHeader, &ok, 1, nullptr, nullptr));
  EXPECT_EQ(GT_ERR_BAD_ARGUMENT, GTWriteMessages(&kHeader, nullptr, 1, nullptr, &size));
  EXPECT_EQ(0u, size);
  // A null message array is accepted when the count is 0, but not with the count of 1 used above.
  EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, GTWriteMessages(&kHeader, nullptr, 0, nullptr, &size));
  // A note may hold what a text may not; it is written as spaces.
  const char *const odd[] = {"bell \a, \xEF\xBF\xBF"};
  const GTCatalogMessage withOdd = {1, "ok", odd, 1};
  // Here "too small" means that the note was accepted and the document measured.
  EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, GTWriteMessages(&kHeader, &withOdd, 1, nullptr, &size));
}

// Writing needs no start-up; loading what was written does.
TEST(WriteMessagesStopped, NeedsNoStartUp) {
  // TEST without the fixture leaves the library stopped. Asking for the size is enough, since the
  // answer is a length and not a refusal.
  const GTCatalogMessage m = {1, "x", nullptr, 0};
  size_t size = 0;
  EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, GTWriteMessages(&kHeader, &m, 1, nullptr, &size));
  EXPECT_GT(size, 0u);
}

}  // namespace
