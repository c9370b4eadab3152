// Compiled catalogs against their peers, on 10,000 messages with two
// placeholders each (the shape of the loader benchmark's catalog):
//  - BM_LoadVsGettext: a new program's load of the compiled catalog and
//    first GTGetMessage (after GTInit), against GNU gettext's
//    bindtextdomain and first dgettext (after setlocale) on a .mo of the
//    same messages made with msgfmt. Each iteration starts this program
//    anew for each side, in turn, and the new process times its own calls
//    only, so neither side finds anything of an earlier load and neither
//    pays the other's start-up.
//  - BM_LoadVsXliff: the compiled load and free against the XLIFF load and
//    free of the same catalog, in turn, in this process.
//  - BM_GetMessageVsLoaded: GTGetMessage on a compiled table whose
//    messages have all been looked up once against the same calls on the
//    XLIFF-loaded table, blocks of calls in turn.
//  - BM_FirstLookupVsLoaded: the first GTGetMessage of each message of a
//    newly loaded compiled table (which checks the message's rows, text
//    and slot, and maps its pages) against the same calls on the
//    XLIFF-loaded table.
//  - BM_CompiledMemory: what a compiled table costs: the file's pages
//    mapped (from /proc/self/smaps) and the private bytes under the
//    library's memory tag (the platform layer's accounting), per message.
//  - BM_CheckCosts: the checks alone, on an image in memory: the load's
//    (header, product strings, block table) and a first lookup's (a block
//    of rows and one text), printed as a summary line.
// Each ratio counter is the peer's time over ours; bench/run.sh prints it
// inverted (ours over the peer's).
#include <benchmark/benchmark.h>
#include <libintl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "catalog/compiled.h"
#include "core/glot_internal.h"
#include "glot.h"
#include "zed_testctl.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMessages = 10000;
constexpr uint32_t kProbe = 5000;  // the message every first lookup asks for
const char *const kDomain = "glotbench";

std::string text(int n, bool xliff) {
  std::string id = std::to_string(n);
  if (xliff)
    return "File <x ts=\"%s\" id=\"1\"/> could not be opened: error <x ts=\"%d\" id=\"2\"/> (" +
           id + ").";
  return "File %s[1] could not be opened: error %d[2] (" + id + ").";
}

std::string xliffCatalog(int messages) {
  std::string s =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xliff version=\"1.2\">\n"
      "<file source-language=\"en-US\" product-name=\"bench\" product-version=\"1.0\">\n"
      "<header/>\n<body>\n";
  for (int i = 1; i <= messages; ++i)
    s += "<trans-unit ts=\"" + std::to_string(i) + "\"><source>" + text(i, true) +
         "</source></trans-unit>\n";
  return s + "</body>\n</file>\n</xliff>\n";
}

// The same messages as gettext keys them: msgid "message N".
std::string poCatalog(int messages) {
  std::string s = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
  for (int i = 1; i <= messages; ++i)
    s += "msgid \"message " + std::to_string(i) + "\"\nmsgstr \"" + text(i, false) + "\"\n\n";
  return s;
}

void writeFile(const std::string &path, const std::string &bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
  if (!f) abort();
}

// Writes NAME.xlf and NAME.gcat of the given size into dir, and the .mo
// of the same messages for domain NAME. Result: empty, or what failed.
std::string makeCatalogs(const std::string &dir, const std::string &name, int messages) {
  std::string xlf = dir + "/" + name + ".xlf", po = dir + "/" + name + ".po";
  writeFile(xlf, xliffCatalog(messages));
  writeFile(po, poCatalog(messages));
  std::string mo = dir + "/C.UTF-8/LC_MESSAGES";
  std::string cmd = "mkdir -p " + mo + " && msgfmt -o " + mo + "/" + name + ".mo " + po;
  if (std::system(cmd.c_str()) != 0) return "msgfmt failed (is gettext installed?)";
  size_t size = 0;
  GTCompileMessages(xlf.c_str(), false, nullptr, &size);
  std::string image(size, '\0');
  if (GTCompileMessages(xlf.c_str(), false, &image[0], &size) != GT_SUCCESS)
    return "GTCompileMessages failed";
  writeFile(dir + "/" + name + ".gcat", image);
  return std::string();
}

