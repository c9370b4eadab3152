// Files the tool writes: a whole buffer to a descriptor, private
// temporary files, and replacing a file by writing beside it and renaming.
#ifndef GLOT_TOOL_FILES_H
#define GLOT_TOOL_FILES_H

#include <cstddef>
#include <string>

namespace cli {

// Writes all size bytes to fd, going on after short writes and EINTR;
// false with errno set.
bool writeAll(int fd, const void *data, size_t size);

// A file made by mkstemp from a pattern that ends in "XXXXXX", open for
// writing and readable by its owner alone until told otherwise. The guard
// closes it and removes it when it ends, unless kept. Failures return
// false with errno set.
class TempFile {
 public:
  TempFile() = default;
  ~TempFile();
  TempFile(const TempFile &) = delete;
  TempFile &operator=(const TempFile &) = delete;

  bool create(const std::string &pattern);
  int fd() const { return fd_; }
  const std::string &path() const { return path_; }
  // Flushes the file to the disk (fsync) when sync is set, then closes it.
  bool close(bool sync);
  // The file stays when the guard ends (it has been renamed, say).
  void keep() { path_.clear(); }

 private:
  int fd_ = -1;
  std::string path_;
};

// A new file that replaces path whole, or not at all. It is written to a
// temporary file beside path (in the same directory, so that the rename
// stays on one file system), flushed to the disk, renamed over path, and
// the directory flushed too: a reader of path sees the old file or the
// whole new one, never a part, and after a crash one of the two is there.
// The temporary file is removed on every way out but a commit. The new
// file takes the permission bits (read, write, execute of owner, group
// and others) of the regular file it replaces, or 0666 less the umask
// when there is none; it belongs to whoever writes it. A symbolic link at
// path is replaced by the file, not followed.
class PendingFile {
 public:
  explicit PendingFile(std::string path) : path_(std::move(path)) {}
  PendingFile(const PendingFile &) = delete;
  PendingFile &operator=(const PendingFile &) = delete;

  // Writes data to the temporary file and flushes it; false with why.
  bool write(const void *data, size_t size, std::string *why);
  bool write(const std::string &data, std::string *why) { return write(data.data(), data.size(), why); }
  // The temporary file, whole after write: to be checked before commit.
  const std::string &temporary() const { return tmp_.path(); }
  // Renames the temporary file over path and flushes the directory;
  // false with why.
  bool commit(std::string *why);

 private:
  std::string path_;
  TempFile tmp_;
};

// Replaces path by data: PendingFile's write and commit.
bool replaceFile(const std::string &path, const void *data, size_t size, std::string *why);

}  // namespace cli

#endif  // GLOT_TOOL_FILES_H
