// The XLIFF loader: structure rules, measuring and filling, escapes,
// encodings, chunk boundaries, hostile files and every failure path.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/glot_internal.h"
#include "catalog/msgtable.h"
#include "test_support.h"
#include "catalog/xliff_read.h"
#include "xliff_support.h"

using namespace gtest_support;
using namespace xliff_support;

// A 16 GiB block that the platform cannot get must come back as null (and
// GT_ERR_NO_MEMORY), also under AddressSanitizer, which would abort instead.
extern "C" const char *__asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

// A marker address that is neither null nor a real table, and is only compared, not dereferenced.
// Placed in the output pointer before a call, it separates three outcomes: still the marker means
// the load stopped before writing to it, null means the load had got as far as clearing it, and
// anything else is a table.
MessageTable *const kUntouched = reinterpret_cast<MessageTable *>(0x1234);

// Every test runs on a started library and must give back every block and
// file it took, and leave the registry as it found it.
class Loader : public xliff_support::StartedLibrary {
 protected:
  // Loads a file that must load; the table is freed by GTClean at the end.
  MessageTable *load(const std::string &path, bool raw = false) {
    // Starts at null so that a failed load hands null to the caller. The check below is an EXPECT
    // because gtest's fatal ASSERT needs a function returning void. It does not stop the test, so
    // callers check the pointer themselves before they use it.
    MessageTable *t = nullptr;
    int32_t rc = raw ? GTLoadRawMessages(path.c_str(), &t) : GTLoadMessages(path.c_str(), &t);
    EXPECT_EQ(GT_SUCCESS, rc) << path;
    return t;
  }
};

// A failed load registered nothing and kept no block of its own.
void expectNothingLeft(int64_t blocksBefore, int32_t tablesBefore) {
  // Both arguments are counts taken before the load. Comparing against them, rather than against
  // zero, lets the check run while other tables are still loaded.
  EXPECT_EQ(blocksBefore, liveBlocks());
  EXPECT_EQ(tablesBefore, msgTableList->TableCount());
}

TEST_F(Loader, NormalAndRawModeStoreTheCatalog) {
  struct Row {
    uint32_t number;
    std::string normal, raw;
  };
  // A placeholder is stored as its ts text followed by the id in brackets in normal mode, as in
  // "%s[1]", and as the ts text alone in raw mode. Numbers 4 and 5 differ on purpose: 4 has no
  // message and reads "<null>", while 5 is a message with an empty text. Numbers 8 and 0 lie just
  // outside the range 1 to 7 and give the error text.
  const std::vector<Row> rows = {
      {1, "Hello, world", "Hello, world"},
      {2, "Copying %s[1] to %s[2] failed", "Copying %s to %s failed"},
      {3, "Line one\nline two\ttabbed \"quoted\" \\n \\q end\\",
       "Line one\nline two\ttabbed \"quoted\" \\n \\q end\\"},
      {4, "<null>", "<null>"},
      {5, "", ""},
      {6, "Caf\xC3\xA9 <&> \xE2\x98\xBA", "Caf\xC3\xA9 <&> \xE2\x98\xBA"},
      {7, "Text%d[1]after", "Text%dafter"},
      {8, "<error -7994>", "<error -7994>"},
      {0, "<error -7994>", "<error -7994>"},
  };
  MessageTable *normal = load(dataPath("ok_basic.xlf"));
  MessageTable *raw = load(dataPath("ok_basic.xlf"), true);
  ASSERT_TRUE(normal && raw);
  EXPECT_NE(normal, raw) << "every load makes a table of its own";
  for (const Row &r : rows) {
    SCOPED_TRACE(r.number);
    EXPECT_EQ(r.normal, msg(normal, r.number));
    EXPECT_EQ(r.raw, msg(raw, r.number));
  }
  for (MessageTable *t : {normal, raw}) {
    EXPECT_STREQ("glot", t->productName);
    EXPECT_STREQ("1.0", t->productVersion);
    // Compares four bytes, the three written ones and the literal's own terminator, so the zero
    // padding behind "en" is checked as well as the letters. The country field must be four zero
    // bytes when the file names no country.
    EXPECT_EQ(0, memcmp(t->language, "en\0", 4));
    EXPECT_EQ(0, memcmp(t->country, "\0\0\0", 4));
    EXPECT_EQ(7u, t->msgCount);
    // Messages are numbered from 1, so slot 0 exists but stays null. The array thus has msgCount +
    // 1 slots, 8 here.
    EXPECT_EQ(nullptr, t->msgArray[0]);
  }
  EXPECT_EQ(GT_SUCCESS, GTFreeMessages(normal));
  EXPECT_EQ(GT_SUCCESS, GTFreeMessages(raw));
}

