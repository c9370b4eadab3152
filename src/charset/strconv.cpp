// Code-page conversion between multibyte text, UTF-8 and UCS-2 on ICU, and
// the conversion self-test.
#include "charset/strconv.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include "glot.h"
#include "core/scratch.h"
#include "core/names.h"
#include "core/thread_exit.h"
#include "core/tls.h"

// The self-test stops through its assertion in every build type.
#undef NDEBUG
#include <cassert>

const char *mapCharSet(const char *codePage) {
  return sameName(codePage, "MS932") ? "cp932" : codePage;
}

namespace {

inline UChar *uchars(GTUChar *p) { return reinterpret_cast<UChar *>(p); }
inline const UChar *uchars(const GTUChar *p) { return reinterpret_cast<const UChar *>(p); }

int32_t statusToCode(UErrorCode status) {
  switch (status) {
    case U_BUFFER_OVERFLOW_ERROR:
      return GT_ERR_BUFFER_TOO_SMALL;
    case U_ILLEGAL_ARGUMENT_ERROR:
      return GT_ERR_ILLEGAL_ARGUMENT;
    default:
      return GT_ERR_UNICODE_FAILURE;
  }
}

// ------------------------------------------------------------------
// Per-thread converter cache
// ------------------------------------------------------------------

// A converter and what is known of its state. ICU resets a converter
// itself when a flushing conversion ends without error, so a direction
// marked clean needs no reset before its next text.
struct Slot {
  char name[kConverterNameMax];  // the exact name given to ucnv_open
  UConverter *cnv;
  UErrorCode openStatus;  // what ucnv_open reported: success or a warning
  bool toClean;           // the to-Unicode side is in its default state
  bool fromClean;         // the from-Unicode side is in its default state
};

std::atomic<int64_t> liveCached{0};

// One thread's converters; slots [0, used) hold converters, most recently
// used first.
struct ConverterCache {
  Slot slots[kConverterCacheSlots];
  size_t used;
};

// This thread's cache, made with the first converter the thread keeps and
// freed at thread exit; null before, or when it cannot be made. Only a
// pointer lives in thread-local storage, so the library's static TLS stays
// small. Once the thread's exit has freed it, later conversions of the
// thread (from other thread-exit code) open a converter per call.
GLOT_HOT_TLS thread_local ConverterCache *threadConverters = nullptr;

void dropSlot(ConverterCache &c, size_t i) {
  ucnv_close(c.slots[i].cnv);
  c.slots[i].cnv = nullptr;
  liveCached.fetch_sub(1, std::memory_order_relaxed);
}

void clearCache(ConverterCache &c) {
  while (c.used > 0) dropSlot(c, --c.used);
}

// Frees this thread's cache at its exit.
void releaseConverters() {
  if (threadConverters != nullptr) clearCache(*threadConverters);
  delete threadConverters;
  threadConverters = nullptr;
}

// The cache to keep a converter in, made on first use.
ConverterCache *cacheForKeeping() {
  if (threadConverters != nullptr || !atThreadExit(releaseConverters)) return threadConverters;
  threadConverters = new (std::nothrow) ConverterCache();
  return threadConverters;
}

// The stored name is shorter than kConverterNameMax, so a longer name
// differs at its terminator. strcmp compares a word at a time, which
// beats a byte loop on names the length of "shift_jis".
inline bool holds(const Slot &s, const char *name) { return strcmp(s.name, name) == 0; }

// The slot holding name, moved to the front; null on a miss.
Slot *findCached(ConverterCache &c, const char *name) {
  size_t i = 0;
  while (i < c.used && !holds(c.slots[i], name)) ++i;
  if (i == c.used) return nullptr;
  if (i > 0) {
    Slot hit = c.slots[i];
    memmove(&c.slots[1], &c.slots[0], i * sizeof(Slot));
    c.slots[0] = hit;
  }
  return &c.slots[0];
}

// An empty name (ICU's default converter, which may change) and names of
// kConverterNameMax bytes or more are opened per call.
bool cacheable(const char *name) {
  size_t n = strnlen(name, kConverterNameMax);
  return n > 0 && n < kConverterNameMax;
}

// Takes ownership of cnv, evicting the least recently used converter when
// full; returns its slot. name is cacheable.
Slot *keepCached(ConverterCache &c, const char *name, UConverter *cnv, UErrorCode status) {
  if (c.used == kConverterCacheSlots) dropSlot(c, --c.used);
  memmove(&c.slots[1], &c.slots[0], c.used * sizeof(Slot));
  strcpy(c.slots[0].name, name);
  c.slots[0].cnv = cnv;
  c.slots[0].openStatus = status;
  c.slots[0].toClean = true;
  c.slots[0].fromClean = true;
  ++c.used;
  liveCached.fetch_add(1, std::memory_order_relaxed);
  return &c.slots[0];
}

// A converter for one conversion: this thread's cached one when the name
// can be cached, else one opened for the call and closed with the lease.
// status() starts as ucnv_open reported it, and every conversion resets
// the side it uses unless that side is clean: a cached converter runs
// exactly as a fresh one. A lease is finished with before the thread takes
// the next one.
class Lease {
 public:
  explicit Lease(const char *name) {
    ConverterCache *c = threadConverters;
    if (c != nullptr && (slot_ = findCached(*c, name)) != nullptr) {
      status_ = slot_->openStatus;
      return;
    }
    UConverter *cnv = ucnv_open(name, &status_);
    if (U_FAILURE(status_)) return;
    c = cacheable(name) ? cacheForKeeping() : nullptr;
    if (c != nullptr) {
      slot_ = keepCached(*c, name, cnv, status_);
    } else {
      own_ = Slot{{0}, cnv, status_, true, true};
      slot_ = &own_;
    }
  }
  ~Lease() {
    if (slot_ == &own_) ucnv_close(own_.cnv);
  }
  Lease(const Lease &) = delete;
  Lease &operator=(const Lease &) = delete;
  bool ok() const { return slot_ != nullptr; }
  UConverter *get() const { return slot_->cnv; }
  Slot &slot() { return *slot_; }
  UErrorCode *status() { return &status_; }

