// Start-up, reference counting and tear-down of the library.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "core/glot_internal.h"
#include "catalog/msgtable.h"
#include "test_support.h"

using namespace gtest_support;

namespace {

// GTGetMessage on an unknown table tells a started library from a stopped one.
bool started() {
  // The null table makes the probe work without a catalog; a stopped library reports
  // GT_ERR_NOT_INITIALIZED before it looks at the table.
  char *msg = nullptr;
  MessageTable *none = nullptr;
  return GTGetMessage(none, 1, &msg) == GT_ERR_TABLE_NOT_FOUND;
}

TEST(Lifecycle, CountsNestedInitAndClean) {
  ASSERT_FALSE(started());
  ASSERT_EQ(GT_SUCCESS, GTInit());
  ASSERT_EQ(GT_SUCCESS, GTInit());
  EXPECT_EQ(GT_SUCCESS, GTClean());
  EXPECT_TRUE(started());
  EXPECT_EQ(GT_SUCCESS, GTClean());
  EXPECT_FALSE(started());
  // The value 1 is only a marker and is not dereferenced; a failed lookup that stored even null
  // would be noticed.
  char *msg = reinterpret_cast<char *>(1);
  EXPECT_EQ(GT_ERR_NOT_INITIALIZED, GTGetMessage(nullptr, 1, &msg));
  EXPECT_EQ(reinterpret_cast<char *>(1), msg) << "out pointer must stay untouched";
  EXPECT_EQ(GT_ERR_NOT_INITIALIZED, GTFreeMessages(nullptr));
}

// If the two extra cleans took the count to -2, the following GTInit would only raise it to -1 and
// the library would stay stopped.
TEST(Lifecycle, UnbalancedCleanHoldsCountAtZero) {
  EXPECT_EQ(GT_SUCCESS, GTClean());
  EXPECT_EQ(GT_SUCCESS, GTClean());
  ASSERT_EQ(GT_SUCCESS, GTInit());
  EXPECT_TRUE(started()) << "a GTInit after unbalanced cleans must start the library";
  GTClean();
  EXPECT_FALSE(started());
}

TEST(Lifecycle, ReleasesEverythingAndNeverCallsPlatformCleanup) {
  FaultReset reset;
  int64_t tags = ZEDTest_LiveTags(), mutexes = ZEDTest_LiveMutexes();
  // With 0 as the call number neither operation fails, as GTInit must still succeed; ZEDTest_Calls
  // reads the calls back below.
  ZEDTest_Fail(ZEDTEST_CLEANUP, 0, 0, 0);
  ZEDTest_Fail(ZEDTEST_LMUTEX_CREATE, 0, 0, 0);
  ASSERT_EQ(GT_SUCCESS, GTInit());
  EXPECT_EQ(3u, ZEDTest_Calls(ZEDTEST_LMUTEX_CREATE));
  EXPECT_EQ(tags + 1, ZEDTest_LiveTags());
  EXPECT_EQ(mutexes + 3, ZEDTest_LiveMutexes());
  GTClean();
  EXPECT_EQ(tags, ZEDTest_LiveTags());
  EXPECT_EQ(mutexes, ZEDTest_LiveMutexes());
  // No platform cleanup is due here because no caller's handle was given; the GlotInit(42) test
  // below expects exactly one.
  EXPECT_EQ(0u, ZEDTest_Calls(ZEDTEST_CLEANUP));
  EXPECT_EQ(nullptr, glbResHandle);
  EXPECT_EQ(nullptr, tableListMutex);
  EXPECT_EQ(nullptr, msgTableList);
}

// Each step of the start-up fails in turn; the partial state is undone
// and the next GTInit starts afresh.
TEST(Lifecycle, StartupFailureAtEachStep) {
  // nth picks the call that fails: the third mutex row fails with two mutexes already made, so the
  // undo has to release both and the tag.
  struct Case {
    int line;
    ZEDTest_Op op;
    uint64_t nth;
  } cases[] = {
      {__LINE__, ZEDTEST_STARTUP, 1},       {__LINE__, ZEDTEST_ALLOC_MEMTAG, 1},
      {__LINE__, ZEDTEST_LMUTEX_CREATE, 1}, {__LINE__, ZEDTEST_LMUTEX_CREATE, 2},
      {__LINE__, ZEDTEST_LMUTEX_CREATE, 3}, {__LINE__, ZEDTEST_MALLOC, 1},  // sentinel
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    FaultReset reset;
    int64_t tags = ZEDTest_LiveTags(), mutexes = ZEDTest_LiveMutexes();
    int64_t blocks = liveBlocks();
    ZEDTest_Fail(c.op, c.nth, -1234, 0);
    EXPECT_EQ(GT_ERR_NOT_INITIALIZED, GTInit());
    EXPECT_FALSE(started());
    EXPECT_EQ(tags, ZEDTest_LiveTags());
    EXPECT_EQ(mutexes, ZEDTest_LiveMutexes());
    EXPECT_EQ(blocks, liveBlocks());
    // The fault must be disarmed before the retry, which then has to pass through every step from
    // a clean state.
    ZEDTest_Reset();
    ASSERT_EQ(GT_SUCCESS, GTInit());
    EXPECT_TRUE(started());
    GTClean();
    EXPECT_FALSE(started());
  }
}

TEST(Lifecycle, FirstInitSetsLocaleFromEnvironmentEvenWhenStartupFails) {
  FaultReset reset;
  setenv("LC_ALL", "C.UTF-8", 1);
  setlocale(LC_CTYPE, "C");
  ASSERT_EQ(GT_SUCCESS, GTInit());
  EXPECT_STREQ("C.UTF-8", setlocale(LC_CTYPE, nullptr));
  // Going back to "C" makes a second locale change visible: a nested GTInit that set it again
  // would bring back C.UTF-8.
  setlocale(LC_CTYPE, "C");
  ASSERT_EQ(GT_SUCCESS, GTInit());  // only counts
  EXPECT_STREQ("C", setlocale(LC_CTYPE, nullptr));
  GTClean();
  GTClean();

  // Both references are returned by now, so this GTInit counts as a first one and sets the locale
  // although start-up then fails.
  ZEDTest_Fail(ZEDTEST_STARTUP, 1, -1, 0);
  EXPECT_EQ(GT_ERR_NOT_INITIALIZED, GTInit());
  EXPECT_STREQ("C.UTF-8", setlocale(LC_CTYPE, nullptr));
  setlocale(LC_CTYPE, "C");
  unsetenv("LC_ALL");
}

TEST(Lifecycle, LastCleanFreesRegisteredTables) {
  // Taken before GTInit, so the blocks of the library's own start-up must be gone at the end as
  // well.
  int64_t before = liveBlocks();
  ASSERT_EQ(GT_SUCCESS, GTInit());
  for (int i = 0; i < 3; ++i) {
    // Each table is built by hand from four blocks, twelve for the three. Once inserted they
    // belong to the list, so the test frees none itself and relies on the last GTClean.
    MessageTable *t = static_cast<MessageTable *>(ZED_calloc(glbResHandle, sizeof(MessageTable)));
    t->productName = static_cast<char *>(ZED_calloc(glbResHandle, 4));
    t->productVersion = static_cast<char *>(ZED_calloc(glbResHandle, 4));
    t->msgArray = static_cast<char **>(ZED_calloc(glbResHandle, 2 * sizeof(char *)));
    ASSERT_EQ(GT_SUCCESS, msgTableList->Insert(t));
  }
  EXPECT_EQ(3, msgTableList->TableCount());
  GTClean();
  EXPECT_EQ(before, liveBlocks());
}

TEST(Lifecycle, GlotInitWithCallerHandleKeepsFirstHandle) {
  FaultReset reset;
  ZEDTest_Fail(ZEDTEST_CLEANUP, 0, 0, 0);
  intptr_t r = GlotInit(42);
  ASSERT_NE(0, r);
  // GlotInit returns the handle in force, here 42 and not 7. It keeps no count, so the single
  // GlotClean below ends both calls.
  EXPECT_EQ(42, GlotInit(7)) << "a second start-up with a handle in force changes nothing";
  EXPECT_EQ(42, glbZEDHandle);
  GlotClean();
  EXPECT_EQ(1u, ZEDTest_Calls(ZEDTEST_CLEANUP)) << "a caller's handle is cleaned up";
  EXPECT_EQ(0, glbZEDHandle);
  EXPECT_FALSE(started());
}

}  // namespace
