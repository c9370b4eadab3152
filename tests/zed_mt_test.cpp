// Memory tags used from several threads: a tag freed after its blocks came
// back through other threads is reused, and so are the counter blocks the
// finished threads gave up.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "test_support.h"
#include "zed.h"

namespace {

// Blocks taken on one thread and freed on another still sum to nothing,
// so the tag is reused; each thread that allocates under a reused tag
// adopts a counter block a finished thread gave up.
TEST(ZedMemTag, ReuseAcrossThreads) {
  ZED_MemTag tag = nullptr;
  auto cycle = [&] {
    ASSERT_EQ(ZED_OK, ZED_AllocMemTag(0, &tag));
    void *p = nullptr;
    std::thread([&] { p = ZED_malloc(tag, 24); }).join();
    ASSERT_NE(nullptr, p);
    std::thread([&] { ZED_free(p); }).join();
    EXPECT_EQ(0, ZEDTest_LiveBlocks(tag));
    ASSERT_EQ(ZED_OK, ZED_FreeMemTag(&tag));
  };
  cycle();
  const int64_t records = ZEDTest_TagRecords(), shards = ZEDTest_Shards();
  for (int i = 0; i < 200; ++i) cycle();
  EXPECT_EQ(records, ZEDTest_TagRecords());
  EXPECT_EQ(shards, ZEDTest_Shards());
}

// Threads that live across cycles keep the reused record in their caches
// and go on counting in their own shards: the counts stay exact and no
// shard is added after the first cycle.
TEST(ZedMemTag, LongLivedThreadsAcrossReuse) {
  constexpr int kThreads = 4, kCycles = 100, kPairs = 50;
  std::atomic<ZED_MemTag> current{nullptr};
  std::atomic<int> cycle{0}, done{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&] {
      for (int seen = 0; seen < kCycles; ++seen) {
        while (cycle.load() == seen) std::this_thread::yield();
        ZED_MemTag tag = current.load();
        for (int i = 0; i < kPairs; ++i) ZED_free(ZED_malloc(tag, 40));
        ++done;
      }
    });
  }
  int64_t shards = 0;
  for (int c = 0; c < kCycles; ++c) {
    ZED_MemTag tag = nullptr;
    EXPECT_EQ(ZED_OK, ZED_AllocMemTag(0, &tag));
    current.store(tag);
    ++cycle;
    while (done.load() < kThreads * (c + 1)) std::this_thread::yield();
    EXPECT_EQ(0, ZEDTest_LiveBlocks(tag));
    EXPECT_EQ(0, ZEDTest_LiveBytes(tag));
    EXPECT_EQ(ZED_OK, ZED_FreeMemTag(&tag));
    if (c == 0) shards = ZEDTest_Shards();
  }
  for (std::thread &w : workers) w.join();
  EXPECT_EQ(shards, ZEDTest_Shards());
}

}  // namespace
