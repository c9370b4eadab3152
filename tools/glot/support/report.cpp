// Diagnostics on standard error, every library result with its name.
#include "cli.h"

namespace cli {

const char *codeDescription(int32_t code) { return glot::error_text(code); }

// Callers put this behind the description: a code -7 named X gives "X, -7".
std::string codeText(int32_t code) { return std::string(GTErrorName(code)) + ", " + std::to_string(code); }

// Returns exitFailure so that a caller can print and leave in one return statement. An empty where
// drops its prefix and colon.
int fail(const std::string &where, const std::string &text) {
  if (where.empty())
    fprintf(stderr, "glot: %s\n", text.c_str());
  else
    fprintf(stderr, "glot: %s: %s\n", where.c_str(), text.c_str());
  return exitFailure;
}

// Goes through fail, so the line reads "glot: WHERE: DESCRIPTION (NAME, NUMBER)" and the status is
// exitFailure.
int failCode(const std::string &where, int32_t code) {
  return fail(where, std::string(codeDescription(code)) + " (" + codeText(code) + ")");
}

void warn(const std::string &text) { fprintf(stderr, "glot: warning: %s\n", text.c_str()); }

int usage(const char *command, const std::string &text) {
  // Without a command the hint points at the general help.
  if (command == nullptr) {
    fprintf(stderr, "glot: %s\nTry 'glot --help'.\n", text.c_str());
  } else {
    fprintf(stderr, "glot %s: %s\nTry 'glot %s --help'.\n", command, text.c_str(), command);
  }
  return exitUsage;
}

}  // namespace cli
