// Catalogs declared in code pages that Expat does not know itself: they
// load, probe and check through the library's conversion, with texts in
// UTF-8 as for any catalog; code pages that cannot be described to the
// parser are refused with a reason that names them. The encoded bytes are
// made at test time with the library's own conversion.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "glot.h"
#include "test_support.h"
#include "xliff_support.h"

using namespace gtest_support;
using namespace xliff_support;

namespace {

class CodePages : public StartedLibrary {};

std::string toUtf8(const char *codePage, const std::string &bytes) {
  std::vector<char> out(bytes.size() * 4 + 8);
  size_t length = out.size();
  if (GTMultiByteToUTF8(codePage, 0, 0, bytes.c_str(), &length, out.data()) != GT_SUCCESS) return "";
  return std::string(out.data(), length);
}

std::string fromUtf8(const char *codePage, const std::string &text) {
  std::vector<char> out(text.size() * 4 + 8);
  size_t length = out.size();
  if (GTUTF8ToMultiByte(codePage, 0, 0, text.c_str(), &length, out.data()) != GT_SUCCESS) return "";
  return std::string(out.data(), length);
}

// Characters of the code page beyond ASCII, as its bytes and as UTF-8:
// single bytes, and forms of two and three bytes (trail bytes 0x40, 0x5C
// and 0x7E among them), each one that converts there and back unchanged.
struct Sample {
  std::string bytes, utf8;
  std::string name;  // the first three characters, as bytes
};

Sample sample(const char *codePage) {
  std::vector<std::string> forms;
  for (int b = 0x80; b < 0x100; ++b) forms.push_back(std::string(1, static_cast<char>(b)));
  for (int lead = 0x81; lead < 0xFF; lead += 5)
    for (int trail : {0x40, 0x5C, 0x7E, 0xA1, 0xB6, 0xFE}) {
      forms.push_back({static_cast<char>(lead), static_cast<char>(trail)});
      forms.push_back({static_cast<char>(lead), static_cast<char>(0xB0), static_cast<char>(trail)});
    }
  Sample s;
  int taken = 0;
  for (const std::string &f : forms) {
    std::string u = toUtf8(codePage, f);
    if (u.empty() || static_cast<unsigned char>(u[0]) < 0x80 || u.find("\xEF\xBF\xBD") != std::string::npos ||
        fromUtf8(codePage, u) != f)
      continue;
    s.bytes += f;
    s.utf8 += u;
    if (++taken <= 3) s.name = s.bytes;
  }
  return s;
}

std::string catalogIn(const char *codePage, const std::string &text, const std::string &name) {
  return "<?xml version=\"1.0\" encoding=\"" + std::string(codePage) + "\"?>\n" +
         "<xliff version=\"1.2\"><file source-language=\"ja\" product-name=\"" + name +
         "\" product-version=\"2.1\"><header/><body>\n"
         "<trans-unit ts=\"1\"><source>" + text + " &amp; <x ts=\"%s\" id=\"1\"/>!</source></trans-unit>\n"
         "<trans-unit ts=\"2\"><source>plain \\n</source></trans-unit>\n"
         "</body></file></xliff>\n";
}

TEST_F(CodePages, CatalogsInCodePagesLoadAsUtf8) {
  const char *const pages[] = {
      "Shift_JIS",    "EUC-JP",       "EUC-KR",       "Big5",         "GBK",          "windows-1250",
      "windows-1251", "windows-1252", "windows-1253", "windows-1254", "windows-1255", "windows-1256",
      "windows-1257", "windows-1258", "KOI8-R",       "ISO-8859-2",   "ISO-8859-3",   "ISO-8859-4",
      "ISO-8859-5",   "ISO-8859-6",   "ISO-8859-7",   "ISO-8859-8",   "ISO-8859-9",   "ISO-8859-10",
      "ISO-8859-11",  "ISO-8859-13",  "ISO-8859-14",  "ISO-8859-15",  "ISO-8859-16",
  };
  for (const char *page : pages) {
    SCOPED_TRACE(page);
    Sample s = sample(page);
    if (s.utf8.empty()) {
      // Not in the installed ICU's data (ISO-8859-16 is missing from some):
      // the library cannot convert it, so the loader names it unknown.
      TempFile f(catalogIn(page, "text", "p"));
      GTCheckReport report;
      EXPECT_EQ(GT_ERR_BAD_MSG_FILE, GTCheckMessageFile(f.path(), false, &report));
      EXPECT_EQ("unknown encoding '" + std::string(page) + "'", report.reason);
      continue;
    }
    ASSERT_GT(s.utf8.size(), 40u) << "a sample of the code page's characters";
    TempFile f(catalogIn(page, s.bytes, s.name));
    for (bool raw : {false, true}) {
      MessageTable *t = nullptr;
      ASSERT_EQ(GT_SUCCESS, raw ? GTLoadRawMessages(f.path(), &t) : GTLoadMessages(f.path(), &t));
      EXPECT_EQ(s.utf8 + " & %s" + (raw ? "" : "[1]") + "!", msg(t, 1));
      EXPECT_EQ("plain \n", msg(t, 2));
      EXPECT_EQ(toUtf8(page, s.name), t->productName);
      EXPECT_EQ(GT_SUCCESS, GTFreeMessages(t));
    }
    char version[GT_MSG_VERSION_MAX];
    EXPECT_EQ(GT_SUCCESS, GTGetMsgFileVer(f.path(), version));
    EXPECT_STREQ("2.1", version);
    GTCheckReport report;
    EXPECT_EQ(GT_SUCCESS, GTCheckMessageFile(f.path(), false, &report)) << report.reason;
  }
}

// A byte that the code page does not define is an XML error at its place.
TEST_F(CodePages, UndefinedBytesAreRefusedAtTheirPlace) {
  TempFile f(catalogIn("Shift_JIS", "ok \x81", "p"));
  GTCheckReport report;
  EXPECT_EQ(GT_ERR_BAD_MSG_FILE, GTCheckMessageFile(f.path(), false, &report));
  EXPECT_EQ(3u, report.line);
  MessageTable *t = nullptr;
  EXPECT_EQ(GT_ERR_BAD_MSG_FILE, GTLoadMessages(f.path(), &t));
}

TEST_F(CodePages, CodePagesTheParserCannotReadAreNamed) {
  struct Row {
    int line;
    const char *page;
    const char *reason;
  };
  const Row rows[] = {
      {__LINE__, "ISO-2022-JP",
       "the encoding 'ISO-2022-JP' is stateful; the loader reads code pages without states only"},
      {__LINE__, "UTF-7", "the encoding 'UTF-7' is stateful; the loader reads code pages without states only"},
      {__LINE__, "GB18030", "the encoding 'GB18030' has forms of different lengths after the byte 81"},
      {__LINE__, "UTF-32", "the encoding 'UTF-32' has forms longer than 4 bytes or none of 1"},
      {__LINE__, "IBM037", "the encoding 'IBM037' does not write ASCII as ASCII"},
      {__LINE__, "x-glot-none", "unknown encoding 'x-glot-none'"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    TempFile f(catalogIn(r.page, "text", "p"));
    GTCheckReport report;
    EXPECT_EQ(GT_ERR_BAD_MSG_FILE, GTCheckMessageFile(f.path(), false, &report));
    EXPECT_STREQ(r.reason, report.reason);
    EXPECT_EQ(1u, report.line);
    MessageTable *t = nullptr;
    EXPECT_EQ(GT_ERR_BAD_MSG_FILE, GTLoadMessages(f.path(), &t));
    char version[GT_MSG_VERSION_MAX];
    EXPECT_EQ(GT_ERR_BAD_MSG_FILE, GTGetMsgFileVer(f.path(), version));
  }
}

// GTMapCodePage, the map behind those loads, on its own: byte values,
// whole forms, and the refusals with their codes and reasons.
TEST(CodePageMap, DescribesBytesAndForms) {
  struct Row {
    int line;
    const char *page;
    int byte;
    int map;           // map[byte]
    const char *form;  // a whole form starting with byte, or null
    int character;     // what convert gives for it
  };
  const Row rows[] = {
      {__LINE__, "Shift_JIS", 'A', 'A', nullptr, 0},
      {__LINE__, "Shift_JIS", 0xA1, 0xFF61, nullptr, 0},          // half-width katakana
      {__LINE__, "Shift_JIS", 0x82, -2, "\x82\xA0", 0x3042},       // hiragana a
      {__LINE__, "Shift_JIS", 0x82, -2, "\x82\x20", -1},           // no such form
      {__LINE__, "shift_jis", 0x94, -2, "\x94\x4C", 0x732B},       // names as the conversion takes them
      {__LINE__, "MS932", 0x87, -2, "\x87\x40", 0x2460},           // cp932's circled one
      {__LINE__, "EUC-JP", 0x8F, -3, "\x8F\xB0\xA1", 0x4E02},       // a three-byte form
      {__LINE__, "EUC-JP", 0xFF, -1, nullptr, 0},                   // begins nothing
      {__LINE__, "Shift_JIS", 0x80, -1, nullptr, 0},
      {__LINE__, "UTF-8", 0xE7, -3, "\xE7\x8C\xAB", 0x732B},
      {__LINE__, "UTF-8", 0xF0, -1, nullptr, 0},                    // its forms lie beyond U+FFFF
      {__LINE__, "windows-1252", 0x80, 0x20AC, nullptr, 0},
      {__LINE__, "KOI8-R", 0xC1, 0x0430, nullptr, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    GTCodePageMap m;
    char reason[64] = "x";
    ASSERT_EQ(GT_SUCCESS, GTMapCodePage(r.page, &m, reason, sizeof reason));
    EXPECT_STREQ("", reason);
    EXPECT_EQ(r.map, m.map[r.byte]);
    for (int b = 0x20; b < 0x7F; ++b) {
      if (strchr("$@\\^`{}~", b) == nullptr) {
        EXPECT_EQ(b, m.map[b]) << b;
      }
    }
    if (r.form != nullptr) {
      EXPECT_EQ(r.character, m.convert(m.data, r.form));
    }
    m.release(m.data);
  }
}

TEST(CodePageMap, RefusalsWithTheirReasons) {
  struct Row {
    int line;
    const char *page;
    int32_t code;
    const char *reason;
  };
  const Row rows[] = {
      {__LINE__, "ISO-2022-JP", GT_ERR_CONVERTER_OPEN,
       "the encoding 'ISO-2022-JP' is stateful; the loader reads code pages without states only"},
      {__LINE__, "GB18030", GT_ERR_CONVERTER_OPEN,
       "the encoding 'GB18030' has forms of different lengths after the byte 81"},
      {__LINE__, "UTF-32", GT_ERR_CONVERTER_OPEN,
       "the encoding 'UTF-32' has forms longer than 4 bytes or none of 1"},
      {__LINE__, "IBM037", GT_ERR_CONVERTER_OPEN, "the encoding 'IBM037' does not write ASCII as ASCII"},
      {__LINE__, "x-glot-none", GT_ERR_CONVERTER_OPEN, "unknown encoding 'x-glot-none'"},
      {__LINE__, "", GT_ERR_CONVERTER_OPEN, nullptr},  // whatever ICU's default is, no byte map of it here
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    GTCodePageMap m;
    memset(&m, 0x5A, sizeof m);
    GTCodePageMap before = m;
    char reason[160] = "x";
    int32_t rc = GTMapCodePage(r.page, &m, reason, sizeof reason);
    if (r.reason == nullptr) {
      if (rc == GT_SUCCESS) m.release(m.data);
      continue;
    }
    EXPECT_EQ(r.code, rc);
    EXPECT_STREQ(r.reason, reason);
    EXPECT_EQ(0, memcmp(&before, &m, sizeof m)) << "a refused map is untouched";
    EXPECT_EQ(r.code, GTMapCodePage(r.page, &m, nullptr, 0)) << "the reason is optional";
  }
}

TEST(CodePageMap, BadArgumentsAndShortReasons) {
  GTCodePageMap m;
  char reason[16] = "x";
  EXPECT_EQ(GT_ERR_BAD_ARGUMENT, GTMapCodePage(nullptr, &m, reason, sizeof reason));
  EXPECT_EQ(GT_ERR_BAD_ARGUMENT, GTMapCodePage("Shift_JIS", nullptr, reason, sizeof reason));
  EXPECT_EQ(GT_ERR_CONVERTER_OPEN, GTMapCodePage("x-glot-none", &m, reason, sizeof reason));
  EXPECT_STREQ("unknown encodin", reason) << "cut to the room and terminated";
  reason[0] = 'x';
  EXPECT_EQ(GT_ERR_CONVERTER_OPEN, GTMapCodePage("x-glot-none", &m, reason, 0));
  EXPECT_EQ('x', reason[0]) << "no room, nothing written";
}

}  // namespace
