// glot compile: writes the compiled form of a catalog. The new file is
// written beside the target and renamed over it, so a process that has
// the old one mapped keeps reading intact pages.
#include <cstring>

#include "support/cli.h"
#include "support/files.h"

namespace cli {

namespace {

// NAME.xlf (or .xliff) becomes NAME.gcat, NAME.raw.gcat for the raw form;
// any other name gets the suffix appended.
std::string defaultOutput(const std::string &source, bool raw) {
  std::string base = source;
  for (const char *ext : {".xlf", ".xliff"}) {
    size_t n = strlen(ext);
    if (base.size() > n && base.compare(base.size() - n, n, ext) == 0) {
      base.resize(base.size() - n);
      break;
    }
  }
  return base + (raw ? ".raw.gcat" : ".gcat");
}

// The compiled image; on failure prints why and returns false.
bool compileImage(const std::string &source, bool raw, std::string *image) {
  int32_t rc = fillBuffer(
      [&](void *out, size_t *size) { return GTCompileMessages(source.c_str(), raw, out, size); }, image);
  if (rc == GT_SUCCESS) return true;
  GTCheckReport r{};
  if (GTCheckMessageFile(source.c_str(), raw, &r) == rc && r.reason[0] != '\0') {
    std::string where = source;
    if (r.line != 0) where += ":" + std::to_string(r.line) + ":" + std::to_string(r.column);
    fail(where, std::string(r.reason) + " (" + codeText(rc) + ")");
  } else {
    failCode(source, rc);
  }
  return false;
}

}  // namespace

int cmdCompile(int argc, char **argv) {
  ParsedArgs a;
  if (!parseArgs("compile", argc, argv, 1, {{"output", 'o', true}, {"raw", 0, false}}, &a))
    return exitUsage;
  if (a.operands.size() != 1) return usage("compile", "exactly one catalog is needed");
  const std::string &source = a.operands[0];
  bool raw = a.has("raw");
  std::string target = a.value("output", defaultOutput(source, raw));
  glot::Library library;
  if (!library.ok()) return failCode("", library.code());
  std::string image;
  if (!compileImage(source, raw, &image)) return exitFailure;
  std::string why;
  if (!replaceFile(target, image.data(), image.size(), &why)) return fail(target, why);
  return exitOk;
}

}  // namespace cli
