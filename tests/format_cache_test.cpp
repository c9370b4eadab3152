// The per-thread cache of checked formats: a kept format is never served
// for another text, not even one at the same address or one of equal hash;
// it holds a catalog; it keeps within its bounds and goes with its thread.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "format/format_cache.h"
#include "test_support.h"

using namespace gtest_support;

namespace {

constexpr size_t kCapacity = 2048;

struct Formatted {
  int32_t rc;
  std::u16string text;
};

Formatted format(const char *f, int a, int b, bool tags = false) {
  std::vector<GTUChar> out(kCapacity);
  size_t length = kCapacity;
  int32_t rc = GTFormatString(nullptr, tags, &length, out.data(), f, a, b);
  return {rc, rc == GT_SUCCESS ? U16(out.data(), length) : u""};
}

std::u16string ascii(const std::string &s) { return std::u16string(s.begin(), s.end()); }

class FormatCache : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GT_SUCCESS, GTInit());
    formatCacheClear();
  }
  void TearDown() override {
    formatCacheClear();
    GTClean();
  }
};

// One buffer rewritten between calls, each text formatted twice so that
// the second call finds what the first one kept.
TEST_F(FormatCache, ChangedTextAtTheSameAddressIsNeverServedStale) {
  char buffer[64];
  struct Case {
    int line;
    const char *text;
    int32_t rc;
    const char16_t *want;
  } cases[] = {
      {__LINE__, "A %d[1] %d[2]", GT_SUCCESS, u"A 1 2"},
      {__LINE__, "A %x[1] %d[2]", GT_SUCCESS, u"A 1 2"},
      {__LINE__, "A %d[2] %d[1]", GT_SUCCESS, u"A 2 1"},  // same bytes, other order
      {__LINE__, "B %d[2] %d[1]", GT_SUCCESS, u"B 2 1"},
      {__LINE__, "B %d[2] %q[1]", GT_ERR_BAD_FORMAT, u""},
      {__LINE__, "B %d[2]", GT_ERR_BAD_FORMAT, u""},  // shorter: position 1 missing
      {__LINE__, "B %d[1]", GT_SUCCESS, u"B 1"},
      {__LINE__, "B %d[1] and %d[2], longer", GT_SUCCESS, u"B 1 and 2, longer"},
      {__LINE__, "A %d[1] %d[2]", GT_SUCCESS, u"A 1 2"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    strcpy(buffer, c.text);
    for (int round = 0; round < 2; ++round) {
      Formatted r = format(buffer, 1, 2);
      EXPECT_EQ(c.rc, r.rc);
      EXPECT_EQ(c.want, r.text);
    }
  }
}

// Long texts are hashed by their head, tail and spread words only: texts
// that differ elsewhere share a hash and must still be told apart.
TEST_F(FormatCache, TextsOfEqualHashAreToldApart) {
  std::string base(1000, 'x');
  base.replace(0, 5, "%d[1]");
  base.replace(995, 5, "%d[2]");
  std::vector<std::string> texts;
  for (size_t at : {505u, 506u, 600u, 777u}) {
    std::string t = base;
    t[at] = 'Y';
    texts.push_back(t);
  }
  for (int round = 0; round < 3; ++round) {
    for (const std::string &t : texts) {
      SCOPED_TRACE(t.find('Y'));
      std::string want = t;
      want.replace(995, 5, "2");
      want.replace(0, 5, "1");
      Formatted r = format(t.c_str(), 1, 2);
      ASSERT_EQ(GT_SUCCESS, r.rc);
      EXPECT_EQ(ascii(want), r.text);
    }
  }
  // Equal hashes share one place: each text replaced the other's copy.
  EXPECT_EQ(1u, formatCacheEntries());
}

TEST_F(FormatCache, HoldsACatalogAndItsTagsApart) {
  std::vector<std::string> catalog;
  for (int i = 0; i < 300; ++i)
    catalog.push_back("Message " + std::to_string(i) + ": %d[2] of %u[1]");
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < catalog.size(); ++i) {
      SCOPED_TRACE(catalog[i]);
      Formatted r = format(catalog[i].c_str(), 7, static_cast<int>(i));
      ASSERT_EQ(GT_SUCCESS, r.rc);
      EXPECT_EQ(ascii("Message " + std::to_string(i) + ": " + std::to_string(i) + " of 7"),
                r.text);
    }
  }
  EXPECT_LE(formatCacheEntries(), kFormatCacheEntries);
  EXPECT_GE(formatCacheEntries(), 250u) << "most of a 300-message catalog stays kept";

  // One text with and without tags: two entries, two results.
  const char *dated = "%D[1]";
  for (int round = 0; round < 2; ++round) {
    std::vector<GTUChar> out(kCapacity);
    size_t length = kCapacity;
    ASSERT_EQ(GT_SUCCESS, GTFormatString(nullptr, true, &length, out.data(), dated, "0"));
    EXPECT_EQ(u"<date><year>1970</year><month>1</month><day>1</day></date>", U16(out.data()));
    length = kCapacity;
    ASSERT_EQ(GT_SUCCESS, GTFormatString(nullptr, false, &length, out.data(), dated, "0"));
    EXPECT_EQ(u"1/1/1970", U16(out.data()));
  }
}

