// Small helpers shared by the tests.
#ifndef GLOT_TEST_SUPPORT_H
#define GLOT_TEST_SUPPORT_H

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "glot.h"
#include "zed_testctl.h"

namespace gtest_support {

// Starts the library for one scope.
struct Library {
  int32_t rc;
  Library() : rc(GTInit()) {}
  ~Library() { GTClean(); }
};

// Disarms every platform fault on scope exit.
struct FaultReset {
  ~FaultReset() { ZEDTest_Reset(); }
};

inline int64_t liveBlocks() { return ZEDTest_LiveBlocks(nullptr); }

// A started library for one test, which must give back every block of the
// memory tags and every file it took. Faults and the encoder are reset
// before the library stops. started is the tags' live count just after
// the start-up.
class StartedLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    baseline = liveBlocks();
    files = ZEDTest_OpenFiles();
    ASSERT_EQ(GT_SUCCESS, GTInit());
    started = liveBlocks();
  }
  void TearDown() override {
    ZEDTest_Reset();
    EXPECT_EQ(files, ZEDTest_OpenFiles()) << "every call closes the files it opened";
    GTRegisterEncoder(nullptr);
    GTClean();
    EXPECT_EQ(baseline, liveBlocks()) << "every call frees what it took";
  }
  int64_t baseline = 0;
  int64_t started = 0;
  int64_t files = 0;
};

// ------------------------------------------------- allocation failures
//
// One loop for every allocation-failure test: allocation n of a fault
// point fails (with sticky, every later one too) for n = 1, 2, ... until a
// run makes fewer than n allocations, which must then have succeeded.

// Blocks of a fault point's allocations still live: the memory tags' for
// ZEDTEST_MALLOC, the scratch's for ZEDTEST_HEAP_ALLOC.
inline int64_t liveOf(ZEDTest_Op op) {
  if (op == ZEDTEST_MALLOC) return liveBlocks();
  if (op == ZEDTEST_HEAP_ALLOC) return ZEDTest_LiveHeapBlocks();
  return 0;
}

struct AllocFailures {
  ZEDTest_Op op;          // the allocations that fail
  uint64_t bound = 16;    // more allocations than any run makes
  bool sticky = false;    // every allocation from the nth on fails
  bool optional = false;  // a run may succeed although an allocation failed
};

struct AllocSweepResult {
  uint64_t allocs = 0;      // allocations of the run that succeeded
  uint64_t failedRuns = 0;  // runs that failed as they should
};

// run(n) makes one call with allocation n failing; it returns true when
// the call gave its normal result and checks the failure form itself
// otherwise. Every run must give back the blocks it took; every run that
// lost an allocation must fail, unless optional is set.
inline AllocSweepResult failEachAllocation(const AllocFailures &how,
                                           const std::function<bool(uint64_t)> &run) {
  AllocSweepResult result;
  uint64_t n = 1;
  for (; n <= how.bound; ++n) {
    SCOPED_TRACE("failing allocation " + std::to_string(n) +
                 (how.sticky ? " and every later one" : ""));
    const int64_t live = liveOf(how.op);
    ZEDTest_Fail(how.op, n, 0, how.sticky ? 1 : 0);
    const bool ok = run(n);
    const uint64_t made = ZEDTest_Calls(how.op);
    ZEDTest_Reset();
    EXPECT_EQ(live, liveOf(how.op)) << "blocks leaked";
    if (made < n) {
      EXPECT_TRUE(ok) << "fails although no allocation failed";
      result.allocs = made;
      break;
    }
    if (!ok)
      ++result.failedRuns;
    else
      EXPECT_TRUE(how.optional) << "succeeded although an allocation failed";
  }
  EXPECT_LE(n, how.bound) << "still failing after " << how.bound << " allocations";
  return result;
}

// UCS-2 view of a u"" literal.
inline const GTUChar *W(const char16_t *s) { return reinterpret_cast<const GTUChar *>(s); }

inline std::u16string U16(const GTUChar *s) {
  std::u16string r;
  if (s != nullptr)
    for (; *s != 0; ++s) r.push_back(static_cast<char16_t>(*s));
  return r;
}

inline std::u16string U16(const GTUChar *s, size_t n) {
  std::u16string r;
  for (size_t i = 0; i < n; ++i) r.push_back(static_cast<char16_t>(s[i]));
  return r;
}

// UTF-8 of UCS-2 text, for readable failure messages; lone surrogates
// become U+FFFD.
inline std::string Utf8(const std::u16string &s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
        s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      r += static_cast<char>(c);
    } else if (c < 0x800) {
      r += static_cast<char>(0xC0 | (c >> 6));
      r += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      r += static_cast<char>(0xE0 | (c >> 12));
      r += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      r += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      r += static_cast<char>(0xF0 | (c >> 18));
      r += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      r += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      r += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return r;
}

inline std::string Utf8(const GTUChar *s) { return Utf8(U16(s)); }

// A file with the given bytes, removed on scope exit. When it cannot be
// made (no descriptor left, a full disk) the test fails with the reason
// and the path names no file, so a load of it fails instead of crashing.
class TempFile {
 public:
  explicit TempFile(const std::string &bytes, const char *suffix = ".xlf") {
    char tmpl[] = "/tmp/glot_test_XXXXXX";
    int fd = mkstemp(tmpl);
    if (fd < 0) {
      ADD_FAILURE() << "set-up: no temporary file: " << strerror(errno);
      path_ = "/nonexistent/glot_test";
      return;
    }
    path_ = std::string(tmpl) + suffix;
    bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fd);
    if (!written || rename(tmpl, path_.c_str()) != 0) {
      ADD_FAILURE() << "set-up: cannot write " << path_ << ": " << strerror(errno);
      unlink(tmpl);
    }
  }
  ~TempFile() { unlink(path_.c_str()); }
  TempFile(const TempFile &) = delete;
  TempFile &operator=(const TempFile &) = delete;
  const char *path() const { return path_.c_str(); }

 private:
  std::string path_;
};

// Runs call in a child process that SIGALRM ends after `seconds`, so that
// a call that blocks fails the test instead of hanging it. Result: true
// with *rc set when the child returned in time.
inline bool callWithin(unsigned seconds, const std::function<int32_t()> &call, int32_t *rc) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    alarm(seconds);
    int32_t r = call();
    _exit(write(fds[1], &r, sizeof r) == static_cast<ssize_t>(sizeof r) ? 0 : 1);
  }
  close(fds[1]);
  bool answered = child > 0 && read(fds[0], rc, sizeof *rc) == static_cast<ssize_t>(sizeof *rc);
  close(fds[0]);
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  return answered && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline std::string dataPath(const std::string &name) {
  return std::string(GLOT_TEST_DATA) + "/" + name;
}

}  // namespace gtest_support

#endif  // GLOT_TEST_SUPPORT_H
