// The message-table registry, lookup and the message text helpers.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>
#include <vector>

#include "core/glot_internal.h"
#include "catalog/msgtable.h"
#include "test_support.h"

using namespace gtest_support;

namespace {

// A table built by hand the way the loader builds one: four allocations,
// messages ended by two NUL bytes, slot 0 null.
MessageTable *makeTable(const std::vector<const char *> &msgs) {
  // ZED_calloc must hand out zeroed memory here, because nothing below writes the empty product
  // strings, the null slots or the NULs that end each text.
  MessageTable *t = static_cast<MessageTable *>(ZED_calloc(glbResHandle, sizeof(MessageTable)));
  t->productName = static_cast<char *>(ZED_calloc(glbResHandle, 2));
  t->productVersion = static_cast<char *>(ZED_calloc(glbResHandle, 2));
  size_t text = 0;
  // A null message adds no bytes; the others add their length plus two. For {null, "two", null,
  // null, "five"} that is 5 + 6 = 11.
  for (const char *m : msgs) text += m ? strlen(m) + 2 : 0;
  // Message numbers start at 1, so one more slot is needed than there are messages; slot 0 stays
  // null.
  size_t slots = msgs.size() + 1;
  // The pointer slots and the texts share one block, texts last, so msgArray is the only pointer
  // to both.
  char *block = static_cast<char *>(ZED_calloc(glbResHandle, slots * sizeof(char *) + text));
  t->msgArray = reinterpret_cast<char **>(block);
  char *w = block + slots * sizeof(char *);
  for (size_t i = 0; i < msgs.size(); ++i) {
    if (msgs[i] == nullptr) continue;
    t->msgArray[i + 1] = w;
    // Only the text itself is copied. The step of length + 2 then leaves two zero bytes from the
    // allocation behind it.
    memcpy(w, msgs[i], strlen(msgs[i]));
    w += strlen(msgs[i]) + 2;
  }
  // Gaps count too, so this is the highest message number and not the number of texts.
  t->msgCount = static_cast<uint32_t>(msgs.size());
  return t;
}

// Walks the list and checks every invariant; returns the tables newest first.
std::vector<MessageTable *> walk(const MsgTableList &list) {
  std::vector<MessageTable *> out;
  // The sentinel is reached only through the first node's prev. With tables c, b, a the prev links
  // run a, b, c, sentinel, and the sentinel's own prev leads back to a, while the next links end
  // in null at a.
  tableItem *sentinel = list.Head() ? list.Head()->prev : nullptr;
  tableItem *prev = sentinel;
  for (tableItem *n = list.Head(); n != nullptr; n = n->next) {
    EXPECT_EQ(prev, n->prev);
    out.push_back(n->table);
    prev = n;
  }
  if (sentinel != nullptr) {
    EXPECT_EQ(prev, sentinel->prev) << "sentinel prev is the last node";
  }
  // The EXPECT forms are needed because the ASSERT forms return without a value, which does not
  // compile in a function that returns one.
  EXPECT_EQ(static_cast<int32_t>(out.size()), list.TableCount());
  return out;
}

using Registry = StartedLibrary;

TEST_F(Registry, RemoveNewestOldestMiddleAndOnly) {
  using V = std::vector<MessageTable *>;
  MessageTable *a = makeTable({"a"}), *b = makeTable({"b"}), *c = makeTable({"c"}),
               *d = makeTable({"d"});
  for (MessageTable *t : {a, b, c, d}) ASSERT_EQ(GT_SUCCESS, msgTableList->Insert(t));
  EXPECT_EQ((V{d, c, b, a}), walk(*msgTableList));
  EXPECT_EQ(GT_SUCCESS, GTFreeMessages(d));  // newest
  EXPECT_EQ((V{c, b, a}), walk(*msgTableList));
  EXPECT_EQ(GT_SUCCESS, GTFreeMessages(a));  // oldest
  EXPECT_EQ((V{c, b}), walk(*msgTableList));
  // With e in front the list is e, c, b, which gives c a neighbour on both sides for the next
  // removal.
  MessageTable *e = makeTable({"e"});
  ASSERT_EQ(GT_SUCCESS, msgTableList->Insert(e));
  EXPECT_EQ(GT_SUCCESS, GTFreeMessages(c));  // middle
  EXPECT_EQ((V{e, b}), walk(*msgTableList));
  EXPECT_EQ(GT_SUCCESS, GTFreeMessages(e));
  EXPECT_EQ(GT_SUCCESS, GTFreeMessages(b));  // only
  EXPECT_EQ(nullptr, msgTableList->Head());
  EXPECT_EQ(0, msgTableList->TableCount());
  MessageTable *f = makeTable({"f"});
  ASSERT_EQ(GT_SUCCESS, msgTableList->Insert(f));  // the empty-registry path again
  EXPECT_EQ((V{f}), walk(*msgTableList));
  EXPECT_EQ(f, msgTableList->Head()->table);
}

TEST_F(Registry, FreeUnknownTwiceAndNull) {
  MessageTable *t = makeTable({"x"});
  ASSERT_EQ(GT_SUCCESS, msgTableList->Insert(t));
  EXPECT_EQ(GT_SUCCESS, GTFreeMessages(t));
  EXPECT_EQ(GT_ERR_TABLE_NOT_FOUND, GTFreeMessages(t)) << "stale pointer is only compared";
  EXPECT_EQ(GT_ERR_TABLE_NOT_FOUND, GTFreeMessages(nullptr));
}

// Pointers the registry does not hold are compared, never read: a page
// that faults on any access stands for memory the caller does not own.
TEST_F(Registry, UnknownAndFreedPointersAreNeverRead) {
  void *page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(MAP_FAILED, page);
  // One table stays registered, so each lookup below has a real node to compare with instead of
  // finding an empty list.
  MessageTable *kept = makeTable({"kept"}), *freed = makeTable({"freed"});
  ASSERT_EQ(GT_SUCCESS, msgTableList->Insert(kept));
  ASSERT_EQ(GT_SUCCESS, msgTableList->Insert(freed));
  ASSERT_EQ(GT_SUCCESS, GTFreeMessages(freed));
  struct Case {
    int line;
    MessageTable *table;
  } cases[] = {
      {__LINE__, static_cast<MessageTable *>(page)},
      {__LINE__, freed},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    // Starting from a non-null value shows that the failing call itself sets the pointer to null.
    char *msg = reinterpret_cast<char *>(1);
    EXPECT_EQ(GT_ERR_TABLE_NOT_FOUND, GTGetMessage(c.table, 1, &msg));
    EXPECT_EQ(nullptr, msg);
    EXPECT_EQ(GT_ERR_TABLE_NOT_FOUND, GTFreeMessages(c.table));
  }
  char *msg = nullptr;
  EXPECT_EQ(GT_SUCCESS, GTGetMessage(kept, 1, &msg));
  EXPECT_STREQ("kept", msg);
  munmap(page, 4096);
}

TEST_F(Registry, GetMessageByNumber) {
  MessageTable *t = makeTable({nullptr, "two", nullptr, nullptr, "five"});
  ASSERT_EQ(GT_SUCCESS, msgTableList->Insert(t));
  // With five slots, 0 and 6 lie just outside the range, while 1 and 4 are inside but empty and so
  // succeed with a null text. 0x80000002 is negative as a signed 32-bit number and becomes 2, a
  // valid number, if its top bit is lost.
  struct Case {
    int line;
    uint32_t number;
    int32_t rc;
    const char *text;  // null: a null message pointer
  } cases[] = {
      {__LINE__, 0, GT_ERR_MSG_NOT_FOUND, nullptr},
      {__LINE__, 1, GT_SUCCESS, nullptr},
      {__LINE__, 2, GT_SUCCESS, "two"},
      {__LINE__, 4, GT_SUCCESS, nullptr},
      {__LINE__, 5, GT_SUCCESS, "five"},
      {__LINE__, 6, GT_ERR_MSG_NOT_FOUND, nullptr},
      {__LINE__, 0x80000002u, GT_ERR_MSG_NOT_FOUND, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    char *msg = reinterpret_cast<char *>(1);
    EXPECT_EQ(c.rc, GTGetMessage(t, c.number, &msg));
    if (c.text == nullptr)
      EXPECT_EQ(nullptr, msg);
    else
      EXPECT_STREQ(c.text, msg);
  }
  char *msg = reinterpret_cast<char *>(1);
  // A real, readable table that was never inserted must be refused just like an unknown address.
  MessageTable other{};
  EXPECT_EQ(GT_ERR_TABLE_NOT_FOUND, GTGetMessage(&other, 1, &msg));
  EXPECT_EQ(nullptr, msg);
  EXPECT_EQ(GT_ERR_TABLE_NOT_FOUND, GTGetMessage(nullptr, 1, &msg));
}

TEST_F(Registry, InsertWithoutMemoryLeavesRegistryUnchanged) {
  FaultReset reset;
  // The table is built before the failure is armed, so that the failure hits the allocation in
  // Insert and not one made here.
  MessageTable *t = makeTable({"x"});
  ZEDTest_Fail(ZEDTEST_MALLOC, 1, 0, 0);
  EXPECT_EQ(GT_ERR_NO_MEMORY, msgTableList->Insert(t));
  EXPECT_EQ(0, msgTableList->TableCount());
  EXPECT_EQ(nullptr, msgTableList->Head());
  // A failed Insert does not take over the table, so it still has to be freed here.
  MsgTableList::freeTable(t);
}

TEST(MessageText, LengthAndCopyStopAtTwoNuls) {
  // A single NUL belongs to the text: in the second case the NUL between a and b counts, giving
  // length 3. The last case starts with one and still has length 2.
  struct Case {
    int line;
    const char *bytes;
    size_t size;  // including the two NULs
    size_t len;
  } cases[] = {
      {__LINE__, "\0\0", 2, 0},
      {__LINE__, "a\0b\0\0", 5, 3},
      {__LINE__, "hello\0\0", 7, 5},
      {__LINE__, "\0x\0\0", 4, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.len, GTMsgLen(c.bytes));
    char dst[16];
    // The filler makes a stray write visible. The longest case writes 5 + 2 = 7 bytes, so the byte
    // checked after the end lies well inside the 16.
    memset(dst, 'Z', sizeof dst);
    GTMsgCpy(c.bytes, dst);
    EXPECT_EQ(0, memcmp(c.bytes, dst, c.len + 2));
    EXPECT_EQ('Z', dst[c.len + 2]) << "nothing written past the two NULs";
  }
}

}  // namespace
