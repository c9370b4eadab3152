// The tool's file replacement: a new file is written beside the old one,
// flushed and renamed over it; every failure leaves the old file as it was
// and no temporary file behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/files.h"
#include "tool_child.h"

namespace {

using tool_child::TempDir;
using tool_child::slurp;
using tool_child::spill;

mode_t modeOf(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

mode_t currentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

TEST(ReplaceFile, WritesANewFileWhole) {
  TempDir dir;
  std::string why;
  const std::string data(100000, 'x');
  ASSERT_TRUE(cli::replaceFile(dir.file("new.xlf"), data.data(), data.size(), &why)) << why;
  EXPECT_EQ(data, slurp(dir.file("new.xlf")));
  EXPECT_EQ(0666 & ~currentUmask(), modeOf(dir.file("new.xlf")));
  EXPECT_EQ(std::vector<std::string>{"new.xlf"}, dir.names()) << "no temporary file is left";
}

TEST(ReplaceFile, KeepsThePermissionsOfTheFileItReplaces) {
  TempDir dir;
  const std::string path = dir.file("cat.xlf");
  spill(path, "old");
  ASSERT_EQ(0, chmod(path.c_str(), 0640));
  std::string why;
  ASSERT_TRUE(cli::replaceFile(path, "new", 3, &why)) << why;
  EXPECT_EQ("new", slurp(path));
  EXPECT_EQ(0640u, modeOf(path));
  EXPECT_EQ(std::vector<std::string>{"cat.xlf"}, dir.names());
}

TEST(ReplaceFile, ReplacesALinkItselfNotItsTarget) {
  TempDir dir;
  spill(dir.file("target"), "target");
  ASSERT_EQ(0, symlink(dir.file("target").c_str(), dir.file("link").c_str()));
  std::string why;
  ASSERT_TRUE(cli::replaceFile(dir.file("link"), "new", 3, &why)) << why;
  EXPECT_EQ("target", slurp(dir.file("target")));
  EXPECT_EQ("new", slurp(dir.file("link")));
  struct stat st;
  ASSERT_EQ(0, lstat(dir.file("link").c_str(), &st));
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

// Failures at each step: the temporary file cannot be made, cannot be
// written, or cannot be renamed; or the file is never committed.
TEST(ReplaceFile, FailuresLeaveTheOldFileAndNoTemporary) {
  TempDir dir;
  const std::string path = dir.file("cat.xlf");
  spill(path, "old");
  std::string why;

  EXPECT_FALSE(cli::replaceFile(dir.file("missing/cat.xlf"), "new", 3, &why));
  EXPECT_EQ("cannot create a temporary file beside it: No such file or directory", why);

  // A file size limit makes the write fail (EFBIG instead of the signal).
  {
    struct rlimit old;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
    struct rlimit small = old;
    small.rlim_cur = 1000;
    void (*before)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    const std::string big(5000, 'y');
    bool ok = cli::replaceFile(path, big.data(), big.size(), &why);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, before);
    EXPECT_FALSE(ok);
    EXPECT_EQ("cannot write: File too large", why);
  }
  EXPECT_EQ("old", slurp(path));
  EXPECT_EQ(std::vector<std::string>{"cat.xlf"}, dir.names());

  // A directory at the path cannot be renamed over.
  const std::string sub = dir.file("sub");
  ASSERT_EQ(0, mkdir(sub.c_str(), 0755));
  spill(sub + "/kept", "kept");
  EXPECT_FALSE(cli::replaceFile(sub, "new", 3, &why));
  EXPECT_EQ("cannot rename the temporary file: Is a directory", why);
  EXPECT_EQ("kept", slurp(sub + "/kept"));
  unlink((sub + "/kept").c_str());
  rmdir(sub.c_str());

  {
    cli::PendingFile pending(path);
    ASSERT_TRUE(pending.write("new", &why)) << why;
    EXPECT_EQ("new", slurp(pending.temporary()));
    EXPECT_EQ(2u, dir.names().size());
  }  // never committed
  EXPECT_EQ("old", slurp(path));
  EXPECT_EQ(std::vector<std::string>{"cat.xlf"}, dir.names());
}

TEST(TempFile, RemovedUnlessKept) {
  TempDir dir;
  std::string made;
  {
    cli::TempFile t;
    ASSERT_TRUE(t.create(dir.file("t-XXXXXX")));
    made = t.path();
    EXPECT_EQ(0600u, modeOf(made));
    ASSERT_TRUE(cli::writeAll(t.fd(), "abc", 3));
    ASSERT_TRUE(t.close(true));
    EXPECT_EQ("abc", slurp(made));
  }
  EXPECT_FALSE(tool_child::exists(made));
  {
    cli::TempFile t;
    ASSERT_TRUE(t.create(dir.file("t-XXXXXX")));
    made = t.path();
    t.keep();
  }
  EXPECT_TRUE(tool_child::exists(made));
  cli::TempFile t;
  EXPECT_FALSE(t.create(dir.file("missing/t-XXXXXX")));
  EXPECT_EQ(ENOENT, errno);
}

}  // namespace
