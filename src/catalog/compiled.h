// Compiled message catalogs: one file holding a loaded table, mapped
// read-only and shared between processes.
//
// Layout (every integer in the byte order of the machine that wrote it,
// every area 8-byte aligned, all padding zero):
//   [0, 64)         CompiledHeader
//   [64, ...)       the product name and version, each ended by a NUL
//   index           entryCount CompiledEntry rows, by rising number
//   text area       the texts in index order, each ended by two NULs,
//                   each directly behind the one before
//   padding         zero bytes up to a multiple of 8
//   slot array      with kCompiledSlots only: msgCount + 1 64-bit words,
//                   word n the address text n has when the file is mapped
//                   at slotBase << 16, 0 for a number without text
// The checksum covers the whole file with its own field read as zero.
//
// A file with a slot array that the loader manages to map at its address
// serves as its own table: the slots are shared pages of the file and the
// load writes no private page but the table record. Anywhere else the
// loader fills private slots as for a file without the array.
#ifndef GLOT_COMPILED_H
#define GLOT_COMPILED_H

#include <cstddef>
#include <cstdint>

#include "glot.h"

// The first bytes of every compiled catalog. 0x89 can begin no
// well-formed XML document (not in UTF-8, nor as the start of a byte
// order mark or of UTF-16), so no XLIFF file is ever taken for one.
constexpr unsigned char kCompiledMagic[8] = {0x89, 'G', 'L', 'T', '\r', '\n', 0x1A, '\n'};
constexpr uint32_t kCompiledByteOrder = 0x01020304;  // as the writer stored it
constexpr uint32_t kCompiledFormat = 1;              // format version
constexpr uint32_t kCompiledRaw = 0x1;               // flags: the raw form
constexpr uint32_t kCompiledSlots = 0x2;             // flags: a slot array follows
// The addresses a slot array may be made for, in 64 KiB units: from 16 TiB
// to 32 TiB, below the program, its heap and the libraries the kernel
// places, and far from the low pages.
constexpr uint32_t kSlotBaseLow = 0x10000000;
constexpr uint32_t kSlotBaseHigh = 0x20000000;

// The sanitizers keep their shadow memory where slot arrays are made for;
// their builds always fill private slots.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define GLOT_SLOTS_IN_PLACE 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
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
  uint32_t formatVersion;  // kCompiledFormat
  uint64_t fileSize;       // bytes of the whole file
  uint64_t checksum;       // compiledChecksum of the file
  uint32_t flags;          // kCompiledRaw or 0
  uint32_t msgCount;       // the largest message number, as in MessageTable
  uint32_t entryCount;     // messages present (index rows)
  uint32_t stringsSize;    // bytes of the two product strings with NULs
  uint32_t textSize;       // bytes of the text area
  char language[4];
  char country[4];
  uint32_t slotBase;       // with kCompiledSlots: the slots' address >> 16; else 0
};
static_assert(sizeof(CompiledHeader) == 64, "the header is 64 bytes");

struct CompiledEntry {
  uint32_t number;  // message number, 1 to msgCount
  uint32_t offset;  // of its text, from the start of the text area
};

// Result of the hooks for a file that is not a compiled catalog: the
// caller goes on with the XLIFF reader.
constexpr int32_t kNotCompiled = 1;

// Offsets of the areas, computed from a header's sizes.
struct CompiledLayout {
  uint64_t strings;  // always sizeof(CompiledHeader)
  uint64_t index;
  uint64_t text;
  uint64_t slots;    // the slot array (the end when there is none)
  uint64_t end;      // the file size the sizes call for
};
CompiledLayout compiledLayout(const CompiledHeader &h);

// Whether a header's file carries a slot array; the array's words.
bool hasSlots(const CompiledHeader &h);
uint64_t slotWords(const CompiledHeader &h);

// Fletcher-style sums over 8-byte words in four lanes, with the word at
// the checksum field taken as zero; size is a multiple of 8.
uint64_t compiledChecksum(const unsigned char *file, size_t size);

// The verdict on an image: a result code, and for a refusal the reason
// and the message concerned (0 for none).
struct CompiledVerdict {
  int32_t code = GT_SUCCESS;
  const char *reason = nullptr;
  uint32_t msgNumber = 0;
};

// Checks an image of size bytes: header, sizes, checksum, the product
// strings and the text area's end and padding. Reads nothing outside
// [file, file + size).
CompiledVerdict validateCompiled(const unsigned char *file, size_t size);

// Checks every index row of an image that passed validateCompiled, and
// that the slot array, if any, holds what the rows call for. With slots
// (msgCount + 1 of them, zeroed), stores each text's address by number
// while checking.
CompiledVerdict indexCompiled(const unsigned char *file, char **slots);

// Refuses a load in the other mode than the form the file holds.
CompiledVerdict formCompiled(const unsigned char *file, bool raw);

// Checks only what the header alone can tell (magic, byte order, format
// version, flags, the sizes against fileSize); size is the file's length.
CompiledVerdict validateCompiledHeader(const CompiledHeader &h, uint64_t size);

// The compiled image of a table: writes it to out when it fits in *size
// bytes. *size receives the bytes written, or with
// GT_ERR_BUFFER_TOO_SMALL the bytes needed. GT_ERR_BAD_MSG_FILE when the
// texts exceed what 32-bit offsets reach.
int32_t compileTable(const MessageTable *table, bool raw, unsigned char *out, size_t *size);

// The hooks of the message-file entry points. Each returns kNotCompiled
// for anything that does not start with the magic (including a file that
// cannot be opened: the XLIFF reader reports that), and otherwise the
// entry point's result for the compiled file. A FIFO, device or directory
// is refused with GT_ERR_BAD_MSG_FILE without blocking.
int32_t compiledLoad(const char *path, MessageTable **table, bool raw);
int32_t compiledVersion(const char *path, char *version);
// The check also visits each message (line and column 0) when visit is set.
int32_t compiledCheck(const char *path, bool raw, GTCheckReport *report,
                      GTMessageVisitFn visit = nullptr, void *context = nullptr);

// Maps a compiled catalog into a table that is not registered; release
// it with releaseCompiled. Result as the hooks'. *table is written only
// once the table is allocated (null if that fails) and is null again after
// any later failure.
int32_t mapCompiled(const char *path, bool raw, MessageTable **table, CompiledVerdict *verdict);
void releaseCompiled(MessageTable *table);

#endif  // GLOT_COMPILED_H
