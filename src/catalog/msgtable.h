// The registry of loaded message tables.
#ifndef GLOT_MSGTABLE_H
#define GLOT_MSGTABLE_H

#include <atomic>
#include <cstdint>

#include "glot.h"

// Frees a table of one kind (a loaded file, a mapped compiled one).
typedef void (*TableRelease)(MessageTable *table);
// Decides a lookup of number (1 to msgCount) whose mark is clear:
// GT_SUCCESS once msgArray[number] may be served (its mark then set), else
// the lookup's refusal.
typedef int32_t (*TableCheck)(MessageTable *table, uint32_t number);

// A kind of table besides a loaded XLIFF one. A kind with a check keeps
// one mark per message number directly behind each table's record (bit n
// of the 64-bit words there): a lookup serves msgArray[n] as it stands
// once mark n is set, and asks check first while it is clear.
struct TableKind {
  TableRelease release;  // frees the table
  TableCheck check;      // null: every slot may be served as it stands
};

// Bit i of an array of marks, read and set without a lock: a set mark
// stays set, and what was written before it is seen by the readers that
// see it set.
inline bool testMark(const uint64_t *marks, uint32_t i) {
  return (__atomic_load_n(&marks[i / 64], __ATOMIC_ACQUIRE) >> (i % 64) & 1) != 0;
}
inline void setMark(uint64_t *marks, uint32_t i) {
  __atomic_fetch_or(&marks[i / 64], uint64_t{1} << (i % 64), __ATOMIC_RELEASE);
}

// The marks behind a table's record (for a kind with a check). They sit at
// a fixed place, so that a lookup reads them without a pointer to follow.
inline const uint64_t *marksOf(const MessageTable *table) {
  return reinterpret_cast<const uint64_t *>(table + 1);
}

// One node of the registry's list; the sentinel holds no table. Readers
// follow next without the lock, so a node is filled before it is linked
// and keeps its next after it is unlinked, until no reader can hold it.
struct tableItem {
  MessageTable *table;
  const TableKind *kind;  // null for a loaded XLIFF table (MsgTableList::freeTable)
  bool checked;           // kind has a check: lookups test the table's marks
  tableItem *prev;  // the node before; the sentinel for the newest node; writers only
  std::atomic<tableItem *> next;  // the node after; null for the oldest node
};

// Invariants: from the sentinel, next visits every registered table once,
// newest first, and ends with null; each prev is the node visited before;
// the sentinel's prev is the last node (the sentinel itself when empty);
// tableCount is the number of nodes after the sentinel. Writers hold
// tableListMutex; lookups read inside a ReadSection, and Remove frees a
// node only after waitForReaders.
class MsgTableList {
 public:
  MsgTableList();   // allocates the sentinel; check ok()
  ~MsgTableList();  // frees every node and every table, without a lock
  MsgTableList(const MsgTableList &) = delete;
  MsgTableList &operator=(const MsgTableList &) = delete;

  bool ok() const { return sentinel != nullptr; }
  tableItem *Head() const { return sentinel->next.load(std::memory_order_seq_cst); }
  int32_t TableCount() const { return tableCount; }
  // Caller holds tableListMutex or is inside a ReadSection. The table
  // pointer is only compared.
  tableItem *IsInList(const MessageTable *table) const;
  // Takes tableListMutex. kind frees the table when it leaves the registry
  // (null: freeTable) and checks its lookups when it has a check.
  int32_t Insert(MessageTable *table, const TableKind *kind = nullptr);
  // Takes tableListMutex; frees the table once no lookup can still hold it.
  int32_t Remove(MessageTable *table);
  // Frees a node with its table (through its kind); tolerates a partly
  // built table.
  static void freeTableItem(tableItem *item);
  // Frees a loaded table's strings and block; tolerates a partly built
  // table.
  static void freeTable(MessageTable *table);

 private:
  tableItem *sentinel;
  int32_t tableCount;
};

// The one registry, from startCatalogs to stopCatalogs (see
// core/glot_internal.h); null while the library is stopped.
extern MsgTableList *msgTableList;

#endif  // GLOT_MSGTABLE_H
