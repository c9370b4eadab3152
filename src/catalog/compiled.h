// Compiled message catalogs: one file holding a loaded table, mapped
// read-only and shared between processes.
//
// Layout, format version 2. Every integer is in the byte order of the
// machine that wrote it, except the CRCs, which are little-endian so that
// data and CRC together form one CRC-32C codeword; all padding is zero.
//   [0, 64)        CompiledHeader
//   [64, ...)      the product name and version, each ended by a NUL
//   block table    at the next multiple of 8: one CompiledBlock per
//                  kRowsPerBlock index rows
//   head CRC       the CRC-32C of every byte before it, in the last 4 bytes
//                  of the head, which ends at a multiple of 8 (zero
//                  padding between the table and the CRC)
//   index          entryCount CompiledEntry rows, by rising number
//   text area      one record per row, each directly behind the one before:
//                  the text, two NULs, then the CRC-32C of those bytes; the
//                  last record also holds the zero padding up to a multiple
//                  of 8 before its CRC
//   slot array     with kCompiledSlots only: msgCount + 1 64-bit words,
//                  word n the address text n has when the file is mapped
//                  at slotBase << 16, 0 for a number without text
// Block k's CRC covers rows k * kRowsPerBlock up to and including the
// first row of block k + 1, so the two rows that bound each of its texts
// are checked together.
//
// What is checked when: a load checks the header, the head CRC, the
// product strings, the block table and the slot array's word 0 (1.3 kB for
// 10,000 messages); the first lookup of a message checks its block of rows, its
// record and its slot, and remembers the verdict in memory the table owns.
// Every byte is covered: a change of up to 32 adjacent bits anywhere, or a
// truncation, is refused before any byte that depends on it is served.
//
// A file with a slot array that the loader manages to map at its address
// serves as its own table: the slots are shared pages of the file and the
// load writes no private page but the table record and its marks. Anywhere
// else, and for a file without the array, the table has private slots,
// each filled when its message passes its check.
#ifndef GLOT_COMPILED_H
#define GLOT_COMPILED_H

#include <cstddef>
#include <cstdint>

#include "glot.h"

struct CheckSink;

// The first bytes of every compiled catalog. 0x89 can begin no
// well-formed XML document (not in UTF-8, nor as the start of a byte
// order mark or of UTF-16), so no XLIFF file is ever taken for one.
constexpr unsigned char kCompiledMagic[8] = {0x89, 'G', 'L', 'T', '\r', '\n', 0x1A, '\n'};
constexpr uint32_t kCompiledByteOrder = 0x01020304;  // as the writer stored it
constexpr uint32_t kCompiledFormat = 2;              // format version
constexpr uint32_t kCompiledRaw = 0x1;               // flags: the raw form
constexpr uint32_t kCompiledSlots = 0x2;             // flags: a slot array follows
constexpr uint32_t kRowsPerBlock = 64;
// The addresses a slot array may be made for, in 64 KiB units: from 17 TiB
// to 32 TiB, below the program, its heap and the libraries the kernel
// places, far from the low pages, and above AddressSanitizer's shadow
// memory (which ends before 16 TiB + 2 GiB).
constexpr uint32_t kSlotBaseLow = 0x11000000;
constexpr uint32_t kSlotBaseHigh = 0x20000000;

// ThreadSanitizer keeps its own memory where slot arrays are made for;
// its builds always fill private slots.
#if defined(__SANITIZE_THREAD__)
#define GLOT_SLOTS_IN_PLACE 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define GLOT_SLOTS_IN_PLACE 0
#endif
#endif
#ifndef GLOT_SLOTS_IN_PLACE
#define GLOT_SLOTS_IN_PLACE 1
#endif
// Whether a load may use a file's slot array in place (64-bit pointers).
constexpr bool kSlotsInPlace = GLOT_SLOTS_IN_PLACE && sizeof(char *) == 8;

struct CompiledHeader {
  unsigned char magic[8];
  uint32_t byteOrder;      // kCompiledByteOrder in the writer's order
  uint32_t formatVersion;  // kCompiledFormat; at the same place in every version
  uint64_t fileSize;       // bytes of the whole file
  uint32_t flags;          // kCompiledRaw, kCompiledSlots
  uint32_t msgCount;       // the largest message number, as in MessageTable
  uint32_t entryCount;     // messages present (index rows)
  uint32_t stringsSize;    // bytes of the two product strings with NULs
  uint32_t textSize;       // bytes of the text area, a multiple of 8
  char language[4];
  char country[4];
  uint32_t slotBase;       // with kCompiledSlots: the slots' address >> 16; else 0
  uint32_t reserved[2];    // zero
};
static_assert(sizeof(CompiledHeader) == 64, "the header is 64 bytes");

struct CompiledEntry {
  uint32_t number;  // message number, 1 to msgCount
  uint32_t offset;  // of its record, from the start of the text area
};

struct CompiledBlock {
  uint32_t firstNumber;  // the number of the block's first row
  uint32_t crc;          // little-endian CRC-32C of the block's rows
};

// Result of the hooks for a file that is not a compiled catalog: the
// caller goes on with the XLIFF reader.
constexpr int32_t kNotCompiled = 1;

// Offsets of the areas, computed from a header's sizes.
struct CompiledLayout {
  uint64_t strings;  // always sizeof(CompiledHeader)
  uint64_t blocks;   // the block table
  uint64_t headCrc;  // the head CRC; the head ends 4 bytes later
  uint64_t index;
  uint64_t text;
  uint64_t slots;    // the slot array (the end when there is none)
  uint64_t end;      // the file size the sizes call for
};
CompiledLayout compiledLayout(const CompiledHeader &h);

