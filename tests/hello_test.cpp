// The conversion self-test, run in a child process whose standard streams
// are captured byte for byte.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "glot.h"
#include "charset/strconv.h"

namespace {

struct Child {
  int status = -1;  // not an exit status: the child never ran
  std::string out, err;
};

std::string drain(int fd) {
  std::string s;
  char buf[512];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) s.append(buf, static_cast<size_t>(n));
  close(fd);
  return s;
}

// Runs body in a child with stdout and stderr on pipes; the child exits 0
// after body unless body stops it. Outputs are small, so reading them one
// after the other after the child ends cannot block.
Child runChild(void (*body)()) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) {
    ADD_FAILURE() << "set-up: no pipes for the child: " << strerror(errno);
    return Child{};
  }
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "set-up: no child process: " << strerror(errno);
    for (int fd : {out[0], out[1], err[0], err[1]}) close(fd);
    return Child{};
  }
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]);
    close(err[0]);
    body();
    fflush(stdout);
    _exit(0);
  }
  close(out[1]);
  close(err[1]);
  Child c;
  waitpid(pid, &c.status, 0);
  c.out = drain(out[0]);
  c.err = drain(err[0]);
  return c;
}

TEST(Hello, PrintsSevenLinesExactly) {
  Child c = runChild([] { hello(); });
  ASSERT_TRUE(WIFEXITED(c.status));
  EXPECT_EQ(0, WEXITSTATUS(c.status));
  EXPECT_EQ(
      "\n"
      "Hello from glot library.\n"
      "Source (SJIS): 0x63 0x61 0x74 0x94 0x4C 0x82 0x6E 0x82 0x6A \n"
      "Unicode (ICU): 0x63 0x61 0x74 0x732B 0xFF2F 0xFF2B \n"
      "GTConv: GTMultiByteToUCS2 successful 0x0\n"
      "Unicode (Glot): 0x63 0x61 0x74 0x732B 0xFF2F 0xFF2B \n"
      "\n",
      c.out);
  EXPECT_EQ("", c.err);
}

// Without the converter only the greeting appears, then the assertion
// stops the process.
TEST(Hello, AbortsThroughTheAssertionWithoutTheConverter) {
  Child c = runChild([] {
    helloCodePage = "no-such-converter";
    hello();
  });
  ASSERT_TRUE(WIFSIGNALED(c.status));
  EXPECT_EQ(SIGABRT, WTERMSIG(c.status));
  EXPECT_EQ("\nHello from glot library.\n", c.out);
  EXPECT_NE(std::string::npos, c.err.find("src/charset/strconv.cpp")) << c.err;
  EXPECT_NE(std::string::npos, c.err.find("void hello(): Assertion `U_SUCCESS(status)' failed."))
      << c.err;
}

}  // namespace