TEST_F(FormatCache, StaysWithinItsBudget) {
  // Formats of 60 KiB: the budget holds a few of them, never more.
  std::vector<std::string> large;
  for (char c = 'a'; c <= 'p'; ++c) large.push_back("%d[1]" + std::string(60 * 1024, c));
  for (int round = 0; round < 2; ++round) {
    for (const std::string &f : large) {
      std::vector<GTUChar> out(f.size() + 16);
      size_t length = out.size();
      ASSERT_EQ(GT_SUCCESS, GTFormatString(nullptr, false, &length, out.data(), f.c_str(), 5));
      EXPECT_EQ(f.size() - 4, length);
      EXPECT_EQ('5', out[0]);
      EXPECT_EQ(static_cast<GTUChar>(f.back()), out[length - 1]);
      EXPECT_LE(formatCacheBytes(), kFormatCacheBudget);
    }
  }
  EXPECT_GE(formatCacheEntries(), 1u);
  EXPECT_LT(formatCacheEntries(), large.size());

  // A format longer than a copy may be is not kept; neither is one checked
  // against a caller's table.
  formatCacheClear();
  std::string tooLong = "%d[1]" + std::string(kCachedFormatBytes, 'z');
  std::vector<GTUChar> out(tooLong.size() + 16);
  size_t length = out.size();
  ASSERT_EQ(GT_SUCCESS, GTFormatString(nullptr, false, &length, out.data(), tooLong.c_str(), 5));
  formTable *shared = nullptr;
  ASSERT_EQ(GT_SUCCESS, GTGetBuiltInFormTable(0, &shared));
  length = out.size();
  ASSERT_EQ(GT_SUCCESS, GTFormatStringWithPassThru(nullptr, false, shared, nullptr, &length,
                                                   out.data(), "%d[1]", 5));
  EXPECT_EQ(0u, formatCacheEntries());
  EXPECT_EQ(0u, formatCacheBytes());
}

TEST_F(FormatCache, CopiesGoWithTheirThread) {
  const int64_t before = cachedFormatCopies();
  std::thread worker([] {
    for (int i = 0; i < 40; ++i) {
      std::string f = "thread " + std::to_string(i) + " %d[1] %d[2]";
      EXPECT_EQ(GT_SUCCESS, format(f.c_str(), 1, 2).rc);
    }
    EXPECT_EQ(40u, formatCacheEntries());
  });
  worker.join();
  EXPECT_EQ(before, cachedFormatCopies()) << "thread exit must free the thread's copies";
}

}  // namespace