// The catalogs in a temporary directory: glotbench.xlf, glotbench.gcat
// and C.UTF-8/LC_MESSAGES/glotbench.mo. Empty error when all are there.
struct Files {
  std::string dir, xlf, gcat, error;
  bool owner = false;  // made the directory and removes it
  Files() {
    char tmpl[] = "/tmp/glot_bench_compiled_XXXXXX";
    if (mkdtemp(tmpl) == nullptr) abort();
    owner = true;
    name(tmpl);
    GTInit();
    error = makeCatalogs(dir, kDomain, kMessages);
    GTClean();
  }
  explicit Files(const char *existing) { name(existing); }
  ~Files() {
    if (owner) std::system(("rm -rf " + dir).c_str());
  }
  void name(const std::string &d) {
    dir = d;
    xlf = dir + "/" + kDomain + ".xlf";
    gcat = dir + "/" + kDomain + ".gcat";
  }
};

Files &files() {
  static Files f;
  return f;
}

// ------------------------------------------------------- fresh processes

int64_t nanoseconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count();
}

// The first load and lookup of each side, as a new process makes them.
// Result: nanoseconds, or -1 when the message was not found.
int64_t gettextFirst(const Files &f) {
  Clock::time_point t0 = Clock::now();
  bindtextdomain(kDomain, f.dir.c_str());
  const char *m = dgettext(kDomain, ("message " + std::to_string(kProbe)).c_str());
  Clock::time_point t1 = Clock::now();
  if (strncmp(m, "File ", 5) != 0) return -1;
  return nanoseconds(t0, t1);
}

// The first lookup's share of a new process's time, for the counters.
int64_t firstLookupNs = -1;

int64_t glotFirst(const Files &f) {
  Clock::time_point t0 = Clock::now();
  MessageTable *t = nullptr;
  char *m = nullptr;
  GTLoadMessages(f.gcat.c_str(), &t);
  Clock::time_point t1 = Clock::now();
  GTGetMessage(t, kProbe, &m);
  Clock::time_point t2 = Clock::now();
  if (m == nullptr || strncmp(m, "File ", 5) != 0) return -1;
  GTFreeMessages(t);
  firstLookupNs = nanoseconds(t1, t2);
  return nanoseconds(t0, t2);
}

int64_t (*sideNamed(const std::string &name))(const Files &) {
  if (name == "glot") return glotFirst;
  if (name == "gettext") return gettextFirst;
  return nullptr;
}

// Starts this program anew to time one side; its time (and the first
// lookup's, into *lookup when not null) comes back as text on a pipe.
// Result: nanoseconds, or -1.
int64_t inNewProcess(const char *side, const Files &f, int64_t *lookup = nullptr) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    execl("/proc/self/exe", "compiled_bench", "--side", side, f.dir.c_str(), nullptr);
    _exit(127);
  }
  close(fds[1]);
  char buf[32] = "";
  ssize_t n = pid > 0 ? read(fds[0], buf, sizeof buf - 1) : -1;
  close(fds[0]);
  int ws = 0;
  if (pid > 0) waitpid(pid, &ws, 0);
  if (n <= 0 || !WIFEXITED(ws) || WEXITSTATUS(ws) != 0) return -1;
  char *rest = nullptr;
  int64_t ns = strtoll(buf, &rest, 10);
  if (lookup != nullptr) *lookup = strtoll(rest, nullptr, 10);
  return ns;
}

// The new process: --side NAME DIR. Prints the side's nanoseconds.
int runSide(const char *name, const char *dir) {
  int64_t (*side)(const Files &) = sideNamed(name);
  if (side == nullptr) return 2;
  Files f(dir);
  setlocale(LC_ALL, "C.UTF-8");
  if (GTInit() != GT_SUCCESS) return 1;
  int64_t ns = side(f);
  printf("%lld %lld\n", static_cast<long long>(ns), static_cast<long long>(firstLookupNs));
  return ns < 0 ? 1 : 0;
}

