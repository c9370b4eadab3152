// Threads race start-up, tear-down and lookups.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/glot_internal.h"
#include "test_support.h"

namespace {

// Eight threads each make 2000 rounds of GTInit, lookup and GTClean with no lock of their own, so
// one thread's last clean can meet another's first init.
TEST(LifecycleThreads, InitCleanPairsAndLookupsRace) {
  constexpr int kThreads = 8, kRounds = 2000;
  std::atomic<int> bad{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&bad] {
      for (int i = 0; i < kRounds; ++i) {
        if (GTInit() != GT_SUCCESS) {
          ++bad;
          // A failed GTInit skips GTClean, since an extra clean could drop a reference that
          // another thread holds.
          continue;
        }
        char *msg = nullptr;
        MessageTable *none = nullptr;
        // While this thread holds a reference the library must be started.
        if (GTGetMessage(none, 1, &msg) != GT_ERR_TABLE_NOT_FOUND) ++bad;
        GTClean();
      }
    });
  }
  for (std::thread &t : threads) t.join();
  EXPECT_EQ(0, bad.load());
  // With all threads joined and the pairs balanced, the count must be back at zero.
  char *msg = nullptr;
  EXPECT_EQ(GT_ERR_NOT_INITIALIZED, GTGetMessage(nullptr, 1, &msg));
  EXPECT_EQ(0, glotRefCount);
}

}  // namespace
