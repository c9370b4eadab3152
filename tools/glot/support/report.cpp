// Diagnostics on standard error, every library result with its name.
#include "cli.h"
#include "zed.h"

namespace cli {

namespace {

struct Description {
  int32_t code;
  const char *name;  // null: the library's GTErrorName
  const char *text;
};

#define CLI_DESCRIPTION_ROW_(name, value, text) {value, nullptr, text},
// The library's codes, then the platform layer's, which the message-file
// functions pass through unchanged and GTErrorName does not know.
constexpr Description descriptions[] = {
    GT_ERROR_LIST(CLI_DESCRIPTION_ROW_)
    {ZED_ERR_ACCESS, "ZED_ERR_ACCESS", "permission denied"},
    {ZED_ERR_NOT_FOUND, "ZED_ERR_NOT_FOUND", "no such file"},
    {ZED_ERR_NOT_FILE, "ZED_ERR_NOT_FILE", "not a regular file"},
    {ZED_ERR_EOF, "ZED_ERR_EOF", "unexpected end of file"},
    {ZED_ERR_IO, "ZED_ERR_IO", "read error"},
    {ZED_ERR_BAD_ARG, "ZED_ERR_BAD_ARG", "bad argument to the platform layer"},
    {ZED_ERR_NO_MEMORY, "ZED_ERR_NO_MEMORY", "out of memory"},
};
#undef CLI_DESCRIPTION_ROW_

const Description *find(int32_t code) {
  for (const Description &d : descriptions)
    if (d.code == code) return &d;
  return nullptr;
}

}  // namespace

const char *codeDescription(int32_t code) {
  const Description *d = find(code);
  return d != nullptr ? d->text : "error";
}

std::string codeText(int32_t code) {
  const Description *d = find(code);
  const char *name = d != nullptr && d->name != nullptr ? d->name : GTErrorName(code);
  return std::string(name) + ", " + std::to_string(code);
}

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
