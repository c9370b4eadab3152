// glot: look into message catalogs, check them, format messages and
// convert text between code pages, on libglot.
#include <clocale>
#include <cstring>
#include <exception>

#include "support/cli.h"

#ifndef GLOT_TOOL_VERSION
// Used when the build defines no version; the --version branch of run prints it.
#define GLOT_TOOL_VERSION "unknown"
#endif

namespace cli {

namespace {

// One row of the table below. The synopsis serves twice, after "Usage: " in a command's own help
// and as an entry in the general list, so its continuation lines carry their own indentation.
struct Command {
  const char *name;
  int (*run)(int argc, char **argv);  // argv[0] is the command's name
  const char *synopsis;
  const char *help;  // the lines after the synopsis
};

// The order here is the order of the general help. A row is enough to make a command known to run,
// to "glot help NAME" and to the list. Each help text ends with its own newline, because printHelp
// adds none after it.
const Command commands[] = {
    {"show", cmdShow, "glot show [--raw] [--explain] [--encoding=CP] CATALOG [NUM...]",
     "Prints the catalog's product name, version, language, country and largest\n"
     "message number, then each message (or the ones named) with its number.\n"
     "Control characters and backslashes are shown as escapes.\n"
     "  --raw          load in raw mode (placeholders without positions)\n"
     "  --explain      list each conversion of the messages shown\n"
     "  --encoding=CP  write in code page CP instead of the locale's code set\n"},
    {"check", cmdCheck, "glot check [--raw] [--against BASE] CATALOG...",
     "Checks each catalog by the loader's rules and each message's format;\n"
     "prints \"FILE: OK\", or every problem as FILE:LINE:COLUMN: and the problem,\n"
     "then a count such as \"3 errors in 2 files\". A CATALOG of - is read from\n"
     "standard input.\n"
     "  --raw           check by the raw loader's rules (formats are not checked)\n"
     "  --against BASE  also compare with a base-language catalog: the same\n"
     "                  message numbers, the same positions with the same forms\n"
     "                  and widths\n"
     "Exit status 1 when any file fails.\n"},
    {"format", cmdFormat,
     "glot format [--tags] [--raw] [--encode=KIND] [--encoding=CP] [-n] [--max-units=N]\n"
     "            CATALOG NUM [ARG...]",
     "Formats message NUM of the catalog with the arguments, in position order,\n"
     "and writes it with a newline. Each ARG is read as its conversion needs it:\n"
     "integers in decimal or 0x hex (sized by h, l, !), floating point for f, one\n"
     "Latin-1 character for c (%lc: any UCS-2 character), UTF-8 text for the\n"
     "other forms; a date-time is seconds since 1970 or YYYY-MM-DD'Thh:mm:ssZ.\n"
     "  --tags          markup mode: dates, names, ids and errors in tags\n"
     "  --raw           load in raw mode\n"
     "  --encode=KIND   escape values inside %N...%O: xml, xml-attr or json\n"
     "  --encoding=CP   write in code page CP instead of the locale's code set\n"
     "  -n, --no-newline  leave the trailing newline out\n"
     "  --max-units=N   refuse an output longer than N UCS-2 units (16777216)\n"},
    {"printf", cmdPrintf,
     "glot printf [--tags] [--encode=KIND] [--encoding=CP] [-n] [--max-units=N]\n"
     "            FORMAT [ARG...]",
     "Formats FORMAT like a catalog message (the escapes \\n \\t \\r \\\\ \\\" are\n"
     "replaced first); options and arguments as for 'glot format'.\n"},
    {"convert", cmdConvert,
     "glot convert -f FROM -t TO [-c | --subst[=TEXT]] [--bom | --no-bom] [FILE...]\n"
     "       glot convert --list",
     "Converts text from code page FROM to code page TO, each FILE in turn (or\n"
     "standard input; '-' is standard input) to standard output, in bounded\n"
     "memory. Input that is invalid in FROM or has no mapping in TO stops the\n"
     "conversion after what converted before, with its byte offset (from 0)\n"
     "and its bytes in hexadecimal, and exit status 1.\n"
     "  -f, --from=CP, --from-code=CP  the input's code page\n"
     "  -t, --to=CP, --to-code=CP      the output's code page\n"
     "  -c, --drop      leave out what cannot be converted\n"
     "  --subst[=TEXT]  write the converters' substitutes, or TEXT (UTF-8),\n"
     "                  for what cannot be converted\n"
     "  --bom           read a leading byte order mark of each input, and write\n"
     "                  one (UTF-8, UTF-16 or UTF-32 output)\n"
     "  --no-bom        drop a leading byte order mark of each input; write none\n"
     "  -l, --list      list each converter with its aliases\n"
     "Without --bom or --no-bom, UTF-16 and UTF-32 read a mark (big-endian\n"
     "without one) and write one, then the host's byte order; the other code\n"
     "pages keep U+FEFF as a character.\n"},
    {"import", cmdImport,
     "glot import [--lang LL] [--source] [--ids MAP] [--product-name N] [--product-version V]\n"
     "            [--fuzzy] [--file ORIGINAL] -o OUT INPUT",
     "Writes the catalog OUT from a bilingual XLIFF 1.2, XLIFF 2.0 or gettext PO file:\n"
     "the targets (or the sources), placeholders as positional conversions.\n"
     "  --lang LL           the catalog's language instead of the input's\n"
     "  --source            take the source texts instead of the targets\n"
     "  --ids MAP           number the ids that are not numbers by MAP, extending it\n"
     "  --product-name N    the product name instead of the input's\n"
     "  --product-version V the product version instead of the input's\n"
     "  --fuzzy             also take fuzzy PO entries\n"
     "  --file ORIGINAL     only the XLIFF file element with this original\n"
     "Problems are printed as FILE:LINE:COL: reason; nothing is written then.\n"},
    {"export", cmdExport, "glot export --base BASE [--lang LL] [--po] [-o OUT] [TRANSLATION]",
     "Writes a bilingual XLIFF 1.2 file (or a PO file) for translators: the base\n"
     "catalog's texts as sources, the translation's as targets.\n"
     "  --base BASE  the catalog of the source language\n"
     "  --lang LL    the target language instead of the translation's\n"
     "  --po         write gettext PO\n"
     "  -o OUT       write to OUT instead of standard output\n"},
    {"compile", cmdCompile, "glot compile [--raw] [-o OUT] CATALOG",
     "Writes the compiled form of the catalog, which the library maps instead\n"
     "of parsing; every command accepts it in place of the XLIFF file.\n"
     "  --raw              compile the raw form (for raw loads)\n"
     "  -o, --output=OUT   the file to write (default: CATALOG with .xlf replaced\n"
     "                     by .gcat, or .raw.gcat with --raw)\n"},
    {"version", cmdVersion, "glot version CATALOG",
     "Prints the catalog's product version without loading it.\n"},
    {"selftest", cmdSelftest, "glot selftest",
     "Runs the library's conversion self-test (a Shift-JIS sample).\n"},
};

// Compares whole names with case, so "Show" and "sho" find nothing and give null. The pointer
// leads into the constant table and stays valid for the whole run.
const Command *findCommand(const char *name) {
  for (const Command &c : commands)
    if (strcmp(c.name, name) == 0) return &c;
  return nullptr;
}

// Picks the command from argv[1] and returns the exit status. The tool's own words (--help, -h,
// help, --version, -V) are tested before the table, so a command with one of these names could not
// be reached.
int run(int argc, char **argv) {
  // argv[1] is read below, so a call with no arguments has to leave here.
  if (argc < 2) return usage(nullptr, "no command given");
  const char *first = argv[1];
  if (strcmp(first, "--help") == 0 || strcmp(first, "-h") == 0) {
    printHelp(stdout, nullptr);
    return exitOk;
  }
  if (strcmp(first, "help") == 0) {
    // An unknown name has to be caught here, since printHelp would fall back to the general help
    // and the run would end with success. "glot help nosuch" is a usage error instead, while plain
    // "glot help" prints the general text.
    if (argc > 2 && findCommand(argv[2]) == nullptr)
      return usage(nullptr, std::string("unknown command '") + argv[2] + "'");
    printHelp(stdout, argc > 2 ? argv[2] : nullptr);
    return exitOk;
  }
  if (strcmp(first, "--version") == 0 || strcmp(first, "-V") == 0) {
    printf("glot %s\n", GLOT_TOOL_VERSION);
    return exitOk;
  }
  const Command *c = findCommand(first);
  if (c == nullptr) return usage(nullptr, std::string("unknown command '") + first + "'");
  // Help is looked for before the command sees its arguments, so "glot show --nosuch --help"
  // prints the help and succeeds instead of failing on the unknown option. The scan starts at 2,
  // just after the command's name.
  if (wantsHelp(c->name, argc, argv, 2)) return exitOk;
  // Shifts the arguments by one, so that the command finds its own name in argv[0]. "glot show
  // a.xlf 3" arrives with argc 3 and argv holding "show", "a.xlf" and "3"; its own arguments
  // therefore start at index 1.
  return c->run(argc - 1, argv + 1);
}

}  // namespace

// With a known command, prints that row alone and returns. Null or an unknown name falls through
// to the general help, which lists the synopses without their help texts. The stream is the
// caller's choice.
void printHelp(FILE *f, const char *command) {
  if (command != nullptr) {
    const Command *c = findCommand(command);
    if (c != nullptr) {
      fprintf(f, "Usage: %s\n\n%s", c->synopsis, c->help);
      return;
    }
  }
  fputs("Usage: glot COMMAND [OPTIONS] [ARGS]\n\n"
        "Looks into XLIFF message catalogs, checks them, formats messages and\n"
        "converts text between code pages.\n\nCommands:\n", f);
  for (const Command &c : commands) fprintf(f, "  %s\n", c.synopsis);
  fputs("\n  glot --help, glot COMMAND --help, glot --version (-V)\n\n"
        "Exit status: 0 success, 1 failure, 2 usage error.\n", f);
}

// Looks at each argument by its text alone, without knowing which options take values: a "-h"
// meant as the value of an option also counts as a request for help. The caller should end with
// success on true, as the help has been printed by then.
bool wantsHelp(const char *command, int argc, char **argv, int first) {
  for (int i = first; i < argc; ++i) {
    // Arguments after "--" are plain operands, so "glot printf -- -h" goes on to the command,
    // while "glot printf -h" prints the help.
    if (strcmp(argv[i], "--") == 0) return false;
    if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
      printHelp(stdout, command);
      return true;
    }
  }
  return false;
}

}  // namespace cli

// Holds the two ways out of a run: a returned status, which passes through finishOutput, and an
// exception, which is printed on standard error and gives exitFailure.
int main(int argc, char **argv) {
  // Takes just the character set from the environment. The numeric category stays "C", so the C
  // library's number functions keep '.' as the decimal point in every locale. It has to come
  // before run, where commands may ask for the locale's code set.
  setlocale(LC_CTYPE, "");
  try {
    // Help and version output pass through here as well, so a failed write can still turn their
    // exitOk into a failure.
    return cli::finishOutput(cli::run(argc, argv));
  } catch (const std::exception &e) {
    fprintf(stderr, "glot: %s\n", e.what());
    return cli::exitFailure;
  }
}