void BM_LoadVsGettext(benchmark::State &state) {
  const Files &f = files();
  if (!f.error.empty()) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  int64_t glot = 0, gettext = 0, lookup = 0;
  bool glotFirstInTurn = true;
  for (auto _ : state) {
    int64_t a, b, l = 0;
    if (glotFirstInTurn) {
      a = inNewProcess("glot", f, &l);
      b = inNewProcess("gettext", f);
    } else {
      b = inNewProcess("gettext", f);
      a = inNewProcess("glot", f, &l);
    }
    glotFirstInTurn = !glotFirstInTurn;
    if (a < 0 || b < 0) {
      state.SkipWithError("a new process could not load or find the message");
      break;
    }
    glot += a;
    gettext += b;
    lookup += l;
  }
  double n = static_cast<double>(state.iterations());
  state.counters["glot_us"] = static_cast<double>(glot) / n / 1e3;
  state.counters["glot_first_lookup_us"] = static_cast<double>(lookup) / n / 1e3;
  state.counters["gettext_us"] = static_cast<double>(gettext) / n / 1e3;
  state.counters["ratio"] = glot > 0 ? static_cast<double>(gettext) / static_cast<double>(glot) : 0;
}
BENCHMARK(BM_LoadVsGettext)->Unit(benchmark::kMicrosecond)->Iterations(400);

// --------------------------------------------------------- in one process