 private:
  Slot *slot_ = nullptr;
  Slot own_{};
  UErrorCode status_ = U_ZERO_ERROR;
};

// ------------------------------------------------------------------
// Whole-text conversion
// ------------------------------------------------------------------

// Capacities reach ICU as int32_t.
int32_t capacityOf(size_t length) {
  return length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length);
}

// Stores the outcome of converting n units into dst of capacity cap:
// terminated when there is room, unterminated when exactly full. On
// failure dst reads as empty (when it has room for one unit at all) and
// *length is unchanged.
template <typename Unit>
int32_t finish(UErrorCode status, int32_t n, int32_t cap, size_t *length, Unit *dst) {
  if (U_SUCCESS(status) && n >= 0 && n <= cap) {
    if (n < cap) dst[n] = 0;
    *length = static_cast<size_t>(n);
    return GT_SUCCESS;
  }
  if (cap > 0) dst[0] = 0;
  return U_SUCCESS(status) ? GT_ERR_UNICODE_FAILURE : statusToCode(status);
}

// The conversion ucnv_toUChars makes, without its preflighting and
// terminating: reset (unless clean), then one flushing ucnv_toUnicode (none
// for an empty text, as there). True with the units written when that
// succeeds within cap, leaving the side clean; on false the caller redoes
// the text with ucnv_toUChars, which resets again, so every failure is
// reported exactly as ICU's string function reports it.
bool directToUChars(Lease &cnv, const char *src, int32_t srcLen, UChar *dst, int32_t cap,
                    int32_t *n) {
  *n = 0;
  if (srcLen == 0) return true;
  Slot &s = cnv.slot();
  if (!s.toClean) ucnv_resetToUnicode(s.cnv);
  UErrorCode status = *cnv.status();
  UChar *out = dst;
  ucnv_toUnicode(s.cnv, &out, dst + cap, &src, src + srcLen, nullptr, true, &status);
  *n = static_cast<int32_t>(out - dst);
  s.toClean = U_SUCCESS(status);
  return s.toClean;
}

