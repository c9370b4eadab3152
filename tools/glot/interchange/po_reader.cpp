// gettext PO: entries of comments, msgctxt, msgid, msgid_plural and
// msgstr (or msgstr[N]) with continuation lines and C escapes, in the
// charset the header names.
#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>

#include "bilingual.h"
#include "glot.h"
#include "placeholders.h"
#include "text_escape.h"

namespace cli {

namespace {

struct Entry {
  Place at;                 // the msgid line
  bool hasCtxt = false;
  std::string ctxt, id, plural;
  std::map<int, std::string> strs;  // msgstr is form 0
  std::vector<std::string> notes;
  bool fuzzy = false;
  bool glot = false;        // the glot-format flag of glot's own exports
  bool broken = false;      // a syntax error was reported inside it
};

// Takes the file line by line through line(), gathering one entry in cur_; finish() moves it to
// entries. A blank line, a comment after the msgid, or a msgctxt or msgid after a msgstr ends an
// entry. The caller must call finish() once more after the last line.
class PoParser {
 public:
  explicit PoParser(Problems *p) : problems_(p) {}
  void line(const std::string &text, uint32_t number);
  void finish();
  std::vector<Entry> entries;

 private:
  void keyword(const std::string &text, uint32_t number);
  void comment(const std::string &text);
  bool readString(const std::string &text, size_t from, uint32_t number, std::string *out);
  void problem(uint32_t line, size_t column, const std::string &reason);

