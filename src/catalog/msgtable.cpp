// Message-table registry and lookup.
#include "catalog/msgtable.h"

#include <cstring>
#include <new>

#include "core/glot_internal.h"
#include "core/readers.h"

MsgTableList *msgTableList = nullptr;

namespace {

// A node built in place in a tagged block, or null.
tableItem *newItem(MessageTable *table, const TableKind *kind) {
  void *block = ZED_malloc(glbResHandle, sizeof(tableItem));
  if (block == nullptr) return nullptr;
  tableItem *item = new (block) tableItem;
  item->table = table;
  item->kind = kind;
  item->checked = kind != nullptr && kind->check != nullptr;
  item->prev = nullptr;
  item->next.store(nullptr, std::memory_order_relaxed);
  return item;
}

}  // namespace

MsgTableList::MsgTableList() : sentinel(newItem(nullptr, nullptr)), tableCount(0) {
  if (sentinel != nullptr) sentinel->prev = sentinel;
}

MsgTableList::~MsgTableList() {
  while (sentinel != nullptr) {
    tableItem *item = sentinel;
    sentinel = item->next.load(std::memory_order_relaxed);
    freeTableItem(item);
  }
  tableCount = 0;
}

tableItem *MsgTableList::IsInList(const MessageTable *table) const {
  for (tableItem *item = Head(); item != nullptr; item = item->next.load(std::memory_order_seq_cst))
    if (item->table == table) return item;
  return nullptr;
}

int32_t MsgTableList::Insert(MessageTable *table, const TableKind *kind) {
  tableItem *item = newItem(table, kind);
  if (item == nullptr) return GT_ERR_NO_MEMORY;
  MutexGuard lock(tableListMutex);
  tableItem *head = sentinel->next.load(std::memory_order_relaxed);
  item->prev = sentinel;
  item->next.store(head, std::memory_order_relaxed);
  if (head == nullptr)
    sentinel->prev = item;
  else
    head->prev = item;
  sentinel->next.store(item, std::memory_order_release);  // publishes the filled node
  ++tableCount;
  return GT_SUCCESS;
}

// The node leaves the list at once, but lookups that were already walking
// may still stand on it or read its table: it is freed only after them.
int32_t MsgTableList::Remove(MessageTable *table) {
  MutexGuard lock(tableListMutex);
  tableItem *item = IsInList(table);
  if (item == nullptr) return GT_ERR_TABLE_NOT_FOUND;
  tableItem *after = item->next.load(std::memory_order_relaxed);
  item->prev->next.store(after, std::memory_order_seq_cst);  // see waitForReaders
  if (after == nullptr)
    sentinel->prev = item->prev;
  else
    after->prev = item->prev;
  waitForReaders();
  freeTableItem(item);
  --tableCount;
  return GT_SUCCESS;
}

void MsgTableList::freeTable(MessageTable *table) {
  if (table == nullptr) return;
  ZED_free(table->productName);
  table->productName = nullptr;
  ZED_free(table->productVersion);
  table->productVersion = nullptr;
  ZED_free(table->msgArray);
  table->msgArray = nullptr;
  ZED_free(table);
}

void MsgTableList::freeTableItem(tableItem *item) {
  if (item->table != nullptr) {
    if (item->kind != nullptr)
      item->kind->release(item->table);
    else
      freeTable(item->table);
    item->table = nullptr;
  }
  ZED_free(item);
}

intptr_t startCatalogs() {
  MsgTableList *list = new (std::nothrow) MsgTableList;
  if (list == nullptr) return 0;
  if (!list->ok()) {
    delete list;
    return 0;
  }
  msgTableList = list;
  return reinterpret_cast<intptr_t>(list);
}

void stopCatalogs() {
  delete msgTableList;
  msgTableList = nullptr;
}

extern "C" {

GT_API int32_t GTGetMessage(MessageTable *table, uint32_t number, char **message) {
  if (!glotReady()) return GT_ERR_NOT_INITIALIZED;
  if (message == nullptr) return GT_ERR_BAD_ARGUMENT;
  *message = nullptr;
  ReadSection section(tableListMutex);
  const tableItem *item = msgTableList->IsInList(table);
  if (item == nullptr) return GT_ERR_TABLE_NOT_FOUND;
  if (number == 0 || number > table->msgCount) return GT_ERR_MSG_NOT_FOUND;
  // A checked table's marked message is served without a taken branch.
  if (__builtin_expect(item->checked, 1) &&
      __builtin_expect(!testMark(marksOf(table), number), 0)) {
    int32_t rc = item->kind->check(table, number);
    if (rc != GT_SUCCESS) return rc;
  }
  // Atomic, since a check may fill a slot that another thread's check of
  // the same number fills with the same value (a plain load on x86).
  *message = __atomic_load_n(&table->msgArray[number], __ATOMIC_RELAXED);
  return GT_SUCCESS;
}

GT_API int32_t GTFreeMessages(MessageTable *table) {
  if (!glotReady()) return GT_ERR_NOT_INITIALIZED;
  return msgTableList->Remove(table);
}

GT_API size_t GTMsgLen(const char *message) {
  size_t n = 0;
  while (message[n] != '\0' || message[n + 1] != '\0') ++n;
  return n;
}

GT_API void GTMsgCpy(const char *src, char *dst) {
  size_t n = GTMsgLen(src);
  memcpy(dst, src, n);
  dst[n] = '\0';
  dst[n + 1] = '\0';
}

}  // extern "C"