bool directFromUChars(Lease &cnv, const UChar *src, int32_t srcLen, char *dst, int32_t cap,
                      int32_t *n) {
  *n = 0;
  if (srcLen == 0) return true;
  Slot &s = cnv.slot();
  if (!s.fromClean) ucnv_resetFromUnicode(s.cnv);
  UErrorCode status = *cnv.status();
  char *out = dst;
  ucnv_fromUnicode(s.cnv, &out, dst + cap, &src, src + srcLen, nullptr, true, &status);
  *n = static_cast<int32_t>(out - dst);
  s.fromClean = U_SUCCESS(status);
  return s.fromClean;
}

// Source lengths reach ICU as int32_t; longer texts are an illegal argument.
int32_t toUChars(const char *cpName, const char *src, size_t srcLen, size_t *length,
                 GTUChar *dst) {
  Lease cnv(cpName);
  if (!cnv.ok()) return GT_ERR_CONVERTER_OPEN;
  int32_t cap = capacityOf(*length);
  if (srcLen > INT32_MAX) return finish(U_ILLEGAL_ARGUMENT_ERROR, 0, cap, length, dst);
  int32_t len = static_cast<int32_t>(srcLen), n;
  if (!directToUChars(cnv, src, len, uchars(dst), cap, &n))
    n = ucnv_toUChars(cnv.get(), uchars(dst), cap, src, len, cnv.status());
  return finish(*cnv.status(), n, cap, length, dst);
}

int32_t fromUChars(const char *cpName, const GTUChar *src, size_t srcLen, size_t *length,
                   char *dst) {
  Lease cnv(cpName);
  if (!cnv.ok()) return GT_ERR_CONVERTER_OPEN;
  int32_t cap = capacityOf(*length);
  if (srcLen > INT32_MAX) return finish(U_ILLEGAL_ARGUMENT_ERROR, 0, cap, length, dst);
  int32_t len = static_cast<int32_t>(srcLen), n;
  if (!directFromUChars(cnv, uchars(src), len, dst, cap, &n))
    n = ucnv_fromUChars(cnv.get(), dst, cap, uchars(src), len, cnv.status());
  return finish(*cnv.status(), n, cap, length, dst);
}

// The UTF-8 functions first try ICU's string functions with U+FFFD as the
// substitute, which give the "utf-8" converter's output on success. Any
// failure is redone with the converter, which rewrites every unit the
// first attempt could have written, so results and destinations are
// exactly the converter's.
int32_t utf8ToUChars(const char *src, size_t *length, GTUChar *dst) {
  int32_t cap = capacityOf(*length);
  // ASCII maps unit for byte in every UTF-8 decoder: a leading ASCII run is
  // widened here, and a text that is all ASCII and fits is done. Otherwise
  // the paths below rewrite the destination from its start, giving the
  // same units for that run, so the result is theirs in every case.
  size_t ascii = 0;
  for (size_t room = static_cast<size_t>(cap);
       ascii < room && static_cast<unsigned char>(src[ascii]) - 1u < 0x7Fu; ++ascii)
    dst[ascii] = static_cast<GTUChar>(src[ascii]);
  if (src[ascii] == '\0')
    return finish(U_ZERO_ERROR, static_cast<int32_t>(ascii), cap, length, dst);
  size_t srcLen = ascii + strlen(src + ascii);
  if (srcLen <= INT32_MAX) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = 0;
    u_strFromUTF8WithSub(uchars(dst), cap, &n, src, static_cast<int32_t>(srcLen), 0xFFFD,
                         nullptr, &status);
    if (U_SUCCESS(status) && n <= cap) return finish(status, n, cap, length, dst);
  }
  return toUChars("utf-8", src, srcLen, length, dst);
}

int32_t uCharsToUTF8(const GTUChar *src, size_t *length, char *dst) {
  size_t srcLen = GTUCS2strlen(src);
  int32_t cap = capacityOf(*length);
  if (srcLen <= INT32_MAX) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = 0;
    u_strToUTF8WithSub(dst, cap, &n, uchars(src), static_cast<int32_t>(srcLen), 0xFFFD,
                       nullptr, &status);
    if (U_SUCCESS(status) && n <= cap) return finish(status, n, cap, length, dst);
  }
  return fromUChars("utf-8", src, srcLen, length, dst);
}

