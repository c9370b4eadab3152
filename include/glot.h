/*
 * glot.h - the public interface of libglot.
 *
 * libglot converts text between code pages, UTF-8 and UCS-2, loads
 * localised message tables from XLIFF files and formats messages with a
 * positional printf-like engine that works in UCS-2.
 *
 * Conventions used throughout:
 *  - UCS-2 text is a zero-terminated array of unsigned short in host byte
 *    order (GTUChar). Characters outside the BMP are surrogate pairs.
 *  - Length arguments (size_t *) hold a capacity on entry, in units of the
 *    destination and including the terminator; on success they receive
 *    the units written without the terminator.
 *  - Every function that returns int32_t returns GT_SUCCESS (0) or one of
 *    the negative GT_ERR_* codes below, unless its comment says otherwise.
 *
 * This header compiles as C99 (with <stdbool.h>) and as C++.
 */
#ifndef GLOT_H
#define GLOT_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(GLOT_BUILDING_LIBRARY)
#define GT_API __attribute__((visibility("default")))
#else
#define GT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* One UCS-2 code unit. */
typedef unsigned short GTUChar;

/* ------------------------------------------------------------------ */
/* Result codes                                                        */
/* ------------------------------------------------------------------ */

/* The one list of result codes: name, value, short description. */
#define GT_ERROR_LIST(X)                                                   \
  X(GT_SUCCESS, 0, "success")                                             \
  X(GT_ERR_FAILED, -1, "an XML parser could not be created")              \
  X(GT_ERR_NOT_INITIALIZED, -7983, "the library is not initialised")      \
  X(GT_ERR_UNICODE_FAILURE, -7986, "Unicode conversion failed")           \
  X(GT_ERR_ILLEGAL_ARGUMENT, -7987, "illegal argument to a conversion")   \
  X(GT_ERR_CONVERTER_OPEN, -7989, "no converter for the code page")       \
  X(GT_ERR_BUFFER_TOO_SMALL, -7991, "the destination is too small")       \
  X(GT_ERR_BAD_ARGUMENT, -7992, "bad or missing argument")                \
  X(GT_ERR_BAD_FORMAT, -7993, "bad format string")                        \
  X(GT_ERR_MSG_NOT_FOUND, -7994, "no such message number")                \
  X(GT_ERR_TABLE_NOT_FOUND, -7995, "message table not registered")        \
  X(GT_ERR_BAD_MSG_FILE, -7996, "bad message file")                       \
  X(GT_ERR_FILE_ACCESS, -7997, "message file not accessible")             \
  X(GT_ERR_FILE_NOT_FOUND, -7998, "message file not found")               \
  X(GT_ERR_NO_MEMORY, -7999, "out of memory")

#define GT_ERROR_ENUM_ITEM_(name, value, text) name = (value),
enum GTResult { GT_ERROR_LIST(GT_ERROR_ENUM_ITEM_) GT_RESULT_END_ = 1 };
#undef GT_ERROR_ENUM_ITEM_

/* The one list of the platform layer's codes that the message-file
 * functions return unchanged (open and read failures): name, value, short
 * description. GTErrorName names them too; this header defines no
 * constants for them, since it exposes nothing of the platform layer. */
#define GT_PLATFORM_ERROR_LIST(X)                                          \
  X(ZED_ERR_ACCESS, -5991, "permission denied")                           \
  X(ZED_ERR_NOT_FOUND, -5993, "no such file")                             \
  X(ZED_ERR_NOT_FILE, -5994, "not a regular file")                        \
  X(ZED_ERR_EOF, -5995, "unexpected end of file")                         \
  X(ZED_ERR_IO, -5997, "read error")                                      \
  X(ZED_ERR_BAD_ARG, -5998, "bad argument to the platform layer")         \
  X(ZED_ERR_NO_MEMORY, -5999, "out of memory")

/* ------------------------------------------------------------------ */
/* Lifecycle                                                           */
/* ------------------------------------------------------------------ */

/* Takes a reference on the library, starting it on the first call.
 * GT_SUCCESS, or GT_ERR_NOT_INITIALIZED when the start-up failed. */
GT_API int32_t GTInit(void);

/* Gives back one reference; the last one tears the library down and frees
 * every registered message table. A call without a matching GTInit does
 * nothing (the count never drops below zero). Always GT_SUCCESS. */
GT_API int32_t GTClean(void);

/* ------------------------------------------------------------------ */
/* Code-page conversion                                                */
/* ------------------------------------------------------------------ */
/*
 * Code pages are named by any name or alias ICU knows ("shift_jis",
 * "cp932", ...); "MS932" is opened as "cp932". A null name gives
 * GT_ERR_CONVERTER_OPEN. The reserved arguments are ignored; pass 0.
 * On success *length receives the units written; a result that exactly
 * fills the capacity is not terminated. On failure *length is unchanged
 * and the destination's first unit is set to 0 (except when the converter
 * cannot be opened, where the direct functions leave it untouched); a
 * capacity of 0 is never written to. A null source, length or destination
 * gives GT_ERR_ILLEGAL_ARGUMENT with nothing touched. Converters are kept
 * per thread and released at thread exit.
 */
GT_API int32_t GTMultiByteToUCS2(const char *codePage, unsigned short reserved1,
                                 char reserved2, const char *src,
                                 size_t *length, GTUChar *dst);
GT_API int32_t GTUCS2ToMultiByte(const char *codePage, char reserved1,
                                 unsigned short reserved2, const GTUChar *src,
                                 size_t *length, char *dst);
GT_API int32_t GTUTF8ToUCS2(const char *src, size_t *length, GTUChar *dst);
GT_API int32_t GTUCS2ToUTF8(const GTUChar *src, size_t *length, char *dst);
GT_API int32_t GTMultiByteToUTF8(const char *codePage, char reserved1,
                                 char reserved2, const char *src,
                                 size_t *length, char *dst);
GT_API int32_t GTUTF8ToMultiByte(const char *codePage, char reserved1,
                                 char reserved2, const char *src,
                                 size_t *length, char *dst);

/* Multibyte character code: a byte value, or first byte * 256 + second
 * byte; 0 means "no character". Both return 0 on any failure.
 * GTMBCharToUChar reads bits 0 to 15 only. GTUCharToMBChar packs a
 * three-byte form the same way (first * 65536 + second * 256 + third) and
 * gives 0 for a form of four bytes or more. */
GT_API GTUChar GTMBCharToUChar(const char *codePage, int32_t mbChar);
GT_API int32_t GTUCharToMBChar(const char *codePage, GTUChar uc);

