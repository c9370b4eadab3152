// XLIFF 1.2 (and 1.0, 1.1): files, nested groups, trans-units with a
// source and an optional target, inline x, ph, bx/ex, g, bpt/ept, it, mrk.

#include "xliff_readers.h"

namespace cli {

namespace {

class Xliff12Reader : public XliffReader {
 public:
  using XliffReader::XliffReader;
  void start(const XmlName &name, const char **attrs, Place at) override;
  void end(const XmlName &name) override;

 private:
  void startFile(const char **attrs);
  void startUnit(const char **attrs, Place at);
  void startUnitChild(const std::string &e, Place at);
  void startInline(const std::string &e, const char **attrs);
  void endUnitChild(const std::string &e);

  int depth_ = 0;        // elements open, skipped ones not counted
  int unitDepth_ = -1;   // depth of the open trans-unit's children; -1 outside
  int codeDepth_ = -1;   // depth of the ph/bpt/ept/it whose content is read
  bool sourceSeen_ = false;
  Unit unit_;
  std::string note_;
  InlineCode code_;
  std::string codeText_;
};

bool isPaired(const std::string &e) { return e == "bx" || e == "ex" || e == "bpt" || e == "ept"; }

void Xliff12Reader::start(const XmlName &name, const char **attrs, Place at) {
  if (skipStart()) return;
  const std::string &e = name.local;
  if (!ours(name) || capturing()) {
    skip();  // other namespaces; elements inside notes and codes (sub)
    return;
  }
  if (segment() != nullptr) {
    startInline(e, attrs);
    return;
  }
  if (depth_ == unitDepth_ && (e == "source" || e == "target" || e == "note")) {
    startUnitChild(e, at);
    return;
  }
  if (e == "xliff" && depth_ == 0) {
    ++depth_;
  } else if (e == "file" && depth_ == 1) {
    startFile(attrs);
  } else if ((e == "body" || e == "group") && unitDepth_ < 0 && depth_ >= 2) {
    ++depth_;
  } else if (e == "trans-unit" && unitDepth_ < 0 && depth_ >= 2) {
    startUnit(attrs, at);
  } else {
    skip();  // header, tool, context-group, alt-trans, bin-unit, seg-source, ...
  }
}

void Xliff12Reader::startFile(const char **attrs) {
  const std::string original = xmlAttributeOr(attrs, "original");
  if (!options_.file.empty() && original != options_.file) {
    skip();
    return;
  }
  ++depth_;
  syntax_ = xmlAttributeOr(attrs, "datatype") == "x-glot" ? TextSyntax::literal : TextSyntax::printf;
  if (doc_->files++ > 0) return;
  doc_->sourceLanguage = xmlAttributeOr(attrs, "source-language");
  doc_->targetLanguage = xmlAttributeOr(attrs, "target-language");
  doc_->productName = xmlAttributeOr(attrs, "product-name");
  if (doc_->productName.empty()) doc_->productName = original;
  doc_->productVersion = xmlAttributeOr(attrs, "product-version");
}

// The unit's id: resname (the key of Symfony files), else id.
void Xliff12Reader::startUnit(const char **attrs, Place at) {
  unit_ = Unit();
  sourceSeen_ = false;
  unit_.id = xmlAttributeOr(attrs, "resname");
  if (unit_.id.empty()) unit_.id = xmlAttributeOr(attrs, "id");
  unit_.at = at;
  if (unit_.id.empty()) problems_->add(at, "a trans-unit without id");
  ++depth_;
  unitDepth_ = depth_;
}

// A unit's one source and at most one target; a second would leave the
// choice of text to chance, so it is a problem.
void Xliff12Reader::startUnitChild(const std::string &e, Place at) {
  ++depth_;
  if (e == "note") {
    capture(&note_);
    return;
  }
  bool &seen = e == "source" ? sourceSeen_ : unit_.hasTarget;
  if (seen) problems_->add(at, "unit '" + unit_.id + "': a second <" + e + ">");
  seen = true;
  beginSegment(e == "source" ? &unit_.source : &unit_.target);
}

void Xliff12Reader::startInline(const std::string &e, const char **attrs) {
  InlineCode c;
  c.id = xmlAttributeOr(attrs, "id");
  c.ctype = xmlAttributeOr(attrs, "ctype");
  c.code = xmlAttributeOr(attrs, "equiv-text");
  if (e == "x" || e == "bx" || e == "ex") {
    c.paired = e != "x";
    addCode(c);
    skip();
  } else if (e == "ph" || e == "bpt" || e == "ept" || e == "it") {
    flush();
    c.paired = isPaired(e);
    code_ = c;
    capture(&codeText_);
    codeDepth_ = ++depth_;
  } else if (e == "g") {
    c.paired = true;
    addCode(c);
    ++depth_;
  } else if (e == "mrk") {
    ++depth_;
  } else {
    skip();
  }
}

void Xliff12Reader::end(const XmlName &name) {
  if (skipEnd()) return;
  const std::string &e = name.local;
  if (depth_ == codeDepth_) {
    endCapture();
    codeDepth_ = -1;
    if (code_.code.empty()) code_.code = codeText_;
    addCode(code_);
  } else if (depth_ == unitDepth_ + 1) {
    endUnitChild(e);
  } else if (depth_ == unitDepth_) {
    unitDepth_ = -1;
    if (!sourceSeen_) problems_->add(unit_.at, "unit '" + unit_.id + "': no <source>");
    addUnit(&unit_);
  } else if (e == "g") {
    flush();
  }
  --depth_;
}

void Xliff12Reader::endUnitChild(const std::string &e) {
  if (e == "source" || e == "target") {
    endSegment();
  } else if (e == "note") {
    endCapture();
    unit_.notes.push_back(note_);
  }
}

}  // namespace

std::unique_ptr<XmlHandler> makeXliff12Reader(const ReadOptions &o, Document *doc, Problems *p,
                                              const std::string &ns) {
  return std::make_unique<Xliff12Reader>(o, doc, p, ns);
}

}  // namespace cli