TEST_F(Loader, TextsLieInFileOrderInsideOneExactBlock) {
  // The units are deliberately out of numerical order, 2 then 1 then 3, so that file order and
  // number order give different layouts. The text of unit 1 holds four characters in the file: c,
  // backslash, n, d.
  TempFile f(doc(unit("2", "ab") + unit("1", "c\\nd") + unit("3", "")));
  int64_t before = liveBlocks();
  MessageTable *t = load(f.path());
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(5, liveBlocks() - before) << "table, two strings, block and the registry's node";
  char **slots = t->msgArray;
  // The highest number is 3, so slots 0 to 3 take four pointers and the texts start directly
  // behind them in the same block.
  char *text = reinterpret_cast<char *>(slots + 4);
  EXPECT_EQ(text, slots[2]);
  // Each text is given its length in the file plus two zero bytes. "ab" takes 2 + 2 = 4 bytes, so
  // message 1 starts 4 bytes after message 2. The unescaped text of message 1 takes 4 + 2 = 6, so
  // message 3 starts 6 bytes further on.
  EXPECT_EQ(slots[2] + 4, slots[1]);
  EXPECT_EQ(slots[1] + 6, slots[3]) << "an escape shortens the text, not its room";
  // After the escape is replaced the text is three characters long, and the byte it gave up is
  // cleared: three characters and three zeros fill the six reserved bytes.
  EXPECT_EQ(0, memcmp(slots[1], "c\nd\0\0\0", 6));
  EXPECT_EQ(0, memcmp(slots[3], "\0\0", 2));
}

TEST_F(Loader, GapsInNumberingLeaveNullSlots) {
  MessageTable *t = load(dataPath("ok_gaps.xlf"));
  ASSERT_NE(nullptr, t);
  // The count is the highest number in use, not the number of units. Only messages 3 and 7 have a
  // text here, yet 7 is reported. Numbers up to the count without a message read "<null>"; 8 is
  // past it and gives the error text.
  EXPECT_EQ(7u, t->msgCount);
  for (uint32_t n : {1u, 2u, 4u, 5u, 6u}) EXPECT_EQ("<null>", msg(t, n)) << n;
  EXPECT_EQ("three", msg(t, 3));
  EXPECT_EQ("seven", msg(t, 7));
  EXPECT_EQ("<error -7994>", msg(t, 8));
}

TEST_F(Loader, EmptyBodyRefusesEveryNumber) {
  MessageTable *t = load(dataPath("ok_empty_body.xlf"));
  ASSERT_NE(nullptr, t);
  // With no unit the highest number is 0, so 1 is already out of range. The load itself still
  // succeeds and yields a real table.
  EXPECT_EQ(0u, t->msgCount);
  EXPECT_EQ("<error -7994>", msg(t, 1));
  EXPECT_EQ("<error -7994>", msg(t, 0));
}

