// The registry of loaded message tables.
#ifndef GLOT_MSGTABLE_H
#define GLOT_MSGTABLE_H

#include <atomic>
#include <cstdint>

#include "glot.h"

// Frees a table of one kind (a loaded file, a mapped compiled one).
typedef void (*TableRelease)(MessageTable *table);

// One node of the registry's list; the sentinel holds no table. Readers
// follow next without the lock, so a node is filled before it is linked
// and keeps its next after it is unlinked, until no reader can hold it.
struct tableItem {
  MessageTable *table;
  TableRelease release;  // frees table; MsgTableList::freeTable when null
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
  // Takes tableListMutex. release frees the table when it leaves the
  // registry (null: freeTable).
  int32_t Insert(MessageTable *table, TableRelease release = nullptr);
  // Takes tableListMutex; frees the table once no lookup can still hold it.
  int32_t Remove(MessageTable *table);
  // Frees a node with its table (through its release); tolerates a partly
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
