// Shared pieces of the glot command-line tool. The tool uses only the
// public interface of libglot (glot.h and glot.hpp), and ICU directly for
// convert (stream.h, list.cpp).
#ifndef GLOT_CLI_H
#define GLOT_CLI_H

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "glot.h"
#include "glot.hpp"

namespace cli {

// Exit statuses.
constexpr int exitOk = 0;
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

// ---- diagnostics (report.cpp) ------------------------------------------

// "NAME, CODE" of a library result, e.g. "GT_ERR_BAD_MSG_FILE, -7996".
std::string codeText(int32_t code);
// The short description of a result code from the library's list, or
// "error" for a code outside it.
const char *codeDescription(int32_t code);
// Prints "glot: WHERE: DESCRIPTION (NAME, CODE)" on standard error and
// returns exitFailure. An empty where is left out.
int failCode(const std::string &where, int32_t code);
// Prints "glot: warning: TEXT" on standard error.
void warn(const std::string &text);
// Prints "glot: WHERE: TEXT" on standard error and returns exitFailure.
int fail(const std::string &where, const std::string &text);
// Prints "glot CMD: TEXT" and a hint on standard error; returns exitUsage.
int usage(const char *command, const std::string &text);

// ---- options (options.cpp) ---------------------------------------------

struct OptionSpec {
  const char *longName;  // without the leading "--"
  char shortName;        // 0 for none
  bool takesValue;
  bool valueOptional = false;  // without takesValue: a value only as --name=VALUE
};

// The options found and the operands left. Options end at "--" and, unless
// anywhere is set, at the first operand (so that negative numbers and
// formats starting with '-' can follow it).
struct ParsedArgs {
  std::vector<std::pair<std::string, std::string>> options;  // long name, value
  std::vector<std::string> operands;
  bool has(const char *name) const;
  // The last value given for name, or def.
  std::string value(const char *name, const std::string &def = std::string()) const;
};

// Parses argv[first..argc). On an unknown or incomplete option prints a
// usage message for command and returns false.
bool parseArgs(const char *command, int argc, char **argv, int first,
               const std::vector<OptionSpec> &specs, ParsedArgs *out, bool anywhere = true);

// ---- the library (library.cpp) -------------------------------------------
//
// The guards over the library and a loaded catalog are glot.hpp's
// glot::Library and glot::Catalog.

// Reports a failed load as "glot: PATH:LINE:COL: reason (NAME, CODE)",
// with as much of the place as the catalog check finds; returns
// exitFailure.
int failLoad(const glot::LoadStatus &st);

// Calls a library function that fills a buffer with the size convention
// of GTCompileMessages (room in, bytes out, GT_ERR_BUFFER_TOO_SMALL with
// the bytes needed), with a buffer of the size it asks for; on success
// the bytes are in *out.
int32_t fillBuffer(const std::function<int32_t(void *out, size_t *size)> &call, std::string *out);

// A format's problem as GTCheckFormat reports it, in words, with the character it is at when
// the problem has a place: "character 3: the conversion names no known
// form 'q'".
std::string formatProblem(const char *format, const GTFormatCheck &check);

// ---- text output (output.cpp) ------------------------------------------

// Writes UCS-2 and UTF-8 text to a stream in one code page, in pieces,
// so that no copy of a long text is made whole.
class Output {
 public:
  // warnLoss: one warning on standard error the first time characters
  // are replaced on the way to the code page.
  explicit Output(std::string codePage, bool warnLoss = false)
      : codePage_(std::move(codePage)), warnLoss_(warnLoss) {}
  // The code page to write: name, or the locale's code set when empty.
  static std::string pick(const std::string &name);
  // GT_SUCCESS when the code page has a converter.
  int32_t check();
  int32_t ucs2(FILE *f, const GTUChar *text, size_t length) const;
  int32_t ucs2(FILE *f, const std::u16string &text) const;
  int32_t utf8(FILE *f, const std::string &text) const;
  const std::string &codePage() const { return codePage_; }

 private:
  int32_t piece(FILE *f, const GTUChar *text, size_t length) const;
  void noteLoss(const GTUChar *text, size_t length, const std::string &bytes) const;
  std::string codePage_;
  bool warnLoss_;
  bool whole_ = false;         // the code page keeps state or writes a signature
  mutable bool warned_ = false;
};

// fwrite and fputc that keep the reason (errno) of the first failed write
// of the run, for finishOutput.
void putBytes(FILE *f, const void *data, size_t size);
void putByte(FILE *f, char c);
// Ends a run with exit status status: flushes standard output and, when
// a write to it failed and was not reported yet, reports it once with its
// reason ("glot: standard output: No space left on device"); a failed
// write fails the run.
int finishOutput(int status);

// UCS-2 of a UTF-8 text; false when it does not convert.
bool toUCS2(const std::string &utf8, std::u16string *out);
// Replaces the escapes \\ \t \r \n \" as a catalog message has them
// replaced; any other backslash stays.
std::string unescape(const std::string &text);
// Writes control characters and backslashes of a message as escapes, so
// that one message is one line.
std::string escapeForDisplay(const std::string &text);

// A message number operand: decimal, 1 or more, within 32 bits.
bool parseMessageNumber(const std::string &s, uint32_t *n);

// ---- commands ----------------------------------------------------------

int cmdShow(int argc, char **argv);
int cmdCheck(int argc, char **argv);
int cmdFormat(int argc, char **argv);
int cmdPrintf(int argc, char **argv);
int cmdConvert(int argc, char **argv);
int cmdVersion(int argc, char **argv);
int cmdCompile(int argc, char **argv);
int cmdSelftest(int argc, char **argv);
int cmdImport(int argc, char **argv);
int cmdExport(int argc, char **argv);

// Prints the help of a command (or of the tool for null) on f.
void printHelp(FILE *f, const char *command);
// True when argv[first..] asks for help; prints it on standard output.
bool wantsHelp(const char *command, int argc, char **argv, int first);

}  // namespace cli

#endif  // GLOT_CLI_H
