// Loads, probes and checks on many threads at once: their state lives in
// the call, and only the registry is shared.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/glot_internal.h"
#include "catalog/msgtable.h"
#include "test_support.h"
#include "xliff_support.h"

using namespace gtest_support;
using namespace xliff_support;

namespace {

// Eight threads share one good catalog file and one bad one, and each round loads, reads, probes,
// checks and frees. Failures are only counted in the threads and judged after the join.
TEST(LoaderThreads, ConcurrentLoadsProbesAndChecks) {
  int64_t blocks = liveBlocks();
  ASSERT_EQ(GT_SUCCESS, GTInit());
  {
    std::string units;
    for (int i = 1; i <= 200; ++i)
      units += unit(std::to_string(i), "message " + std::to_string(i) + " <x ts=\"%d\" id=\"1\"/>");
    TempFile f(doc(units));
    const int kThreads = 8, kRounds = 20;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int n = 0; n < kThreads; ++n) {
      threads.emplace_back([&, n] {
        for (int round = 0; round < kRounds; ++round) {
          MessageTable *t = nullptr;
          // Neighbouring threads use different modes and each thread alternates: thread 0 loads
          // normally in round 0 and raw in round 1.
          bool raw = (n + round) % 2 == 1;
          int32_t rc = raw ? GTLoadRawMessages(f.path(), &t) : GTLoadMessages(f.path(), &t);
          // A normal load appends the placeholder's id, giving "%d[1]", while a raw load leaves
          // "%d".
          std::string want = "message 17 %d" + std::string(raw ? "" : "[1]");
          // The code is tested first, so msg is not called on a table that failed to load.
          if (rc != GT_SUCCESS || msg(t, 17) != want) ++failures;
          char version[GT_MSG_VERSION_MAX];
          if (GTGetMsgFileVer(f.path(), version) != GT_SUCCESS || std::string(version) != "1.0")
            ++failures;
          GTCheckReport report;
          if (GTCheckMessageFile(dataPath("bad_duplicate.xlf").c_str(), raw, &report) !=
              GT_ERR_BAD_MSG_FILE)
            ++failures;
          if (GTFreeMessages(t) != GT_SUCCESS) ++failures;
        }
      });
    }
    for (std::thread &t : threads) t.join();
    EXPECT_EQ(0, failures.load());
    // Read before GTClean, which deletes the list; each thread has freed its own tables, so none
    // may remain.
    EXPECT_EQ(0, msgTableList->TableCount());
  }
  GTClean();
  EXPECT_EQ(blocks, liveBlocks());
}

}  // namespace
