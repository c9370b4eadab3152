// Lookups on many threads while tables come and go: a freed table is never
// read after it is freed, and a lookup of a table that stays registered
// always finds its own text.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "core/glot_internal.h"
#include "core/readers.h"
#include "catalog/msgtable.h"
#include "test_support.h"
#include "xliff_support.h"

using namespace gtest_support;
using namespace xliff_support;

namespace {
thread_local bool failAlignedNew = false;
}  // namespace

// Reader slots are over-aligned: this allocation fails on a thread that
// sets failAlignedNew, and is the usual one elsewhere.
void *operator new(std::size_t size, std::align_val_t align, const std::nothrow_t &) noexcept {
  if (failAlignedNew) return nullptr;
  try {
    return ::operator new(size, align);
  } catch (...) {
    return nullptr;
  }
}

namespace {

constexpr int kReaders = 16;
constexpr int kStableTables = 2;
constexpr int kChurnSlots = 4;
constexpr int kVariants = kStableTables + 2 * kChurnSlots;
constexpr uint32_t kMessages = 48;
constexpr int kMaxRounds = 4000;
constexpr auto kRunTime = std::chrono::milliseconds(1500);

std::string text(int variant, uint32_t number) {
  return "variant " + std::to_string(variant) + " message " + std::to_string(number);
}

std::string variantCatalog(int variant) {
  std::string units;
  for (uint32_t i = 1; i <= kMessages; ++i) units += unit(std::to_string(i), text(variant, i));
  return doc(units);
}

// One table the writer replaces again and again. Readers take a snapshot
// between two reads of gen: when both are the same even value, the table
// stayed registered for the whole lookup.
struct ChurnSlot {
  std::atomic<uint64_t> gen{0};  // odd while the table is being replaced
  std::atomic<MessageTable *> table{nullptr};
  std::atomic<char *> messages[kMessages + 1] = {};  // as the writer saw them after the load
  int64_t blocks = 0;  // tagged blocks of the table; the writer's only
};

class Stress {
 public:
  Stress() {
    for (int v = 0; v < kVariants; ++v) files.emplace_back(new TempFile(variantCatalog(v)));
  }

  // The stable tables and the first table of every churn slot.
  bool load() {
    for (int v = 0; v < kStableTables; ++v)
      if (GTLoadMessages(files[static_cast<size_t>(v)]->path(), &stable[v]) != GT_SUCCESS)
        return false;
    for (int s = 0; s < kChurnSlots; ++s)
      if (!publish(churn[s], kStableTables + s)) return false;
    return true;
  }

  // Loads variant into the slot and records its message pointers after
  // checking each text, and the blocks the table holds.
  bool publish(ChurnSlot &slot, int variant) {
    MessageTable *t = nullptr;
    int64_t before = ZEDTest_LiveBlocks(glbResHandle);
    if (GTLoadMessages(files[static_cast<size_t>(variant)]->path(), &t) != GT_SUCCESS)
      return false;
    slot.blocks = ZEDTest_LiveBlocks(glbResHandle) - before;
    for (uint32_t n = 1; n <= kMessages; ++n) {
      if (msg(t, n) != text(variant, n)) return false;
      char *m = nullptr;
      GTGetMessage(t, n, &m);
      slot.messages[n].store(m);
    }
    slot.table.store(t);
    return true;
  }

  // Frees the slot's table and checks that the tag has every block of it
  // back by the time GTFreeMessages returns.
  bool retire(ChurnSlot &slot) {
    int64_t before = ZEDTest_LiveBlocks(glbResHandle);
    if (GTFreeMessages(slot.table.load()) != GT_SUCCESS) return false;
    return ZEDTest_LiveBlocks(glbResHandle) == before - slot.blocks;
  }

  void writer() {
    auto end = std::chrono::steady_clock::now() + kRunTime;
    for (; rounds < kMaxRounds && std::chrono::steady_clock::now() < end; ++rounds) {
      // Newest, middle and oldest churn tables leave in turn.
      int s = rounds % kChurnSlots;
      ChurnSlot &slot = churn[s];
      slot.gen.fetch_add(1);
      if (!retire(slot)) ++failures;
      int variant = kStableTables + (rounds / kChurnSlots % 2) * kChurnSlots + s;
      if (!publish(slot, variant)) ++failures;
      slot.gen.fetch_add(1);
    }
    for (int s = 0; s < kChurnSlots; ++s) {
      churn[s].gen.fetch_add(1);
      if (!retire(churn[s])) ++failures;
    }
    done.store(true);
  }

