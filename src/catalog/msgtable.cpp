// Message-table registry and lookup.
#include "catalog/msgtable.h"

#include <cstring>

#include "core/glot_internal.h"

MsgTableList::MsgTableList() : sentinel(nullptr), tableCount(0) {
  sentinel = static_cast<tableItem *>(ZED_calloc(glbResHandle, sizeof(tableItem)));
  if (sentinel != nullptr) sentinel->prev = sentinel;
}

MsgTableList::~MsgTableList() {
  while (sentinel != nullptr) {
    tableItem *item = sentinel;
    sentinel = item->next;
    freeTableItem(item);
  }
  tableCount = 0;
}

tableItem *MsgTableList::IsInList(const MessageTable *table) const {
  for (tableItem *item = Head(); item != nullptr; item = item->next)
    if (item->table == table) return item;
  return nullptr;
}

int32_t MsgTableList::Insert(MessageTable *table, TableRelease release) {
  tableItem *item = static_cast<tableItem *>(ZED_malloc(glbResHandle, sizeof(tableItem)));
  if (item == nullptr) return GT_ERR_NO_MEMORY;
  item->table = table;
  item->release = release;
  MutexGuard lock(tableListMutex);
  item->prev = sentinel;
  item->next = sentinel->next;
  if (sentinel->next == nullptr)
    sentinel->prev = item;
  else
    sentinel->next->prev = item;
  sentinel->next = item;
  ++tableCount;
  return GT_SUCCESS;
}

int32_t MsgTableList::Remove(MessageTable *table) {
  MutexGuard lock(tableListMutex);
  tableItem *item = IsInList(table);
  if (item == nullptr) return GT_ERR_TABLE_NOT_FOUND;
  if (sentinel->prev == item) {
    item->prev->next = nullptr;
    sentinel->prev = item->prev;
  } else {
    item->prev->next = item->next;
    item->next->prev = item->prev;
  }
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
    if (item->release != nullptr)
      item->release(item->table);
    else
      freeTable(item->table);
    item->table = nullptr;
  }
  ZED_free(item);
}

extern "C" {

GT_API int32_t GTGetMessage(MessageTable *table, uint32_t number, char **message) {
  if (!glotReady()) return GT_ERR_NOT_INITIALIZED;
  if (message == nullptr) return GT_ERR_BAD_ARGUMENT;
  *message = nullptr;
  MutexGuard lock(tableListMutex);
  if (msgTableList->IsInList(table) == nullptr) return GT_ERR_TABLE_NOT_FOUND;
  if (number == 0 || number > table->msgCount) return GT_ERR_MSG_NOT_FOUND;
  *message = table->msgArray[number];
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