/* ------------------------------------------------------------------ */
/* Multibyte string functions (results by UCS-2 code unit)             */
/* ------------------------------------------------------------------ */
/* Null text or buffer arguments give GT_ERR_ILLEGAL_ARGUMENT (numbers),
 * null (pointers) or 0 (GTMultiByteStrblen). A scratch allocation failure
 * gives GT_ERR_NO_MEMORY or null. */

GT_API int32_t GTMultiByteStrcmp(const char *codePage1, const char *text1,
                                 const char *codePage2, const char *text2);
GT_API int32_t GTMultiByteStricmp(const char *codePage1, const char *text1,
                                  const char *codePage2, const char *text2);
GT_API size_t GTMultiByteStrblen(const char *text);
GT_API int64_t GTMultiByteStrclen(const char *codePage, const char *text);
/* out must hold strlen(text) + 1 bytes. A tail that would fill out with no
 * room for its terminator gives null. */
GT_API char *GTMultiByteStrrchr(const char *textCodePage, const char *text,
                                const char *charCodePage, int32_t mbChar,
                                char *out);
/* Null also when the tail from the match converts back to more bytes than
 * the text has (substituted illegal input). */
GT_API char *GTMultiByteStrstr(const char *codePage1, const char *text,
                               const char *codePage2, const char *sub);
/* out must hold strlen(src) + 1 bytes; a result of exactly that many bytes
 * is not terminated. */
GT_API int64_t GTMultiByteStrupr(const char *codePage, const char *src,
                                 size_t *length, char *out);
/* out must hold strlen(src) + 1 bytes; as GTMultiByteStrrchr, a copy that
 * would leave no room for its terminator gives null. */
GT_API char *GTMultiByteStrncpy(char *out, const char *codePage,
                                const char *src, size_t count);

/* ------------------------------------------------------------------ */
/* Locale queries, iteration, UCS-2 helpers                            */
/* ------------------------------------------------------------------ */

/* Buffers for the locale queries must hold GT_LOCALE_NAME_MAX bytes; a
 * longer name is cut to GT_LOCALE_NAME_MAX - 1 bytes. All return 0. */
#define GT_LOCALE_NAME_MAX 256
GT_API int32_t GTGetSystemCharSet(char *buffer);
GT_API int32_t GTGetSystemLocale(char *buffer);
GT_API int32_t GTGetSystemFullLocale(char *buffer);

GT_API GTUChar GTFirstUChar(const GTUChar *text);
GT_API GTUChar GTNextUChar(GTUChar *text);
GT_API int32_t GTFirstChar(const char *codePage, const char *text);
/* Drops the first character of text and returns the new first one. The
 * text is left unchanged when that returns 0 or when the rest would not
 * fit back into the text's own bytes. */
GT_API int32_t GTNextChar(const char *codePage, char *text);

GT_API size_t GTUCS2strlen(const GTUChar *text);
GT_API void GTUCS2strcpy(GTUChar *dst, const GTUChar *src);
GT_API void GTUCS2strcat(GTUChar *dst, const GTUChar *src);
GT_API int32_t GTUCS2strcmp(const GTUChar *text1, const GTUChar *text2);

/* ------------------------------------------------------------------ */
/* Message tables                                                      */
/* ------------------------------------------------------------------ */

/* A loaded message file. Messages are UTF-8 texts ended by two NUL bytes,
 * indexed by number in msgArray (slot 0 and unused numbers are null). */
typedef struct MessageTable {
  char *productName;
  char *productVersion;
  char language[4];
  char country[4];
  uint32_t msgCount; /* the largest message number of the file */
  char **msgArray;
} MessageTable;

/* Load an XLIFF message file into a new, registered table. The normal load
 * stores each placeholder <x ts="%s" id="1"/> as "%s[1]", the raw load as
 * "%s". *table is left untouched by failures before the table is
 * allocated and is null after any later failure; a null table pointer
 * gives GT_ERR_BAD_ARGUMENT.
 *  - A message number is read like atoi but must lie in 1..2147483647; a
 *    text whose value is beyond that range is refused (GT_ERR_BAD_MSG_FILE).
 *    A very large number either loads (the unused slots cost no memory) or
 *    fails with GT_ERR_NO_MEMORY.
 *  - The text of a "context" element inside "source" is not part of the
 *    message; the source text around it is.
 *  - A file that changes between the two reads fails with
 *    GT_ERR_BAD_MSG_FILE whenever its texts, numbers or structure no
 *    longer match what the first read measured.
 *  - An XML parser that runs out of memory gives GT_ERR_NO_MEMORY (the
 *    file is not called broken); so do the check and the version probe.
 *  - A path that names no regular file (a directory, a FIFO, a socket or
 *    a device) is refused at once, never waiting for a writer, with the
 *    platform's code -5994 (ZED_ERR_NOT_FILE), returned unchanged like its
 *    other file failures; so do the check and the version probe.
 *  - Besides UTF-8, UTF-16, ISO-8859-1 and US-ASCII, a catalog may be
 *    declared in any code page of the library's conversion whose
 *    characters take 1 to 4 bytes without shift states and that writes
 *    ASCII as ASCII (Shift_JIS, EUC-JP, EUC-KR, Big5, GBK, windows-125x,
 *    KOI8-R, ISO-8859-x). Others (ISO-2022-JP, UTF-7, GB18030 with its
 *    two- and four-byte forms, EBCDIC) fail with GT_ERR_BAD_MSG_FILE, as
 *    do characters beyond U+FFFF in such a code page; the check's reason
 *    names the code page. The version probe reads the same code pages.
 *  - The file is read 300 bytes at a time and handed to the parser in
 *    pieces, 64 KiB and then up to 4 MiB, so a catalog of up to that size
 *    is parsed in one or two calls per pass and is held in memory while it
 *    is parsed. A piece
 *    that ends inside a longer token (an attribute value, a comment, a
 *    processing instruction) makes the next one as long as the token, so
 *    a token of any length costs linear time; the parser holds such a
 *    token whole (peak memory about three times its length). */
GT_API int32_t GTLoadMessages(const char *path, MessageTable **table);
GT_API int32_t GTLoadRawMessages(const char *path, MessageTable **table);
/* The "product-version" of the file's first "file" element, read without
 * loading the file: reading stops after the 300-byte chunk that holds that
 * start tag, so later parts of the file are never checked. (After a token
 * longer than 4 KiB that a chunk leaves unfinished, the next piece read
 * and checked at once is as long as that token, so that long tokens cost
 * linear time.) version must
 * hold GT_MSG_VERSION_MAX bytes and is empty after any failure, except
 * that XML refused later in the chunk that held the tag fails the call
 * with the version already copied. A null version gives
 * GT_ERR_BAD_ARGUMENT. */
#define GT_MSG_VERSION_MAX 20
GT_API int32_t GTGetMsgFileVer(const char *path, char *version);

