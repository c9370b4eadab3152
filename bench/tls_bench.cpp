// What the default (dynamic) TLS model of the shipped libraries costs
// against initial-exec: the shipped libzed and libglot and builds of the
// same sources with initial-exec thread-locals are each loaded with
// dlopen, as a plugin host would, and the same calls are timed through
// both. Names "X/glot" are the shipped model, "X/initial-exec" the peer.
//   tag pair: ZED_malloc + ZED_free, which read the shard cache
//   format:   GTFormatString "%d[1]", which reads the format cache
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

struct Zed {
  int32_t (*allocTag)(intptr_t, void **);
  void *(*malloc)(void *, size_t);
  void (*free)(void *);
  void *tag = nullptr;
};

struct Glot {
  int32_t (*init)();
  int32_t (*format)(void *, bool, size_t *, unsigned short *, const char *, ...);
};

void *open(const char *path) {
  void *h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (h == nullptr) {
    fprintf(stderr, "tls_bench: %s\n", dlerror());
    exit(1);
  }
  return h;
}

template <typename Fn>
void find(void *h, const char *name, Fn *fn) {
  *fn = reinterpret_cast<Fn>(dlsym(h, name));
  if (*fn == nullptr) {
    fprintf(stderr, "tls_bench: no %s\n", name);
    exit(1);
  }
}

Zed loadZed(const char *path) {
  void *h = open(path);
  Zed z;
  find(h, "ZED_AllocMemTag", &z.allocTag);
  find(h, "ZED_malloc", &z.malloc);
  find(h, "ZED_free", &z.free);
  if (z.allocTag(0, &z.tag) != 0) exit(1);
  return z;
}

Glot loadGlot(const char *path) {
  void *h = open(path);
  Glot g;
  find(h, "GTInit", &g.init);
  find(h, "GTFormatString", &g.format);
  if (g.init() != 0) exit(1);
  return g;
}

const Zed &zed(bool shipped) {
  static const Zed dynamicModel = loadZed(TLS_BENCH_ZED);
  static const Zed initialExec = loadZed(TLS_BENCH_ZED_IE);
  return shipped ? dynamicModel : initialExec;
}

const Glot &glot(bool shipped) {
  static const Glot dynamicModel = loadGlot(TLS_BENCH_GLOT);
  static const Glot initialExec = loadGlot(TLS_BENCH_GLOT_IE);
  return shipped ? dynamicModel : initialExec;
}

void tagPair(benchmark::State &state, bool shipped) {
  const Zed &z = zed(shipped);
  for (auto _ : state) {
    void *p = z.malloc(z.tag, 64);
    benchmark::DoNotOptimize(p);
    z.free(p);
  }
}

void format(benchmark::State &state, bool shipped) {
  const Glot &g = glot(shipped);
  unsigned short out[32];
  for (auto _ : state) {
    size_t length = 32;
    benchmark::DoNotOptimize(g.format(nullptr, false, &length, out, "%d[1]", 42));
  }
}

void BM_TlsTagPair_glot(benchmark::State &state) { tagPair(state, true); }
void BM_TlsTagPair_ie(benchmark::State &state) { tagPair(state, false); }
void BM_TlsFormat_glot(benchmark::State &state) { format(state, true); }
void BM_TlsFormat_ie(benchmark::State &state) { format(state, false); }
BENCHMARK(BM_TlsTagPair_glot)->Name("BM_TlsTagPair/glot");
BENCHMARK(BM_TlsTagPair_ie)->Name("BM_TlsTagPair/initial-exec");
BENCHMARK(BM_TlsFormat_glot)->Name("BM_TlsFormat/glot");
BENCHMARK(BM_TlsFormat_ie)->Name("BM_TlsFormat/initial-exec");

}  // namespace

BENCHMARK_MAIN();