// ------------------------------------------------------------------
// Single characters
// ------------------------------------------------------------------

// Big-endian packing of n bytes: result * 256 + byte, bytes unsigned.
int32_t packBytes(const char *bytes, size_t n) {
  int32_t r = 0;
  for (size_t i = 0; i < n; ++i) r = r * 256 + static_cast<unsigned char>(bytes[i]);
  return r;
}

// The reserved 8-bit values widened with their sign to 16 bits.
unsigned short widen(char c) {
  return static_cast<unsigned short>(static_cast<int16_t>(static_cast<signed char>(c)));
}

// Flushes both streams before a failing assertion, so that what was
// written before the abort reaches its destination.
void flushIfFailed(UErrorCode status) {
  if (U_FAILURE(status)) {
    fflush(stdout);
    fflush(stderr);
  }
}

void printBytes(const char *label, const char *s) {
  fputs(label, stdout);
  for (size_t i = 0, n = strlen(s); i < n; ++i)
    printf("0x%X ", static_cast<unsigned>(static_cast<unsigned char>(s[i])));
  putchar('\n');
}

void printUnits(const char *label, const GTUChar *s) {
  fputs(label, stdout);
  for (int32_t i = 0, n = u_strlen(uchars(s)); i < n; ++i)
    printf("0x%X ", static_cast<unsigned>(s[i]));
}

}  // namespace

const char *helloCodePage = "shift_jis";

size_t converterCacheSize() { return threadConverters == nullptr ? 0 : threadConverters->used; }
int64_t cachedConverters() { return liveCached.load(std::memory_order_relaxed); }
void converterCacheClear() {
  if (threadConverters != nullptr) clearCache(*threadConverters);
}