/* A message of a registered table by number. A compiled table's message
 * whose bytes are damaged gives GT_ERR_BAD_MSG_FILE (see Compiled catalogs
 * below). */
GT_API int32_t GTGetMessage(MessageTable *table, uint32_t number,
                            char **message);
GT_API int32_t GTFreeMessages(MessageTable *table);
GT_API size_t GTMsgLen(const char *message);
GT_API void GTMsgCpy(const char *src, char *dst);

/* ------------------------------------------------------------------ */
/* Formatting                                                          */
/* ------------------------------------------------------------------ */

/* Flag bits of a conversion. */
#define FL_LEFT 0x001
#define FL_PLUS 0x002
#define FL_SPACE 0x004
#define FL_ALT 0x008
#define FL_ZERO 0x010
#define FL_TAGS 0x020
#define FL_ENCODE 0x040
#define FL_SHORT 0x100
#define FL_LONG 0x200
#define FL_LONGDBL 0x400
#define FL_INT64 0x800

/* Form identifiers: a built-in row index, a marker, or a caller's form. */
typedef enum Flag_t {
  FT_d = 0,
  FT_DND = 1,
  FT_DNS = 2,
  FT_DT = 3,
  FT_D = 4,
  FT_T = 5,
  FT_u = 6,
  FT_U = 7,
  FT_o = 8,
  FT_x = 9,
  FT_X = 10,
  FT_f = 11,
  FT_c = 12,
  FT_s = 13,
  FT_E = 14,
  FT_EID = 15,
  FT_IP = 16,
  FT_ENCODE_ON = 18,
  FT_ENCODE_OFF = 19,
  FT_NONE = 20,
  FT_CUSTOM = 21
} Flag_t;

/* Argument type codes of a form's zero-terminated type list. */
enum {
  ARG_CHAR = 1,
  ARG_UTF8STR = 2,
  ARG_UCS2STR = 3,
  ARG_INT = 4,
  ARG_UINT = 5,
  ARG_DOUBLE = 6,
  ARG_PTR64 = 7
};

/* Data types handed to an encoder. */
enum { GT_ENC_UCHAR = 0, GT_ENC_UCS2STR = 1, GT_ENC_CHAR = 2 };

/* Encoder callback: encode data of the given type at out. On entry
 * *length is the room in UCS-2 units; on return the units written (or
 * needed). Returns 0 on success. */
typedef int32_t (*GTEncodeFn)(const void *data, int32_t type, size_t *length,
                              GTUChar *out);

/* Formatter callback of a form. argSlot points at the form's first
 * argument slot. On entry *remaining is the room left in units including
 * the final terminator (0 when none); on return the units written, or
 * with GT_ERR_BUFFER_TOO_SMALL the units needed. */
typedef int32_t (*GTFormatFn)(const char *name, int32_t width,
                              int32_t precision, int32_t flags,
                              GTEncodeFn encoder, void *callerContext,
                              void **argSlot, size_t *remaining,
                              GTUChar *out);

/* One form: a row of a form list; a list ends with a row whose name is
 * null. argTypes ends with 0; each of its codes 1 to 7 (ARG_*) takes one
 * argument and one slot, and these must number exactly argCount. Larger
 * codes take no argument and no slot: the engine skips them. */
typedef struct GTFormatter {
  const char *name;
  uint64_t reserved;
  int32_t argCount;
  const uint32_t *argTypes;
  GTFormatFn formatter;
} GTFormatter;

/* A form table; tables chain through next. When indexed is non-zero,
 * index[letter] holds 1 + the row of the first form whose name starts with
 * that letter (either case), 0 for none; such forms must be consecutive. */
typedef struct formTable {
  unsigned char indexed;
  uint32_t index[26];
  const GTFormatter *forms;
  GTEncodeFn encoder;
  struct formTable *next;
} formTable;

/* Options of GTGetBuiltInFormTable. */
#define GT_FORMTABLE_COPY 0x1     /* a private copy, freed by GTFreeFormTable */
#define GT_FORMTABLE_STANDARD 0x2 /* with COPY: only d u U o x X f c s */

/* A null table pointer gives GT_ERR_BAD_ARGUMENT. */
GT_API int32_t GTGetBuiltInFormTable(int32_t options, formTable **table);
/* Frees a private copy. Handed the shared table it frees nothing and
 * returns GT_ERR_BAD_ARGUMENT. A null table is GT_SUCCESS. */
GT_API int32_t GTFreeFormTable(formTable *table);
GT_API int32_t GTRegisterEncoder(GTEncodeFn encoder);
/* When size is not null, stores the bytes a copy made with these options
 * occupies (0 without GT_FORMTABLE_COPY). Always GT_SUCCESS. */
GT_API int32_t GTGetFormTableSize(int32_t options, size_t *size);

/* The formatting functions. Beyond the rules above:
 *  - A width, precision or position of more than 2147483647 makes the
 *    specification malformed (GT_ERR_BAD_FORMAT), as does a position that
 *    no format of that length could reach; nothing is sized by it.
 *  - A form of a caller's table whose type list does not give exactly
 *    argCount arguments fails the call with GT_ERR_BAD_ARGUMENT.
 *  - A formatter's error or a missing slot wins over an earlier overflow:
 *    the call returns that error with out empty and *length 0, so
 *    GT_ERR_BUFFER_TOO_SMALL always comes with the length the whole text
 *    needs, and out is always terminated.
 *  - A capacity of 0 only measures: nothing is written to out (which may
 *    then be null) and the result is GT_ERR_BUFFER_TOO_SMALL.
 *  - A null format or length gives GT_ERR_BAD_ARGUMENT. */
GT_API int32_t GTFormatString(char *spare, bool tags, size_t *length,
                              GTUChar *out, const char *format, ...);
GT_API int32_t GTFormatStringWithPassThru(char *spare, bool tags,
                                          formTable *table,
                                          void *callerContext, size_t *length,
                                          GTUChar *out, const char *format,
                                          ...);
GT_API int32_t GTvFormatString(char *spare, bool tags, size_t *length,
                               GTUChar *out, const char *format, va_list ap);
GT_API int32_t GTvFormatStringWithPassThru(char *spare, bool tags,
                                           formTable *table,
                                           void *callerContext,
                                           size_t *length, GTUChar *out,
                                           const char *format, va_list ap);
/* args: one entry per argument slot, ended by a null entry. */
GT_API int32_t GTvpFormatString(char *spare, bool tags, size_t *length,
                                GTUChar *out, const char *format, void **args);
GT_API int32_t GTvpFormatStringWithPassThru(char *spare, bool tags,
                                            formTable *table,
                                            void *callerContext,
                                            size_t *length, GTUChar *out,
                                            const char *format, void **args);

/* ------------------------------------------------------------------ */
/* Formatters of the built-in forms                                    */
/* ------------------------------------------------------------------ */

