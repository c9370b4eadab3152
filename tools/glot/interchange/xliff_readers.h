// The two XLIFF readers of glot import and what they share.
#ifndef GLOT_TOOL_XLIFF_READERS_H
#define GLOT_TOOL_XLIFF_READERS_H

#include <memory>
#include <string>

#include "bilingual.h"
#include "placeholders.h"
#include "xml_input.h"

namespace cli {

// Skipped subtrees, captured texts (notes, inline code contents) and the
// text of the segment being read, for both versions.
class XliffReader : public XmlHandler {
 public:
  XliffReader(const ReadOptions &o, Document *doc, Problems *p, std::string ns)
      : options_(o), doc_(doc), problems_(p), ns_(std::move(ns)) {}
  void text(const char *s, size_t n) override;

 protected:
  // Elements of the XLIFF namespace (or of none); others are skipped.
  bool ours(const XmlName &n) const { return n.ns.empty() || n.ns == ns_; }
  // Skips the element just started, with all it holds; true while inside one.
  void skip() { skip_ = 1; }
  bool skipStart() { return skip_ > 0 && ++skip_ > 0; }
  bool skipEnd() { return skip_ > 0 && --skip_ >= 0; }
  // Character data goes to *to until endCapture.
  void capture(std::string *to) { to->clear(); capture_ = to; }
  void endCapture() { capture_ = nullptr; }
  bool capturing() const { return capture_ != nullptr; }
  // Segment text goes to seg (null: dropped), split by the syntax.
  void beginSegment(Segment *seg) { seg_ = seg; }
  void endSegment() { flush(); seg_ = nullptr; }
  Segment *segment() const { return seg_; }
  // Hands the text read so far to the segment.
  void flush();
  void addCode(const InlineCode &c) { flush(); appendCode(seg_, c); }
  void addUnit(Unit *u);

  const ReadOptions &options_;
  Document *doc_;
  Problems *problems_;
  TextSyntax syntax_ = TextSyntax::printf;

 private:
  std::string ns_;
  int skip_ = 0;
  std::string *capture_ = nullptr;
  Segment *seg_ = nullptr;
  std::string pending_;
};

std::unique_ptr<XmlHandler> makeXliff12Reader(const ReadOptions &o, Document *doc, Problems *p,
                                              const std::string &ns);
std::unique_ptr<XmlHandler> makeXliff20Reader(const ReadOptions &o, Document *doc, Problems *p,
                                              const std::string &ns);

}  // namespace cli

#endif  // GLOT_TOOL_XLIFF_READERS_H