extern "C" {

GT_API int32_t GTMultiByteToUCS2(const char *codePage, unsigned short, char, const char *src,
                                 size_t *length, GTUChar *dst) {
  if (codePage == nullptr) return GT_ERR_CONVERTER_OPEN;
  if (src == nullptr || length == nullptr || dst == nullptr) return GT_ERR_ILLEGAL_ARGUMENT;
  return toUChars(mapCharSet(codePage), src, strlen(src), length, dst);
}

GT_API int32_t GTUCS2ToMultiByte(const char *codePage, char, unsigned short, const GTUChar *src,
                                 size_t *length, char *dst) {
  if (codePage == nullptr) return GT_ERR_CONVERTER_OPEN;
  if (src == nullptr || length == nullptr || dst == nullptr) return GT_ERR_ILLEGAL_ARGUMENT;
  return fromUChars(mapCharSet(codePage), src, GTUCS2strlen(src), length, dst);
}

GT_API int32_t GTUTF8ToUCS2(const char *src, size_t *length, GTUChar *dst) {
  if (src == nullptr || length == nullptr || dst == nullptr) return GT_ERR_ILLEGAL_ARGUMENT;
  return utf8ToUChars(src, length, dst);
}

GT_API int32_t GTUCS2ToUTF8(const GTUChar *src, size_t *length, char *dst) {
  if (src == nullptr || length == nullptr || dst == nullptr) return GT_ERR_ILLEGAL_ARGUMENT;
  return uCharsToUTF8(src, length, dst);
}

// Through a UCS-2 scratch of 2 * strlen(src) + 1 units.
GT_API int32_t GTMultiByteToUTF8(const char *codePage, char reserved1, char reserved2,
                                 const char *src, size_t *length, char *dst) {
  if (src == nullptr || length == nullptr || dst == nullptr) return GT_ERR_ILLEGAL_ARGUMENT;
  size_t srcLen = strlen(src);
  if (srcLen > (SIZE_MAX - 1) / 2) return GT_ERR_NO_MEMORY;
  size_t cap = 2 * srcLen + 1;
  Scratch<GTUChar> units(cap);
  if (!units) return GT_ERR_NO_MEMORY;
  int32_t rc = GTMultiByteToUCS2(codePage, widen(reserved1), reserved2, src, &cap, units.get());
  if (rc == GT_SUCCESS) rc = GTUCS2ToUTF8(units.get(), length, dst);
  if (rc != GT_SUCCESS && *length > 0) dst[0] = 0;
  return rc;
}

// Through a UCS-2 scratch of capacity strlen(src) + 1 units (one more
// allocated): N bytes of UTF-8 never need more than N units.
GT_API int32_t GTUTF8ToMultiByte(const char *codePage, char reserved1, char reserved2,
                                 const char *src, size_t *length, char *dst) {
  if (src == nullptr || length == nullptr || dst == nullptr) return GT_ERR_ILLEGAL_ARGUMENT;
  size_t srcLen = strlen(src);
  if (srcLen > SIZE_MAX - 2) return GT_ERR_NO_MEMORY;
  size_t cap = srcLen + 1;
  Scratch<GTUChar> units(cap + 1);
  if (!units) return GT_ERR_NO_MEMORY;
  int32_t rc = GTUTF8ToUCS2(src, &cap, units.get());
  if (rc == GT_SUCCESS)
    rc = GTUCS2ToMultiByte(codePage, reserved1, widen(reserved2), units.get(), length, dst);
  if (rc != GT_SUCCESS && *length > 0) dst[0] = 0;
  return rc;
}

GT_API GTUChar GTMBCharToUChar(const char *codePage, int32_t mbChar) {
  Scratch<char> bytes(3);
  Scratch<GTUChar> units(3);
  if (!bytes || !units) return 0;
  char *b = bytes.get();
  size_t n = 0;
  if (((mbChar >> 8) & 0xFF) != 0) b[n++] = static_cast<char>((mbChar >> 8) & 0xFF);
  b[n++] = static_cast<char>(mbChar & 0xFF);
  b[n] = 0;
  size_t len = 3;
  if (GTMultiByteToUCS2(codePage, 0, 0, b, &len, units.get()) != GT_SUCCESS) return 0;
  return len == 0 ? 0 : units.get()[0];
}

// The bytes the conversion reports are packed, so a three-byte character
// (which fills the scratch without a terminator) gives first byte * 65536 +
// second * 256 + third. Four or more bytes overflow the scratch: 0.
GT_API int32_t GTUCharToMBChar(const char *codePage, GTUChar uc) {
  Scratch<GTUChar> units(3);
  Scratch<char> bytes(3);
  if (!units || !bytes) return 0;
  units.get()[0] = uc;
  units.get()[1] = 0;
  size_t len = 3;
  if (GTUCS2ToMultiByte(codePage, 0, 0, units.get(), &len, bytes.get()) != GT_SUCCESS) return 0;
  return packBytes(bytes.get(), len);
}

}  // extern "C"

GT_API void hello() {
  const char sample[] = "\x63\x61\x74\x94\x4C\x82\x6E\x82\x6A";
  GTUChar buffer[100];
  UErrorCode status = U_ZERO_ERROR;

  printf("\nHello from glot library.\n");
  UConverter *cnv = ucnv_open(helloCodePage, &status);
  flushIfFailed(status);
  assert(U_SUCCESS(status));
  ucnv_toUChars(cnv, uchars(buffer), 100, sample, static_cast<int32_t>(strlen(sample)), &status);
  if (U_FAILURE(status)) {
    flushIfFailed(status);
    fprintf(stderr, "status == %s\n", u_errorName(status));
    assert(U_SUCCESS(status));
  }
  ucnv_close(cnv);

  printBytes("Source (SJIS): ", sample);
  printUnits("Unicode (ICU): ", buffer);
  putchar('\n');

  size_t length = strlen(sample);
  int32_t rc = GTMultiByteToUCS2("shift_jis", 0, 0, sample, &length, buffer);
  if (rc == GT_SUCCESS) {
    printf("GTConv: GTMultiByteToUCS2 successful 0x%x\n", static_cast<unsigned>(rc));
    printUnits("Unicode (Glot): ", buffer);
    printf("\n\n");
  } else {
    fprintf(stderr, "GTConv: GTMultiByteToUCS2 returns error 0x%x\n", static_cast<unsigned>(rc));
  }
}
