// glot convert against the iconv program on the same ~120 MiB of UTF-8 text,
// run in turn as child processes in every iteration (the order alternating),
// output to /dev/null. Times are the children's CPU times (user + system);
// "ratio" is iconv's time over glot's, and the peak resident set of each
// is printed as a summary line for bench/run.sh.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

#ifndef GLOT_TOOL_PATH
#define GLOT_TOOL_PATH ""
#endif

constexpr size_t kInputBytes = size_t{120} << 20;  // at most; whole 1 MiB blocks of lines

// The input file, written once and removed at exit.
class InputFile {
 public:
  InputFile() {
    char tmpl[] = "/tmp/glot_convert_bench_XXXXXX";
    int fd = mkstemp(tmpl);
    if (fd < 0) return;
    path_ = tmpl;
    const std::string line =
        "The cat \xE7\x8C\xAB sat on the mat; \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"
        "\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88\xE3\x81\xA7\xE3\x81\x99"
        "\xE3\x80\x82 abc 123\n";
    // Whole lines only, so that no character is cut at the end.
    std::string block;
    while (block.size() + line.size() <= (1u << 20)) block += line;
    bool ok = true;
    while (ok && bytes_ + block.size() <= kInputBytes) {
      ok = write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size());
      bytes_ += block.size();
    }
    close(fd);
    if (!ok) {
      unlink(path_.c_str());
      path_.clear();
    }
  }
  ~InputFile() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  const std::string &path() const { return path_; }
  size_t bytes() const { return bytes_; }

 private:
  std::string path_;
  size_t bytes_ = 0;
};

const InputFile &input() {
  static InputFile f;
  return f;
}

struct ChildRun {
  bool ok;
  double cpuSeconds;
  long peakKiB;
};

// Runs argv with standard output to /dev/null.
ChildRun runChild(const std::vector<std::string> &args) {
  pid_t pid = fork();
  if (pid == 0) {
    int devnull = open("/dev/null", O_WRONLY);
    if (devnull < 0 || dup2(devnull, 1) < 0) _exit(125);
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(126);
  }
  int ws = 0;
  struct rusage u {};
  if (pid < 0 || wait4(pid, &ws, 0, &u) != pid) return {false, 0, 0};
  double cpu = static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
               static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  return {WIFEXITED(ws) && WEXITSTATUS(ws) == 0, cpu, u.ru_maxrss};
}

std::map<std::string, std::pair<long, long>> peaks;  // target: glot, iconv peak KiB

void BM_ConvertVsIconv(benchmark::State &state, const char *target) {
  const std::string tool = GLOT_TOOL_PATH, file = input().path();
  if (tool.empty() || access(tool.c_str(), X_OK) != 0 || file.empty()) {
    state.SkipWithError("the glot tool or the input file is missing");
    return;
  }
  const std::vector<std::string> glot = {tool, "convert", "-f", "UTF-8", "-t", target, file};
  const std::vector<std::string> iconv = {"iconv", "-f", "UTF-8", "-t", target, file};
  double glotS = 0, iconvS = 0;
  long glotPeak = 0, iconvPeak = 0;
  bool glotFirst = true;
  for (auto _ : state) {
    ChildRun a = runChild(glotFirst ? glot : iconv), b = runChild(glotFirst ? iconv : glot);
    const ChildRun &g = glotFirst ? a : b, &i = glotFirst ? b : a;
    glotFirst = !glotFirst;
    if (!g.ok || !i.ok) {
      state.SkipWithError(g.ok ? "iconv failed" : "glot convert failed");
      return;
    }
    glotS += g.cpuSeconds;
    iconvS += i.cpuSeconds;
    glotPeak = std::max(glotPeak, g.peakKiB);
    iconvPeak = std::max(iconvPeak, i.peakKiB);
    state.SetIterationTime(g.cpuSeconds);
  }
  double mb = static_cast<double>(state.iterations()) * static_cast<double>(input().bytes()) / 1e6;
  state.counters["glot_MBps"] = mb / glotS;
  state.counters["iconv_MBps"] = mb / iconvS;
  state.counters["ratio"] = iconvS / glotS;
  state.counters["glot_peak_MB"] = static_cast<double>(glotPeak) / 1024;
  state.counters["iconv_peak_MB"] = static_cast<double>(iconvPeak) / 1024;
  std::pair<long, long> &p = peaks[target];
  p.first = std::max(p.first, glotPeak);
  p.second = std::max(p.second, iconvPeak);
}

BENCHMARK_CAPTURE(BM_ConvertVsIconv, UTF-16LE, "UTF-16LE")
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertVsIconv, Shift_JIS, "SHIFT_JIS")
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  for (const auto &p : peaks)
    printf("summary: glot convert UTF-8 to %s, %.0f MB: peak RSS %.1f MB (iconv %.1f MB)\n",
           p.first.c_str(), static_cast<double>(input().bytes()) / 1e6, static_cast<double>(p.second.first) / 1024,
           static_cast<double>(p.second.second) / 1024);
  benchmark::Shutdown();
  return 0;
}