  Problems *problems_;
  Entry cur_;
  // Points into cur_, so it has to be cleared whenever cur_ is replaced.
  std::string *field_ = nullptr;  // where continuation strings go
  bool hasStr_ = false;           // the entry has a msgstr
};

void PoParser::problem(uint32_t line, size_t column, const std::string &reason) {
  problems_->add({line, static_cast<uint32_t>(column + 1)}, reason);
  // A broken entry never reaches entries, and finish() does not complain about its missing msgstr
  // on top of the first problem.
  cur_.broken = true;
}

void PoParser::finish() {
  if (cur_.at.line != 0 && !hasStr_ && !cur_.broken)
    problem(cur_.at.line, 0, "the entry has no msgstr");
  // Comments with no msgid after them leave line at 0 and are dropped here without a problem.
  if (cur_.at.line != 0 && !cur_.broken) entries.push_back(cur_);
  cur_ = Entry();
  field_ = nullptr;
  hasStr_ = false;
}

// One "..." string with its escapes, then nothing but white space.
bool PoParser::readString(const std::string &text, size_t from, uint32_t number, std::string *out) {
  size_t q = text.find_first_not_of(" \t", from);
  if (q == std::string::npos || text[q] != '"') {
    problem(number, q == std::string::npos ? text.size() : q, "a string in double quotes is expected");
    return false;
  }
  // A backslash skips the character after it, so an escaped quote does not close the string. A
  // backslash at the very end carries end past the size, which the test below reports as not
  // closed.
  size_t end = q + 1;
  while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
  if (end >= text.size()) {
    problem(number, q, "the string is not closed");
    return false;
  }
  if (text.find_first_not_of(" \t\r", end + 1) != std::string::npos) {
    problem(number, end + 1, "text after the string");
    return false;
  }
  std::string s;
  size_t bad = 0;
  if (!cUnescape(text.substr(q + 1, end - q - 1), &s, &bad)) {
    // bad counts from the first character after the opening quote, hence q + 1.
    problem(number, q + 1 + bad, "a bad escape sequence");
    return false;
  }
  // toUtf8 hands the text on as a C string, which would end at a NUL.
  if (s.find('\0') != std::string::npos) {
    problem(number, q, "the string holds a NUL character");
    return false;
  }
  *out += s;
  return true;
}

void PoParser::comment(const std::string &text) {
  if (text.compare(0, 2, "#,") == 0) {
    std::string flags = text.substr(2);
    // For "#, fuzzy, glot-format" the loop sees " fuzzy" and " glot-format" and trims each; other
    // flags are ignored.
    for (size_t p = 0; p < flags.size();) {
      size_t comma = flags.find(',', p);
      if (comma == std::string::npos) comma = flags.size();
      std::string f = flags.substr(p, comma - p);
      f.erase(0, f.find_first_not_of(" \t"));
      f.erase(f.find_last_not_of(" \t\r") + 1);
      if (f == "fuzzy") cur_.fuzzy = true;
      if (f == "glot-format") cur_.glot = true;
      p = comma + 1;
    }
  } else if (text.compare(0, 2, "#|") != 0) {
    // Lines starting "#|", which hold the previous msgid, are left out of the notes. "#: a.c:10"
    // becomes "references: a.c:10", while "#." and plain comments lose only their marker and
    // leading spaces.
    const bool references = text.compare(0, 2, "#:") == 0;
    std::string note = text.substr(references || text.compare(0, 2, "#.") == 0 ? 2 : 1);
    note.erase(0, note.find_first_not_of(' '));
    cur_.notes.push_back(references ? "references: " + note : note);
  }
}

void PoParser::keyword(const std::string &text, uint32_t number) {
  // The quote also ends the word, so a keyword written right against its string is still
  // recognised.
  size_t end = text.find_first_of(" \t\"");
  std::string word = text.substr(0, end);
  const size_t rest = end == std::string::npos ? text.size() : end;
  // Entries need no blank line between them: once there is a msgstr, either keyword can only
  // belong to the next entry. This must run before the tests below, which look at the fresh cur_.
  if ((word == "msgctxt" || word == "msgid") && hasStr_) finish();
  std::string *to = nullptr;
  if (word == "msgctxt" && cur_.at.line == 0 && !cur_.hasCtxt) {
    cur_.hasCtxt = true;
    to = &cur_.ctxt;
  } else if (word == "msgid" && cur_.at.line == 0) {
    cur_.at = {number, 1};
    to = &cur_.id;
  } else if (word == "msgid_plural" && cur_.at.line != 0 && !hasStr_) {
    to = &cur_.plural;
  } else if (word.compare(0, 6, "msgstr") == 0 && cur_.at.line != 0) {
    int form = 0;
    if (word != "msgstr") {
      char *stop = nullptr;
      long n = word.size() > 8 && word[6] == '[' ? strtol(word.c_str() + 7, &stop, 10) : -1;
      // "msgstr[2]" has nine characters and leaves stop at "]", giving form 2; "msgstr[]" has
      // eight and gets -1. The test of n comes first, and stop is still null when strtol was not
      // called.
      if (n < 0 || n > 99 || stop == nullptr || strcmp(stop, "]") != 0) {
        problem(number, 0, "'" + word + "' is not a msgstr keyword");
        return;
      }
      form = static_cast<int>(n);
    }
    hasStr_ = true;
    to = &cur_.strs[form];
  } else {
    const bool known = word == "msgctxt" || word == "msgid" || word == "msgid_plural" ||
                       word.compare(0, 6, "msgstr") == 0;
    problem(number, 0, known ? "'" + word + "' is out of place" : "unknown keyword '" + word + "'");
    // Continuation lines after a refused keyword must not be added to the field before it.
    field_ = nullptr;
    return;
  }
  // Set even if the string on this line turns out bad, so that its continuation lines are not
  // reported as lacking a keyword.
  field_ = to;
  readString(text, rest, number, to);
}

void PoParser::line(const std::string &raw, uint32_t number) {
  std::string text = raw;
  if (!text.empty() && text.back() == '\r') text.pop_back();
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) {
    finish();
    return;
  }
  // Skipped before the general comment case, so such a line neither ends the entry nor adds a
  // note.
  if (text.compare(first, 2, "#~") == 0) return;  // obsolete entries
  if (text[first] == '#') {
    // A comment after the msgid belongs to the next entry; comments before it gather in the
    // current one.
    if (cur_.at.line != 0) finish();
    comment(text.substr(first));
    return;
  }
  if (text[first] == '"') {
    if (field_ == nullptr) {
      problem(number, first, "a continuation string without a keyword");
      return;
    }
    readString(text, first, number, field_);
    return;
  }
  keyword(text.substr(first), number);
}

// "name: value" of the header, or "".
std::string headerField(const std::string &header, const std::string &name) {
  size_t p = 0;
  while (p < header.size()) {
    size_t end = header.find('\n', p);
    if (end == std::string::npos) end = header.size();
    std::string l = header.substr(p, end - p);
    // The colon is part of the comparison, so "Language" does not match a "Language-Team:" line.
    // Case matters.
    if (l.compare(0, name.size() + 1, name + ":") == 0) {
      std::string v = l.substr(name.size() + 1);
      v.erase(0, v.find_first_not_of(" \t"));
      v.erase(v.find_last_not_of(" \t\r") + 1);
      return v;
    }
    p = end + 1;
  }
  return std::string();
}

std::string charsetOf(const std::string &header) {
  std::string type = headerField(header, "Content-Type");
  size_t p = type.find("charset=");
  if (p == std::string::npos) return std::string();
  std::string cs = type.substr(p + 8);
  // "text/plain; charset=ISO-8859-1" gives "ISO-8859-1"; without a space or semicolon the rest of
  // the line is taken.
  return cs.substr(0, cs.find_first_of(" ;"));
}

bool isUtf8Name(const std::string &cs) {
  // "CHARSET" is what gettext's templates hold until someone fills the header in, so it counts as
  // no charset named.
  return cs.empty() || cs == "CHARSET" || strcasecmp(cs.c_str(), "UTF-8") == 0 ||
         strcasecmp(cs.c_str(), "UTF8") == 0;
}

// Converts text from charset to UTF-8 in place.
bool toUtf8(const std::string &charset, std::string *text) {
  if (text->empty()) return true;
  // A UTF-8 character takes at most four bytes, so four per input byte are enough. length goes in
  // as the room in buf and is used afterwards as the size of the result.
  std::vector<char> buf(4 * text->size() + 1);
  size_t length = buf.size();
  if (GTMultiByteToUTF8(charset.c_str(), 0, 0, text->c_str(), &length, buf.data()) != GT_SUCCESS)
    return false;
  text->assign(buf.data(), length);
  return true;
}

bool convertEntry(const std::string &charset, Entry *e) {
  // Conversion is in place and stops at the first failure, so a failed entry may be half converted
  // and must be dropped, as readPo does.
  bool ok = toUtf8(charset, &e->ctxt) && toUtf8(charset, &e->id) && toUtf8(charset, &e->plural);
  for (auto &s : e->strs) ok = ok && toUtf8(charset, &s.second);
  for (std::string &n : e->notes) ok = ok && toUtf8(charset, &n);
  return ok;
}

// The id: a context that is a number alone (glot's exports) is the message
// number; otherwise context and msgid joined by EOT, as gettext does.
std::string entryId(const Entry &e) {
  if (!e.hasCtxt) return e.id;
  uint32_t n;
  // A context of "7" gives the id "7" whatever the msgid; "07" is not a message number and is
  // joined with the msgid.
  if (numericId(e.ctxt, &n)) return e.ctxt;
  return e.ctxt + '\x04' + e.id;
}

// Language, and "PACKAGE VERSION" of Project-Id-Version unless glot's own
// exports name the product exactly.
void readHeader(const Entry &h, Document *doc) {
  // at(0) throws if form 0 is absent; readPo checks for it before the call.
  const std::string &text = h.strs.at(0);
  doc->targetLanguage = headerField(text, "Language");
  std::string project = headerField(text, "Project-Id-Version");
  // The last space splits the two, so "My App 2.1" gives "My App" and "2.1". Without a space the
  // whole is the name and the version is left as it was.
  size_t space = project.rfind(' ');
  doc->productName = project.substr(0, space);
  if (space != std::string::npos) doc->productVersion = project.substr(space + 1);
  if (text.find("\nX-Glot-Product-Name:") == std::string::npos) return;
  doc->productName = headerField(text, "X-Glot-Product-Name");
  doc->productVersion = headerField(text, "X-Glot-Product-Version");
}

}  // namespace

