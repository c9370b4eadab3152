// glot export: a base catalog and its translation out as one bilingual
// file for translators.
#include "interchange/bilingual.h"
#include "support/cli.h"
#include "support/files.h"

namespace cli {

namespace {

// The country is joined with a hyphen when there is one: language "de" with country "CH" gives
// "de-CH", while an empty country gives plain "de".
std::string languageOf(const MessageTable *t) {
  std::string tag = t->language;
  if (t->country[0] != 0) tag += std::string("-") + t->country;
  return tag;
}

// The runs of message n, or false after printing why the engine refuses it.
bool runsOf(const std::string &path, uint32_t n, const char *text, Segment *out) {
  if (int32_t rc = splitMessage(text, out)) {
    failCode(path + ": message " + std::to_string(n), rc);
    return false;
  }
  return true;
}

// Reports a message its catalog's lookup refuses; false.
bool failRefused(const std::string &path, uint32_t n, int32_t rc) {
  failCode(path + ": message " + std::to_string(n), rc);
  return false;
}

// Pairs messages by number, walking the base catalog from 1 to its count. A refusal is printed and
// the walk goes on, so one run shows the problems of both catalogs. The result is then false, and
// the caller must not export ms.
bool collect(const std::string &basePath, const glot::Catalog &base, const std::string &transPath,
             const glot::Catalog &trans, std::vector<ExportMessage> *ms) {
  bool ok = true;
  for (uint32_t n = 1; n <= base.table()->msgCount; ++n) {
    int32_t refused;
    const char *text = base.text(n, &refused);
    if (refused != GT_SUCCESS) ok = failRefused(basePath, n, refused);
    // A null text leaves a gap: a base with messages 1, 2 and 5 exports three messages that keep
    // those numbers.
    if (text == nullptr) continue;
    ExportMessage m;
    m.number = n;
    // The call must stand left of &&: after an earlier failure, a leading ok would short-circuit
    // it and leave m.source unfilled and its problem unreported.
    ok = runsOf(basePath, n, text, &m.source) && ok;
    const char *translated = trans.text(n, &refused);
    if (refused != GT_SUCCESS) ok = failRefused(transPath, n, refused);
    m.hasTarget = translated != nullptr;
    if (m.hasTarget) ok = runsOf(transPath, n, translated, &m.target) && ok;
    ms->push_back(std::move(m));
  }
  // A translation whose number has no base text cannot be paired, so it gets a warning and leaves
  // the result alone. The null test covers a run without a translation.
  for (uint32_t n = 1; trans.table() != nullptr && n <= trans.table()->msgCount; ++n)
    if (trans.text(n) != nullptr && base.text(n) == nullptr)
      fprintf(stderr, "%s: warning: message %u is not in the base catalog; it is left out\n", transPath.c_str(), n);
  return ok;
}

int writeOut(const std::string &path, const std::string &text) {
  if (path.empty() || path == "-") {
    putBytes(stdout, text.data(), text.size());
    return exitOk;
  }
  std::string why;
  if (!replaceFile(path, text.data(), text.size(), &why)) return fail(path, why);
  return exitOk;
}

}  // namespace

int cmdExport(int argc, char **argv) {
  ParsedArgs a;
  if (!parseArgs("export", argc, argv, 1,
                 {{"base", 0, true}, {"lang", 0, true}, {"po", 0, false}, {"output", 'o', true}}, &a))
    return exitUsage;
  if (!a.has("base")) return usage("export", "no base catalog given (--base BASE)");
  if (a.operands.size() > 1) return usage("export", "at most one translation");
  glot::Library library;
  if (!library.ok()) return failCode("", library.code());
  const std::string basePath = a.value("base");
  const std::string transPath = a.operands.empty() ? std::string() : a.operands[0];
  glot::Catalog base, trans;
  if (glot::Status st = base.load(basePath.c_str()); !st) return failCode(basePath, st.code());
  if (!transPath.empty())
    if (glot::Status st = trans.load(transPath.c_str()); !st) return failCode(transPath, st.code());

  ExportHeader h;
  h.productName = base.table()->productName;
  h.productVersion = base.table()->productVersion;
  h.sourceLanguage = languageOf(base.table());
  // --lang wins over the translation's own tag, and with neither the target language stays empty.
  // trans.table() is read just when a path was given, and so was loaded above.
  h.targetLanguage = a.has("lang") ? a.value("lang") : transPath.empty() ? std::string() : languageOf(trans.table());
  std::vector<ExportMessage> ms;
  if (!collect(basePath, base, transPath, trans, &ms)) return exitFailure;
  return writeOut(a.value("output"), a.has("po") ? exportPo(h, ms) : exportXliff(h, ms));
}

}  // namespace cli
