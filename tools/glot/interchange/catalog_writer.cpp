// Writing a catalog in the loader's dialect.
#include "catalog_writer.h"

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

}  // namespace cli
