// Conversions on many threads at once: each thread's converter cache gives
// the same results as a fresh converter, and is released at thread exit.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "charsets_support.h"
#include "charset/strconv.h"

using namespace charsets_support;

namespace {

struct Sample {
  const char *codePage;
  const char *bytes;
  std::u16string text;
};

const Sample kSamples[] = {
    {"shift_jis", "cat\x94\x4C\x82\x6E\x82\x6A", u"cat\u732B\uFF2F\uFF2B"},
    {"MS932", "\x87\x40\x81\x60", u"\u2460\uFF5E"},
    {"EUC-JP", "a\x8F\xB0\xA1z", u"a\u4E02z"},
    {"ISO-8859-1", "caf\xE9", u"caf\u00E9"},
    {"windows-1252", "\x80\x93", u"\u20AC\u201C"},
    {"GB18030", "\x90\x30\x81\x30x", u"\U00010000x"},
    {"ISO-2022-JP", "\x1B$BG-\x1B(B!", u"\u732B!"},
    {"ISO-8859-5", "\xB0", u"\u0410"},
    {"KOI8-R", "\xE1", u"\u0410"},
    {"UTF-8", "\xE7\x8C\xAB", u"\u732B"},
};

// Converts every sample both ways, rounds times; counts wrong results.
int convertAll(int rounds) {
  int wrong = 0;
  for (int r = 0; r < rounds; ++r) {
    for (const Sample &s : kSamples) {
      GTUChar u[32];
      size_t len = 32;
      if (GTMultiByteToUCS2(s.codePage, 0, 0, s.bytes, &len, u) != GT_SUCCESS ||
          std::u16string(reinterpret_cast<char16_t *>(u), len) != s.text)
        ++wrong;
      std::vector<GTUChar> src = units(s.text);
      char b[32];
      len = 32;
      if (GTUCS2ToMultiByte(s.codePage, 0, 0, src.data(), &len, b) != GT_SUCCESS ||
          std::string(b, len) != s.bytes)
        ++wrong;
      len = 2;  // overflow leaves the converter mid-text
      if (GTUCS2ToMultiByte(s.codePage, 0, 0, src.data(), &len, b) == GT_SUCCESS &&
          strlen(s.bytes) > 2)
        ++wrong;
      char utf8[32];
      len = 32;
      if (GTUCS2ToUTF8(src.data(), &len, utf8) != GT_SUCCESS) ++wrong;
      len = 32;
      if (GTUTF8ToUCS2(utf8, &len, u) != GT_SUCCESS ||
          std::u16string(reinterpret_cast<char16_t *>(u), len) != s.text)
        ++wrong;
    }
  }
  return wrong;
}

TEST(ConverterCacheThreads, ResultsHoldAndCachesAreReleasedAtExit) {
  const int64_t before = cachedConverters();
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      wrong += convertAll(50);
      if (converterCacheSize() != kConverterCacheSlots) ++wrong;
    });
  for (std::thread &t : threads) t.join();
  EXPECT_EQ(0, wrong.load());
  EXPECT_EQ(before, cachedConverters()) << "thread exit must close the thread's converters";
}

// A thread's own exit code may still convert after its cache is gone:
// the conversion is right and opens a converter for the call alone.
struct ConvertsAtExit {
  std::atomic<int> *result;
  ~ConvertsAtExit() {
    GTUChar u[8];
    size_t len = 8;
    int ok = GTMultiByteToUCS2("shift_jis", 0, 0, "\x94\x4C", &len, u) == GT_SUCCESS &&
             len == 1 && u[0] == 0x732B;
    result->store(ok ? 1 : -1);
  }
};

TEST(ConverterCacheThreads, ConversionAfterTheCacheIsGone) {
  const int64_t before = cachedConverters();
  std::atomic<int> result{0};
  std::thread t([&] {
    // Constructed before the cache, so destroyed after it.
    static thread_local ConvertsAtExit late;
    late.result = &result;
    convertAll(1);
  });
  t.join();
  EXPECT_EQ(1, result.load());
  EXPECT_EQ(before, cachedConverters());
}

}  // namespace