  void reader(int id) {
    uint32_t n = 1 + static_cast<uint32_t>(id) % kMessages;
    while (!done.load()) {
      readStable(id % kStableTables, n);
      readChurn(churn[(static_cast<uint32_t>(id) + n) % kChurnSlots], n);
      n = n % kMessages + 1;
    }
  }

  void readStable(int v, uint32_t n) {
    char *m = nullptr;
    if (GTGetMessage(stable[v], n, &m) != GT_SUCCESS || m == nullptr ||
        std::string(m, GTMsgLen(m)) != text(v, n))
      ++failures;
  }

  void readChurn(ChurnSlot &slot, uint32_t n) {
    uint64_t g1 = slot.gen.load();
    MessageTable *t = slot.table.load();
    char *want = slot.messages[n].load();
    char *m = nullptr;
    int32_t rc = GTGetMessage(t, n, &m);
    uint64_t g2 = slot.gen.load();
    if (g1 == g2 && g1 % 2 == 0) {
      ++steadyLookups;
      if (rc != GT_SUCCESS || m != want) ++failures;
    } else if (rc != GT_SUCCESS && rc != GT_ERR_TABLE_NOT_FOUND) {
      ++failures;  // the table left during the lookup: found whole or not at all
    }
  }

  void freeStable() {
    for (MessageTable *t : stable)
      if (GTFreeMessages(t) != GT_SUCCESS) ++failures;
  }

  std::vector<std::unique_ptr<TempFile>> files;
  MessageTable *stable[kStableTables] = {};
  ChurnSlot churn[kChurnSlots];
  std::atomic<bool> done{false};
  std::atomic<int> failures{0};
  std::atomic<int64_t> steadyLookups{0};
  int rounds = 0;
};

TEST(RegistryThreads, LookupsWhileTablesAreLoadedAndFreed) {
  int64_t blocks = liveBlocks();
  ASSERT_EQ(GT_SUCCESS, GTInit());
  {
    Stress s;
    ASSERT_TRUE(s.load());
    std::vector<std::thread> readers;
    for (int i = 0; i < kReaders; ++i) readers.emplace_back([&s, i] { s.reader(i); });
    std::thread writer([&s] { s.writer(); });
    writer.join();
    for (std::thread &t : readers) t.join();
    EXPECT_EQ(0, s.failures.load());
    EXPECT_GT(s.rounds, 0);
    EXPECT_GT(s.steadyLookups.load(), 0);
    s.freeStable();
    EXPECT_EQ(0, msgTableList->TableCount());
    printf("[ stress ] %d readers, %d replacements, %lld steady lookups\n", kReaders, s.rounds,
           static_cast<long long>(s.steadyLookups.load()));
  }
  GTClean();
  EXPECT_EQ(blocks, liveBlocks());
}

// A lookup that has found its table and not yet read it: GTFreeMessages
// unlinks the table at once but frees nothing until the lookup is over,
// and every block is back when it returns.
TEST(RegistryThreads, FreeWaitsForALookupInProgress) {
  int64_t blocks = liveBlocks();
  ASSERT_EQ(GT_SUCCESS, GTInit());
  {
    TempFile f(doc(unit("1", "still here")));
    int64_t beforeLoad = ZEDTest_LiveBlocks(glbResHandle);
    MessageTable *t = nullptr;
    ASSERT_EQ(GT_SUCCESS, GTLoadMessages(f.path(), &t));
    int64_t loaded = ZEDTest_LiveBlocks(glbResHandle);
    std::promise<void> found, go;
    std::string seen;
    std::thread reader([&] {
      ReadSection section(tableListMutex);
      tableItem *item = msgTableList->IsInList(t);
      found.set_value();
      go.get_future().wait();
      seen = item != nullptr ? std::string(t->msgArray[1]) : "<not found>";
    });
    found.get_future().wait();
    std::atomic<bool> returned{false};
    int32_t rc = GT_ERR_FAILED;
    std::thread freer([&] {
      rc = GTFreeMessages(t);
      returned.store(true);
    });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (msgTableList->Head() != nullptr && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    EXPECT_EQ(nullptr, msgTableList->Head()) << "unlinked before the wait";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned.load()) << "returned while a lookup held the table";
    EXPECT_EQ(loaded, ZEDTest_LiveBlocks(glbResHandle)) << "freed while a lookup held the table";
    go.set_value();
    reader.join();
    freer.join();
    EXPECT_EQ("still here", seen);
    EXPECT_EQ(GT_SUCCESS, rc);
    EXPECT_EQ(beforeLoad, ZEDTest_LiveBlocks(glbResHandle));
  }
  GTClean();
  EXPECT_EQ(blocks, liveBlocks());
}

// Looks up message 1 when the thread ends, after the thread's reader slot
// is gone (it was made after this object, so it is destroyed before).
struct LateLookup {
  MessageTable *table = nullptr;
  std::string *text = nullptr;
  size_t *slots = nullptr;  // the slots listed at that time
  ~LateLookup() {
    if (table == nullptr) return;
    *slots = readerSlotCount();
    *text = msg(table, 1);
  }
};
thread_local LateLookup lateLookup;

// A started library with one table whose message 1 is "one", and the
// reader slots listed before the test's threads start.
class ThreadsOnOneTable : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GT_SUCCESS, lib.rc);
    ASSERT_EQ(GT_SUCCESS, GTLoadMessages(f.path(), &t));
    slots = readerSlotCount();
  }
  void TearDown() override { EXPECT_EQ(GT_SUCCESS, GTFreeMessages(t)); }
  Library lib;
  TempFile f{doc(unit("1", "one"))};
  MessageTable *t = nullptr;
  size_t slots = 0;
};