/*
 * Numbers, characters and strings (d u o x X f c s U):
 *  - Widths and precisions up to INT_MAX are counted, never rendered into
 *    a fixed buffer; a text that does not fit reports its exact length.
 *  - d u o x X: a precision below the digit count keeps that many leading
 *    digits and turns the rest into zeros (12345 with precision 2 gives
 *    12000); FL_ZERO wins over FL_LEFT. f follows printf ("-" wins).
 *  - c: a narrow character is one byte, zero-extended to one unit, so the
 *    bytes 0x80 to 0xFF give U+0080 to U+00FF (never 0xFF80 to 0xFFFF);
 *    with FL_LONG the 16-bit unit is written as it is.
 *  - U and s: a precision counts UCS-2 units, of the encoded text when an
 *    encoder is used. When the whole encoding exceeds the room but the
 *    part the precision keeps fits, the string is encoded once more into a
 *    scratch block and that part is written (GT_ERR_NO_MEMORY if the block
 *    cannot be had).
 *  - A missing argument slot gives GT_ERR_BAD_ARGUMENT; a null string
 *    pointer in a slot formats as the empty string.
 */

#define GT_FORMATTER_DECL_(fn)                                             \
  GT_API int32_t fn(const char *name, int32_t width, int32_t precision,    \
                    int32_t flags, GTEncodeFn encoder, void *callerContext, \
                    void **argSlot, size_t *remaining, GTUChar *out);
GT_FORMATTER_DECL_(formatInteger)
GT_FORMATTER_DECL_(formatUnsigned)
GT_FORMATTER_DECL_(formatOctHex)
GT_FORMATTER_DECL_(formatDouble)
GT_FORMATTER_DECL_(formatChar)
GT_FORMATTER_DECL_(formatUTF8Str)
GT_FORMATTER_DECL_(formatUCS2Str)
GT_FORMATTER_DECL_(formatDateTime)
GT_FORMATTER_DECL_(formatDN)
GT_FORMATTER_DECL_(formatEID)
GT_FORMATTER_DECL_(formatError)
GT_FORMATTER_DECL_(formatIP)
#undef GT_FORMATTER_DECL_

/* Markup tags (zero-terminated UCS-2). */
GT_API extern const GTUChar date_tag_o[], date_tag_c[];
GT_API extern const GTUChar year_tag_o[], year_tag_c[];
GT_API extern const GTUChar month_tag_o[], month_tag_c[];
GT_API extern const GTUChar day_tag_o[], day_tag_c[];
GT_API extern const GTUChar time_tag_o[], time_tag_c[];
GT_API extern const GTUChar hour_tag_o[], hour_tag_c[];
GT_API extern const GTUChar minute_tag_o[], minute_tag_c[];
GT_API extern const GTUChar second_tag_o[], second_tag_c[];
GT_API extern const GTUChar dn_tag_o[], dn_tag_c[];
GT_API extern const GTUChar eid_tag_o[], eid_tag_c[];
GT_API extern const GTUChar error_tag_o[], error_tag_c[];
GT_API extern const GTUChar ip_tag_o[], ip_tag_c[];


/* ------------------------------------------------------------------ */
/* Extensions: diagnostics and ready-made encoders                     */
/* ------------------------------------------------------------------ */

/* The constant's name of a result code ("GT_ERR_BAD_MSG_FILE"), of the
 * lists GT_ERROR_LIST and GT_PLATFORM_ERROR_LIST ("ZED_ERR_IO"), or
 * "unknown". Never null; needs no GTInit. */
GT_API const char *GTErrorName(int32_t code);

/* Where and why a message file fails to load. */
typedef struct GTCheckReport {
  int32_t code;       /* GT_SUCCESS or the code a load would return */
  uint32_t line;      /* 1-based line of the problem; 0 when unknown */
  uint32_t column;    /* 1-based column of the problem; 0 when unknown */
  uint32_t msgNumber; /* the message concerned; 0 when none */
  char reason[256];   /* short English reason; empty on success */
} GTCheckReport;

/* Checks a message file by the loader's rules (raw selects raw mode)
 * without registering anything. Returns report->code, which is the code
 * GTLoadMessages (or GTLoadRawMessages) gives for the same file. Needs
 * GTInit like a load: while the library is stopped the result is
 * GT_ERR_NOT_INITIALIZED. line and column are 0 when the problem has no
 * place in the file (open and read failures, for instance). A null report
 * gives GT_ERR_BAD_ARGUMENT. */
GT_API int32_t GTCheckMessageFile(const char *path, bool raw,
                                  GTCheckReport *report);

/* One message of a checked file, as the load would store it: its number,
 * its text (UTF-8, ended by two NUL bytes) and the 1-based line and column
 * of its source element. */
typedef void (*GTMessageVisitFn)(void *context, uint32_t number, const char *text,
                                 uint32_t line, uint32_t column);
/* GTCheckMessageFile that also calls visit (when not null) for every
 * complete message that precedes the point where the check stops, in file
 * order, so a file with an XML error late in it still shows its earlier
 * messages. A message is complete at the end of its source element. The
 * text is valid only during the call. A number met a second time is the
 * point where a load stops: neither it nor any later message is visited.
 * Messages are visited as the first read of the file gives them; a file
 * that changes before the second read fails the check after its messages
 * were visited. Running out of memory for the visit fails the check with
 * GT_ERR_NO_MEMORY. */
GT_API int32_t GTCheckMessageFileVisit(const char *path, bool raw,
                                       GTCheckReport *report,
                                       GTMessageVisitFn visit, void *context);

/* A problem of a checked file besides the one its report names, in the
 * report's shape; valid only during the call. */
typedef void (*GTProblemVisitFn)(void *context, const GTCheckReport *problem);
/* GTCheckMessageFileVisit (visit may be null) that also hands problem
 * (when not null) every problem the check found before the file's read
 * stopped, besides the one in *report, so that a structure problem early
 * in a file is not lost behind a fatal XML error later in it. These are
 * the message numbers met a second time: the first read of a file goes
 * past them (a load refuses the file only in its second read, at the
 * first of them), so each is found, at its trans-unit's start tag, up to
 * the point where the first read stops. They are handed over in file
 * order once the check is done, each with GT_ERR_BAD_MSG_FILE, its place
 * and number and the reason a load gives ("message number 7 occurs
 * twice"); when the first read ends without a problem, *report names the
 * first repeat and problem is handed the later ones. A check that passes
 * hands over none. The result and *report are exactly those of
 * GTCheckMessageFile; visit sees the same messages as with
 * GTCheckMessageFileVisit, and context goes to both callbacks. A compiled
 * catalog, which cannot hold a number twice, hands over none. */
