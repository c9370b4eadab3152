// Guards and queries over the library's message tables and formats.
#include "cli.h"

namespace cli {

Catalog::~Catalog() {
  if (table_ != nullptr) GTFreeMessages(table_);
}

// The table goes to a local first, so a failed load leaves table_ as it was.
int32_t Catalog::load(const std::string &path, bool raw) {
  MessageTable *t = nullptr;
  int32_t rc = raw ? GTLoadRawMessages(path.c_str(), &t) : GTLoadMessages(path.c_str(), &t);
  if (rc == GT_SUCCESS) table_ = t;
  return rc;
}

int32_t Catalog::message(uint32_t number, const char **text) const {
  char *m = nullptr;
  int32_t rc = GTGetMessage(table_, number, &m);
  *text = m;
  return rc;
}

// Message numbers index msgArray directly: with a msgCount of 5, numbers 1 to 5 are looked up,
// while 0 and 6 give null.
const char *Catalog::slot(uint32_t number) const {
  if (table_ == nullptr || number == 0 || number > table_->msgCount) return nullptr;
  return table_->msgArray[number];
}

int32_t describeFormat(const char *format, formTable *table,
                       std::vector<GTConversionInfo> *convs) {
  // The first call offers 16 entries. For a format with 20 conversions count comes back as 20, so
  // the vector grows to 20 and a second call fills it.
  convs->assign(16, GTConversionInfo{});
  size_t count = convs->size();
  int32_t rc = GTDescribeFormat(format, table, convs->data(), &count);
  if (rc == GT_SUCCESS && count > convs->size()) {
    convs->assign(count, GTConversionInfo{});
    rc = GTDescribeFormat(format, table, convs->data(), &count);
  }
  // After a failure, or a count that still exceeds the room, the caller gets an empty vector.
  convs->resize(rc == GT_SUCCESS && count <= convs->size() ? count : 0);
  return rc;
}

bool isMarker(const GTConversionInfo &c) {
  return c.id == FT_ENCODE_ON || c.id == FT_ENCODE_OFF;
}

// Counts the type codes the arguments are read by, so that the count and
// the reading can never disagree.
size_t argumentsOf(const GTConversionInfo &c) {
  if (isMarker(c)) return 0;
  size_t n = 0;
  for (const uint32_t *t = c.argTypes; t != nullptr && *t != 0; ++t)
    if (*t <= ARG_PTR64) ++n;
  // A width or precision of -2 stands for '*' and takes an argument of its own, so one counted
  // type code with both starred makes 3.
  return n + (c.width == -2 ? 1 : 0) + (c.precision == -2 ? 1 : 0);
}

std::string shapeOf(const GTConversionInfo &c) {
  std::string s = "%";
  if (c.width == -2) s += '*';
  if (c.precision == -2) s += ".*";
  const char *name = c.name != nullptr ? c.name : "?";
  // Returns before the name is appended, while a '*' already in s stays.
  if ((c.flags & FL_LONG) && (c.flags & FL_INT64)) return s + "l";  // the bare %l
  if (c.flags & FL_SHORT) s += 'h';
  if (c.flags & FL_LONG) s += 'l';
  if (c.flags & FL_LONGDBL) s += 'L';
  if (c.flags & FL_INT64) s += '!';
  return s + name;
}

}  // namespace cli
