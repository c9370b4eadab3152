// XLIFF 2.0 (to 2.2 core): files, groups, units of segments and
// ignorables, original data, inline ph, pc, sc/ec, cp and mrk.
#include <cstdlib>
#include <map>

#include "xliff_readers.h"

namespace cli {

namespace {

// UTF-8 of a code point that XML may hold; empty otherwise.
std::string utf8Of(unsigned long c) {
  std::string r;
  if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return r;
  if (c < 0x80) {
    r += static_cast<char>(c);
  } else if (c < 0x800) {
    // Two bytes carry 5 and 6 bits: 0xE9 gives C3 A9.
    r += static_cast<char>(0xC0 | (c >> 6));
    r += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    r += static_cast<char>(0xE0 | (c >> 12));
    r += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    r += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    r += static_cast<char>(0xF0 | (c >> 18));
    r += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    r += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    r += static_cast<char>(0x80 | (c & 0x3F));
  }
  return r;
}

// A missing attribute or one without leading hex digits parses as 0, for which utf8Of returns an
// empty string, so such a cp adds no text.
std::string cpText(const char **attrs) {
  return utf8Of(strtoul(xmlAttributeOr(attrs, "hex").c_str(), nullptr, 16));
}

// Builds one Unit at a time from nested elements, choosing the step by depth_ relative to
// unitDepth_. At unitDepth_ a unit child may start, one deeper its source, target, note or data,
// and below that inline elements. Each started element must either raise depth_ once or be
// skipped, since end() lowers it once for each element not skipped; otherwise later elements are
// taken for the wrong level.
class Xliff20Reader : public XliffReader {
 public:
  using XliffReader::XliffReader;
  void start(const XmlName &name, const char **attrs, Place at) override;
  void end(const XmlName &name) override;

 private:
  void startOutside(const std::string &e, const char **attrs, Place at);
  void startUnitChild(const std::string &e);
  void startPart(const std::string &e, const char **attrs);
  void startInline(const std::string &e, const char **attrs);
  void endPart(const std::string &e);
  void endSegment(const std::string &e);
  // The original data an inline element refers to, else its equiv text.
  std::string codeOf(const char **attrs, const char *ref, const char *equiv) const;