GT_API int32_t GTCheckMessageFileProblems(const char *path, bool raw,
                                          GTCheckReport *report,
                                          GTMessageVisitFn visit,
                                          GTProblemVisitFn problem, void *context);
/* Compiled catalogs. GTCompileMessages loads the catalog at path (XLIFF,
 * or compiled in the same form) in normal or raw form without registering
 * it and writes its compiled image to out: on entry *size is the room in
 * bytes, on success the bytes written; GT_ERR_BUFFER_TOO_SMALL (also for
 * a null out) stores the bytes needed. Load failures give the load's code.
 * It writes format version 2 only.
 *
 * The loads, GTGetMsgFileVer and GTCheckMessageFile recognise a compiled
 * file by its first byte, 0x89, which no XML document can start with. It
 * is mapped read-only and shared between processes. Every part of it is
 * covered by a CRC-32C or compared with what one covers, so any change of
 * up to 32 adjacent bits and any truncation is refused before a byte that
 * depends on it is served:
 *  - the loads and the version probe check the header, the product
 *    strings and the index's block table; GTCheckMessageFile and
 *    GTCompileMessages check every message as well;
 *  - GTGetMessage checks a message of a compiled table at its first
 *    lookup (its index rows, its text and its slot) and remembers the
 *    verdict; a damaged message gives GT_ERR_BAD_MSG_FILE with a null
 *    message at that lookup and every later one, while the other messages
 *    are served; nothing refused is ever handed out, and GTMsgLen of a
 *    message served stops at its own two NULs;
 *  - msgArray of a compiled table is not checked: mapped at its preferred
 *    address it is the file's own array, elsewhere a message's slot is
 *    filled at its first lookup; read messages through GTGetMessage;
 *  - its texts and product strings are read-only: never write into them;
 *  - it holds one form: loading a normal compiled file with
 *    GTLoadRawMessages, or a raw one with GTLoadMessages, is refused;
 *  - a file compiled on a machine of the other byte order, one of format
 *    version 1 (compile it again) or of an unknown version, and a
 *    truncated or damaged one give GT_ERR_BAD_MSG_FILE, each with its own
 *    reason from the check;
 *  - replace a compiled file by renaming a new one over it: a file
 *    truncated while a process has it mapped faults that process.
 * Any path that is not a regular file (a FIFO, a device, a directory) is
 * refused by all of these as for XLIFF, without blocking (-5994). */
GT_API int32_t GTCompileMessages(const char *path, bool raw, void *out,
                                 size_t *size);

/* Writing catalogs. GTWriteMessages writes a catalog in the loader's
 * dialect from messages, for programs that make catalogs: GTLoadMessages
 * of what it writes gives back every text byte for byte, with the header's
 * product name, version and language. Each conversion of a built-in form
 * (or the marker N or O) becomes a placeholder element (<x ts="%s"
 * id="1"/>), so that GTLoadRawMessages gives it without its position;
 * other text stays text (a caller's form, "%%"); backslash,
 * tab, line feed and carriage return are written as the loader's escapes.
 * Messages are written in the order given, each note as a "note" of its
 * message; the document is UTF-8 and not NUL-terminated.
 *  - On entry *size is the room at out in bytes; on success it receives
 *    the bytes written. GT_ERR_BUFFER_TOO_SMALL (also for a null out)
 *    stores the bytes needed and writes nothing.
 *  - GT_ERR_BAD_ARGUMENT, with nothing written and *size unchanged: a null
 *    header, size, header string, text or note (or null messages or notes
 *    with a count above 0); a source language that is not 2 or 5 bytes
 *    long; an empty product name or version; a message number that is 0,
 *    above 2147483647 or given twice; a header string or text that is not
 *    UTF-8 or holds a character XML 1.0 cannot hold (a control other than
 *    tab, LF and CR; U+FFFE; U+FFFF), which no catalog can carry. In a
 *    note, which the loader ignores, such characters are written as spaces
 *    (the note must still be UTF-8).
 *  - GT_ERR_NO_MEMORY when scratch memory cannot be had.
 * Needs no GTInit. */
typedef struct GTCatalogHeader {
  const char *sourceLanguage; /* "ll" or "ll-RR" */
  const char *productName;
  const char *productVersion;
} GTCatalogHeader;

typedef struct GTCatalogMessage {
  uint32_t number;          /* 1 to 2147483647 */
  const char *text;         /* UTF-8, as GTLoadMessages gives it back */
  const char *const *notes; /* noteCount UTF-8 notes, or null for none */
  size_t noteCount;
} GTCatalogMessage;

GT_API int32_t GTWriteMessages(const GTCatalogHeader *header,
                               const GTCatalogMessage *messages, size_t count,
                               void *out, size_t *size);

/* A code page described byte by byte, for an XML parser that reads a code
 * page it does not know through such a map: the fields of Expat's
 * XML_Encoding, which an unknown-encoding handler copies as they are. */
typedef struct GTCodePageMap {
  int map[256]; /* per byte value: the character (0 to 0xFFFF) the byte is
                   alone; -n for the first byte of a form of n bytes (2 to
                   4); -1 for a byte that begins no character */
  void *data;   /* what convert and release work on */
  int (*convert)(void *data, const char *form); /* the character of a whole
                   form whose first byte maps to -n, or -1 when it is not
                   one */
  void (*release)(void *data); /* frees data; call it once, when the map
                   is no longer used */
} GTCodePageMap;

/* Describes codePage (named as for the conversion functions) as a byte
 * map: the code pages the loader reads beyond the parser's own UTF-8,
 * UTF-16, ISO-8859-1 and US-ASCII. A map describes a code page whose
 * characters take 1 to 4 bytes without shift states, whose every first
 * byte begins forms of one length, and that writes ASCII as ASCII (the
 * controls other than tab, LF and CR and the bytes $ @ \ ^ ` { } ~ 0x7F
 * excepted). A form that stands for a character beyond U+FFFF counts as
 * invalid (convert gives -1), since the map holds 16-bit characters.
 *  - GT_SUCCESS: *map is filled; call map->release(map->data) after use.
 *  - GT_ERR_CONVERTER_OPEN: no converter has the name, or the map cannot
 *    describe its code page; GT_ERR_NO_MEMORY.
 *  - On failure *map is untouched. reason (when not null, of size bytes)
 *    then holds why ("unknown encoding 'x-none'", "the encoding
 *    'ISO-2022-JP' is stateful; ..."), cut to fit and terminated, and is
 *    empty otherwise.
 *  - A null codePage or map gives GT_ERR_BAD_ARGUMENT.
 * Needs no GTInit. */
GT_API int32_t GTMapCodePage(const char *codePage, GTCodePageMap *map, char *reason,
                             size_t size);

