// The checksum of a compiled catalog: Fletcher-style sums over 8-byte
// words in four lanes (word i of a run of blocks feeds lane i % 4, a run's
// last words lane 0), folded into one 64-bit value. The four lanes are one
// 256-bit vector, so where AVX2 is at hand a block of four words costs two
// vector additions; the portable loop gives the same value.
#include <cstring>

#include "catalog/compiled.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define GLOT_CHECKSUM_AVX2 1
#endif

namespace {

constexpr size_t kChecksumWord = offsetof(CompiledHeader, checksum) / 8;

struct Sums {
  uint64_t a[4] = {0, 0, 0, 0};
  uint64_t b[4] = {0, 0, 0, 0};
};

// Adds the words of blocks four-word blocks at p; the lanes stay
// independent so that the loop runs at memory speed.
void addBlocksPortable(Sums *s, const unsigned char *p, size_t blocks) {
  for (size_t i = 0; i < blocks; ++i) {
    for (int k = 0; k < 4; ++k) {
      uint64_t w;
      memcpy(&w, p + 32 * i + 8 * static_cast<size_t>(k), 8);
      s->a[k] += w;
      s->b[k] += s->a[k];
    }
  }
}

#ifdef GLOT_CHECKSUM_AVX2
__attribute__((target("avx2"))) void addBlocksAvx2(Sums *s, const unsigned char *p,
                                                    size_t blocks) {
  __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s->a));
  __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s->b));
  const __m256i *v = reinterpret_cast<const __m256i *>(p);
  size_t i = 0;
  for (; i + 2 <= blocks; i += 2) {
    __m256i a1 = _mm256_add_epi64(a, _mm256_loadu_si256(v + i));
    a = _mm256_add_epi64(a1, _mm256_loadu_si256(v + i + 1));
    b = _mm256_add_epi64(b, _mm256_add_epi64(a1, a));
  }
  for (; i < blocks; ++i) {
    a = _mm256_add_epi64(a, _mm256_loadu_si256(v + i));
    b = _mm256_add_epi64(b, a);
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(s->a), a);
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(s->b), b);
}
#endif

void addBlocks(Sums *s, const unsigned char *p, size_t blocks) {
#ifdef GLOT_CHECKSUM_AVX2
  if (__builtin_cpu_supports("avx2")) return addBlocksAvx2(s, p, blocks);
#endif
  addBlocksPortable(s, p, blocks);
}

// Adds a run of words 8-byte words: whole blocks, then the rest in lane 0.
void addWords(Sums *s, const unsigned char *p, size_t words) {
  size_t blocks = words / 4;
  addBlocks(s, p, blocks);
  for (size_t i = 4 * blocks; i < words; ++i) {
    uint64_t w;
    memcpy(&w, p + 8 * i, 8);
    s->a[0] += w;
    s->b[0] += s->a[0];
  }
}

}  // namespace

uint64_t compiledChecksum(const unsigned char *file, size_t size) {
  unsigned char head[sizeof(CompiledHeader)];
  memcpy(head, file, sizeof head);
  memset(head + 8 * kChecksumWord, 0, 8);
  Sums s;
  addWords(&s, head, sizeof head / 8);
  addWords(&s, file + sizeof head, (size - sizeof head) / 8);
  uint64_t h = 0xCBF29CE484222325u ^ size;
  for (int k = 0; k < 4; ++k) {
    h = (h ^ s.a[k]) * 0x100000001B3u;
    h = (h ^ s.b[k]) * 0x100000001B3u;
    h ^= h >> 29;
  }
  return h;
}
