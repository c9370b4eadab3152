// Paths that name no regular file: a FIFO without a writer, a directory,
// a socket and a device. The loads, the probe and the check refuse each at
// once with the platform's ZED_ERR_NOT_FILE; none may block.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cstring>
#include <string>

#include "test_support.h"
#include "xliff_support.h"

using namespace gtest_support;

namespace {

constexpr unsigned kSeconds = 10;  // a call that takes this long is blocked

MessageTable *const kUntouched = reinterpret_cast<MessageTable *>(0x5a5a);

// A FIFO, a directory and a bound UNIX socket in a fresh directory,
// removed on scope exit.
class SpecialFiles {
 public:
  SpecialFiles() {
    char tmpl[] = "/tmp/glot_kinds_XXXXXX";
    if (mkdtemp(tmpl) == nullptr) {
      ADD_FAILURE() << "set-up: no temporary directory: " << strerror(errno);
      return;
    }
    dir_ = tmpl;
    EXPECT_EQ(0, mkfifo(fifo().c_str(), 0600)) << "set-up: " << strerror(errno);
    EXPECT_EQ(0, mkdir(subdir().c_str(), 0700)) << "set-up: " << strerror(errno);
    sock_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    strncpy(addr.sun_path, socketPath().c_str(), sizeof addr.sun_path - 1);
    EXPECT_TRUE(sock_ >= 0 && bind(sock_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0)
        << "set-up: no socket: " << strerror(errno);
  }
  ~SpecialFiles() {
    if (sock_ >= 0) close(sock_);
    unlink(socketPath().c_str());
    unlink(fifo().c_str());
    rmdir(subdir().c_str());
    rmdir(dir_.c_str());
  }
  SpecialFiles(const SpecialFiles &) = delete;
  SpecialFiles &operator=(const SpecialFiles &) = delete;
  std::string fifo() const { return dir_ + "/fifo.xlf"; }
  std::string subdir() const { return dir_ + "/dir.xlf"; }
  std::string socketPath() const { return dir_ + "/socket.xlf"; }

 private:
  std::string dir_;
  int sock_ = -1;
};

class FileKinds : public StartedLibrary {
 protected:
  SpecialFiles files_;
  std::string paths[4] = {files_.fifo(), files_.subdir(), files_.socketPath(), "/dev/null"};
};

TEST_F(FileKinds, TheLoadsRefuseWithoutBlocking) {
  for (const std::string &path : paths) {
    for (bool raw : {false, true}) {
      SCOPED_TRACE(path + (raw ? " raw" : ""));
      int32_t rc = 0;
      ASSERT_TRUE(callWithin(kSeconds, [&] {
        MessageTable *t = kUntouched;
        int32_t r = raw ? GTLoadRawMessages(path.c_str(), &t) : GTLoadMessages(path.c_str(), &t);
        return t == nullptr || t == kUntouched ? r : GT_SUCCESS;
      }, &rc)) << "the load blocked or crashed";
      EXPECT_EQ(ZED_ERR_NOT_FILE, rc);
    }
  }
}

TEST_F(FileKinds, TheProbeRefusesWithAnEmptyVersion) {
  for (const std::string &path : paths) {
    SCOPED_TRACE(path);
    int32_t rc = 0;
    ASSERT_TRUE(callWithin(kSeconds, [&] {
      char version[GT_MSG_VERSION_MAX];
      memset(version, 'x', sizeof version);
      int32_t r = GTGetMsgFileVer(path.c_str(), version);
      return version[0] == 0 ? r : GT_SUCCESS;
    }, &rc)) << "the probe blocked or crashed";
    EXPECT_EQ(ZED_ERR_NOT_FILE, rc);
  }
}

TEST_F(FileKinds, TheCheckReportsTheCodeWithoutAPlace) {
  for (const std::string &path : paths) {
    SCOPED_TRACE(path);
    int32_t rc = 0;
    ASSERT_TRUE(callWithin(kSeconds, [&] {
      GTCheckReport report;
      int32_t r = GTCheckMessageFile(path.c_str(), false, &report);
      bool consistent = report.code == r && report.line == 0 &&
                        strcmp(report.reason, "the path names no regular file") == 0;
      return consistent ? r : GT_SUCCESS;
    }, &rc)) << "the check blocked or crashed";
    EXPECT_EQ(ZED_ERR_NOT_FILE, rc);
  }
}

// A refused path leaves no file open (the fixture checks the count).
TEST_F(FileKinds, NothingIsLeftOpen) {
  MessageTable *t = nullptr;
  EXPECT_EQ(ZED_ERR_NOT_FILE, GTLoadMessages(files_.subdir().c_str(), &t));
  EXPECT_EQ(ZED_ERR_NOT_FILE, GTLoadMessages("/dev/null", &t));
  EXPECT_EQ(nullptr, t);
}

// A regular file behind a symbolic link still loads.
TEST_F(FileKinds, ASymbolicLinkToARegularFileLoads) {
  std::string link = files_.subdir() + "/link.xlf";
  ASSERT_EQ(0, symlink(dataPath("ok_basic.xlf").c_str(), link.c_str()));
  MessageTable *t = nullptr;
  EXPECT_EQ(GT_SUCCESS, GTLoadMessages(link.c_str(), &t));
  EXPECT_EQ(GT_SUCCESS, GTFreeMessages(t));
  unlink(link.c_str());
}

}  // namespace
