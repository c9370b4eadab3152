// Loading a catalog of 10,000 messages (about 1.2 MB, with placeholders)
// against one bare Expat pass over the same bytes held in memory, and
// message lookup with 1 and 16 registered tables.
//
// The figure is the ratio of the two MB/s rates, measured in turn by
// BM_LoadVsBareExpat: the loader parses the file twice, so 0.5 is its
// ceiling.
#include <benchmark/benchmark.h>
#include <expat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "glot.h"

namespace {

// One trans-unit of about 110 bytes of file.
std::string message(int i) {
  return "<trans-unit ts=\"" + std::to_string(i) + "\"><source>File <x ts=\"%s\" id=\"1\"/> " +
         "could not be opened: error <x ts=\"%d\" id=\"2\"/>.</source></trans-unit>\n";
}

// A catalog whose messages average about 110 bytes of file each.
std::string catalog() {
  std::string s =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xliff version=\"1.2\">\n"
      "<file source-language=\"en-US\" product-name=\"bench\" product-version=\"1.0\">\n"
      "<header/>\n<body>\n";
  for (int i = 1; i <= 10000; ++i) s += message(i);
  return s + "</body>\n</file>\n</xliff>\n";
}

// A file holding bytes, removed at the end.
struct TempCatalog {
  std::string path;
  explicit TempCatalog(const std::string &bytes) {
    char tmpl[] = "/tmp/glot_bench_XXXXXX";
    int fd = mkstemp(tmpl);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      abort();
    close(fd);
    path = tmpl;
  }
  ~TempCatalog() { unlink(path.c_str()); }
};

struct Catalog {
  std::string bytes = catalog();
  TempCatalog file{bytes};
  const std::string &path = file.path;
};

Catalog &theCatalog() {
  static Catalog c;
  return c;
}

void BM_ExpatBarePass(benchmark::State &state) {
  const std::string &bytes = theCatalog().bytes;
  for (auto _ : state) {
    XML_Parser p = XML_ParserCreate(nullptr);
    if (XML_Parse(p, bytes.data(), static_cast<int>(bytes.size()), 1) == XML_STATUS_ERROR)
      state.SkipWithError("parse failed");
    XML_ParserFree(p);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ExpatBarePass)->Unit(benchmark::kMillisecond);

void BM_LoadAndFree(benchmark::State &state) {
  GTInit();
  const Catalog &c = theCatalog();
  for (auto _ : state) {
    MessageTable *t = nullptr;
    if (GTLoadMessages(c.path.c_str(), &t) != GT_SUCCESS) state.SkipWithError("load failed");
    GTFreeMessages(t);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.bytes.size()));
  GTClean();
}
BENCHMARK(BM_LoadAndFree)->Unit(benchmark::kMillisecond);

// Both sides in turn within each iteration, so that a change in the load
// of a shared machine slows them alike; the counters are the figure.
void BM_LoadVsBareExpat(benchmark::State &state) {
  GTInit();
  const Catalog &c = theCatalog();
  using Clock = std::chrono::steady_clock;
  Clock::duration bare{}, load{};
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now();
    XML_Parser p = XML_ParserCreate(nullptr);
    XML_Parse(p, c.bytes.data(), static_cast<int>(c.bytes.size()), 1);
    XML_ParserFree(p);
    Clock::time_point t1 = Clock::now();
    MessageTable *t = nullptr;
    if (GTLoadMessages(c.path.c_str(), &t) != GT_SUCCESS) state.SkipWithError("load failed");
    GTFreeMessages(t);
    Clock::time_point t2 = Clock::now();
    bare += t1 - t0;
    load += t2 - t1;
  }
  double mb = static_cast<double>(state.iterations() * c.bytes.size()) / 1e6;
  double bareS = std::chrono::duration<double>(bare).count();
  double loadS = std::chrono::duration<double>(load).count();
  state.counters["bare_MBps"] = mb / bareS;
  state.counters["load_MBps"] = mb / loadS;
  state.counters["ratio"] = bareS / loadS;
  GTClean();
}
BENCHMARK(BM_LoadVsBareExpat)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A catalog whose file is about `size` bytes: the ordinary catalog's
// messages, and, when `kind` is not 0, one token of `token` bytes before
// them: 1 an attribute of the root, 2 a comment and 3 a processing
// instruction before the root, 4 the product name.
std::string sizedCatalog(size_t size, int kind, size_t token) {
  std::string big(token, 'a');
  std::string root = kind == 1 ? "<xliff version=\"1.2\" note=\"" + big + "\">\n" : "<xliff version=\"1.2\">\n";
  std::string before = kind == 2 ? "<!--" + big + "-->\n" : kind == 3 ? "<?glot " + big + "?>\n" : "";
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + before + root +
                  "<file source-language=\"en-US\" product-name=\"" + (kind == 4 ? big : "bench") +
                  "\" product-version=\"1.0\">\n<header/>\n<body>\n";
  for (int i = 1; s.size() < size; ++i)
    s += message(i);
  return s + "</body>\n</file>\n</xliff>\n";
}

