// glot compile: writes the compiled form of a catalog. The new file is
// written beside the target and renamed over it, so a process that has
// the old one mapped keeps reading intact pages.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "support/cli.h"

namespace cli {

namespace {

// NAME.xlf (or .xliff) becomes NAME.gcat, NAME.raw.gcat for the raw form;
// any other name gets the suffix appended.
std::string defaultOutput(const std::string &source, bool raw) {
  std::string base = source;
  for (const char *ext : {".xlf", ".xliff"}) {
    size_t n = strlen(ext);
    if (base.size() > n && base.compare(base.size() - n, n, ext) == 0) {
      base.resize(base.size() - n);
      break;
    }
  }
  return base + (raw ? ".raw.gcat" : ".gcat");
}

// The compiled image; on failure prints why and returns false.
bool compileImage(const std::string &source, bool raw, std::vector<unsigned char> *image) {
  int32_t rc;
  size_t size = 0;
  do {
    image->resize(size);
    size = image->size();
    rc = GTCompileMessages(source.c_str(), raw, image->empty() ? nullptr : image->data(), &size);
  } while (rc == GT_ERR_BUFFER_TOO_SMALL);
  if (rc == GT_SUCCESS) {
    image->resize(size);
    return true;
  }
  GTCheckReport r{};
  if (GTCheckMessageFile(source.c_str(), raw, &r) == rc && r.reason[0] != '\0') {
    std::string where = source;
    if (r.line != 0) where += ":" + std::to_string(r.line) + ":" + std::to_string(r.column);
    fail(where, std::string(r.reason) + " (" + codeText(rc) + ")");
  } else {
    failCode(source, rc);
  }
  return false;
}

bool writeAll(int fd, const std::vector<unsigned char> &bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Writes bytes to a new file beside target and renames it over target.
bool replaceFile(const std::string &target, const std::vector<unsigned char> &bytes) {
  std::string tmp = target + ".XXXXXX";
  int fd = mkstemp(&tmp[0]);
  if (fd < 0) {
    fail(target, strerror(errno));
    return false;
  }
  mode_t mask = umask(0);
  umask(mask);
  bool ok = fchmod(fd, 0666 & ~mask) == 0 && writeAll(fd, bytes);
  int err = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && rename(tmp.c_str(), target.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    unlink(tmp.c_str());
    fail(target, strerror(err));
  }
  return ok;
}

}  // namespace

int cmdCompile(int argc, char **argv) {
  ParsedArgs a;
  if (!parseArgs("compile", argc, argv, 1, {{"output", 'o', true}, {"raw", 0, false}}, &a))
    return exitUsage;
  if (a.operands.size() != 1) return usage("compile", "exactly one catalog is needed");
  const std::string &source = a.operands[0];
  bool raw = a.has("raw");
  std::string target = a.value("output", defaultOutput(source, raw));
  Session session;
  if (session.rc() != GT_SUCCESS) return failCode("", session.rc());
  std::vector<unsigned char> image;
  if (!compileImage(source, raw, &image) || !replaceFile(target, image)) return exitFailure;
  return exitOk;
}

}  // namespace cli