// Whether a header's file carries a slot array; the array's words; the
// blocks of its index; the address the array is made for, when this build
// maps slot arrays in place (else null).
bool hasSlots(const CompiledHeader &h);
void *slotAddress(const CompiledHeader &h);
uint64_t slotWords(const CompiledHeader &h);
uint32_t blockCount(const CompiledHeader &h);

// CRC-32C of size bytes, continuing from crc (0 to start). crc32cTable is
// the table-driven form, which gives the same values on any processor.
uint32_t crc32c(uint32_t crc, const void *data, size_t size);
uint32_t crc32cTable(uint32_t crc, const void *data, size_t size);

// The CRC fields' byte order.
uint32_t loadLe32(const unsigned char *p);
void storeLe32(unsigned char *p, uint32_t v);

// The verdict on an image: a result code, and for a refusal the reason
// and the message concerned (0 for none).
struct CompiledVerdict {
  int32_t code = GT_SUCCESS;
  const char *reason = nullptr;
  uint32_t msgNumber = 0;
};

// A refusal of a damaged or foreign file: GT_ERR_BAD_MSG_FILE.
CompiledVerdict refuseCompiled(const char *reason, uint32_t msgNumber = 0);

// What a load checks: the header against the image's size, the head CRC,
// the product strings, the block table and the slot array's word 0 (which
// no lookup reads). Reads nothing outside [file, file + size).
CompiledVerdict validateHead(const unsigned char *file, size_t size);

// Refuses a load in the other mode than the form the file holds.
CompiledVerdict formCompiled(const unsigned char *file, bool raw);

// Checks only what the header alone can tell (magic, byte order, format
// version, flags, the sizes against fileSize); size is the file's length.
CompiledVerdict validateCompiledHeader(const CompiledHeader &h, uint64_t size);

// What a first lookup checks, on an image that passed validateHead: block
// k's rows (their CRC, numbers and offsets), and the record of row i,
// whose block has passed (its CRC and its two NULs).
CompiledVerdict checkBlock(const unsigned char *file, const CompiledHeader &h,
                           const CompiledLayout &at, uint32_t k);
CompiledVerdict checkRecord(const unsigned char *file, const CompiledHeader &h,
                            const CompiledLayout &at, uint32_t i);

// Row i of an image.
CompiledEntry compiledRow(const unsigned char *file, const CompiledLayout &at, uint32_t i);

// The compiled image of a table: writes it to out when it fits in *size
// bytes. *size receives the bytes written, or with
// GT_ERR_BUFFER_TOO_SMALL the bytes needed. GT_ERR_BAD_MSG_FILE when the
// texts exceed what 32-bit offsets reach.
int32_t compileTable(const MessageTable *table, bool raw, unsigned char *out, size_t *size);

// Computes what an image derives from its header, strings, rows and
// texts: every record's CRC, the block table, the slot array (with
// kCompiledSlots) and the head CRC. Rows whose records lie outside the
// text area are left alone, so any bytes may be sealed; false (and nothing
// written) when the header's sizes do not add up to size.
bool sealCompiled(unsigned char *file, size_t size);

// ---------------------------------------------------------------- tables

// A table over an image: the load's checks (with whole, every check a
// first lookup makes too, for every message), then a table that is not
// registered. The image must outlive the table; a table whose image lies
// at its slot array's address uses that array. *table is written only
// once the table is allocated (null if that fails) and is null again
// after any later failure.
int32_t openCompiledImage(const unsigned char *file, size_t size, bool raw, bool whole,
                          MessageTable **table, CompiledVerdict *verdict);
// The first-lookup check of number (1 to msgCount): GT_SUCCESS once
// msgArray[number] may be served, else GT_ERR_BAD_MSG_FILE with *verdict
// (when not null) saying why. Thread safe; the verdict of a passing
// number is kept, so later calls cost one bit test.
int32_t checkCompiledMessage(MessageTable *table, uint32_t number, CompiledVerdict *verdict);
// Makes the table release map (of size bytes) with itself.
void compiledOwnMapping(MessageTable *table, const void *map, uint64_t size);
// Registers the table, its lookups checked by checkCompiledMessage.
int32_t registerCompiled(MessageTable *table);
// Frees a table of openCompiledImage or mapCompiled (and its mapping).
void releaseCompiled(MessageTable *table);

// Maps a compiled catalog and opens a table over it, as openCompiledImage;
// the table owns the mapping. Result as the hooks'. A failed open is
// noted in sink when it is not null.
int32_t mapCompiled(const char *path, bool raw, bool whole, MessageTable **table,
                    CompiledVerdict *verdict, CheckSink *sink = nullptr);

// The hooks of the message-file entry points. Each returns kNotCompiled
// for anything that does not start with the magic, and otherwise the
// entry point's result for the compiled file; a path that cannot be
// opened gives what the XLIFF reader's open gives (a FIFO, device or
// directory: ZED_ERR_NOT_FILE, without blocking).
int32_t compiledLoad(const char *path, MessageTable **table, bool raw);
int32_t compiledVersion(const char *path, char *version);
// The check also visits each message (line and column 0) when visit is set.
int32_t compiledCheck(const char *path, bool raw, GTCheckReport *report,
                      GTMessageVisitFn visit = nullptr, void *context = nullptr);

#endif  // GLOT_COMPILED_H