/* One position of a format, as the engine reads it (GTDescribeFormat; the
 * fuller GTDescribeConversions below gives the slots too). */
typedef struct GTConversionInfo {
  uint32_t position;        /* 1-based argument position */
  int32_t id;               /* Flag_t of the form */
  const char *name;         /* form name; "N" or "O" for the markers */
  int32_t argCount;         /* argument slots of the value (0 for markers) */
  const uint32_t *argTypes; /* zero-terminated type list; null for markers.
                               Codes above ARG_PTR64 take no slot. */
  int32_t width;            /* -1 none, -2 "*" */
  int32_t precision;        /* -1 none, -2 "*" */
  int32_t flags;            /* FL_* bits written in the format; also
                               FL_ENCODE between the N and O markers */
} GTConversionInfo;

/* Checks a UTF-8 format against a table chain (null: the built-in table)
 * as the formatting functions do. On success *count receives the number
 * of positions and, when info is not null, up to the capacity *count had
 * on entry, info[i] describes position i + 1. On failure *count is
 * unchanged; a null format or count gives GT_ERR_BAD_ARGUMENT. */
GT_API int32_t GTDescribeFormat(const char *format, formTable *table,
                                GTConversionInfo *info, size_t *count);

/* The one list of the reasons why a format fails its check
 * (GTFormatCheck.reason): name, value, text (GTFormatReasonText). */
#define GT_FORMAT_REASON_LIST(X)                                           \
  X(GT_FMT_OK, 0, "")                                                     \
  X(GT_FMT_BAD_TEXT, 1, "the format cannot be converted to UCS-2")        \
  X(GT_FMT_BAD_SPEC, 2,                                                   \
    "'%' begins no conversion specification (write %% for a percent sign)") \
  X(GT_FMT_WIDTH_TOO_LARGE, 3, "the width does not fit in 32 bits")       \
  X(GT_FMT_PRECISION_TOO_LARGE, 4, "the precision does not fit in 32 bits") \
  X(GT_FMT_NO_POSITION, 5, "the conversion specification has no [position]") \
  X(GT_FMT_BAD_POSITION, 6,                                               \
    "the position is not a number of 1 or more in brackets")              \
  X(GT_FMT_POSITION_TOO_LARGE, 7,                                         \
    "the position is larger than the format's number of conversions")     \
  X(GT_FMT_UNKNOWN_FORM, 8, "the conversion names no known form")         \
  X(GT_FMT_DUPLICATE_POSITION, 9, "the position is used twice")           \
  X(GT_FMT_MISSING_POSITION, 10, "a position below the largest is not used") \
  X(GT_FMT_BAD_FORM_TYPES, 11,                                            \
    "the form's type list does not give its argument count")              \
  X(GT_FMT_TOO_MANY_SLOTS, 12,                                            \
    "the format needs more argument slots than fit in 32 bits")           \
  X(GT_FMT_NO_MEMORY, 13, "out of memory")

#define GT_FORMAT_REASON_ITEM_(name, value, text) name = (value),
enum GTFormatReason { GT_FORMAT_REASON_LIST(GT_FORMAT_REASON_ITEM_) GT_FMT_END_ = -1 };
#undef GT_FORMAT_REASON_ITEM_

/* The verdict of GTCheckFormat. */
typedef struct GTFormatCheck {
  int32_t code;      /* what the formatting functions return for this
                        format before they look at any argument */
  int32_t reason;    /* GT_FMT_*; GT_FMT_OK on success */
  size_t offset;     /* bytes from the format's start to the "%" of the
                        conversion concerned, or to the end (a missing
                        position); 0 when the problem has no place */
  uint32_t position; /* the position concerned; 0 when none */
  char text[112];    /* short English reason, with the position or the
                        form's name; empty on success */
} GTFormatCheck;

/* Checks a UTF-8 format against a table chain (null: the built-in table)
 * with the engine's own parser, and says where and why it fails. Bytes
 * that are not UTF-8 become U+FFFD, as when formatting. When
 * several problems exist, the first in the text is described (a missing
 * position comes last). Returns result->code. Needs GTInit; a null result
 * gives GT_ERR_BAD_ARGUMENT (nothing written), a null format
 * GT_ERR_BAD_ARGUMENT in result->code. */
GT_API int32_t GTCheckFormat(const char *format, const formTable *table,
                             GTFormatCheck *result);
/* The fixed English text of a GT_FMT_* reason ("" for GT_FMT_OK,
 * "unknown reason" for any other value). Never null; needs no GTInit. */
GT_API const char *GTFormatReasonText(int32_t reason);

/* ---- The layout of a format: its "%" constructs and argument slots ---- */

/* What a "%" construct of a format is (GTConversion.kind). */
enum {
  GT_CONV_FORM = 1,    /* a conversion that names a form and takes its value */
  GT_CONV_MARKER = 2,  /* the encoding marker N or O: a position, no value */
  GT_CONV_PERCENT = 3  /* "%%", a percent sign: no position */
};

/* One "%" construct of a format, as written and as the engine reads it.
 * Offsets and lengths count bytes of the UTF-8 text as the caller gave
 * it (a byte that is not UTF-8 is one U+FFFD to the engine, as when
 * formatting). */
typedef struct GTConversion {
  uint32_t kind;            /* GT_CONV_* */
  uint32_t position;        /* 1-based argument position; 0 for "%%" */
  size_t offset;            /* bytes from the format's start to the "%" */
  size_t length;            /* bytes as written: "%" to "]", 2 for "%%" */
  size_t formOffset;        /* bytes to the modifier and name, as written
                               ("hd" of "%-5hd[1]", "l", "ul", "N") */
  size_t formLength;        /* bytes of those, up to the "["; 0 for "%%" */
  int32_t id;               /* Flag_t of the form; FT_NONE for "%%" */
  const char *name;         /* the form's name in its table; "N" or "O";
                               null for "%%" */
  const GTFormatter *form;  /* the row the name matched; null for the
                               markers and "%%" */
  int32_t width;            /* -1 none (also for "%%"), -2 "*" */
  int32_t precision;        /* -1 none, -2 "*"; "." alone gives 0 */
  int32_t flags;            /* FL_* bits written in the format, FL_INT64
                               for "%l" and "%ul", FL_ENCODE between the
                               N and O markers */
  uint32_t firstSlot;       /* index of its first argument slot (0 for
                               the markers and "%%") */
  uint32_t slotCount;       /* its slots: a "*" width, a "*" precision,
                               then one per value type (0 for markers,
                               "*" or not, and for "%%") */
} GTConversion;

/* What an argument slot holds (GTArgSlot.role). */
enum {
  GT_SLOT_WIDTH = 1,      /* a "*" width: an int */
  GT_SLOT_PRECISION = 2,  /* a "*" precision: an int */
  GT_SLOT_VALUE = 3       /* one value of the form's type list */
};

