// Differential test of the loader: every fixture of tests/data and a
// generated corpus (entities, CDATA, placeholders, context, escapes,
// encodings, tokens across the 300- and 600-byte boundaries, broken
// files) load in both modes to exactly the tables, or the codes, that the
// loader gave before its feeding was changed. Those results are kept as
// digests in data/loader_golden.txt. Built with GLOT_DIFF_DUMP defined
// (against any build of the library; it calls the public interface only),
// this file prints the digests instead of comparing them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "glot.h"
#include "test_support.h"
#include "xliff_support.h"

using namespace gtest_support;

namespace {

struct Case {
  std::string name;
  std::string bytes;
};

// A small deterministic generator (the corpus must be the same wherever
// this file is built).
struct Rng {
  uint64_t s;
  uint32_t next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(s >> 33);
  }
  uint32_t below(uint32_t n) { return next() % n; }
};

const char *const kTexts[] = {
    "plain",     "caf\xC3\xA9 \xE2\x98\xBA", "a &amp; b &lt;c&gt;", "&#x263A;&#65;",
    "tab\\there", "quote \\\" back\\\\slash", "ends in \\",         "<![CDATA[<raw> & \\n]]>",
    "",          "\\n\\r\\q",                "  spaced  ",          "&quot;&apos;",
};

// Source content: texts, placeholders, and now and then a "context".
std::string sourceBody(Rng &r) {
  std::string s;
  for (uint32_t k = r.below(4); k-- > 0;) {
    switch (r.below(5)) {
      case 0:
      case 1: s += kTexts[r.below(sizeof kTexts / sizeof *kTexts)]; break;
      case 2: s += "<x ts=\"%" + std::string(r.below(2) ? "s" : "d") + "\" id=\"" + std::to_string(1 + r.below(9)) + "\"/>"; break;
      case 3: s += "<x ts=\"%lu\" id=\"2\">inside</x>"; break;
      case 4: s += "<context context-type=\"x\">ctx " + std::string(kTexts[r.below(4)]) + "</context>"; break;
    }
  }
  return s;
}

std::string transUnit(Rng &r, uint32_t number) {
  std::string attrs = r.below(5) == 0 ? " id=\"" + std::to_string(number) + "\""
                                      : " ts=\"" + std::to_string(number) + "\"";
  std::string after;
  switch (r.below(6)) {
    case 0: after = "<note>n &amp; n</note>"; break;
    case 1: after = "<context-group><context>c</context></context-group>"; break;
    default: break;
  }
  return "<trans-unit" + attrs + "><source>" + sourceBody(r) + "</source>" + after +
         "</trans-unit>\n";
}

// Padding that moves what follows across the chunk boundaries.
std::string padding(Rng &r) {
  switch (r.below(3)) {
    case 0: return "<!--" + std::string(r.below(700), 'p') + "-->";
    case 1: return std::string(r.below(300), ' ');
    default: return "";
  }
}

std::string generated(Rng &r) {
  std::string lang = r.below(4) == 0 ? "de-CH" : "en";
  std::string s = "<?xml version=\"1.0\"?>\n" + padding(r) + "<xliff version=\"1.2\"><file source-language=\"" +
                  lang + "\" product-name=\"p&amp;q\" product-version=\"" +
                  std::to_string(r.below(100)) + ".0\">" + padding(r) + "<header/><body>\n";
  uint32_t units = r.below(30), number = 0;
  for (uint32_t i = 0; i < units; ++i) {
    s += padding(r);
    // Mostly rising with gaps; now and then far ahead or a repeat.
    uint32_t jump = r.below(40);
    number = jump == 0 ? number : jump == 1 ? number + 100000 : number + 1 + r.below(3);
    s += transUnit(r, number == 0 ? 1 : number);
  }
  s += "</body></file></xliff>\n";
  // Now and then a fault: a cut, a wrong byte, an undefined entity.
  switch (r.below(10)) {
    case 0: s = s.substr(0, r.below(static_cast<uint32_t>(s.size()))); break;
    case 1: s[r.below(static_cast<uint32_t>(s.size()))] = '<'; break;
    case 2: s.insert(s.find("<body>") + 6, "&nbsp;"); break;
    default: break;
  }
  return s;
}

// The same catalog in Latin-1 and UTF-16LE, declared so.
std::vector<Case> encodedCases() {
  std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<xliff><file source-language=\"fr\" "
                       "product-name=\"p\" product-version=\"1\"><header/><body>"
                       "<trans-unit ts=\"1\"><source>caf\xE9 cr\xE8me<x ts=\"%s\" id=\"1\"/></source></trans-unit>"
                       "</body></file></xliff>\n";
  std::string utf16;
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><xliff><file source-language=\"en\" "
                     "product-name=\"p\" product-version=\"1\"><header/><body><trans-unit ts=\"2\">"
                     "<source>sixteen</source></trans-unit></body></file></xliff>";
  utf16 += "\xFF\xFE";
  for (char c : text) {
    utf16 += c;
    utf16 += '\0';
  }
  return {{"gen-latin1", latin1}, {"gen-utf16", utf16}};
}

