// Start-stop cycles of the library cost no memory: the platform layer
// reuses the freed memory tag and its counter blocks, and the resident
// size stays flat over a million GTInit/GTClean pairs.
#include <gtest/gtest.h>

#include <cstdio>

#include "test_support.h"

using namespace gtest_support;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // their allocators keep freed memory
#else
constexpr bool kSanitized = false;
#endif

// Resident set size in bytes, from /proc/self/statm.
long residentBytes() {
  long pages = 0, resident = 0;
  FILE *f = fopen("/proc/self/statm", "r");
  if (f == nullptr) return -1;
  int got = fscanf(f, "%ld %ld", &pages, &resident);
  fclose(f);
  return got == 2 ? resident * sysconf(_SC_PAGESIZE) : -1;
}

void cycle() {
  ASSERT_EQ(GT_SUCCESS, GTInit());
  ASSERT_EQ(GT_SUCCESS, GTClean());
}

TEST(StartStop, CyclesAddNoTagRecordOrCounterBlock) {
  cycle();
  const int64_t records = ZEDTest_TagRecords(), shards = ZEDTest_Shards();
  const int64_t tags = ZEDTest_LiveTags(), mutexes = ZEDTest_LiveMutexes();
  for (int i = 0; i < 10000; ++i) cycle();
  EXPECT_EQ(records, ZEDTest_TagRecords());
  EXPECT_EQ(shards, ZEDTest_Shards());
  EXPECT_EQ(tags, ZEDTest_LiveTags());
  EXPECT_EQ(mutexes, ZEDTest_LiveMutexes());
}

TEST(StartStop, AMillionCyclesKeepTheResidentSizeFlat) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' allocators keep freed memory";
  for (int i = 0; i < 1000; ++i) cycle();
  const long before = residentBytes();
  ASSERT_GT(before, 0);
  for (int i = 0; i < 1000000; ++i) cycle();
  const long growth = residentBytes() - before;
  printf("[ rss ] 1000000 start-stop cycles: %ld KB before, growth %ld KB\n", before / 1024,
         growth / 1024);
  EXPECT_LT(growth, 256 * 1024);
}

}  // namespace
