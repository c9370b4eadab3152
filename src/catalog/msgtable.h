// The registry of loaded message tables.
#ifndef GLOT_MSGTABLE_H
#define GLOT_MSGTABLE_H

#include <cstdint>

#include "glot.h"

// Frees a table of one kind (a loaded file, a mapped compiled one).
typedef void (*TableRelease)(MessageTable *table);

// One node of the registry's list; the sentinel holds no table.
struct tableItem {
  MessageTable *table;
  TableRelease release;  // frees table; MsgTableList::freeTable when null
  tableItem *prev;  // the node before; the sentinel for the newest node
  tableItem *next;  // the node after; null for the oldest node
};

// Invariants: from the sentinel, next visits every registered table once,
// newest first, and ends with null; each prev is the node visited before;
// the sentinel's prev is the last node (the sentinel itself when empty);
// tableCount is the number of nodes after the sentinel.
class MsgTableList {
 public:
  MsgTableList();   // allocates the sentinel; check ok()
  ~MsgTableList();  // frees every node and every table, without a lock
  MsgTableList(const MsgTableList &) = delete;
  MsgTableList &operator=(const MsgTableList &) = delete;

  bool ok() const { return sentinel != nullptr; }
  tableItem *Head() const { return sentinel->next; }
  int32_t TableCount() const { return tableCount; }
  // Caller holds tableListMutex. The table pointer is only compared.
  tableItem *IsInList(const MessageTable *table) const;
  // Takes tableListMutex. release frees the table when it leaves the
  // registry (null: freeTable).
  int32_t Insert(MessageTable *table, TableRelease release = nullptr);
  int32_t Remove(MessageTable *table);  // takes tableListMutex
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

#endif  // GLOT_MSGTABLE_H