TEST_F(ThreadsOnOneTable, ThreadStateEndsWithTheThread) {
  size_t slotsDuring = 0, slotsAtExit = 0;
  std::string during, atExit;
  std::thread th([&] {
    lateLookup.table = t;
    lateLookup.text = &atExit;
    lateLookup.slots = &slotsAtExit;
    during = msg(t, 1);
    slotsDuring = readerSlotCount();
  });
  th.join();
  EXPECT_EQ("one", during);
  EXPECT_EQ(slots + 1, slotsDuring);
  EXPECT_EQ(slots, readerSlotCount()) << "the slot left with its thread";
  EXPECT_EQ(slots, slotsAtExit);
  EXPECT_EQ("one", atExit) << "a lookup after the slot is gone takes the lock instead";
}

TEST_F(ThreadsOnOneTable, AThreadWithoutASlotTakesTheLock) {
  size_t slotsDuring = 0;
  std::string first, second;
  std::thread th([&] {
    failAlignedNew = true;
    first = msg(t, 1);
    second = msg(t, 1);
    slotsDuring = readerSlotCount();
  });
  th.join();
  EXPECT_EQ("one", first);
  EXPECT_EQ("one", second);
  EXPECT_EQ(slots, slotsDuring);
}

// A thread that looked up before the last GTClean keeps working after the
// next GTInit, and ends after the library has stopped again.
TEST(RegistryThreads, ThreadsOutliveACleanAndInitCycle) {
  int64_t blocks = liveBlocks();
  size_t slots = readerSlotCount();
  TempFile f(doc(unit("1", "one")));
  MessageTable *first = nullptr, *second = nullptr;
  ASSERT_EQ(GT_SUCCESS, GTInit());
  ASSERT_EQ(GT_SUCCESS, GTLoadMessages(f.path(), &first));
  std::promise<void> looked, restarted, lookedAgain, stopped;
  std::string before, after;
  int32_t stoppedRc = GT_SUCCESS;
  std::thread th([&] {
    before = msg(first, 1);
    looked.set_value();
    restarted.get_future().wait();
    after = msg(second, 1);
    lookedAgain.set_value();
    stopped.get_future().wait();
    char *m = nullptr;
    stoppedRc = GTGetMessage(second, 1, &m);
  });
  looked.get_future().wait();
  EXPECT_EQ(GT_SUCCESS, GTFreeMessages(first));
  GTClean();
  ASSERT_EQ(GT_SUCCESS, GTInit());
  ASSERT_EQ(GT_SUCCESS, GTLoadMessages(f.path(), &second));
  restarted.set_value();
  lookedAgain.get_future().wait();
  EXPECT_EQ(GT_SUCCESS, GTFreeMessages(second));
  GTClean();
  stopped.set_value();
  th.join();
  EXPECT_EQ("one", before);
  EXPECT_EQ("one", after);
  EXPECT_EQ(GT_ERR_NOT_INITIALIZED, stoppedRc);
  EXPECT_EQ(slots, readerSlotCount());
  EXPECT_EQ(blocks, liveBlocks());
}

}  // namespace
