// Writing files whole.
#include "support/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace cli {

namespace {

// Reads errno at the time of the call, so it must follow the failed step before anything else can
// change errno.
std::string withError(const char *what) { return std::string(what) + strerror(errno); }

// The directory that holds path.
std::string directoryOf(const std::string &path) {
  // "a/b.xlf" gives "a", "b.xlf" gives "." and "/b.xlf" gives "/".
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The permission bits a new file at path gets: those of the regular file
// there, else 0666 less the umask.
mode_t modeFor(const std::string &path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 0777;
  // The umask can be read only by setting it, so it is put back at once. A mask of 022 gives 0644.
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Flushes the directory's entries to the disk. A directory that cannot be
// opened, or a file system that syncs no directories, is passed over.
bool syncDirectory(const std::string &dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;
  // These three errors count as success; others are reported, with errno saved across the close.
  bool ok = fsync(fd) == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP;
  int err = errno;
  ::close(fd);
  errno = err;
  return ok;
}

}  // namespace

bool writeAll(int fd, const void *data, size_t size) {
  const char *p = static_cast<const char *>(data);
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // Without this a write that takes nothing would loop forever; EIO gives the caller a reason.
    if (n == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

TempFile::~TempFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!path_.empty()) unlink(path_.c_str());
}

bool TempFile::create(const std::string &pattern) {
  // mkostemp overwrites the X's in place, so it needs a writable, zero-terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd_ = mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) return false;
  path_ = name.data();
  return true;
}

bool TempFile::close(bool sync) {
  bool ok = !sync || fsync(fd_) == 0;
  int err = errno;
  // The first failure's errno wins: a close error is taken only when the sync went well.
  if (::close(fd_) != 0 && ok) {
    ok = false;
    err = errno;
  }
  // Set even after a failed close, so that the destructor does not close the descriptor again.
  fd_ = -1;
  errno = err;
  return ok;
}

bool PendingFile::write(const void *data, size_t size, std::string *why) {
  if (!tmp_.create(path_ + ".XXXXXX")) {
    *why = withError("cannot create a temporary file beside it: ");
    return false;
  }
  // The chain stops at the first failure, which leaves its errno for the message.
  if (fchmod(tmp_.fd(), modeFor(path_)) != 0 || !writeAll(tmp_.fd(), data, size) || !tmp_.close(true)) {
    *why = withError("cannot write: ");
    return false;
  }
  return true;
}

bool PendingFile::commit(std::string *why) {
  if (rename(tmp_.path().c_str(), path_.c_str()) != 0) {
    *why = withError("cannot rename the temporary file: ");
    return false;
  }
  // Only after the rename: until then the destructor must still remove the temporary file.
  tmp_.keep();
  // A failure here returns false although path already holds the new file.
  if (!syncDirectory(directoryOf(path_))) {
    *why = withError("the file is in place, but its directory cannot be synced: ");
    return false;
  }
  return true;
}

bool replaceFile(const std::string &path, const void *data, size_t size, std::string *why) {
  PendingFile f(path);
  return f.write(data, size, why) && f.commit(why);
}

}  // namespace cli
