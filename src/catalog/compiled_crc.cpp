// CRC-32C (Castagnoli: reflected polynomial 0x82F63B78, initial value and
// final xor all ones; the checksum of iSCSI, ext4 and SCTP). Where the
// processor has SSE4.2 its crc32 instruction takes 8 bytes a step; anywhere
// else a table of the 256 byte remainders gives the same values a byte at
// a time.
#include <cstring>

#include "catalog/compiled.h"

#if defined(__x86_64__)
#include <nmmintrin.h>
#define GLOT_CRC_SSE42 1
#endif

namespace {

constexpr uint32_t kPolynomial = 0x82F63B78;  // x^32 + ... reflected

struct RemainderTable {
  uint32_t of[256];
};

constexpr RemainderTable makeTable() {
  RemainderTable t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? (c >> 1) ^ kPolynomial : c >> 1;
    t.of[i] = c;
  }
  return t;
}

constexpr RemainderTable kRemainders = makeTable();

// Both steppers take and return the register (the CRC before its final
// xor).
uint32_t stepTable(uint32_t c, const unsigned char *p, size_t size) {
  for (size_t i = 0; i < size; ++i) c = kRemainders.of[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return c;
}

#ifdef GLOT_CRC_SSE42
__attribute__((target("sse4.2"))) uint32_t stepSse42(uint32_t c, const unsigned char *p,
                                                      size_t size) {
  uint64_t r = c;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t w;
    memcpy(&w, p + i, 8);
    r = _mm_crc32_u64(r, w);
  }
  uint32_t c32 = static_cast<uint32_t>(r);
  for (; i < size; ++i) c32 = _mm_crc32_u8(c32, p[i]);
  return c32;
}
#endif

}  // namespace

uint32_t crc32cTable(uint32_t crc, const void *data, size_t size) {
  return ~stepTable(~crc, static_cast<const unsigned char *>(data), size);
}

uint32_t crc32c(uint32_t crc, const void *data, size_t size) {
#ifdef GLOT_CRC_SSE42
  if (__builtin_cpu_supports("sse4.2"))
    return ~stepSse42(~crc, static_cast<const unsigned char *>(data), size);
#endif
  return crc32cTable(crc, data, size);
}