std::vector<Case> corpus() {
  std::vector<Case> cases;
  const std::vector<std::string> names = xliff_support::fixtureNames();
  for (const std::string &n : names) {
    std::ifstream in(dataPath(n), std::ios::binary);
    cases.push_back({n, std::string(std::istreambuf_iterator<char>(in), {})});
  }
  Rng r{20260101};
  for (int i = 0; i < 400; ++i) cases.push_back({"gen-" + std::to_string(i), generated(r)});
  for (Case &c : encodedCases()) cases.push_back(c);
  return cases;
}

void fnv(uint64_t *h, const void *data, size_t n) {
  const unsigned char *p = static_cast<const unsigned char *>(data);
  for (size_t i = 0; i < n; ++i) *h = (*h ^ p[i]) * 1099511628211ull;
}

// The result of one load as a line: code and a digest of the whole table
// (product strings, language, country, the count, and each message's
// bytes with its two NUL bytes and its place in the text area).
std::string outcome(const std::string &path, bool raw) {
  MessageTable *t = nullptr;
  int32_t rc = raw ? GTLoadRawMessages(path.c_str(), &t) : GTLoadMessages(path.c_str(), &t);
  if (rc != GT_SUCCESS) return std::to_string(rc);
  uint64_t h = 14695981039346656037ull;
  fnv(&h, t->productName, strlen(t->productName) + 1);
  fnv(&h, t->productVersion, strlen(t->productVersion) + 1);
  fnv(&h, t->language, 4);
  fnv(&h, t->country, 4);
  fnv(&h, &t->msgCount, sizeof t->msgCount);
  const char *text = reinterpret_cast<const char *>(t->msgArray + t->msgCount + 1);
  uint32_t limit = t->msgCount < 200000 ? t->msgCount : 200000;
  for (uint32_t n = 0; n <= limit; ++n) {
    const char *m = t->msgArray[n];
    if (m == nullptr) continue;
    int64_t at = m - text;
    fnv(&h, &n, sizeof n);
    fnv(&h, &at, sizeof at);
    fnv(&h, m, GTMsgLen(m) + 2);
  }
  GTFreeMessages(t);
  char hex[32];
  snprintf(hex, sizeof hex, "0 %016llx", static_cast<unsigned long long>(h));
  return hex;
}

// name and mode -> outcome, for the whole corpus.
std::map<std::string, std::string> outcomes() {
  std::map<std::string, std::string> all;
  for (const Case &c : corpus()) {
    TempFile f(c.bytes);
    for (bool raw : {false, true}) all[c.name + (raw ? " raw" : " normal")] = outcome(f.path(), raw);
  }
  return all;
}

#ifdef GLOT_DIFF_DUMP

TEST(LoaderDiff, Dump) {
  ASSERT_EQ(GT_SUCCESS, GTInit());
  for (const auto &kv : outcomes()) printf("%s\t%s\n", kv.first.c_str(), kv.second.c_str());
  GTClean();
}

#else

std::map<std::string, std::string> golden() {
  std::map<std::string, std::string> g;
  std::ifstream in(dataPath("loader_golden.txt"));
  for (std::string line; std::getline(in, line);) {
    size_t tab = line.find('\t');
    if (tab != std::string::npos) g[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return g;
}

class LoaderDiff : public xliff_support::StartedLibrary {};

// In pieces of one read, of a few reads, and of the passes' own size.
TEST_F(LoaderDiff, TablesMatchThePreviousLoader) {
  const std::map<std::string, std::string> want = golden();
  ASSERT_GT(want.size(), 800u);
  for (const Feed &feed : {xliff_support::piecesOf(kXliffChunk),
                           xliff_support::piecesOf(7 * kXliffChunk), passFeed}) {
    SCOPED_TRACE(feed.first);
    xliff_support::PassPieces pieces(feed);
    const std::map<std::string, std::string> got = outcomes();
    size_t loaded = 0;
    for (const auto &kv : want) {
      auto it = got.find(kv.first);
      ASSERT_NE(got.end(), it) << kv.first;
      EXPECT_EQ(kv.second, it->second) << kv.first;
      loaded += kv.second[0] == '0';
    }
    EXPECT_GT(loaded, 300u) << "the corpus loads more often than not";
  }
}

#endif

}  // namespace