double loadAndFree(const std::string &path) {
  Clock::time_point t0 = Clock::now();
  MessageTable *t = nullptr;
  if (GTLoadMessages(path.c_str(), &t) != GT_SUCCESS) abort();
  GTFreeMessages(t);
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_LoadVsXliff(benchmark::State &state) {
  const Files &f = files();
  GTInit();
  double compiled = 0, xliff = 0;
  for (auto _ : state) {
    xliff += loadAndFree(f.xlf);
    for (int i = 0; i < 100; ++i) compiled += loadAndFree(f.gcat) / 100;
  }
  GTClean();
  state.counters["compiled_us"] = compiled / static_cast<double>(state.iterations()) * 1e6;
  state.counters["xliff_us"] = xliff / static_cast<double>(state.iterations()) * 1e6;
  state.counters["ratio"] = xliff / compiled;
}
BENCHMARK(BM_LoadVsXliff)->Unit(benchmark::kMillisecond)->MinTime(1.0);

double lookups(MessageTable *t, int rounds) {
  Clock::time_point t0 = Clock::now();
  for (int r = 0; r < rounds; ++r) {
    for (uint32_t n = 1; n <= kMessages; n += 7) {
      char *m = nullptr;
      GTGetMessage(t, n, &m);
      benchmark::DoNotOptimize(m);
    }
  }
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_GetMessageVsLoaded(benchmark::State &state) {
  const Files &f = files();
  GTInit();
  MessageTable *loaded = nullptr, *compiled = nullptr;
  GTLoadMessages(f.xlf.c_str(), &loaded);
  GTLoadMessages(f.gcat.c_str(), &compiled);
  lookups(compiled, 1);  // every message's first lookup, and its check, is behind
  double tl = 0, tc = 0;
  for (auto _ : state) {
    tc += lookups(compiled, 10);
    tl += lookups(loaded, 10);
  }
  GTFreeMessages(loaded);
  GTFreeMessages(compiled);
  GTClean();
  double calls = static_cast<double>(state.iterations()) * 10 * ((kMessages + 6) / 7);
  state.counters["compiled_ns"] = tc / calls * 1e9;
  state.counters["loaded_ns"] = tl / calls * 1e9;
  state.counters["ratio"] = tl / tc;
}
BENCHMARK(BM_GetMessageVsLoaded)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_FirstLookupVsLoaded(benchmark::State &state) {
  const Files &f = files();
  GTInit();
  MessageTable *loaded = nullptr;
  GTLoadMessages(f.xlf.c_str(), &loaded);
  lookups(loaded, 1);
  double tl = 0, tc = 0;
  for (auto _ : state) {
    MessageTable *compiled = nullptr;
    GTLoadMessages(f.gcat.c_str(), &compiled);
    tc += lookups(compiled, 1);
    GTFreeMessages(compiled);
    tl += lookups(loaded, 1);
  }
  GTFreeMessages(loaded);
  GTClean();
  double calls = static_cast<double>(state.iterations()) * ((kMessages + 6) / 7);
  state.counters["compiled_ns"] = tc / calls * 1e9;
  state.counters["loaded_ns"] = tl / calls * 1e9;
  state.counters["ratio"] = tl / tc;
}
BENCHMARK(BM_FirstLookupVsLoaded)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// ------------------------------------------------------------- memory

// Rss of the mapping that holds address, in bytes, from /proc/self/smaps.
double mappedRss(const void *address) {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  uintptr_t a = reinterpret_cast<uintptr_t>(address);
  bool inside = false;
  while (std::getline(smaps, line)) {
    unsigned long lo, hi;
    if (sscanf(line.c_str(), "%lx-%lx ", &lo, &hi) == 2 && line.find(':') != std::string::npos &&
        line.find(" r") != std::string::npos) {
      inside = a >= lo && a < hi;
      continue;
    }
    unsigned long kb;
    if (inside && sscanf(line.c_str(), "Rss: %lu kB", &kb) == 1) return kb * 1024.0;
  }
  return -1;
}

void BM_CompiledMemory(benchmark::State &state) {
  const Files &f = files();
  struct stat st;
  stat(f.gcat.c_str(), &st);
  GTInit();
  double mapped = 0, priv = 0;
  for (auto _ : state) {
    int64_t before = ZEDTest_LiveBytes(glbResHandle);
    MessageTable *t = nullptr;
    GTLoadMessages(f.gcat.c_str(), &t);
    size_t sum = 0;
    for (uint32_t n = 1; n <= t->msgCount; ++n) {
      char *m = nullptr;
      GTGetMessage(t, n, &m);
      sum += GTMsgLen(m);
    }
    benchmark::DoNotOptimize(sum);
    priv = static_cast<double>(ZEDTest_LiveBytes(glbResHandle) - before);
    mapped = mappedRss(t->productName);
    GTFreeMessages(t);
  }
  GTClean();
  state.counters["file_bytes"] = static_cast<double>(st.st_size);
  state.counters["mapped_rss_bytes"] = mapped;
  state.counters["private_bytes"] = priv;
  state.counters["private_per_msg"] = priv / kMessages;
}
BENCHMARK(BM_CompiledMemory)->Unit(benchmark::kMicrosecond)->Iterations(20);

// ------------------------------------------------------------ the checks

struct CheckCosts {
  double headNs = 0, lookupNs = 0;
  uint64_t headBytes = 0;
} checkCosts;

std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// On an image in memory whose pages are all present: the head check of a
// load, then the first-lookup check of every 7th message on new tables.
void BM_CheckCosts(benchmark::State &state) {
  const std::string image = readFile(files().gcat);
  const unsigned char *p = reinterpret_cast<const unsigned char *>(image.data());
  GTInit();
  double head = 0, lookup = 0, heads = 0, checks = 0;
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now();
    for (int i = 0; i < 100; ++i) benchmark::DoNotOptimize(validateHead(p, image.size()).code);
    head += std::chrono::duration<double>(Clock::now() - t0).count();
    heads += 100;
    MessageTable *t = nullptr;
    CompiledVerdict v;
    if (openCompiledImage(p, image.size(), false, false, &t, &v) != GT_SUCCESS) abort();
    t0 = Clock::now();
    for (uint32_t n = 1; n <= kMessages; n += 7) checkCompiledMessage(t, n, nullptr);
    lookup += std::chrono::duration<double>(Clock::now() - t0).count();
    checks += (kMessages + 6) / 7;
    releaseCompiled(t);
  }
  GTClean();
  CompiledHeader h;
  memcpy(&h, p, sizeof h);
  checkCosts.headBytes = compiledLayout(h).index;
  checkCosts.headNs = head / heads * 1e9;
  checkCosts.lookupNs = lookup / checks * 1e9;
  state.counters["head_check_ns"] = checkCosts.headNs;
  state.counters["first_lookup_check_ns"] = checkCosts.lookupNs;
}
BENCHMARK(BM_CheckCosts)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

int main(int argc, char **argv) {
  if (argc == 4 && strcmp(argv[1], "--side") == 0) return runSide(argv[2], argv[3]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  if (checkCosts.headBytes != 0)
    printf("summary: compiled catalog of %d messages: the load's check %.2f us (%llu bytes: "
           "header, product strings, block table), a first lookup's check %.0f ns (65 index "
           "rows and one text), page faults aside\n",
           kMessages, checkCosts.headNs / 1e3, static_cast<unsigned long long>(checkCosts.headBytes),
           checkCosts.lookupNs);
  benchmark::Shutdown();
  return 0;
}