// Parses everything before making units, because the charset that applies to all entries stands in
// one of them. Problems in single entries are added to p and the other entries still go to doc.
void readPo(const std::string &data, const ReadOptions &o, Document *doc, Problems *p) {
  PoParser parser(p);
  uint32_t number = 0;
  // The test is <= so that empty data and a missing final newline work; data ending in a newline
  // gives one more empty line, which does no harm.
  for (size_t pos = 0; pos <= data.size();) {
    size_t end = data.find('\n', pos);
    if (end == std::string::npos) end = data.size();
    parser.line(data.substr(pos, end - pos), ++number);
    pos = end + 1;
  }
  parser.finish();
  std::string charset;
  Place headerAt;
  for (const Entry &e : parser.entries)
    if (!e.hasCtxt && e.id.empty() && e.strs.count(0) != 0) {
      charset = charsetOf(e.strs.at(0));
      headerAt = e.at;
      readHeader(e, doc);
    }
  // From here on an empty charset means that the text is taken as UTF-8 and only checked.
  if (isUtf8Name(charset)) charset.clear();
  // Converting one letter shows whether the charset is known, so an unknown one is reported once
  // at the header and not for each entry.
  std::string probe = "a";
  if (!charset.empty() && !toUtf8(charset, &probe)) {
    p->add(headerAt, "unknown charset '" + charset + "'");
    return;
  }
  // A copy, since the conversion and strs[0] below change the entry; strs[0] adds an empty form 0
  // where only other forms were given.
  for (Entry e : parser.entries) {
    if (!e.hasCtxt && e.id.empty()) continue;  // the header
    if (!charset.empty() && !convertEntry(charset, &e)) {
      p->add(e.at, "the text does not convert from charset " + charset);
      continue;
    }
    if (charset.empty() && !validUtf8(e.ctxt + e.id + e.strs[0])) {
      p->add(e.at, "the text is not UTF-8 (the header names no other charset)");
      continue;
    }
    // Comes after the encoding checks, so bad text in a fuzzy entry is reported even when the
    // entry is left out.
    if (e.fuzzy && !o.fuzzy) continue;
    Unit u;
    u.id = entryId(e);
    u.at = e.at;
    u.notes = e.notes;
    const TextSyntax syntax = e.glot ? TextSyntax::positional : TextSyntax::printf;
    appendText(&u.source, e.id, syntax);
    appendText(&u.target, e.strs[0], syntax);
    // An empty msgstr is how PO marks an untranslated entry.
    u.hasTarget = !e.strs[0].empty();
    // Only form 0 becomes the target; the id is listed so that the caller can tell which units had
    // plurals.
    if (!e.plural.empty()) doc->plurals.push_back(u.id);
    doc->units.push_back(std::move(u));
  }
}

}  // namespace cli