/* One argument slot: one variadic argument, or one entry of the vector
 * of the vp entry points, in slot order. */
typedef struct GTArgSlot {
  uint32_t position;  /* the position whose argument it is */
  uint32_t role;      /* GT_SLOT_* */
  uint32_t type;      /* ARG_* code; ARG_INT for a width or precision */
  uint32_t size;      /* bytes of the value the engine stores and the
                         formatter reads: 1 (c), 2 (lc, h integers),
                         4 (other 32-bit integers, "*" amounts),
                         8 (64-bit integers, ARG_PTR64, double),
                         sizeof(long double) (L f); 0 for a string,
                         whose slot holds the string pointer itself */
} GTArgSlot;

/* The question and the answer of GTDescribeConversions. The caller sets
 * the sizes of the three records it was compiled with (so that later
 * versions can add fields at their ends) and the arrays; the call fills
 * the rest. */
typedef struct GTFormatLayout {
  size_t size;                /* in: sizeof(GTFormatLayout) */
  GTConversion *conversions;  /* in: room for conversionRoom records, or null */
  size_t conversionSize;      /* in: sizeof(GTConversion) */
  size_t conversionRoom;      /* in */
  GTArgSlot *slots;           /* in: room for slotRoom records, or null */
  size_t slotSize;            /* in: sizeof(GTArgSlot) */
  size_t slotRoom;            /* in */
  size_t conversionCount;     /* out: "%" constructs of the format */
  size_t positionCount;       /* out: its positions, 1 to n */
  size_t slotCount;           /* out: the argument slots a call takes */
  GTFormatCheck check;        /* out: GTCheckFormat's verdict */
} GTFormatLayout;

/* Describes a UTF-8 format checked against a table chain (null: the
 * built-in table) as the formatting functions check it: every "%"
 * construct in text order (each "%" of the text belongs to exactly one)
 * and every argument slot in slot order, numbered as the formatting
 * functions number them: positions in order 1 to n, and within one its
 * "*" width, its "*" precision, then one slot per code 1 to 7 of the
 * form's type list (larger codes take no slot and no argument).
 *  - Records are written up to the rooms; the counts are always the full
 *    ones, so a first call without arrays can size the second. A record
 *    size larger than this version's is written in its first part and
 *    zero-filled after it; the arrays are read with the caller's sizes.
 *  - On success layout->check is all zero (code GT_SUCCESS). A format the
 *    check refuses gives its code, with layout->check filled exactly as
 *    GTCheckFormat fills it, the counts 0 and the arrays untouched.
 *  - Needs GTInit. A null format or layout, a layout->size below
 *    sizeof(GTFormatLayout) of this version, or a record size below this
 *    version's for an array that is given, gives GT_ERR_BAD_ARGUMENT
 *    with nothing written. */
GT_API int32_t GTDescribeConversions(const char *format,
                                     const formTable *table,
                                     GTFormatLayout *layout);

/* The one list of the ways a translation's format can differ from its
 * base format (GTFormatDifference.reason): name, value, text
 * (GTFormatDifferenceText). All but GT_DIFF_WIDTH change what the
 * arguments of a call must be. */
#define GT_FORMAT_DIFFERENCE_LIST(X)                                       \
  X(GT_DIFF_NONE, 0, "")                                                  \
  X(GT_DIFF_POSITIONS, 1, "the number of positions differs from the base's") \
  X(GT_DIFF_FORM, 2, "the position names another form than in the base") \
  X(GT_DIFF_SIZE, 3, "the position has other size modifiers than in the base") \
  X(GT_DIFF_AMOUNTS, 4,                                                   \
    "the position's \"*\" width or precision differs from the base's")    \
  X(GT_DIFF_WIDTH, 5, "the position has another width than in the base")

#define GT_FORMAT_DIFFERENCE_ITEM_(name, value, text) name = (value),
enum GTFormatDifferenceReason {
  GT_FORMAT_DIFFERENCE_LIST(GT_FORMAT_DIFFERENCE_ITEM_) GT_DIFF_END_ = -1
};
#undef GT_FORMAT_DIFFERENCE_ITEM_

/* One difference of a format from its base. */
typedef struct GTFormatDifference {
  int32_t reason;      /* GT_DIFF_* */
  uint32_t position;   /* the position concerned; 0 for GT_DIFF_POSITIONS */
  size_t offset;       /* bytes to the conversion's "%" in the format */
  size_t length;       /* its bytes as written; 0 (and offset 0) when none */
  size_t baseOffset;   /* the same in the base */
  size_t baseLength;
} GTFormatDifference;

/* Compares a translation's UTF-8 format with its base format, both
 * checked against the same table chain (null: the built-in table): a
 * GT_DIFF_POSITIONS record when their numbers of positions differ, then,
 * for each position both have, in position order, one record with the
 * first of these that holds: another form or marker (GT_DIFF_FORM),
 * other size modifiers h l L ! (GT_DIFF_SIZE, also where the storage is
 * the same: "%ld" and "%d", "%l" and "%!d"), a "*" width or precision on
 * one side only (GT_DIFF_AMOUNTS), another width (GT_DIFF_WIDTH).
 * Flags, precisions and the order of the conversions in the text are
 * free. On success *count receives the number of differences (0: the
 * formats agree) and, when differences is not null, up to the capacity
 * *count had on entry, the records, recordSize bytes apart (the caller's
 * sizeof(GTFormatDifference); larger sizes are zero-filled after this
 * version's fields). A format the check refuses gives its code (the
 * translation's first; GTCheckFormat says why), and running out of memory
 * GT_ERR_NO_MEMORY; *count is unchanged after any failure.
 * Needs GTInit; a null format, base or count, or a recordSize below this
 * version's with differences given, gives GT_ERR_BAD_ARGUMENT. */
GT_API int32_t GTCompareFormats(const char *format, const char *base,
                                const formTable *table,
                                GTFormatDifference *differences,
                                size_t recordSize, size_t *count);
/* The fixed English text of a GT_DIFF_* reason ("" for GT_DIFF_NONE,
 * "unknown reason" for any other value). Never null; needs no GTInit. */
GT_API const char *GTFormatDifferenceText(int32_t reason);

