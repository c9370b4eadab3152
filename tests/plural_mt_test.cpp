// Plural selection on many threads: every locale ICU has rules for is used
// for the first time by sixteen threads at once, each in its own order,
// with samples and keywords asked for on the way, in rounds of a fresh
// library; every answer must be ICU's, computed on one thread beforehand.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "plural/cache.h"
#include "plural_oracle.h"
#include "test_support.h"

using namespace gtest_support;
using namespace plural_oracle;

namespace {

constexpr int kThreads = 16;
constexpr int kRounds = 3;

const char *const kNumbers[] = {"0", "1", "2", "3", "5", "11", "21", "22", "101", "111",
                                "1000000", "1.5", "0.1", "2.00", "-7"};
constexpr size_t kNumberCount = sizeof kNumbers / sizeof kNumbers[0];

struct Language {
  std::string id;
  int32_t type;
  int32_t want[kNumberCount];  // ICU's categories of kNumbers
  uint32_t keywords;
};

std::vector<Language> icuAnswers() {
  std::vector<Language> all;
  Formatter formatter;
  for (int32_t type : {GT_PLURAL_CARDINAL, GT_PLURAL_ORDINAL})
    for (const std::string &id : icuLocales(type)) {
      Rules icu(id.c_str(), type);
      Language l{id, type, {}, icu.keywords()};
      for (size_t k = 0; k < kNumberCount; ++k) l.want[k] = selectText(icu, formatter, kNumbers[k]);
      all.push_back(l);
    }
  return all;
}

// Lets every thread start its work at the same moment.
class Gate {
 public:
  void wait(int parties) {
    std::unique_lock<std::mutex> lock(m_);
    if (++arrived_ == parties) cv_.notify_all();
    cv_.wait(lock, [&] { return arrived_ >= parties; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  int arrived_ = 0;
};

// One thread's pass over every language, in an order of its own.
uint64_t pass(const std::vector<Language> &languages, unsigned seed) {
  std::vector<size_t> order(languages.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::shuffle(order.begin(), order.end(), std::mt19937(seed));
  uint64_t wrong = 0;
  for (size_t k : order) {
    const Language &l = languages[k];
    for (size_t n = 0; n < kNumberCount; ++n) {
      int32_t c = -1;
      const int32_t rc = GTPluralSelectDecimal(l.id.c_str(), l.type, kNumbers[n], &c);
      wrong += rc != GT_SUCCESS || c != l.want[n];
    }
    int32_t c = -1;
    wrong += GTPluralSelect(l.id.c_str(), l.type, 21, &c) != GT_SUCCESS || c != l.want[6];
    uint32_t set = 0;
    wrong += GTPluralCategories(l.id.c_str(), l.type, &set) != GT_SUCCESS || set != l.keywords;
    if ((k + seed) % 7 == 0) {  // samples on some threads at a time
      size_t length = 0;
      wrong += GTPluralSamples(l.id.c_str(), l.type, GT_PLURAL_OTHER, nullptr, &length) !=
               GT_ERR_BUFFER_TOO_SMALL;
      wrong += length == 0;
    }
  }
  return wrong;
}

TEST(PluralThreads, FirstUsesAtOnceGiveIcusAnswers) {
  const std::vector<Language> languages = icuAnswers();
  ASSERT_GT(languages.size(), 300u);
  const int64_t blocks = liveBlocks();
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(GT_SUCCESS, GTInit());
    ASSERT_EQ(0u, pluralNameCount());
    Gate gate;
    std::atomic<uint64_t> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        gate.wait(kThreads);
        wrong += pass(languages, static_cast<unsigned>(round * kThreads + t));
      });
    for (std::thread &t : threads) t.join();
    EXPECT_EQ(0u, wrong.load());
    EXPECT_EQ(languages.size(), pluralNameCount()) << "each name kept once";
    GTClean();
    EXPECT_EQ(blocks, liveBlocks());
  }
}

// The hot path of one kept language on every thread at once.
TEST(PluralThreads, KeptLanguageOnEveryThread) {
  ASSERT_EQ(GT_SUCCESS, GTInit());
  std::atomic<uint64_t> wrong{0};
  std::vector<std::thread> threads;
  Gate gate;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      gate.wait(kThreads);
      for (int64_t n = t; n < 20000; n += kThreads) {
        int32_t c = -1;
        GTPluralSelect("ru", GT_PLURAL_CARDINAL, n, &c);
        const int64_t last = n % 10, lastTwo = n % 100;
        const int32_t want = last == 1 && lastTwo != 11                                ? GT_PLURAL_ONE
                             : last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14) ? GT_PLURAL_FEW
                                                                                        : GT_PLURAL_MANY;
        wrong += c != want;
      }
    });
  for (std::thread &t : threads) t.join();
  EXPECT_EQ(0u, wrong.load());
  GTClean();
}

}  // namespace
