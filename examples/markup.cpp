// Markup mode with an encoder: formats two messages of the demo catalog
// into a small XML document. The formatters wrap dates and entry ids in
// tags; the XML encoder escapes the values inside %N...%O, never the
// translator's own text.
//
//   example_markup CATALOG
#include <cstdio>
#include <string>
#include <vector>

#include "glot.h"

namespace {

// Holds a reference on the library for one scope.
class Library {
 public:
  Library() : rc_(GTInit()) {}
  ~Library() {
    if (rc_ == GT_SUCCESS) GTClean();
  }
  Library(const Library &) = delete;
  Library &operator=(const Library &) = delete;
  int32_t rc() const { return rc_; }

 private:
  int32_t rc_;
};

// A loaded catalog, freed at scope exit.
class Catalog {
 public:
  explicit Catalog(const char *path) : rc_(GTLoadMessages(path, &table_)) {}
  ~Catalog() {
    if (rc_ == GT_SUCCESS) GTFreeMessages(table_);
  }
  Catalog(const Catalog &) = delete;
  Catalog &operator=(const Catalog &) = delete;
  int32_t rc() const { return rc_; }
  MessageTable *table() const { return table_; }

 private:
  MessageTable *table_ = nullptr;
  int32_t rc_;
};

// UTF-8 of UCS-2 text (an XML document is written in UTF-8).
std::string utf8(const GTUChar *text, size_t units) {
  std::vector<char> bytes(3 * units + 1);
  size_t size = bytes.size();
  if (GTUCS2ToUTF8(text, &size, bytes.data()) != GT_SUCCESS) return std::string();
  return std::string(bytes.data(), size);
}

// Formats message number in markup mode through the shared built-in
// table, which carries the registered encoder.
template <typename... Args>
int32_t markup(const Catalog &cat, uint32_t number, std::string *out, Args... args) {
  char *format = nullptr;
  int32_t rc = GTGetMessage(cat.table(), number, &format);
  if (rc != GT_SUCCESS) return rc;
  if (format == nullptr) return GT_ERR_MSG_NOT_FOUND;
  formTable *shared = nullptr;
  if ((rc = GTGetBuiltInFormTable(0, &shared)) != GT_SUCCESS) return rc;
  std::vector<GTUChar> text(256);
  size_t length = text.size();
  rc = GTFormatStringWithPassThru(nullptr, true, shared, nullptr, &length, text.data(), format,
                                  args...);
  if (rc == GT_ERR_BUFFER_TOO_SMALL) {  // length now holds the units needed
    text.resize(length + 1);
    length = text.size();
    rc = GTFormatStringWithPassThru(nullptr, true, shared, nullptr, &length, text.data(), format,
                                    args...);
  }
  if (rc == GT_SUCCESS) *out = utf8(text.data(), length);
  return rc;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fputs("usage: example_markup CATALOG\n", stderr);
    return 2;
  }
  Library lib;
  if (lib.rc() != GT_SUCCESS) return 1;
  // Every formatting call through the shared table now escapes for XML.
  GTRegisterEncoder(GTEncodeXMLText);
  Catalog cat(argv[1]);
  if (cat.rc() != GT_SUCCESS) {
    std::fprintf(stderr, "example_markup: %s: %s\n", argv[1], GTErrorName(cat.rc()));
    return 1;
  }
  std::string saved, backup;
  int32_t rc = markup(cat, 6, &saved, "Tom & Jerry <draft>", 0x1A2Bu);
  if (rc == GT_SUCCESS) rc = markup(cat, 4, &backup, "2006-03-15'T10:20:30Z");
  if (rc != GT_SUCCESS) {
    std::fprintf(stderr, "example_markup: %s\n", GTErrorName(rc));
    return 1;
  }
  std::printf("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<messages lang=\"%s\">\n",
              cat.table()->language);
  std::printf("  <message id=\"6\">%s</message>\n", saved.c_str());
  std::printf("  <message id=\"4\">%s</message>\n", backup.c_str());
  std::printf("</messages>\n");
  GTRegisterEncoder(nullptr);
  return 0;
}
