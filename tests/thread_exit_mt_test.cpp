// Thread exit: each owner's release runs once when its thread ends, in the
// reverse order of registration, and nothing registers once the exit has
// begun; the library's own owners give everything back through it.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "charset/strconv.h"
#include "core/readers.h"
#include "core/thread_exit.h"
#include "format/format_cache.h"
#include "glot.h"

namespace {

std::mutex logMutex;
std::vector<std::string> exitLog;

void note(const std::string &what) {
  std::lock_guard<std::mutex> lock(logMutex);
  exitLog.push_back(what);
}

std::vector<std::string> takeLog() {
  std::lock_guard<std::mutex> lock(logMutex);
  std::vector<std::string> log;
  log.swap(exitLog);
  return log;
}

template <int N>
void release() {
  note("release " + std::to_string(N));
}

// Registers during the exit, which must be refused.
void lateRegistrar() { note(atThreadExit(release<9>) ? "late accepted" : "late refused"); }

TEST(ThreadExit, ReleasesOnceInReverseOrder) {
  takeLog();
  std::thread t([] {
    EXPECT_TRUE(atThreadExit(release<1>));
    EXPECT_TRUE(atThreadExit(release<2>));
    EXPECT_TRUE(atThreadExit(release<1>));  // once, however often registered
    note("body done");
  });
  t.join();
  EXPECT_EQ((std::vector<std::string>{"body done", "release 2", "release 1"}), takeLog());
}

TEST(ThreadExit, NothingRegistersOnceTheExitHasBegun) {
  takeLog();
  std::thread t([] {
    EXPECT_TRUE(atThreadExit(release<1>));
    EXPECT_TRUE(atThreadExit(lateRegistrar));
  });
  t.join();
  EXPECT_EQ((std::vector<std::string>{"late refused", "release 1"}), takeLog());
}

TEST(ThreadExit, HoldsABoundedNumberOfOwners) {
  takeLog();
  std::thread t([] {
    const ThreadRelease owners[] = {release<1>, release<2>, release<3>, release<4>};
    static_assert(sizeof owners / sizeof owners[0] == kThreadOwnersMax, "one per owner");
    for (ThreadRelease r : owners) EXPECT_TRUE(atThreadExit(r));
    EXPECT_FALSE(atThreadExit(release<5>));
    EXPECT_TRUE(atThreadExit(release<2>)) << "an owner already held is held";
  });
  t.join();
  EXPECT_EQ((std::vector<std::string>{"release 4", "release 3", "release 2", "release 1"}), takeLog());
}

// A thread that converts, formats and looks up leaves no converter, kept
// format or reader slot behind.
TEST(ThreadExit, TheLibrarysOwnersGiveEverythingBack) {
  ASSERT_EQ(GT_SUCCESS, GTInit());
  const int64_t converters = cachedConverters();
  const int64_t copies = cachedFormatCopies();
  const size_t slots = readerSlotCount();
  std::thread t([] {
    GTUChar out[64];
    size_t length = 64;
    EXPECT_EQ(GT_SUCCESS, GTMultiByteToUCS2("shift_jis", 0, 0, "abc", &length, out));
    length = 64;
    EXPECT_EQ(GT_SUCCESS, GTFormatString(nullptr, false, &length, out, "%d[1] left", 3));
    char *message = nullptr;
    EXPECT_EQ(GT_ERR_TABLE_NOT_FOUND, GTGetMessage(nullptr, 1, &message));
    EXPECT_GT(cachedConverters(), 0);
    EXPECT_GT(cachedFormatCopies(), 0);
  });
  t.join();
  EXPECT_EQ(converters, cachedConverters());
  EXPECT_EQ(copies, cachedFormatCopies());
  EXPECT_EQ(slots, readerSlotCount());
  GTClean();
}

}  // namespace
