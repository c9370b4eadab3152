// The Expat driver of every XML reader of glot: the loader's passes, the
// version probe and the catalog check in the library, and the bilingual
// readers of the tool. One source, compiled into libglot and, once more,
// into a static library that the tool links; it needs Expat and the
// public glot.h alone, so libglot exports nothing for it. A parser made
// here reads every code page that GTMapCodePage describes, and says why it
// refused a document, naming an undefined entity.
#ifndef GLOT_XML_DRIVER_H
#define GLOT_XML_DRIVER_H

#include <expat.h>

// Room for the reason a code page was refused.
constexpr int kCodePageReasonMax = 160;

// Why a parser refused a document.
struct XmlRefusal {
  XML_Error error;     // the parser's code
  bool outOfMemory;    // the parser, or a code page's map, ran out of
                       // memory: the document itself may be sound
  char codePage[kCodePageReasonMax];  // XML_ERROR_UNKNOWN_ENCODING: why the declared code
                       // page was refused; else empty
  char entity[72];     // XML_ERROR_UNDEFINED_ENTITY: the reference
                       // ("&nbsp;") when the document's bytes there read
                       // as one (ASCII-compatible code pages); else empty
};

// An Expat parser, freed with the guard. It neither moves nor copies: the
// code-page handler keeps its address.
class XmlParser {
 public:
  XmlParser() = default;
  ~XmlParser() { drop(); }
  XmlParser(const XmlParser &) = delete;
  XmlParser &operator=(const XmlParser &) = delete;

  // Replaces the parser by a new one that reads every code page
  // GTMapCodePage describes; with a separator, a parser that splits
  // namespace URIs from names with it. False when none can be created.
  bool renew(XML_Char nsSeparator = 0);
  XML_Parser get() const { return p_; }
  // Why the parser stopped with an error.
  XmlRefusal refusal() const;

 // What the code-page handler says of the code page it refused.
  struct CodePageNote {
    char reason[kCodePageReasonMax];
    bool outOfMemory;
  };

 private:
  void drop();

  XML_Parser p_ = nullptr;
  CodePageNote note_ = {};
};

#endif  // GLOT_XML_DRIVER_H