TEST_F(Loader, FixturesAreAcceptedOrRefusedByTheRules) {
  struct Row {
    int line;
    const char *file;
    int32_t code;
  };
  const Row rows[] = {
      {__LINE__, "ok_basic.xlf", GT_SUCCESS},
      {__LINE__, "ok_body_first.xlf", GT_SUCCESS},
      {__LINE__, "ok_empty_body.xlf", GT_SUCCESS},
      {__LINE__, "ok_gaps.xlf", GT_SUCCESS},
      {__LINE__, "ok_annotations.xlf", GT_SUCCESS},
      {__LINE__, "ok_lang5.xlf", GT_SUCCESS},
      {__LINE__, "ok_context_in_source.xlf", GT_SUCCESS},
      {__LINE__, "ok_entities.xlf", GT_SUCCESS},
      {__LINE__, "ok_latin1.xlf", GT_SUCCESS},
      {__LINE__, "ok_bom.xlf", GT_SUCCESS},
      {__LINE__, "ok_utf16.xlf", GT_SUCCESS},
      {__LINE__, "bad_target.xlf", GT_ERR_BAD_MSG_FILE},
      {__LINE__, "bad_duplicate.xlf", GT_ERR_BAD_MSG_FILE},
      {__LINE__, "bad_xliff2.xlf", GT_ERR_BAD_MSG_FILE},
      {__LINE__, "bad_not_wellformed.xlf", GT_ERR_BAD_MSG_FILE},
      {__LINE__, "bad_truncated.xlf", GT_ERR_BAD_MSG_FILE},
      {__LINE__, "bad_empty.xlf", GT_ERR_BAD_MSG_FILE},
      {__LINE__, "bad_note_before_source.xlf", GT_ERR_BAD_MSG_FILE},
      {__LINE__, "bad_unit_in_header.xlf", GT_ERR_BAD_MSG_FILE},
      {__LINE__, "bad_x_in_note.xlf", GT_ERR_BAD_MSG_FILE},
      {__LINE__, "bad_second_file.xlf", GT_ERR_BAD_MSG_FILE},
      {__LINE__, "bad_no_header.xlf", GT_ERR_BAD_MSG_FILE},
      {__LINE__, "bad_no_body.xlf", GT_ERR_BAD_MSG_FILE},
      {__LINE__, "bad_root.xlf", GT_ERR_BAD_MSG_FILE},
      {__LINE__, "bad_prefixed.xlf", GT_ERR_BAD_MSG_FILE},
      {__LINE__, "bad_depth.xlf", GT_ERR_BAD_MSG_FILE},
      {__LINE__, "bad_second_source.xlf", GT_ERR_BAD_MSG_FILE},
      {__LINE__, "bad_no_source.xlf", GT_ERR_BAD_MSG_FILE},
      {__LINE__, "bad_x_no_ts.xlf", GT_ERR_BAD_MSG_FILE},
      {__LINE__, "bad_x_empty_id.xlf", GT_ERR_BAD_MSG_FILE},
      {__LINE__, "bad_lang3.xlf", GT_ERR_BAD_MSG_FILE},
      {__LINE__, "bad_lang4.xlf", GT_ERR_BAD_MSG_FILE},
      {__LINE__, "bad_no_lang.xlf", GT_ERR_BAD_MSG_FILE},
      {__LINE__, "bad_no_product_name.xlf", GT_ERR_BAD_MSG_FILE},
      {__LINE__, "bad_empty_version.xlf", GT_ERR_BAD_MSG_FILE},
      {__LINE__, "bad_ts_zero.xlf", GT_ERR_BAD_MSG_FILE},
      {__LINE__, "bad_ts_negative.xlf", GT_ERR_BAD_MSG_FILE},
      {__LINE__, "bad_ts_letters.xlf", GT_ERR_BAD_MSG_FILE},
      {__LINE__, "bad_ts_empty.xlf", GT_ERR_BAD_MSG_FILE},
      {__LINE__, "bad_ts_overflow.xlf", GT_ERR_BAD_MSG_FILE},
      {__LINE__, "bad_header_child.xlf", GT_ERR_BAD_MSG_FILE},
      {__LINE__, "bad_second_header.xlf", GT_ERR_BAD_MSG_FILE},
      {__LINE__, "bad_second_body.xlf", GT_ERR_BAD_MSG_FILE},
      {__LINE__, "bad_unknown_encoding.xlf", GT_ERR_BAD_MSG_FILE},
      {__LINE__, "bad_billion_laughs.xlf", GT_ERR_BAD_MSG_FILE},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << "line " << r.line << ": " << r.file);
    for (bool raw : {false, true}) {
      int64_t before = liveBlocks();
      int32_t tables = msgTableList->TableCount();
      // Set again for each load, because the marker's fate is what tells the two passes apart. The
      // first pass measures the file before any table exists and leaves the pointer alone; once
      // the second pass has begun, a refusal leaves null.
      MessageTable *t = kUntouched;
      int32_t rc = raw ? GTLoadRawMessages(dataPath(r.file).c_str(), &t)
                       : GTLoadMessages(dataPath(r.file).c_str(), &t);
      EXPECT_EQ(r.code, rc) << (raw ? "raw" : "normal");
      // Branches on the code actually returned rather than the expected one, so that a file loaded
      // against expectation is still freed and does not upset the counts of later rows.
      if (rc == GT_SUCCESS) {
        EXPECT_EQ(GT_SUCCESS, GTFreeMessages(t));
      } else if (strcmp(r.file, "bad_duplicate.xlf") == 0) {
        EXPECT_EQ(nullptr, t) << "refused by the second pass, after the table existed";
      } else {
        EXPECT_EQ(kUntouched, t) << "refused by the first pass";
      }
      // Holds for both outcomes: a refused load must have released its blocks, and a successful
      // one has just been freed.
      expectNothingLeft(before, tables);
    }
  }
}