/* Encoders (GTEncodeFn) for values inside %N...%O regions: XML character
 * data (&lt; &gt; &amp;), XML attribute values (also &quot; &apos;) and
 * JSON string contents (quote, backslash and control characters). They
 * write nothing past *length units and report the units needed with a
 * non-zero result when the room is too small.
 *  - Success: GT_SUCCESS, *length = units written (no terminator).
 *  - Too small: GT_ERR_BUFFER_TOO_SMALL, *length = units the whole value
 *    needs; what was written is a prefix of whole escapes.
 *  - A null data pointer, a null out with room, or an unknown type:
 *    GT_ERR_BAD_ARGUMENT with *length 0 and nothing written.
 *  - A narrow character (GT_ENC_CHAR) is its unsigned byte, i.e. Latin-1.
 *  - XML: the controls other than tab, LF and CR, U+FFFE, U+FFFF and an
 *    unpaired surrogate cannot appear in a document and become U+FFFD;
 *    in attribute values tab, LF and CR are written as &#9; &#10; &#13;
 *    so that a parser keeps them.
 *  - JSON: the controls below U+0020 are escaped (\n, \u001f, ...), and
 *    so is an unpaired surrogate (\udc00), so the result is always valid
 *    string content; paired surrogates and everything else are copied. */
GT_API int32_t GTEncodeXMLText(const void *data, int32_t type, size_t *length,
                               GTUChar *out);
GT_API int32_t GTEncodeXMLAttr(const void *data, int32_t type, size_t *length,
                               GTUChar *out);
GT_API int32_t GTEncodeJSON(const void *data, int32_t type, size_t *length,
                            GTUChar *out);

/* ------------------------------------------------------------------ */
/* Plural categories                                                   */
/* ------------------------------------------------------------------ */
/*
 * The CLDR plural category of a number in a language, cardinal ("1 file",
 * "2 files") or ordinal ("1st", "2nd"), by the rules ICU has for the
 * language. The rules are read from ICU's plural data once per language
 * name and type, at its first use (which takes a lock for a moment), and
 * kept until the final GTClean; later calls take no lock and allocate
 * nothing. Up to 1024 names are kept: a name past them selects as well,
 * but reads ICU's data at every call.
 *
 * Languages: "ll", "lll", "ll-RR", "ll_RR", "ll-Scrp", "ll-Scrp-RR" (RR two
 * letters or three digits), in any case ("pt-BR", "zh_hant_tw", "es-419"),
 * as catalogs and the environment give them: variant subtags
 * ("ca-ES-valencia"), a code set (".UTF-8") and a modifier ("@euro") are
 * ignored. "", "C", "POSIX" and "root", and every language ICU has no rules
 * for ("xx", "und"), select by CLDR's root rules: always "other". Any
 * other text is GT_ERR_BAD_ARGUMENT.
 *
 * Numbers: integers select exactly over all of int64_t and uint64_t, by
 * their absolute value. A number that was printed with fraction digits
 * selects by the text that was printed, since CLDR counts its visible
 * fraction digits: in English "1" is "one" but "1.0" is "other". The text
 * is what a conversion prints: optional spaces, an optional sign, digits,
 * optionally "." and digits, optional spaces ("1.50", "-3", "  2.5", "7.");
 * an exponent, grouping, "inf" and "nan" are GT_ERR_BAD_ARGUMENT. Digits
 * beyond any count select exactly.
 *
 * The result equals ICU's uplrules_select for every integer of magnitude
 * up to 2^53, and ICU's uplrules_selectFormatted for every decimal of up to
 * 15 significant digits. Past that ICU computes with doubles and 18-digit
 * truncations, and these functions follow CLDR's definition instead (in
 * Russian 100000000000000001 is "one", where ICU says "many").
 *
 * Every call except the two name mappings needs GTInit
 * (GT_ERR_NOT_INITIALIZED). A null pointer argument, an unknown type or
 * category gives GT_ERR_BAD_ARGUMENT; a language whose rules cannot be
 * read gives GT_ERR_NO_MEMORY when memory ran out, GT_ERR_UNICODE_FAILURE
 * for any other ICU failure. Outputs are left untouched on every failure.
 */

/* The categories; the values are stable. */
typedef enum GTPluralCategory {
  GT_PLURAL_ZERO = 0,
  GT_PLURAL_ONE = 1,
  GT_PLURAL_TWO = 2,
  GT_PLURAL_FEW = 3,
  GT_PLURAL_MANY = 4,
  GT_PLURAL_OTHER = 5
} GTPluralCategory;
#define GT_PLURAL_CATEGORY_COUNT 6
/* The bit of a category in a set of categories. */
#define GT_PLURAL_BIT(category) (1u << (category))

/* Cardinal numbers count ("5 files"), ordinal numbers rank ("5th"). */
typedef enum GTPluralType { GT_PLURAL_CARDINAL = 0, GT_PLURAL_ORDINAL = 1 } GTPluralType;

/* CLDR's keyword of a category ("zero", "one", "two", "few", "many",
 * "other"), or "unknown" for any other value. Never null; needs no
 * GTInit. */
GT_API const char *GTPluralCategoryName(int32_t category);
/* The category of a keyword, exactly as CLDR spells it (lower case);
 * GT_ERR_BAD_ARGUMENT for any other text. Needs no GTInit. */
GT_API int32_t GTPluralCategoryFromName(const char *name, int32_t *category);

/* *category receives the GT_PLURAL_* category of the number. */
GT_API int32_t GTPluralSelect(const char *language, int32_t type, int64_t number,
                              int32_t *category);
GT_API int32_t GTPluralSelectUnsigned(const char *language, int32_t type,
                                      uint64_t number, int32_t *category);
GT_API int32_t GTPluralSelectDecimal(const char *language, int32_t type,
                                     const char *number, int32_t *category);

/* *categories receives the set of categories the language's rules use, as
 * GT_PLURAL_BIT bits (ICU's keywords); GT_PLURAL_OTHER is always in it. */
GT_API int32_t GTPluralCategories(const char *language, int32_t type,
                                  uint32_t *categories);

/* ICU's sample numbers of one category of the language, as decimal texts
 * that the select calls take, separated by single spaces: the integer
 * samples first, then the decimal ones ("1 21 31 41 51 61 71 81 101 1001"
 * for Russian "one"). A range of ICU's samples ("5~19", "0.0~1.5") is
 * written out in steps of its last digit, up to 1000 numbers; samples
 * written with a compact exponent ("1c6") are left out. A category the
 * language does not use has none (an empty text). The buffer protocol of
 * the formatting functions: *length holds the capacity including the
 * terminator; on success it receives the bytes written without the
 * terminator; GT_ERR_BUFFER_TOO_SMALL stores the bytes needed (without the
 * terminator) and writes nothing; a capacity of 0 only measures, and text
 * may then be null. */
GT_API int32_t GTPluralSamples(const char *language, int32_t type, int32_t category,
                               char *text, size_t *length);

#ifdef __cplusplus
} /* extern "C" */

/* Conversion self-test: prints a Shift-JIS sample converted by ICU and by
 * GTMultiByteToUCS2 on standard output; aborts if ICU cannot convert. */
GT_API void hello();
#endif

#endif /* GLOT_H */
