// The built-in form table, its private copies and the four exported
// table functions.
#include <cstring>

#include "format/engine.h"
#include "core/glot_internal.h"

const uint32_t signedIntList[] = {ARG_INT, 0};
const uint32_t unsignedIntList[] = {ARG_UINT, 0};
const uint32_t doubleList[] = {ARG_DOUBLE, 0};
const uint32_t singleCharList[] = {ARG_CHAR, 0};
const uint32_t utf8StrList[] = {ARG_UTF8STR, 0};
const uint32_t ucs2StrList[] = {ARG_UCS2STR, 0};

// Forms sharing a first letter (either case) are consecutive rows, as the
// index requires.
const GTFormatter builtInFormList[kBuiltInFormCount + 1] = {
    {"d", 0, 1, signedIntList, formatInteger},      // FT_d
    {"DND", 0, 1, ucs2StrList, formatDN},           // FT_DND
    {"DNS", 0, 1, ucs2StrList, formatDN},           // FT_DNS
    {"DT", 0, 1, utf8StrList, formatDateTime},      // FT_DT
    {"D", 0, 1, utf8StrList, formatDateTime},       // FT_D
    {"T", 0, 1, utf8StrList, formatDateTime},       // FT_T
    {"u", 0, 1, unsignedIntList, formatUnsigned},   // FT_u
    {"U", 0, 1, ucs2StrList, formatUCS2Str},        // FT_U
    {"o", 0, 1, unsignedIntList, formatOctHex},     // FT_o
    {"x", 0, 1, unsignedIntList, formatOctHex},     // FT_x
    {"X", 0, 1, unsignedIntList, formatOctHex},     // FT_X
    {"f", 0, 1, doubleList, formatDouble},          // FT_f
    {"c", 0, 1, singleCharList, formatChar},        // FT_c
    {"s", 0, 1, utf8StrList, formatUTF8Str},        // FT_s
    {"E", 0, 1, utf8StrList, formatError},          // FT_E
    {"EID", 0, 1, unsignedIntList, formatEID},      // FT_EID
    {"IP", 0, 1, utf8StrList, formatIP},            // FT_IP
    {nullptr, 0, 0, nullptr, nullptr},              // end row; the markers' form
};

//                        a  b  c   d  e   f  g  h  i   j  k  l  m
formTable builtInFormTable = {1, {0, 0, 13, 1, 15, 12, 0, 0, 17, 0, 0, 0, 0,
//                        n  o  p  q  r  s   t  u  v  w  x   y  z
                                  0, 9, 0, 0, 0, 14, 6, 7, 0, 0, 10, 0, 0},
                              builtInFormList, nullptr, nullptr};

namespace {

// The names a standard-names copy keeps: those that occur in this text.
const char kStandardNames[] = "d u U o x X f c s ";

// Bytes of the names of the built-in list, terminators included.
size_t builtInNameBytes() {
  size_t n = 0;
  for (const GTFormatter *f = builtInFormList; f->name != nullptr; ++f) n += strlen(f->name) + 1;
  return n;
}

// A private copy of the shared table is one block: this record (the
// header and every row, end row included), then the names.
struct TableCopy {
  formTable header;
  GTFormatter rows[kBuiltInFormCount + 1];
};

size_t copyBytes() { return sizeof(TableCopy) + builtInNameBytes(); }

formTable *copyBuiltIn(bool standardOnly) {
  TableCopy *c = static_cast<TableCopy *>(ZED_malloc(glbResHandle, copyBytes()));
  if (c == nullptr) return nullptr;
  c->header.indexed = builtInFormTable.indexed;
  memcpy(c->header.index, builtInFormTable.index, sizeof c->header.index);
  c->header.forms = c->rows;
  c->header.encoder = tableEncoder(&builtInFormTable);
  c->header.next = nullptr;
  char *name = reinterpret_cast<char *>(c + 1);
  for (int i = 0; i <= kBuiltInFormCount; ++i) {
    c->rows[i] = builtInFormList[i];
    if (builtInFormList[i].name == nullptr) continue;
    size_t n = strlen(builtInFormList[i].name) + 1;
    memcpy(name, builtInFormList[i].name, n);
    if (standardOnly && strstr(kStandardNames, name) == nullptr) name[0] = 0;
    c->rows[i].name = name;
    name += n;
  }
  return &c->header;
}

}  // namespace

GTEncodeFn tableEncoder(const formTable *table) {
  return __atomic_load_n(&table->encoder, __ATOMIC_ACQUIRE);
}

GTEncodeFn chainEncoder(const formTable *table) {
  for (const formTable *t = table; t != nullptr; t = t->next)
    if (GTEncodeFn e = tableEncoder(t)) return e;
  return nullptr;
}

extern "C" {

GT_API int32_t GTGetBuiltInFormTable(int32_t options, formTable **table) {
  if (!glotReady()) return GT_ERR_NOT_INITIALIZED;
  if (table == nullptr) return GT_ERR_BAD_ARGUMENT;
  if ((options & GT_FORMTABLE_COPY) == 0) {
    *table = &builtInFormTable;
    return GT_SUCCESS;
  }
  *table = copyBuiltIn((options & GT_FORMTABLE_STANDARD) != 0);
  return *table != nullptr ? GT_SUCCESS : GT_ERR_NO_MEMORY;
}

GT_API int32_t GTFreeFormTable(formTable *table) {
  if (!glotReady()) return GT_ERR_NOT_INITIALIZED;
  if (table == &builtInFormTable) return GT_ERR_BAD_ARGUMENT;
  ZED_free(table);
  return GT_SUCCESS;
}

GT_API int32_t GTRegisterEncoder(GTEncodeFn encoder) {
  if (!glotReady()) return GT_ERR_NOT_INITIALIZED;
  MutexGuard lock(formTableMutex);
  __atomic_store_n(&builtInFormTable.encoder, encoder, __ATOMIC_RELEASE);
  return GT_SUCCESS;
}

GT_API int32_t GTGetFormTableSize(int32_t options, size_t *size) {
  if (size != nullptr) *size = (options & GT_FORMTABLE_COPY) != 0 ? copyBytes() : 0;
  return GT_SUCCESS;
}

}  // extern "C"
