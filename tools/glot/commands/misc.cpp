// glot version and glot selftest.
#include "support/cli.h"

namespace cli {

// Two small commands: one asks the engine for the version string of exactly one catalog, once the
// library has reported itself usable, and the other takes no operands and hands over to hello().
int cmdVersion(int argc, char **argv) {
  ParsedArgs a;
  if (!parseArgs("version", argc, argv, 1, {}, &a)) return exitUsage;
  if (a.operands.size() != 1) return usage("version", "exactly one catalog is needed");
  glot::Library library;
  if (!library.ok()) return failCode("", library.code());
  char version[GT_MSG_VERSION_MAX] = "";
  if (int32_t rc = GTGetMsgFileVer(a.operands[0].c_str(), version))
    return failLoad(glot::LoadStatus::of(a.operands[0], true, rc));
  printf("%s\n", version);
  return exitOk;
}

int cmdSelftest(int argc, char **argv) {
  ParsedArgs a;
  if (!parseArgs("selftest", argc, argv, 1, {}, &a)) return exitUsage;
  if (!a.operands.empty()) return usage("selftest", "takes no arguments");
  // Output already buffered goes out first, ahead of whatever hello() writes.
  fflush(stdout);
  hello();
  return exitOk;
}

}  // namespace cli
