// The XLIFF readers on the library's Expat driver.
#include "xml_input.h"

#include <expat.h>

#include <climits>
#include <cstring>
#include <new>

#include "catalog/xml_driver.h"

namespace cli {

namespace {

constexpr char nsSeparator = '\x01';

// Expat leaves the separator out for an element without namespace, which then gets an empty ns.
XmlName splitName(const char *name) {
  const char *sep = strchr(name, nsSeparator);
  if (sep == nullptr) return {std::string(), name};
  return {std::string(name, static_cast<size_t>(sep - name)), sep + 1};
}

struct Context {
  XML_Parser parser;
  const RootChooser *choose;
  std::unique_ptr<XmlHandler> handler;
  Problems *problems;
  bool stopped = false;  // stopped on purpose, the problem already added
};

// Expat counts lines from 1 but columns from 0, so only the column is raised.
Place here(XML_Parser parser) {
  return {static_cast<uint32_t>(XML_GetCurrentLineNumber(parser)),
          static_cast<uint32_t>(XML_GetCurrentColumnNumber(parser)) + 1};
}

// XML_FALSE makes the stop final, and XML_Parse then returns an error. The flag keeps parseXml
// from reporting that as a second problem.
void stop(Context *c) {
  c->stopped = true;
  XML_StopParser(c->parser, XML_FALSE);
}

void XMLCALL onStart(void *data, const XML_Char *name, const XML_Char **attrs) {
  Context *c = static_cast<Context *>(data);
  XmlName n = splitName(name);
  if (c->handler == nullptr) {
    c->handler = (*c->choose)(n, attrs, here(c->parser));
    if (c->handler == nullptr) {
      stop(c);
      return;
    }
  }
  c->handler->start(n, attrs, here(c->parser));
}

void XMLCALL onEnd(void *data, const XML_Char *name) {
  Context *c = static_cast<Context *>(data);
  // The handler can be null here: after a stop in onStart, Expat may still report the end of an
  // empty root element such as <a/>.
  if (c->handler != nullptr) c->handler->end(splitName(name));
}

void XMLCALL onText(void *data, const XML_Char *s, int len) {
  Context *c = static_cast<Context *>(data);
  if (c->handler != nullptr && len > 0) c->handler->text(s, static_cast<size_t>(len));
}

// Bilingual files declare no entities; refusing them keeps expansion
// bombs out of the tool.
void XMLCALL onEntityDecl(void *data, const XML_Char *name, int, const XML_Char *, int,
                          const XML_Char *, const XML_Char *, const XML_Char *, const XML_Char *) {
  Context *c = static_cast<Context *>(data);
  c->problems->add(here(c->parser), std::string("entity declarations are not accepted (&") + name + ";)");
  stop(c);
}

// Expat's words, with the name of an undefined entity.
std::string errorText(const XmlRefusal &why) {
  std::string reason = std::string("not well-formed: ") + XML_ErrorString(why.error);
  if (why.entity[0] != '\0') reason += std::string(" ") + why.entity;
  return reason;
}

}  // namespace

const char *xmlAttribute(const char **attrs, const char *name) {
  // Expat passes names and values in turn, ended by a null pointer, hence steps of two.
  for (const char **a = attrs; a != nullptr && *a != nullptr; a += 2)
    if (strcmp(a[0], name) == 0) return a[1];
  return nullptr;
}

// A missing attribute and an empty one give the same result; xmlAttribute tells them apart.
std::string xmlAttributeOr(const char **attrs, const char *name) {
  const char *v = xmlAttribute(attrs, name);
  return v != nullptr ? std::string(v) : std::string();
}

void parseXml(const std::string &data, const RootChooser &choose, Problems *p) {
  // XML_Parse takes the length as an int, so a larger size would not survive the cast below.
  if (data.size() > INT_MAX) {
    p->add(Place(), "the file is too large");
    return;
  }
  XmlParser parser;
  if (!parser.renew(nsSeparator)) throw std::bad_alloc();
  Context c{parser.get(), &choose, nullptr, p};
  XML_SetUserData(parser.get(), &c);
  XML_SetElementHandler(parser.get(), onStart, onEnd);
  XML_SetCharacterDataHandler(parser.get(), onText);
  XML_SetEntityDeclHandler(parser.get(), onEntityDecl);
  // The whole input goes in as the final piece, so an element left open at its end is an error
  // too. The Context lives on this stack frame, which is enough because the callbacks run inside
  // this call.
  if (XML_Parse(parser.get(), data.data(), static_cast<int>(data.size()), XML_TRUE) ==
          XML_STATUS_ERROR &&
      !c.stopped) {
    XmlRefusal why = parser.refusal();
    // Running out of memory is no problem of the input, so it is thrown and not added to the list.
    if (why.outOfMemory) throw std::bad_alloc();
    p->add(here(parser.get()), errorText(why));
  }
}

}  // namespace cli
