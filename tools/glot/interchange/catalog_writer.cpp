// Writing a catalog in the loader's dialect, and replacing a file whole.
#include "catalog_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "glot.h"
#include "text_escape.h"

namespace cli {

namespace {

// Text as the loader reads it back: its escapes for backslash and the
// controls that XML would not keep, "%%" for a percent sign.
std::string loaderText(const std::string &text) {
  return xmlText(replaced(text, {{'\\', "\\\\"}, {'\n', "\\n"}, {'\t', "\\t"}, {'\r', "\\r"}, {'%', "%%"}}));
}

std::string sourceXml(const Segment &seg) {
  std::string r;
  for (const Run &run : seg) {
    if (run.kind == Run::literal)
      r += loaderText(run.text);
    else
      r += "<x id=\"" + std::to_string(run.position) + "\" ts=\"" + xmlAttr(run.conv) + "\"/>";
  }
  return r;
}

// Note text with the characters XML cannot hold replaced by spaces.
std::string noteXml(std::string note) {
  for (size_t i = xmlUnfit(note); i != std::string::npos; i = xmlUnfit(note)) note[i] = ' ';
  return xmlText(note);
}

// Closes a descriptor on scope exit.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

bool writeAll(int fd, const std::string &data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool verifyCatalog(const std::string &path, std::string *why) {
  GTCheckReport r{};
  if (GTCheckMessageFile(path.c_str(), false, &r) == GT_SUCCESS) return true;
  *why = "the written catalog fails its check at line " + std::to_string(r.line) + ": " + r.reason;
  return false;
}

}  // namespace

std::string catalogXml(const CatalogHeader &h, const std::vector<CatalogMessage> &messages) {
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xliff version=\"1.2\">\n";
  x += "  <file source-language=\"" + xmlAttr(h.language) + "\" product-name=\"" +
       xmlAttr(h.productName) + "\" product-version=\"" + xmlAttr(h.productVersion) + "\">\n";
  x += "    <header/>\n    <body>\n";
  for (const CatalogMessage &m : messages) {
    x += "      <trans-unit id=\"" + std::to_string(m.number) + "\">\n";
    x += "        <source>" + sourceXml(*m.text) + "</source>\n";
    for (const std::string &n : m.notes) x += "        <note>" + noteXml(n) + "</note>\n";
    x += "      </trans-unit>\n";
  }
  x += "    </body>\n  </file>\n</xliff>\n";
  return x;
}

PendingFile::~PendingFile() {
  if (!tmp_.empty()) unlink(tmp_.c_str());
}

bool PendingFile::write(const std::string &data, bool verify, std::string *why) {
  std::string tmp = path_ + ".XXXXXX";
  Fd f{mkstemp(&tmp[0])};
  if (f.fd < 0) {
    *why = std::string("cannot create a temporary file beside it: ") + strerror(errno);
    return false;
  }
  tmp_ = tmp;
  mode_t mask = umask(0);
  umask(mask);
  if (fchmod(f.fd, 0666 & ~mask) != 0 || !writeAll(f.fd, data) || fsync(f.fd) != 0) {
    *why = std::string("cannot write: ") + strerror(errno);
    return false;
  }
  return !verify || verifyCatalog(tmp_, why);
}

bool PendingFile::commit(std::string *why) {
  if (rename(tmp_.c_str(), path_.c_str()) != 0) {
    *why = std::string("cannot rename the temporary file: ") + strerror(errno);
    return false;
  }
  tmp_.clear();
  return true;
}

}  // namespace cli
