// glot import's XLIFF input: the version decides the reader.
#include "xliff_readers.h"

namespace cli {

// Routes character data for both XLIFF readers, finishes their units, and picks the reader by the
// root element's version. Text inside a skipped element is dropped, captured text goes to its
// string, and segment text waits in pending_ until flush splits it into the segment.
void XliffReader::text(const char *s, size_t n) {
  if (skip_ > 0) return;
  if (capture_ != nullptr) capture_->append(s, n);
  else if (seg_ != nullptr) pending_.append(s, n);
}

void XliffReader::flush() {
  // Expat may deliver one run of text in several calls. Splitting the joined text keeps a
  // placeholder such as %d whole when a call ends between its two characters.
  if (seg_ != nullptr) appendText(seg_, pending_, syntax_);
  pending_.clear();
}

// An empty target is no translation yet (exports and editors write one
// for untranslated units).
void XliffReader::addUnit(Unit *u) {
  if (u->target.empty()) u->hasTarget = false;
  doc_->units.push_back(std::move(*u));
}

namespace {

bool oneOf(const std::string &v, std::initializer_list<const char *> list) {
  for (const char *s : list)
    if (v == s) return true;
  return false;
}

}  // namespace

void readXliff(const std::string &data, const ReadOptions &o, Document *doc, Problems *p) {
  // Called once, for the root element. A null result ends the parse without a further message, so
  // each refusal adds its own problem first.
  auto choose = [&](const XmlName &root, const char **attrs, Place at) -> std::unique_ptr<XmlHandler> {
    if (root.local != "xliff") {
      p->add(at, "the root element is <" + root.local + ">, not <xliff>");
      return nullptr;
    }
    const std::string version = xmlAttributeOr(attrs, "version");
    if (oneOf(version, {"1.0", "1.1", "1.2"})) return makeXliff12Reader(o, doc, p, root.ns);
    if (oneOf(version, {"2.0", "2.1", "2.2"})) return makeXliff20Reader(o, doc, p, root.ns);
    p->add(at, "unknown XLIFF version '" + version + "' (versions 1.0 to 1.2 and 2.0 to 2.2 are read)");
    return nullptr;
  };
  parseXml(data, choose, p);
}

}  // namespace cli
