// glot import: a bilingual file (XLIFF 1.2, XLIFF 2.0, gettext PO) in,
// a catalog in the loader's dialect out.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "interchange/bilingual.h"
#include "support/cli.h"
#include "support/files.h"

namespace cli {

namespace {

// Larger inputs are refused before they are read whole.
constexpr std::streamoff maxInput = std::streamoff{1} << 28;

bool readFile(const std::string &path, std::string *data, std::string *why) {
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  if (!f) {
    *why = strerror(errno);
    return false;
  }
  // The stream was opened at its end, so this position is the file's size. It is checked before
  // the resize so that an oversized input allocates nothing; exactly 268435456 bytes (1 << 28)
  // still pass.
  std::streamoff size = f.tellg();
  if (size < 0 || size > maxInput) {
    *why = "the file is too large";
    return false;
  }
  data->resize(static_cast<size_t>(size));
  f.seekg(0);
  if (!f.read(&(*data)[0], size)) {
    *why = "cannot read the file";
    return false;
  }
  return true;
}

// XML starts with "<" after an optional byte order mark and white space,
// or with a UTF-16 byte order mark.
bool looksLikeXml(const std::string &data) {
  if (data.compare(0, 2, "\xFF\xFE") == 0 || data.compare(0, 2, "\xFE\xFF") == 0) return true;  // UTF-16
  size_t i = data.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  i = data.find_first_not_of(" \t\r\n", i);
  return i != std::string::npos && data[i] == '<';
}

// A language tag as the loader stores it: "ll" or "ll-RR". A script
// subtag ("zh-Hans-CN") and variants are dropped; "_" and "-" both
// separate; "@euro" and ".UTF-8" of PO languages are cut off.
bool catalogLanguage(std::string tag, std::string *out) {
  tag = tag.substr(0, tag.find_first_of("@."));
  std::vector<std::string> parts;
  std::string cur;
  // The added "-" closes the last part, so parts has at least one element and parts[0] below is
  // valid even for an empty tag. "zh_Hans_CN" splits into "zh", "Hans" and "CN".
  for (char c : tag + "-") {
    if (c == '-' || c == '_') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  auto letters = [](const std::string &s, size_t n) {
    return s.size() == n && std::all_of(s.begin(), s.end(), [](char c) { return isalpha(static_cast<unsigned char>(c)) != 0; });
  };
  if (!letters(parts[0], 2)) return false;
  std::string r;
  for (char c : parts[0]) r += static_cast<char>(tolower(static_cast<unsigned char>(c)));
  size_t next = 1;
  // Stepping over "Hans" in "zh-Hans-CN" moves next from 1 to 2, so the region test sees "CN" and
  // the result is "zh-CN". Parts after a region are ignored. Without a region, a four-character
  // part is dropped, so "de-1996" gives "de", and a non-empty part of another length refuses the
  // tag with out unchanged.
  if (next < parts.size() && letters(parts[next], 4)) ++next;
  if (next < parts.size() && letters(parts[next], 2)) {
    r += '-';
    for (char c : parts[next]) r += static_cast<char>(toupper(static_cast<unsigned char>(c)));
  } else if (next < parts.size() && !parts[next].empty() && parts[next].size() != 4) {
    return false;  // a region glot cannot store, such as "419"
  }
  *out = r;
  return true;
}

struct ImportJob {
  std::string input, output, idsPath;
  ReadOptions read;
  std::string lang, productName, productVersion;
};

std::string unitName(const Unit &u) { return "unit '" + cEscape(u.id) + "'"; }

// The chosen text of a unit: its target unless --source or it has none.
const Segment &chosen(const Unit &u, const ImportJob &job) {
  return job.read.useSource || !u.hasTarget ? u.source : u.target;
}

void checkDuplicates(const Document &doc, Problems *p) {
  std::map<std::string, uint32_t> seen;
  for (const Unit &u : doc.units) {
    auto it = seen.find(u.id);
    if (it != seen.end())
      p->add(u.at, "duplicate id '" + cEscape(u.id) + "' (first at line " + std::to_string(it->second) + ")");
    else
      seen[u.id] = u.at.line;
  }
}

// Whether a catalog can hold text: the writer's verdict on it alone.
bool catalogHolds(const std::string &text) {
  static const GTCatalogHeader probe = {"en", "-", "-"};
  const GTCatalogMessage m = {1, text.c_str(), nullptr, 0};
  size_t size = 0;
  // A NUL is looked for first because c_str() would end there and hide the rest from the writer.
  // No buffer is offered, so a complaint about its size still counts as acceptance;
  // GT_ERR_BAD_ARGUMENT alone rejects the text.
  return text.find('\0') == std::string::npos &&
         GTWriteMessages(&probe, &m, 1, nullptr, &size) != GT_ERR_BAD_ARGUMENT;
}

// Positions, then what the engine and the catalog's XML make of the text.
void checkUnit(Unit *u, const ImportJob &job, Problems *p) {
  // numberUnit() works on the unit itself, and messagesOf() later builds the catalog text from the
  // same units, so this check has to come before it. After a mismatch the positions cannot be
  // relied on, and the checks below would add follow-on errors.
  const std::vector<std::string> mismatches = numberUnit(u, !job.read.useSource);
  for (const std::string &why : mismatches) p->add(u->at, unitName(*u) + ": " + why);
  if (!mismatches.empty()) return;
  const Segment &text = chosen(*u, job);
  // Runs are checked one by one because the joined message no longer shows where its text came
  // from: a value holding two conversions might form part of an acceptable format.
  for (const Run &r : text) {
    if (r.kind == Run::literal && !catalogHolds(r.text))
      p->add(u->at, unitName(*u) + ": a control character that a catalog cannot hold");
    if (r.kind == Run::value && !oneConversion(r.conv))
      p->add(u->at, unitName(*u) + ": " + r.text + " holds \"" + cEscape(r.conv) + "\", not one conversion");
  }
  GTFormatCheck fc{};
  const std::string message = messageText(text);
  if (GTCheckFormat(message.c_str(), nullptr, &fc) != GT_SUCCESS)
    p->add(u->at, unitName(*u) + ": the message \"" + cEscape(message) + "\" is refused: " + fc.text);
}

// Message numbers: numeric ids are kept, the others come from the map.
std::vector<uint32_t> numberUnits(const Document &doc, const ImportJob &job, IdMap *map, Problems *p) {
  // Zero marks a unit without a number. The first pass must finish before the second hands out
  // numbers, since floor has to be the highest numeric id: for ids "5", "greet" and "9", a new
  // number for "greet" is requested with floor 9, not 5.
  std::vector<uint32_t> numbers(doc.units.size(), 0);
  uint32_t floor = 0;
  for (size_t i = 0; i < doc.units.size(); ++i) {
    if (!numericId(doc.units[i].id, &numbers[i])) continue;
    floor = std::max(floor, numbers[i]);
    // The map may already have given this number to another id; accepting both would let two
    // messages claim one number.
    const std::string *other = map->idOf(numbers[i]);
    if (other != nullptr && *other != doc.units[i].id)
      p->add(doc.units[i].at, "conflict: id " + doc.units[i].id + " is a message number, and the id map " +
                                  job.idsPath + " gives it to '" + cEscape(*other) + "'");
  }
  for (size_t i = 0; i < doc.units.size(); ++i) {
    const Unit &u = doc.units[i];
    if (numbers[i] != 0) continue;
    if (job.idsPath.empty()) {
      p->add(u.at, unitName(u) + " has no numeric id; give an id map with --ids MAP");
      continue;
    }
    // An id already in the map keeps its number, so repeated imports with the same map agree;
    // add() is reached for new ids. Zero means unknown from find() and exhausted from add().
    numbers[i] = map->find(u.id);
    if (numbers[i] == 0) numbers[i] = map->add(u.id, floor);
    if (numbers[i] == 0) p->add(u.at, unitName(u) + ": no message number is left");
  }
  return numbers;
}

// One message of the catalog to write.
struct Entry {
  uint32_t number;
  std::string text;  // as the loader will hold it
  std::vector<std::string> notes;
};

std::vector<Entry> messagesOf(const Document &doc, const std::vector<uint32_t> &numbers, const ImportJob &job) {
  std::vector<Entry> ms;
  for (size_t i = 0; i < doc.units.size(); ++i) {
    const Unit &u = doc.units[i];
    Entry m{numbers[i], messageText(chosen(u, job)), {}};
    uint32_t n;
    // The catalog stores messages by number, so a unit numbered through the map would lose its
    // textual id; it is kept as a note ahead of the unit's own notes.
    if (!numericId(u.id, &n)) m.notes.push_back("id: " + cEscape(u.id));
    m.notes.insert(m.notes.end(), u.notes.begin(), u.notes.end());
    ms.push_back(std::move(m));
  }
  std::sort(ms.begin(), ms.end(), [](const Entry &a, const Entry &b) { return a.number < b.number; });
  return ms;
}

// The catalog's bytes, written by the library.
int32_t catalogBytes(const GTCatalogHeader &h, const std::vector<Entry> &entries, std::string *out) {
  // The message structs hold pointers into entries and notes, so neither may change or go away
  // before the writer returns.
  std::vector<std::vector<const char *>> notes(entries.size());
  std::vector<GTCatalogMessage> ms;
  for (size_t i = 0; i < entries.size(); ++i) {
    for (const std::string &n : entries[i].notes) notes[i].push_back(n.c_str());
    ms.push_back({entries[i].number, entries[i].text.c_str(), notes[i].data(), notes[i].size()});
  }
  return fillBuffer([&](void *buf, size_t *size) { return GTWriteMessages(&h, ms.data(), ms.size(), buf, size); },
                    out);
}

// Runs once no problems remain; its output goes to stderr and does not change the exit status.
// Missing targets matter just without --source, where chosen() falls back to the source text.
void warn(const ImportJob &job, const Document &doc) {
  size_t missing = 0;
  for (const Unit &u : doc.units) missing += u.hasTarget ? 0 : 1;
  if (!job.read.useSource && missing > 0)
    fprintf(stderr, "%s: warning: %zu %s no target; the source text is used\n", job.input.c_str(), missing,
            missing == 1 ? "unit has" : "units have");
  if (doc.plurals.empty()) return;
  std::string names;
  for (const std::string &id : doc.plurals) names += (names.empty() ? "'" : ", '") + cEscape(id) + "'";
  fprintf(stderr, "%s: warning: plural entries imported as their first form: %s\n", job.input.c_str(),
          names.c_str());
}

std::string languageOf(const ImportJob &job, const Document &doc, Problems *p) {
  // --lang comes first, then the target language, or the source language with --source or when no
  // target language is named. An input from "en" to "de" gives "de", and "en" with --source. On
  // failure the result is empty and the recorded problem stops the import.
  std::string tag = job.lang;
  if (tag.empty()) tag = job.read.useSource || doc.targetLanguage.empty() ? doc.sourceLanguage : doc.targetLanguage;
  std::string lang;
  if (tag.empty())
    p->add(Place(), "the input names no language; give one with --lang");
  else if (!catalogLanguage(tag, &lang))
    p->add(Place(), "language '" + tag + "' cannot be stored as \"ll\" or \"ll-RR\"; give one with --lang");
  return lang;
}

// The catalog written must load as written.
bool verifyCatalog(const std::string &path, std::string *why) {
  GTCheckReport r{};
  if (GTCheckMessageFile(path.c_str(), false, &r) == GT_SUCCESS) return true;
  *why = "the written catalog fails its check at line " + std::to_string(r.line) + ": " + r.reason;
  return false;
}

int runImport(const ImportJob &job) {
  std::string data, why;
  if (!readFile(job.input, &data, &why)) return fail(job.input, why);
  Problems problems(job.input), mapProblems(job.idsPath);
  Document doc;
  const bool xml = looksLikeXml(data);
  if (xml) readXliff(data, job.read, &doc, &problems);
  else readPo(data, job.read, &doc, &problems);
  if (xml && !job.read.file.empty() && doc.files == 0)
    problems.add(Place(), "no file element has original=\"" + job.read.file + "\"");
  if (!problems.empty() && doc.units.empty()) {
    problems.print();  // nothing was read: no more to say
    return exitFailure;
  }
  const std::string language = languageOf(job, doc, &problems);
  checkDuplicates(doc, &problems);
  for (Unit &u : doc.units) checkUnit(&u, job, &problems);
  IdMap map;
  if (!job.idsPath.empty()) map.load(job.idsPath, &mapProblems);
  std::vector<uint32_t> numbers = numberUnits(doc, job, &map, &problems);
  // Last gate before anything is written. If some units were read, earlier problems did not end
  // the run, so reading, language, duplicates, units and id map are reported together.
  if (!problems.empty() || !mapProblems.empty()) {
    problems.print();
    mapProblems.print();
    return exitFailure;
  }
  warn(job, doc);
  const std::string productName =
      !job.productName.empty() ? job.productName : !doc.productName.empty() ? doc.productName : "0";
  const std::string productVersion =
      !job.productVersion.empty() ? job.productVersion : !doc.productVersion.empty() ? doc.productVersion : "0";
  const GTCatalogHeader h = {language.c_str(), productName.c_str(), productVersion.c_str()};
  std::string catalog;
  // The texts passed their checks above, so a refusal is the header's.
  if (int32_t rc = catalogBytes(h, messagesOf(doc, numbers, job), &catalog)) {
    if (rc != GT_ERR_BAD_ARGUMENT) return failCode(job.output, rc);
    return fail(job.output, "the product name or version holds a character that a catalog cannot hold");
  }
  PendingFile out(job.output), ids(job.idsPath);
  // The order protects the pair of files. The catalog is verified in its temporary file, so one
  // that fails is not committed. The id map is committed before the catalog: if saving it fails,
  // no catalog with unrecorded numbers appears; if the last commit fails instead, the map merely
  // holds numbers that the next run finds again.
  if (!out.write(catalog, &why) || !verifyCatalog(out.temporary(), &why)) return fail(job.output, why);
  if (map.changed() && (!ids.write(map.text(), &why) || !ids.commit(&why))) return fail(job.idsPath, why);
  if (!out.commit(&why)) return fail(job.output, why);
  return exitOk;
}

}  // namespace

int cmdImport(int argc, char **argv) {
  ParsedArgs a;
  if (!parseArgs("import", argc, argv, 1,
                 {{"lang", 0, true}, {"source", 0, false}, {"ids", 0, true}, {"product-name", 0, true},
                  {"product-version", 0, true}, {"fuzzy", 0, false}, {"file", 0, true}, {"output", 'o', true}},
                 &a))
    return exitUsage;
  if (a.operands.size() != 1) return usage("import", "exactly one input file is needed");
  if (!a.has("output")) return usage("import", "no output given (-o OUT)");
  ImportJob job;
  job.input = a.operands[0];
  job.output = a.value("output");
  job.idsPath = a.value("ids");
  job.read.useSource = a.has("source");
  job.read.fuzzy = a.has("fuzzy");
  job.read.file = a.value("file");
  job.lang = a.value("lang");
  job.productName = a.value("product-name");
  job.productVersion = a.value("product-version");
  // An empty idsPath means "no map" to runImport(), so without this test an explicitly empty --ids
  // would be silently ignored.
  if (a.has("ids") && job.idsPath.empty()) return usage("import", "--ids needs a file name");
  glot::Library library;
  if (!library.ok()) return failCode("", library.code());
  return runImport(job);
}

}  // namespace cli
