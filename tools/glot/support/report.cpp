// Diagnostics on standard error, every library result with its name.
#include "cli.h"

namespace cli {

namespace {

struct Description {
  int32_t code;
  const char *text;
};

#define CLI_DESCRIPTION_ROW_(name, value, text) {value, text},
// The library's codes, then the platform layer's, which the message-file
// functions pass through unchanged.
constexpr Description descriptions[] = {GT_ERROR_LIST(CLI_DESCRIPTION_ROW_)
                                            GT_PLATFORM_ERROR_LIST(CLI_DESCRIPTION_ROW_)};
#undef CLI_DESCRIPTION_ROW_

}  // namespace

const char *codeDescription(int32_t code) {
  for (const Description &d : descriptions)
    if (d.code == code) return d.text;
  return "error";
}

std::string codeText(int32_t code) { return std::string(GTErrorName(code)) + ", " + std::to_string(code); }

int fail(const std::string &where, const std::string &text) {
  if (where.empty())
    fprintf(stderr, "glot: %s\n", text.c_str());
  else
    fprintf(stderr, "glot: %s: %s\n", where.c_str(), text.c_str());
  return exitFailure;
}

int failCode(const std::string &where, int32_t code) {
  return fail(where, std::string(codeDescription(code)) + " (" + codeText(code) + ")");
}

void warn(const std::string &text) { fprintf(stderr, "glot: warning: %s\n", text.c_str()); }

int usage(const char *command, const std::string &text) {
  if (command == nullptr) {
    fprintf(stderr, "glot: %s\nTry 'glot --help'.\n", text.c_str());
  } else {
    fprintf(stderr, "glot %s: %s\nTry 'glot %s --help'.\n", command, text.c_str(), command);
  }
  return exitUsage;
}

}  // namespace cli
