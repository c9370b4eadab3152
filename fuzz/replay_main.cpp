// Replays inputs through a fuzz target without libFuzzer, so that builds
// with any compiler (the plain and sanitizer test runs) feed every seed
// and regression input to LLVMFuzzerTestOneInput. Each argument is a file
// or a directory whose files are replayed in name order. Fails when no
// input was found, so a misnamed corpus folder cannot pass unnoticed.
//   replay_NAME fuzz/corpus/NAME [more files or folders]
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) __attribute__((weak));

namespace {

bool isDirectory(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The regular files directly inside dir, sorted by name.
std::vector<std::string> filesIn(const std::string &dir) {
  std::vector<std::string> files;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d)) {
      std::string path = dir + "/" + e->d_name;
      struct stat st;
      if (e->d_name[0] != '.' && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        files.push_back(path);
    }
    closedir(d);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Feeds one file to the target. False when it cannot be read.
bool replay(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An empty input gets a valid pointer, as libFuzzer gives it.
  static const uint8_t none = 0;
  LLVMFuzzerTestOneInput(bytes.empty() ? &none : bytes.data(), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
  size_t replayed = 0;
  for (int i = 1; i < argc; ++i) {
    std::vector<std::string> inputs = isDirectory(argv[i]) ? filesIn(argv[i])
                                                           : std::vector<std::string>{argv[i]};
    for (const std::string &path : inputs) {
      if (!replay(path)) {
        fprintf(stderr, "replay: cannot read %s\n", path.c_str());
        return 1;
      }
      ++replayed;
    }
  }
  if (replayed == 0) {
    fprintf(stderr, "replay: no inputs\n");
    return 1;
  }
  printf("replay: %zu inputs\n", replayed);
  return 0;
}
