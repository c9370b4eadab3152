// The library's Expat driver under the readers of glot import: every code
// page a catalog may be in, namespaces split from names, places of
// elements, and not-well-formed input in words.
#ifndef GLOT_TOOL_XML_INPUT_H
#define GLOT_TOOL_XML_INPUT_H

#include <functional>
#include <memory>
#include <string>

#include "bilingual.h"

namespace cli {

struct XmlName {
  std::string ns;     // namespace URI; empty for none
  std::string local;
};

// Receives the events of one document.
class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  virtual void start(const XmlName &name, const char **attrs, Place at) = 0;
  virtual void end(const XmlName &name) = 0;
  virtual void text(const char *s, size_t n) = 0;
};

// The value of an attribute without namespace, or null.
const char *xmlAttribute(const char **attrs, const char *name);
// The same, or "" when absent.
std::string xmlAttributeOr(const char **attrs, const char *name);

// Picks the handler from the root element; null refuses the document
// (the chooser adds the problem).
using RootChooser =
    std::function<std::unique_ptr<XmlHandler>(const XmlName &, const char **, Place)>;

// Parses data and hands its events to the handler the chooser gives.
// Input that is not well-formed, or that declares entities, is a problem.
void parseXml(const std::string &data, const RootChooser &choose, Problems *p);

}  // namespace cli

#endif  // GLOT_TOOL_XML_INPUT_H
