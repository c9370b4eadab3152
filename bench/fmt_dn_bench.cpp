// DND and DNS against a plain copy of the same name: the conversion walks
// the name in place, so its cost grows with the name's length alone.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "formatters/formatters.h"

namespace {

// A dotted name of n components of 7 units each.
std::vector<GTUChar> dottedName(int64_t n) {
  std::vector<GTUChar> name;
  for (int64_t i = 0; i < n; ++i) {
    if (i > 0) name.push_back('.');
    for (char c : std::string("unit") + std::to_string(100 + i % 900)) name.push_back(c);
  }
  name.push_back(0);
  return name;
}

void runDN(benchmark::State &state, const char *form) {
  std::vector<GTUChar> name = dottedName(state.range(0));
  std::vector<GTUChar> out(name.size() + 16);
  for (auto _ : state) {
    void *slot[2] = {name.data(), nullptr};
    size_t room = out.size();
    int32_t rc = formatDN(form, -1, -1, 0, nullptr, nullptr, slot, &room, out.data());
    benchmark::DoNotOptimize(rc);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(name.size() * sizeof(GTUChar)));
}

void BM_FormatDN_Dotted(benchmark::State &state) { runDN(state, "DND"); }
BENCHMARK(BM_FormatDN_Dotted)->Arg(3)->Arg(48)->Arg(4800);

void BM_FormatDN_Slashed(benchmark::State &state) { runDN(state, "DNS"); }
BENCHMARK(BM_FormatDN_Slashed)->Arg(3)->Arg(48)->Arg(4800);

// Peer: copying the same name unchanged.
void BM_Peer_UCS2Copy(benchmark::State &state) {
  std::vector<GTUChar> name = dottedName(state.range(0));
  std::vector<GTUChar> out(name.size() + 16);
  for (auto _ : state) {
    GTUCS2strcpy(out.data(), name.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(name.size() * sizeof(GTUChar)));
}
BENCHMARK(BM_Peer_UCS2Copy)->Arg(3)->Arg(48)->Arg(4800);

}  // namespace

BENCHMARK_MAIN();