  // Elements open, skipped ones not counted. With xliff, file and unit open it is 3, and so is
  // unitDepth_; a segment makes it 4 and its source 5.
  int depth_ = 0;
  int unitDepth_ = -1;  // depth of the open unit's children; -1 outside
  std::string parent_;  // the open unit child: notes, originalData, segment, ignorable
  Unit unit_;
  // Gathered over the unit's segments; the unit counts as translated only if this is true and
  // missingTarget_ is false.
  bool anyTarget_ = false;
  bool missingTarget_ = false;
  Segment source_, target_;  // of the open segment or ignorable
  bool partTarget_ = false;
  // Original data of the open unit by id. codeOf finds only what was read before the inline
  // element that refers to it.
  std::map<std::string, std::string> data_;
  std::string dataId_, captured_;
  std::vector<std::string> pcEnds_;  // end codes of the open pc elements
};

void Xliff20Reader::start(const XmlName &name, const char **attrs, Place at) {
  if (skipStart()) return;
  const std::string &e = name.local;
  // A cp inside a note or data adds its character to captured_, the string being captured, so it
  // lands in its place between the texts around it. The element itself is then skipped like others
  // there.
  if (capturing() && e == "cp" && ours(name)) captured_ += cpText(attrs);
  if (!ours(name) || capturing()) {
    skip();
    return;
  }
  // An open segment is tested first, because inline elements may nest to any depth below source or
  // target.
  if (segment() != nullptr) startInline(e, attrs);
  else if (unitDepth_ < 0) startOutside(e, attrs, at);
  else if (depth_ == unitDepth_) startUnitChild(e);
  else if (depth_ == unitDepth_ + 1) startPart(e, attrs);
  else skip();
}

void Xliff20Reader::startOutside(const std::string &e, const char **attrs, Place at) {
  if (e == "xliff" && depth_ == 0) {
    doc_->sourceLanguage = xmlAttributeOr(attrs, "srcLang");
    doc_->targetLanguage = xmlAttributeOr(attrs, "trgLang");
  } else if (e == "file" && depth_ == 1) {
    const std::string original = xmlAttributeOr(attrs, "original");
    // The file option may name either the original or the id of a file element; other files are
    // skipped whole and not counted.
    if (!options_.file.empty() && original != options_.file && xmlAttributeOr(attrs, "id") != options_.file) {
      skip();
      return;
    }
    // With several files read, the first one gives the product name.
    if (doc_->files++ == 0) doc_->productName = original;
  } else if (e == "group" && depth_ >= 2) {
  } else if (e == "unit" && depth_ >= 2) {
    unit_ = Unit();
    unit_.id = xmlAttributeOr(attrs, "name");
    if (unit_.id.empty()) unit_.id = xmlAttributeOr(attrs, "id");
    unit_.at = at;
    if (unit_.id.empty()) problems_->add(at, "a unit without id");
    anyTarget_ = missingTarget_ = false;
    data_.clear();
    // The depth that the increment at the end of this method is about to reach.
    unitDepth_ = depth_ + 1;
  } else {
    skip();
    return;
  }
  ++depth_;
}

void Xliff20Reader::startUnitChild(const std::string &e) {
  if (e != "notes" && e != "originalData" && e != "segment" && e != "ignorable") {
    skip();
    return;
  }
  parent_ = e;
  // Cleared for each unit child, so that a part without target can't take over the text of the
  // part before it.
  source_.clear();
  target_.clear();
  partTarget_ = false;
  ++depth_;
}

void Xliff20Reader::startPart(const std::string &e, const char **attrs) {
  const bool inSegment = parent_ == "segment" || parent_ == "ignorable";
  if (parent_ == "notes" && e == "note") {
    capture(&captured_);
  } else if (parent_ == "originalData" && e == "data") {
    dataId_ = xmlAttributeOr(attrs, "id");
    capture(&captured_);
  } else if (inSegment && e == "source") {
    beginSegment(&source_);
  } else if (inSegment && e == "target") {
    // Set even if the target element turns out empty, so such a segment is not counted as missing
    // its target; addUnit looks at the text of the whole unit.
    partTarget_ = true;
    beginSegment(&target_);
  } else {
    skip();
    return;
  }
  ++depth_;
}

std::string Xliff20Reader::codeOf(const char **attrs, const char *ref, const char *equiv) const {
  auto it = data_.find(xmlAttributeOr(attrs, ref));
  if (it != data_.end()) return it->second;
  return xmlAttributeOr(attrs, equiv);
}

void Xliff20Reader::startInline(const std::string &e, const char **attrs) {
  InlineCode c;
  c.id = xmlAttributeOr(attrs, "id");
  c.ctype = xmlAttributeOr(attrs, "subType") == "xlf:lb" ? "lb" : xmlAttributeOr(attrs, "type");
  if (e == "ph") {
    c.code = codeOf(attrs, "dataRef", "equiv");
    if (c.code.empty()) c.code = xmlAttributeOr(attrs, "disp");
    addCode(c);
    // The code is complete from its attributes. The skip also makes end() return early for this
    // element, so depth_ stays unchanged.
    skip();
  } else if (e == "sc" || e == "ec") {
    c.paired = true;
    c.code = codeOf(attrs, "dataRef", "equiv");
    addCode(c);
    skip();
  } else if (e == "pc") {
    c.paired = true;
    c.code = codeOf(attrs, "dataRefStart", "equivStart");
    addCode(c);
    // The end code is known only from the start tag, so it waits here until the pc closes. Nested
    // pc elements close in reverse order, hence the stack.
    pcEnds_.push_back(codeOf(attrs, "dataRefEnd", "equivEnd"));
    ++depth_;
  } else if (e == "cp") {
    const std::string ch = cpText(attrs);
    // Passed on as ordinary character data, so it joins the text around it before that is split.
    // This must come before skip(), as text() drops what arrives inside a skipped element.
    text(ch.data(), ch.size());
    skip();
  } else if (e == "mrk") {
    // The marker itself leaves no code; text and codes inside it go to the segment as if it were
    // absent.
    ++depth_;
  } else {
    skip();  // sm, em and modules
  }
}

void Xliff20Reader::end(const XmlName &name) {
  if (skipEnd()) return;
  const std::string &e = name.local;
  if (unitDepth_ < 0) {
    --depth_;  // outside units nothing ends that needs handling
    return;
  }
  // The depth test holds for elements inside source or target, which themselves end at unitDepth_
  // + 2. An ending mrk matches no case and only lowers depth_.
  if (segment() != nullptr && e == "pc" && depth_ > unitDepth_ + 2) {
    InlineCode c;
    c.paired = true;
    c.code = pcEnds_.back();
    pcEnds_.pop_back();
    addCode(c);
  } else if (depth_ == unitDepth_ + 2) {
    endPart(e);
  } else if (depth_ == unitDepth_ + 1) {
    endSegment(e);
  } else if (depth_ == unitDepth_) {
    unitDepth_ = -1;
    // Two segments of which one has a target give anyTarget_ and missingTarget_ both true, so the
    // unit is untranslated.
    unit_.hasTarget = anyTarget_ && !missingTarget_;
    addUnit(&unit_);
  }
  --depth_;
}

void Xliff20Reader::endPart(const std::string &e) {
  if (e == "note") {
    endCapture();
    unit_.notes.push_back(captured_);
  } else if (e == "data") {
    endCapture();
    // If an id occurs twice in a unit, the later data replaces the earlier.
    data_[dataId_] = captured_;
  } else if (e == "source" || e == "target") {
    // The qualifier is needed because this class's endSegment(e) hides the base method, which
    // flushes pending text and closes the segment.
    XliffReader::endSegment();
  }
}

// A segment without target leaves the unit untranslated; an ignorable
// without one keeps its source (white space between segments).
void Xliff20Reader::endSegment(const std::string &e) {
  // Also reached when notes or originalData close; they add no text to the unit.
  if (e != "segment" && e != "ignorable") return;
  appendSegment(&unit_.source, source_);
  if (partTarget_) {
    appendSegment(&unit_.target, target_);
    // A target in an ignorable is kept but doesn't by itself make the unit translated.
    anyTarget_ = anyTarget_ || e == "segment";
  } else if (e == "ignorable") {
    appendSegment(&unit_.target, source_);
  } else {
    missingTarget_ = true;
  }
}

}  // namespace

std::unique_ptr<XmlHandler> makeXliff20Reader(const ReadOptions &o, Document *doc, Problems *p,
                                              const std::string &ns) {
  return std::make_unique<Xliff20Reader>(o, doc, p, ns);
}

}  // namespace cli
