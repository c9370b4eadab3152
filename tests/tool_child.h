// The glot tool as a child process: its path, file helpers, a scratch
// directory, a run in a chosen directory, and a fixture that skips the
// test when the tool is not built.
#ifndef GLOT_TOOL_CHILD_H
#define GLOT_TOOL_CHILD_H

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tool_child {

inline const std::string &toolPath() {
  static const std::string path = std::string(GLOT_BINARY_DIR) + "/tools/glot/glot";
  return path;
}

inline std::string slurp(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void spill(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline bool exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

// A fresh directory, removed with the files in it on scope exit.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/glot_tool_XXXXXX";
    if (mkdtemp(tmpl) == nullptr) abort();
    path_ = tmpl;
  }
  ~TempDir() {
    for (const std::string &name : names()) unlink(file(name).c_str());
    rmdir(path_.c_str());
  }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  std::string file(const std::string &name) const { return path_ + "/" + name; }
  // The names of the files in it.
  std::vector<std::string> names() const {
    std::vector<std::string> r;
    if (DIR *d = opendir(path_.c_str())) {
      while (dirent *e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") r.push_back(e->d_name);
      closedir(d);
    }
    return r;
  }

 private:
  std::string path_;
};

struct Result {
  int status;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

// Runs the tool in dir with args under the C.UTF-8 locale; standard output
// and error go to files, so no pipe can fill up.
inline Result run(const std::string &dir, const std::vector<std::string> &args) {
  TempDir io;
  const std::string out = io.file("out"), err = io.file("err");
  pid_t pid = fork();
  if (pid == 0) {
    int fds[3] = {open("/dev/null", O_RDONLY), open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
                  open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)};
    for (int i = 0; i < 3; ++i)
      if (fds[i] < 0 || dup2(fds[i], i) < 0) _exit(125);
    if (chdir(dir.c_str()) != 0) _exit(125);
    setenv("LC_ALL", "C.UTF-8", 1);
    std::vector<char *> argv{const_cast<char *>(toolPath().c_str())};
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(toolPath().c_str(), argv.data());
    _exit(126);
  }
  int ws = 0;
  waitpid(pid, &ws, 0);
  return {WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws), slurp(out), slurp(err)};
}

// Tests of the tool, skipped when it is not built, with a scratch directory.
class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(toolPath().c_str(), X_OK) != 0) GTEST_SKIP() << "the tool is not built: " << toolPath();
  }
  TempDir dir;
};

}  // namespace tool_child

#endif  // GLOT_TOOL_CHILD_H