// The load, the probe
// and the check of a catalog with one token of range(1) MB (kind
// range(0), see sizedCatalog), each timed in turn with the load of an
// ordinary catalog of the same size. The ratio is the slowest of the
// three against that load.
void BM_LongToken(benchmark::State &state) {
  GTInit();
  size_t token = static_cast<size_t>(state.range(1)) << 20;
  std::string longBytes = sizedCatalog(token + (1u << 20), static_cast<int>(state.range(0)), token);
  TempCatalog ordinary(sizedCatalog(longBytes.size(), 0, 0));
  TempCatalog longOne(longBytes);
  longBytes.clear();
  using Clock = std::chrono::steady_clock;
  Clock::duration plain{}, load{}, probe{}, check{};
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now();
    MessageTable *t = nullptr;
    if (GTLoadMessages(ordinary.path.c_str(), &t) != GT_SUCCESS) state.SkipWithError("load failed");
    GTFreeMessages(t);
    Clock::time_point t1 = Clock::now();
    if (GTLoadMessages(longOne.path.c_str(), &t) != GT_SUCCESS) state.SkipWithError("load failed");
    GTFreeMessages(t);
    Clock::time_point t2 = Clock::now();
    char version[GT_MSG_VERSION_MAX];
    if (GTGetMsgFileVer(longOne.path.c_str(), version) != GT_SUCCESS) state.SkipWithError("probe failed");
    Clock::time_point t3 = Clock::now();
    GTCheckReport report;
    if (GTCheckMessageFile(longOne.path.c_str(), false, &report) != GT_SUCCESS)
      state.SkipWithError("check failed");
    Clock::time_point t4 = Clock::now();
    plain += t1 - t0;
    load += t2 - t1;
    probe += t3 - t2;
    check += t4 - t3;
  }
  auto secs = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
  double p = secs(plain);
  state.counters["load_x"] = secs(load) / p;
  state.counters["probe_x"] = secs(probe) / p;
  state.counters["check_x"] = secs(check) / p;
  state.counters["ratio"] = p / std::max(secs(load), std::max(secs(probe), secs(check)));
  GTClean();
}
BENCHMARK(BM_LongToken)
    ->ArgNames({"kind", "MB"})
    ->ArgsProduct({{1, 2, 3, 4}, {5, 50}})
    ->Unit(benchmark::kMillisecond);

// Message lookup with `tables` registered tables, asking the oldest (the
// last one the newest-first search reaches).
void BM_GetMessage(benchmark::State &state) {
  GTInit();
  const Catalog &c = theCatalog();
  std::vector<MessageTable *> tables(static_cast<size_t>(state.range(0)));
  for (MessageTable *&t : tables) GTLoadMessages(c.path.c_str(), &t);
  uint32_t n = 1;
  for (auto _ : state) {
    char *m = nullptr;
    GTGetMessage(tables.front(), n, &m);
    benchmark::DoNotOptimize(m);
    n = n == 10000 ? 1 : n + 1;
  }
  for (MessageTable *t : tables) GTFreeMessages(t);
  GTClean();
}
BENCHMARK(BM_GetMessage)->Arg(1)->Arg(16);

// Prints the figure after the run: the load/bare-Expat ratio measured in
// turn (the median when the runs are repeated).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &r : runs) {
      bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.error_occurred || !(median || r.run_type == Run::RT_Iteration)) continue;
      if (r.run_name.function_name == "BM_LongToken") noteLongToken(r);
      if (r.run_name.function_name != "BM_LoadVsBareExpat") continue;
      auto q = r.counters.find("ratio");
      auto b = r.counters.find("bare_MBps");
      auto l = r.counters.find("load_MBps");
      if (q == r.counters.end() || b == r.counters.end() || l == r.counters.end()) continue;
      ratio = q->second;
      bare = b->second;
      load = l->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (ratio > 0)
      printf("load/bare-expat ratio: %.3f (load %.1f MB/s, bare Expat %.1f MB/s; ceiling 0.5)\n",
             ratio, load, bare);
    for (const std::string &line : longTokens) printf("%s\n", line.c_str());
  }

 private:
  // One line per long-token row: each operation's time over the load of
  // an ordinary catalog of the same size.
  void noteLongToken(const Run &r) {
    auto l = r.counters.find("load_x"), p = r.counters.find("probe_x"), c = r.counters.find("check_x");
    if (l == r.counters.end() || p == r.counters.end() || c == r.counters.end()) return;
    char line[200];
    snprintf(line, sizeof line, "%s: load %.2fx, probe %.2fx, check %.2fx an ordinary load",
             r.run_name.args.c_str(), l->second.value, p->second.value, c->second.value);
    longTokens.push_back(line);
  }
  std::vector<std::string> longTokens;
  double ratio = 0, bare = 0, load = 0;
};

}  // namespace

// Without options of its own, the run is repeated with the benchmarks
// interleaved, so that a busy machine slows both sides of the ratio alike.
int main(int argc, char **argv) {
  std::vector<char *> args(argv, argv + argc);
  char reps[] = "--benchmark_repetitions=5";
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  char aggregates[] = "--benchmark_report_aggregates_only=true";
  if (argc == 1) args.insert(args.end(), {reps, interleave, aggregates});
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
