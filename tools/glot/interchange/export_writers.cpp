// Writers of glot export.
#include "bilingual.h"

#include "text_escape.h"

namespace cli {

namespace {

// Character data that keeps a carriage return through a parser.
std::string xliffText(const std::string &text) {
  // The carriage return is replaced after xmlText has run; the other way round, the ampersand of
  // "&#13;" would itself be open to escaping. A bare one would reach the reader as a line feed,
  // since XML parsers normalise line ends.
  return replaced(xmlText(text), {{'\r', "&#13;"}});
}

std::string xliffSegment(const Segment &seg) {
  std::string r;
  for (const Run &run : seg) {
    if (run.kind == Run::literal)
      r += xliffText(run.text);
    else
      r += "<x id=\"" + std::to_string(run.position) + "\" ctype=\"x-glot\" equiv-text=\"" +
           xmlAttr(run.conv) + "\"/>";
  }
  return r;
}

// "%s" at position 2 is "%2$s"; a percent sign of the text is "%%".
std::string poText(const Segment &seg) {
  std::string r;
  for (const Run &run : seg) {
    if (run.kind == Run::value) {
      // conv starts with its own percent sign, which substr(1) drops so that the position can go
      // in between: "%!d" at position 3 gives "%3$!d".
      r += "%" + std::to_string(run.position) + "$" + run.conv.substr(1);
      continue;
    }
    r += replaced(run.text, {{'%', "%%"}});
  }
  // Escaping runs last, over text and values joined, and the outer quotes are added after it so
  // that they stay bare.
  return "\"" + cEscape(r) + "\"";
}

std::string poLanguage(std::string tag) {
  for (char &c : tag)
    if (c == '-') c = '_';
  return tag;
}

}  // namespace

std::string exportXliff(const ExportHeader &h, const std::vector<ExportMessage> &ms) {
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">\n";
  x += "  <file original=\"" + xmlAttr(h.productName) + "\" datatype=\"x-glot\" source-language=\"" +
       xmlAttr(h.sourceLanguage) + "\"";
  if (!h.targetLanguage.empty()) x += " target-language=\"" + xmlAttr(h.targetLanguage) + "\"";
  x += " product-name=\"" + xmlAttr(h.productName) + "\" product-version=\"" + xmlAttr(h.productVersion) +
       "\">\n    <body>\n";
  for (const ExportMessage &m : ms) {
    x += "      <trans-unit id=\"" + std::to_string(m.number) + "\" xml:space=\"preserve\">\n";
    x += "        <source>" + xliffSegment(m.source) + "</source>\n";
    // hasTarget decides the state, not the segment: a target without runs is still written as
    // translated.
    if (m.hasTarget)
      x += "        <target state=\"translated\">" + xliffSegment(m.target) + "</target>\n";
    else
      x += "        <target state=\"needs-translation\"></target>\n";
    x += "      </trans-unit>\n";
  }
  x += "    </body>\n  </file>\n</xliff>\n";
  return x;
}

std::string exportPo(const ExportHeader &h, const std::vector<ExportMessage> &ms) {
  std::string header = "Project-Id-Version: " + h.productName + " " + h.productVersion + "\n";
  if (!h.targetLanguage.empty()) header += "Language: " + poLanguage(h.targetLanguage) + "\n";
  header += "MIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: 8bit\n";
  // Project-Id-Version joins name and version with a space, which cannot be split reliably when
  // the version holds one; readHeader prefers these two fields.
  header += "X-Glot-Product-Name: " + h.productName + "\nX-Glot-Product-Version: " + h.productVersion + "\n";
  std::string po = "msgid \"\"\nmsgstr \"" + cEscape(header) + "\"\n";
  for (const ExportMessage &m : ms) {
    // The blank line ends the entry before it, and the flag makes readPo parse the texts as
    // "%N$SPEC" instead of printf.
    po += "\n#, glot-format\nmsgctxt \"" + std::to_string(m.number) + "\"\n";
    po += "msgid " + poText(m.source) + "\n";
    po += "msgstr " + (m.hasTarget ? poText(m.target) : std::string("\"\"")) + "\n";
  }
  return po;
}

}  // namespace cli