TEST_F(Loader, MessageNumberComesFromTsThenId) {
  struct Row {
    int line;
    const char *attrs;
    int32_t number;  // 0: refused
  };
  // A ts attribute wins over id even when it is empty, so ts="" with id="4" is refused and does
  // not fall back to 4. Leading blanks, a plus sign and leading zeros are accepted, and reading
  // stops at the first non-digit: " 12ab" gives 12. The result must lie in 1 to 2147483647. The
  // value 4294967297 is 2^32 + 1 and would turn into 1 if it were cut to 32 bits.
  const Row rows[] = {
      {__LINE__, "ts=\"4\" id=\"9\"", 4},
      {__LINE__, "id=\"9\"", 9},
      {__LINE__, "ts=\" 12ab\"", 12},
      {__LINE__, "ts=\"\t+3\"", 3},
      {__LINE__, "ts=\"007\"", 7},
      {__LINE__, "ts=\"0\"", 0},
      {__LINE__, "ts=\"-4\"", 0},
      {__LINE__, "ts=\"x12\"", 0},
      {__LINE__, "ts=\"\" id=\"4\"", 0},
      {__LINE__, "ts=\"2147483648\"", 0},
      {__LINE__, "ts=\"4294967297\"", 0},
      {__LINE__, "ts=\"99999999999999999999999\"", 0},
      {__LINE__, "resname=\"4\"", 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    TempFile f(doc(std::string("<trans-unit ") + r.attrs + "><source>m</source></trans-unit>\n"));
    MessageTable *t = kUntouched;
    int32_t rc = GTLoadMessages(f.path(), &t);
    if (r.number == 0) {
      EXPECT_EQ(GT_ERR_BAD_MSG_FILE, rc);
      EXPECT_EQ(kUntouched, t);
      continue;
    }
    ASSERT_EQ(GT_SUCCESS, rc);
    // The only unit is also the highest one, so its number becomes the count.
    EXPECT_EQ(static_cast<uint32_t>(r.number), t->msgCount);
    EXPECT_EQ("m", msg(t, static_cast<uint32_t>(r.number)));
    EXPECT_EQ(GT_SUCCESS, GTFreeMessages(t));
  }
}

TEST_F(Loader, SourceLanguageFillsLanguageAndCountry) {
  struct Row {
    int line;
    const char *lang;
    const char language[4], country[4];
  };
  // The language is the first two characters and the country the fourth and fifth. The third is
  // skipped whatever it is, which "zhXTW" shows with a letter as separator. The short initialisers
  // pad the four-byte arrays with zeros, so the memcmp calls below check the padding too.
  const Row rows[] = {
      {__LINE__, "fr", "fr", ""},
      {__LINE__, "de-CH", "de", "CH"},
      {__LINE__, "pt_BR", "pt", "BR"},
      {__LINE__, "zhXTW", "zh", "TW"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    TempFile f(doc(unit("1", "m"), r.lang));
    MessageTable *t = load(f.path());
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(0, memcmp(r.language, t->language, 4));
    EXPECT_EQ(0, memcmp(r.country, t->country, 4));
    EXPECT_EQ(GT_SUCCESS, GTFreeMessages(t));
  }
}

TEST(HandleEscape, RewritesInPlaceAndClearsWhatItFreed) {
  struct Row {
    int line;
    std::string in, out;
  };
  // Input is read from left to right and a produced character is not looked at again. Two
  // backslashes and an n therefore become one backslash and an n, not a newline. Three backslashes
  // give two: the first pair collapses, and the last one has nothing to escape and stays. An
  // unknown escape such as \q keeps its backslash.
  const Row rows[] = {
      {__LINE__, "plain", "plain"},
      {__LINE__, "a\\nb", "a\nb"},
      {__LINE__, "\\t\\r\\n", "\t\r\n"},
      {__LINE__, "say \\\"hi\\\"", "say \"hi\""},
      {__LINE__, "back\\\\slash", "back\\slash"},
      {__LINE__, "\\\\n", "\\n"},
      {__LINE__, "\\q stays", "\\q stays"},
      {__LINE__, "ends in \\", "ends in \\"},
      {__LINE__, "\\\\\\", "\\\\"},
      {__LINE__, "", ""},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    // Rebuilds the layout the loader gives a text, with two zero bytes behind it, and adds a guard
    // character that must survive.
    std::string buf = r.in + std::string(2, '\0') + "Z";
    handleEscape(&buf[0]);
    EXPECT_EQ(r.out, std::string(buf.c_str()));
    // The bytes between the new end and the old one must be cleared, along with the two
    // terminators. For a\nb the input has 4 bytes and the output 3, so 4 - 3 + 2 = 3 zero bytes
    // are expected from offset 3.
    EXPECT_EQ(std::string(r.in.size() - r.out.size() + 2, '\0'), buf.substr(r.out.size(), r.in.size() - r.out.size() + 2));
    EXPECT_EQ('Z', buf.back()) << "nothing past the text's terminator is touched";
  }
}

TEST_F(Loader, EscapesApplyToPlaceholderTextsToo) {
  // The ts value holds a backslash and a t, not a real tab, so the loader itself must translate
  // it. The bracketed id is added behind the translated text.
  TempFile f(doc(unit("1", "a<x ts=\"\\t\" id=\"1\"/>b\\n")));
  MessageTable *t = load(f.path());
  ASSERT_NE(nullptr, t);
  EXPECT_EQ("a\t[1]b\n", msg(t, 1));
}

TEST_F(Loader, ContextInsideSourceIsDroppedByBothPasses) {
  // Both passes have to skip the same content. If one counted the context text and the other left
  // it out, the measured and the filled sizes would differ and the load would be refused.
  MessageTable *normal = load(dataPath("ok_context_in_source.xlf"));
  MessageTable *raw = load(dataPath("ok_context_in_source.xlf"), true);
  ASSERT_TRUE(normal && raw);
  EXPECT_EQ("Hello world%s[1]!", msg(normal, 1));
  EXPECT_EQ("Hello world%s!", msg(raw, 1));
  EXPECT_EQ("next", msg(normal, 2));
}

TEST_F(Loader, AnnotationsAndEntitiesAreNotPartOfTheText) {
  MessageTable *a = load(dataPath("ok_annotations.xlf"));
  MessageTable *e = load(dataPath("ok_entities.xlf"));
  MessageTable *b = load(dataPath("ok_body_first.xlf"));
  ASSERT_TRUE(a && e && b);
  EXPECT_EQ("Hi", msg(a, 1));
  EXPECT_EQ("Glot & Co says Glot & Co", msg(e, 1));
  EXPECT_EQ("body first", msg(b, 1));
}

TEST_F(Loader, EncodingsComeOutAsUtf8) {
  struct Row {
    int line;
    const char *file;
    std::string text;
  };
  // Some literals are split, as in "\xC3\xA7" "aise", because a hex escape takes in as many hex
  // digits as follow it, and the a would otherwise become part of the number.
  const Row rows[] = {
      {__LINE__, "ok_latin1.xlf", "Caf\xC3\xA9 cr\xC3\xA8me \xC3\xA0 la fran\xC3\xA7" "aise"},
      {__LINE__, "ok_bom.xlf", "with a byte-order mark"},
      {__LINE__, "ok_utf16.xlf", "UTF-16 \xC3\xBC" "ber \xE2\x98\xBA"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    MessageTable *t = load(dataPath(r.file));
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(r.text, msg(t, 1));
    EXPECT_EQ(GT_SUCCESS, GTFreeMessages(t));
  }
}

// Moves the same messages across the 300- and 600-byte chunk boundaries
// by growing a comment in front of them: multi-byte characters, entities,
// escapes and placeholders must come out whole wherever they are cut, in
// pieces of one read and in the passes' own pieces.
TEST_F(Loader, ChunkBoundariesCutNothing) {
  // Each message mixes two- and three-byte characters, an entity, an escape, a placeholder and a
  // character reference, so a cut at almost any byte falls inside something that must be joined
  // again.
  std::string units;
  for (int i = 1; i <= 12; ++i)
    units += unit(std::to_string(i), "\xC3\xA9\xE2\x98\xBA &amp; \\n<x ts=\"%s\" id=\"" +
                                         std::to_string(i) + "\"/>&#x263A;");
  // One more padding byte moves the messages one byte further against the chunk boundaries. Pads 0
  // to 300 cover more than a whole 300-byte chunk, so each byte of the messages meets a boundary
  // at some pad. Pads 301 to 600 repeat the shift with the passes' usual piece size.
  for (size_t pad = 0; pad <= 600; ++pad) {
    SCOPED_TRACE(pad);
    PassPieces pieces(pad <= 300 ? piecesOf(kXliffChunk) : passFeed);
    std::string text = fileHead() + "<!--" + std::string(pad, 'p') +
                       "-->\n<body>\n" + units + "</body>\n</file>\n</xliff>\n";
    TempFile f(text);
    MessageTable *t = load(f.path());
    ASSERT_NE(nullptr, t);
    for (uint32_t i = 1; i <= 12; ++i)
      ASSERT_EQ("\xC3\xA9\xE2\x98\xBA & \n%s[" + std::to_string(i) + "]\xE2\x98\xBA", msg(t, i));
    ASSERT_EQ(GT_SUCCESS, GTFreeMessages(t));
  }
}

TEST_F(Loader, FilesOfExactlyOneAndTwoChunksEndWithAnEmptyRead) {
  for (size_t size : {300u, 600u}) {
    SCOPED_TRACE(size);
    std::string text = doc(unit("1", "exact"));
    // The 7 stands for the comment's own marks, four characters to open and three to close. The
    // catalog must be no longer than 293 bytes for the first size, since the unsigned subtraction
    // would otherwise wrap around.
    text += "<!--" + std::string(size - text.size() - 7, 'p') + "-->";
    ASSERT_EQ(size, text.size());
    TempFile f(text);
    // Failing call number 0 makes no read fail; the call is here to start the read count afresh,
    // so that the exact count below belongs to this load alone.
    ZEDTest_Fail(ZEDTEST_FILE_READ, 0, 0, 0);
    MessageTable *t = load(f.path());
    // A full chunk does not show that the file has ended, so each pass needs one more read that
    // returns nothing. For 300 bytes that is 2 reads per pass and 4 in total; for 600 bytes it is
    // 3 and 6.
    EXPECT_EQ(2 * (size / 300 + 1), ZEDTest_Calls(ZEDTEST_FILE_READ));
    ASSERT_NE(nullptr, t);
    EXPECT_EQ("exact", msg(t, 1));
    EXPECT_EQ(GT_SUCCESS, GTFreeMessages(t));
  }
}

// Reads the resident memory of this process from Linux's status file. The 6 skips "VmRSS:", and
// strtol skips the blanks before the number. Without that line the result is 0.
long residentKiB() {
  std::string status = readFile("/proc/self/status");
  size_t at = status.find("VmRSS:");
  return at == std::string::npos ? 0 : strtol(status.c_str() + at + 6, nullptr, 10);
}

TEST_F(Loader, LargestNumberNeverTouchesTheUnusedSlots) {
  // Two short messages, but the highest number is INT32_MAX, so the slot array needs 2^31 pointers
  // of 8 bytes, which is 16 GiB.
  TempFile f(doc(unit("1", "first") + unit("2147483647", "last")));
  long before = residentKiB();
  MessageTable *t = kUntouched;
  int32_t rc = GTLoadMessages(f.path(), &t);
  // Running out of memory is a valid outcome here, as it depends on the machine. The pointer must
  // then be null and not the marker, because the file has passed the first pass by the time the
  // block is requested.
  if (rc == GT_ERR_NO_MEMORY) {
    EXPECT_EQ(nullptr, t);
    return;
  }
  ASSERT_EQ(GT_SUCCESS, rc);
  // The limit is 64 MiB in KiB. Clearing or walking the whole slot array would make its pages
  // resident and go far beyond it, so the loader has to rely on fresh memory reading as zero.
  EXPECT_LT(residentKiB() - before, 64 * 1024) << "a 16 GiB block must stay untouched";
  EXPECT_EQ(static_cast<uint32_t>(INT32_MAX), t->msgCount);
  EXPECT_EQ("first", msg(t, 1));
  EXPECT_EQ("last", msg(t, INT32_MAX));
  EXPECT_EQ("<null>", msg(t, 1000000));
  // One above INT32_MAX. It must be treated as a large unsigned number and refused, not turn
  // negative and index in front of the array.
  EXPECT_EQ("<error -7994>", msg(t, 0x80000000u));
  EXPECT_EQ(GT_SUCCESS, GTFreeMessages(t));
}

TEST_F(Loader, HostileButWellFormedFiles) {
  // Expat rescans a token cut by a chunk end, so one token of n bytes costs
  // about n * n / 600 bytes of scanning: keep it at a quarter megabyte.
  std::string hugeTs(1 << 18, 'T');
  std::string deep;
  // The nesting is well-formed, but a context-group belongs at depth 4, directly inside a
  // trans-unit, so the second one is already a level too deep.
  for (int i = 0; i < 50000; ++i) deep += "<context-group>";
  for (int i = 0; i < 50000; ++i) deep += "</context-group>";
  struct Row {
    int line;
    std::string text;
    int32_t code;
    size_t length;  // of message 1 when loaded
  };
  // In the first row the loaded text is a, the long ts value, "[1]" and b, hence the length plus 1
  // + 3 + 1 = 5. In the second row the long value sits in an attribute that the loader does not
  // use, so the message is just the one character m.
  const Row rows[] = {
      {__LINE__, doc(unit("1", "a<x ts=\"" + hugeTs + "\" id=\"1\"/>b")), GT_SUCCESS,
       hugeTs.size() + 5},
      {__LINE__, doc("<trans-unit ts=\"1\" note=\"" + hugeTs + "\"><source>m</source></trans-unit>"),
       GT_SUCCESS, 1},
      {__LINE__, doc(unit("1", "m"), hugeTs), GT_ERR_BAD_MSG_FILE, 0},
      {__LINE__, doc("<trans-unit ts=\"1\"><source>m</source>" + deep + "</trans-unit>"),
       GT_ERR_BAD_MSG_FILE, 0},
      {__LINE__, std::string(100000, '<'), GT_ERR_BAD_MSG_FILE, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    TempFile f(r.text);
    MessageTable *t = kUntouched;
    EXPECT_EQ(r.code, GTLoadMessages(f.path(), &t));
    if (r.code != GT_SUCCESS) {
      // The marker survives, so these files are refused while being measured, before a table is
      // allocated.
      EXPECT_EQ(kUntouched, t);
      continue;
    }
    EXPECT_EQ(r.length, msg(t, 1).size());
    EXPECT_EQ(GT_SUCCESS, GTFreeMessages(t));
  }
}

// The second pass reads other bytes than the first: it must notice,
// never write outside the measured block, and register nothing.
TEST_F(Loader, FileThatChangesBetweenThePassesIsRefused) {
  // The first pass measures this text: highest number 5, and 3 + 2 bytes for "one" plus 4 + 2 for
  // "five", 11 bytes of text in total. Each second version below is judged against these figures.
  const std::string first = doc(unit("1", "one") + unit("5", "five"));
  struct Row {
    int line;
    std::string second;
  };
  // Some rows change only the size: "fiv" needs one byte less, an extra empty message 3 needs two
  // more, and "fi%s[1]" has 7 characters where 4 were measured. Others raise the highest number,
  // to 6 or to INT32_MAX, which would index past the slots. The rest break a structure rule that
  // the first pass had found kept, so the second pass has to check the rules again instead of
  // relying on the first.
  const Row rows[] = {
      {__LINE__, doc(unit("1", "one") + unit("5", "five and more text"))},
      {__LINE__, doc(unit("1", "one") + unit("5", "fiv"))},
      {__LINE__, doc(unit("1", "one") + unit("6", "five"))},
      {__LINE__, doc(unit("1", "one") + unit("2147483647", "five"))},
      {__LINE__, doc(unit("1", "one") + unit("3", "") + unit("5", "five"))},
      {__LINE__, doc(unit("1", "one") + unit("5", "fi<x ts=\"%s\" id=\"1\"/>"))},
      {__LINE__, doc(unit("1", "one") + unit("5", "five") + "<trans-unit ts=\"3\"/>")},
      {__LINE__, doc(unit("1", "one") + "<source>fi</source>" + unit("5", ""))},
      {__LINE__, doc(unit("1", "one") + "<trans-unit ts=\"5\"><source>fi</source><source/></trans-unit>")},
      {__LINE__, doc(unit("1", "one") + "<trans-unit><source>five</source></trans-unit>")},
      {__LINE__, doc(unit("1", "one") + "<trans-unit ts=\"5\"><x ts=\"12\" id=\"\"/></trans-unit>")},
      {__LINE__, doc(unit("1", "one") + unit("5", "five"), "e")},
      {__LINE__, doc(unit("1", "one") + unit("5", "five") + "</body></file><file source-language=\"en\" product-name=\"p\" product-version=\"1\"><header/><body>")},
      {__LINE__, "<xliff><file/></xliff>"},
      {__LINE__, doc(unit("1", "one") + unit("5", std::string(5000, 'x')))},
      {__LINE__, ""},
  };
  TempFile f(first);
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    int64_t before = liveBlocks();
    int32_t tables = msgTableList->TableCount();
    SecondPassBytes swap;
    swap.bytes = r.second;
    swap.install();
    MessageTable *t = kUntouched;
    EXPECT_EQ(GT_ERR_BAD_MSG_FILE, GTLoadMessages(f.path(), &t));
    EXPECT_EQ(2, swap.zeroReads) << "the second pass did read the other bytes";
    EXPECT_EQ(nullptr, t);
    // Removes the read hook while swap still exists, since swap ends with this turn of the loop.
    ZEDTest_SetReadHook(nullptr, nullptr);
    expectNothingLeft(before, tables);
  }
  // The same bytes on both reads load as usual.
  SecondPassBytes same;
  same.bytes = first;
  same.install();
  MessageTable *t = load(f.path());
  ASSERT_NE(nullptr, t);
  EXPECT_EQ("five", msg(t, 5));
}

TEST_F(Loader, ReadFailuresReturnThePlatformCode) {
  // 700 bytes: three reads per pass.
  std::string text = doc(unit("1", "m"));
  // Pads the file to 700 bytes with a comment after the root element, which XML allows; the 7 is
  // again the comment's opening and closing marks. Reads 1 to 3 then belong to the first pass, and
  // read 4 starts the second.
  text += "<!--" + std::string(700 - text.size() - 7, 'p') + "-->";
  ASSERT_EQ(700u, text.size());
  TempFile f(text);
  struct Row {
    int line;
    uint64_t failingRead;
    int32_t code;
    MessageTable *after;
  };
  const Row rows[] = {
      {__LINE__, 1, ZED_ERR_IO, kUntouched},  // first chunk of the first pass
      {__LINE__, 3, ZED_ERR_IO, kUntouched},  // last chunk of the first pass
      {__LINE__, 4, ZED_ERR_IO, nullptr},     // first chunk of the second pass
      {__LINE__, 5, -1234, nullptr},          // a later chunk of the second pass
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    int64_t before = liveBlocks();
    // Makes exactly one read fail, counted across both passes, with the row's code. The -1234 row
    // shows that even a code without a name reaches the caller unchanged.
    ZEDTest_Fail(ZEDTEST_FILE_READ, r.failingRead, r.code, 0);
    MessageTable *t = kUntouched;
    EXPECT_EQ(r.code, GTLoadMessages(f.path(), &t));
    EXPECT_EQ(r.after, t);
    // The failed load must have closed its file, whichever pass the failure hit.
    EXPECT_EQ(files, ZEDTest_OpenFiles());
    expectNothingLeft(before, 0);
  }
}

TEST_F(Loader, OpenFailuresAreTranslatedOrPassedOn) {
  TempFile f(doc(unit("1", "m")));
  struct Row {
    int line;
    int32_t platform;  // 0: the real open of a missing file
    int32_t code;
  };
  // Missing files and denied access have library codes of their own; a different platform code,
  // here ZED_ERR_IO, passes through as it is. The marker must survive in each row, since nothing
  // has been read yet.
  const Row rows[] = {
      {__LINE__, 0, GT_ERR_FILE_NOT_FOUND},
      {__LINE__, ZED_ERR_ACCESS, GT_ERR_FILE_ACCESS},
      {__LINE__, ZED_ERR_NOT_FOUND, GT_ERR_FILE_NOT_FOUND},
      {__LINE__, ZED_ERR_IO, ZED_ERR_IO},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    const char *path = f.path();
    if (r.platform != 0)
      ZEDTest_Fail(ZEDTEST_FILE_OPEN, 1, r.platform, 0);
    else
      path = "/nonexistent/glot/messages.xlf";
    MessageTable *t = kUntouched;
    EXPECT_EQ(r.code, GTLoadMessages(path, &t));
    EXPECT_EQ(kUntouched, t);
    // Clears the armed failure so that it cannot reach the next row's open.
    ZEDTest_Reset();
  }
}

TEST_F(Loader, EveryAllocationFailureIsCleanAndReported) {
  for (bool raw : {false, true}) {
    // The callback's result drives the sweep: true says that the load went through, false that it
    // failed in the expected way. Each run checks its own outcome, so a partly built table that is
    // not released shows up in the run that caused it.
    AllocSweepResult r = failEachAllocation({ZEDTEST_MALLOC, 20}, [&](uint64_t) {
      int64_t before = liveBlocks();
      MessageTable *t = kUntouched;
      int32_t rc = raw ? GTLoadRawMessages(dataPath("ok_basic.xlf").c_str(), &t)
                       : GTLoadMessages(dataPath("ok_basic.xlf").c_str(), &t);
      if (rc == GT_SUCCESS) {
        EXPECT_EQ("Hello, world", msg(t, 1));
        EXPECT_EQ(GT_SUCCESS, GTFreeMessages(t));
        return true;
      }
      EXPECT_EQ(GT_ERR_NO_MEMORY, rc);
      // Null even when the very first allocation fails, since memory is only requested after the
      // first pass has accepted the file.
      EXPECT_EQ(nullptr, t);
      expectNothingLeft(before, 0);
      return false;
    });
    EXPECT_EQ(5u, r.allocs) << "table, block, two strings and the registry node";
  }
}

TEST_F(Loader, RefusedArgumentsAndOldPointers) {
  MessageTable *t = load(dataPath("ok_gaps.xlf"));
  ASSERT_NE(nullptr, t);
  // Keeps the address of the freed table, to show next that a load refused by the first pass
  // leaves the caller's old pointer exactly as it was.
  MessageTable *old = t;
  EXPECT_EQ(GT_SUCCESS, GTFreeMessages(t));
  EXPECT_EQ(GT_ERR_BAD_MSG_FILE, GTLoadMessages(dataPath("bad_target.xlf").c_str(), &t));
  EXPECT_EQ(old, t);
  // The pointer is stale, yet freeing it is answered with an error code: a table is looked up
  // among the registered ones first, and this one is no longer there.
  EXPECT_EQ(GT_ERR_TABLE_NOT_FOUND, GTFreeMessages(t));
  EXPECT_EQ(GT_ERR_BAD_ARGUMENT, GTLoadMessages(dataPath("ok_gaps.xlf").c_str(), nullptr));
  // A null path is not given a library code; the platform's own code for it comes back.
  EXPECT_EQ(ZED_ERR_BAD_ARG, GTLoadMessages(nullptr, &t));
}

// Uses TEST and not the fixture, because the library must not have been started. The refusal has
// to come before the file is opened and before the output pointer is written.
TEST(LoaderStopped, RefusesWithoutTouchingAnything) {
  MessageTable *t = kUntouched;
  EXPECT_EQ(GT_ERR_NOT_INITIALIZED, GTLoadMessages(dataPath("ok_basic.xlf").c_str(), &t));
  EXPECT_EQ(GT_ERR_NOT_INITIALIZED, GTLoadRawMessages(dataPath("ok_basic.xlf").c_str(), &t));
  EXPECT_EQ(kUntouched, t);
  EXPECT_EQ(0, ZEDTest_OpenFiles());
}

TEST(ElementMap, FindsExactNamesOnly) {
  struct Row {
    int line;
    const char *name;
    ElementID id;
    int32_t depth;
  };
  const Row rows[] = {
      {__LINE__, "xliff", EL_XLIFF, 0},       {__LINE__, "file", EL_FILE, 1},
      {__LINE__, "header", EL_HEADER, 2},     {__LINE__, "body", EL_BODY, 2},
      {__LINE__, "trans-unit", EL_TRANS_UNIT, 3}, {__LINE__, "source", EL_SOURCE, 4},
      {__LINE__, "x", EL_X, 5},               {__LINE__, "note", EL_NOTE, 4},
      {__LINE__, "context-group", EL_CONTEXT_GROUP, 4},
      {__LINE__, "context", EL_CONTEXT, 5},   {__LINE__, "target", EL_NONE, -1},
      {__LINE__, "File", EL_NONE, -1},        {__LINE__, "x1:file", EL_NONE, -1},
      {__LINE__, "", EL_NONE, -1},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    // Start values that an unknown name must overwrite with EL_NONE and -1. No row expects a depth
    // of 99, so a depth left unset is caught in each row.
    ElementID id = EL_FILE;
    int32_t depth = 99;
    mapElmtName(r.name, &id, &depth);
    EXPECT_EQ(r.id, id);
    EXPECT_EQ(r.depth, depth);
  }
  // Names and values alternate and a null ends the list, the form in which Expat passes
  // attributes. With ts given twice the first value wins, and "t" must not match as a prefix of
  // "ts".
  const XML_Char *attrs[] = {"ts", "1", "id", "2", "ts", "3", nullptr};
  EXPECT_STREQ("1", getAttrValue(attrs, "ts"));
  EXPECT_STREQ("2", getAttrValue(attrs, "id"));
  EXPECT_EQ(nullptr, getAttrValue(attrs, "t"));
}

}  // namespace
