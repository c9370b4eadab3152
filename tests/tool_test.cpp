// The glot tool, run as a child process against the catalogs in
// tests/data/tool: standard output, standard error and exit status.
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"
#include "tool_child.h"

namespace {

// Used twice in the child: as the path given to execv and as argv[0]. execv does no PATH search,
// and it runs after the child has changed directory, so a relative path would be resolved from
// tests/data/tool.
const std::string &toolPath = tool_child::toolPath();
using tool_child::slurp;

// Two values of status come from runTool's child and not from the tool: 125 when the set-up before
// the start fails, 126 when execv fails. The tables below expect 0, 1 or 2, so either shows up as
// a status mismatch with empty output.
struct Result {
  int status;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

struct Options {
  std::string input;            // standard input
  // Becomes LC_ALL, which outranks LANG and the other LC_ variables, so the environment of the
  // test run cannot change the code set of the output.
  std::string locale = "C.UTF-8";
  // Has no effect when the tests run as an ordinary user: the child then keeps that user.
  bool unprivileged = false;    // run as nobody when we are root
  size_t addressSpace = 0;      // bytes of address space the child may map; 0: no limit
  // Must name something that exists, because the child opens it without O_CREAT. When it is set,
  // Result::out stays empty, since the temporary file that is read back gets nothing.
  std::string output;           // where standard output goes; empty: a file read back
};

// Runs the tool in tests/data/tool with args; output is collected in
// temporary files, so no pipe can fill up.
Result runTool(const std::vector<std::string> &args, const Options &o = Options()) {
  // Made before the fork, so parent and child know the same paths. The child leaves through execv
  // or _exit, neither of which runs destructors, so these three objects are destroyed in the
  // parent alone, after their contents have been read.
  gtest_support::TempFile in(o.input, ".in"), out("", ".out"), err("", ".err");
  chmod(out.path(), 0666);
  chmod(err.path(), 0666);
  pid_t pid = fork();
  // From here to _exit the code runs in the child. A failure must end in _exit and not in a return
  // or a gtest assertion, otherwise a second copy of the test program would go on running the
  // remaining tests. _exit also leaves alone the stdio buffers copied from the parent, which exit
  // would write out a second time.
  if (pid == 0) {
    const char *output = o.output.empty() ? out.path() : o.output.c_str();
    // Opened before the change of directory, so a relative output path means the parent's
    // directory, and before the change of user, so nobody needs no rights to these files. The
    // array index is the descriptor number the file will take: 0, 1, 2.
    int fds[3] = {open(in.path(), O_RDONLY), open(output, O_WRONLY | O_TRUNC),
                  open(err.path(), O_WRONLY | O_TRUNC)};
    for (int i = 0; i < 3; ++i)
      if (fds[i] < 0 || dup2(fds[i], i) < 0) _exit(125);
    // Lets the tables name catalogs as plain "good_en.xlf"; the tool repeats the name as given, so
    // the expected messages hold no path of the build machine.
    if (chdir(gtest_support::dataPath("tool").c_str()) != 0) _exit(125);
    setenv("LC_ALL", o.locale.c_str(), 1);
    // Soft and hard limit are set alike, so the tool cannot raise its own. The limit survives
    // execv and so covers the tool's whole run. A value of 0 would forbid any mapping, which is
    // why the next line treats it as no limit.
    struct rlimit limit = {o.addressSpace, o.addressSpace};
    if (o.addressSpace != 0 && setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
    // Root reads every file; the check of an unreadable one runs as nobody.
    if (o.unprivileged && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
      _exit(125);
    // The vector holds pointers into toolPath and args, not copies. Both outlive the execv call,
    // which copies the strings into the new process. The casts are needed because execv takes char
    // *const[], although it does not modify the strings.
    std::vector<char *> argv{const_cast<char *>(toolPath.c_str())};
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    // execv finds the end of the arguments by this null pointer. It has to come after the loop,
    // and it is there even when args is empty, as in the case with no command.
    argv.push_back(nullptr);
    execv(toolPath.c_str(), argv.data());
    // Reached when execv fails, because on success it does not return.
    _exit(126);
  }
  int ws = 0;
  waitpid(pid, &ws, 0);
  // A tool killed by a signal gives 128 plus its number, for example 134 for an abort (128 + 6),
  // so a crash cannot pass for one of the ordinary statuses 0, 1 and 2.
  int status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  // Read after waitpid, when the child has ended and its output is complete.
  return {status, slurp(out.path()), slurp(err.path())};
}

// Adds nothing to ToolTest; it gives the tests in this file the suite name Tool.
class Tool : public tool_child::ToolTest {};

// One run of the tool and what it must give. The tables fill it by position, so the order of the
// fields is part of every row: source position, arguments, status, standard output, standard
// error, and then the input if there is one.
struct Case {
  int line;
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;
  // Kept last and given a default, so rows that feed nothing to standard input can end after err.
  std::string input = std::string();
};

// Runs the rows in order, one process for each, in the default locale. The checks are EXPECT and
// not ASSERT, so a failing row does not hide the ones after it, and the trace names the row. Both
// streams are compared whole: an extra warning or a missing newline fails the row. A test that
// needs other Options has to call runTool itself.
void expectCases(const std::vector<Case> &cases) {
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Options o;
    o.input = c.input;
    Result r = runTool(c.args, o);
    EXPECT_EQ(c.out, r.out);
    EXPECT_EQ(c.err, r.err);
    EXPECT_EQ(c.status, r.status);
  }
}

// What show prints ahead of the messages of good_en.xlf. The largest number is 6 although the
// catalog holds five messages: number 3 is left out on purpose of the cases that ask for it.
const std::string headerEn =
    "product: Tool Test\nversion: 2.5\nlanguage: en\ncountry: -\nlargest message number: 6\n";

// Shared by show, format and version. The check command words the same code differently ("the file
// does not exist") and puts no "glot: " in front, so its rows spell the text out.
const std::string notFound =
    "glot: missing.xlf: message file not found (GT_ERR_FILE_NOT_FOUND, -7998)\n";

}  // namespace

// Statuses follow one scheme in these tables: 0 for success, 1 when a catalog, message or argument
// value fails, 2 for wrong usage, which also brings the "Try ... --help" hint. show writes what it
// can before it fails: asked for messages 1 and 3, it prints the header and message 1, then
// reports 3 and exits with 1.
TEST_F(Tool, Show) {
  // Two kinds of absent message differ. Number 3 of good_de.xlf lies within the largest number, 6,
  // and "is not in the catalog"; number 7 lies above it and gives GT_ERR_MSG_NOT_FOUND. With
  // --explain a refused format is part of the answer: it goes to standard output and the status
  // stays 0.
  expectCases({
      {__LINE__, {"show", "good_en.xlf"}, 0,
       headerEn +
           "1: Hello, %s[1]!\n"
           "2: %d[1] files in %s[2]\n"
           "4: Tab\\there, quote \"q\", line\\nbreak\n"
           "5: Width %*d[1] and %hu[2]\n"
           "6: Item %N[1]%s[2]%O[3] at %T[4]\n",
       ""},
      {__LINE__, {"show", "--raw", "good_en.xlf", "2"}, 0, headerEn + "2: %d files in %s\n", ""},
      {__LINE__, {"show", "good_de.xlf", "1", "3"}, 1,
       "product: Tool Test\nversion: 2.5\nlanguage: de\ncountry: AT\nlargest message number: 6\n"
       "1: Grüß dich, %s[1]!\n",
       "glot: good_de.xlf: message 3 is not in the catalog\n"},
      {__LINE__, {"show", "--explain", "good_en.xlf", "5", "6"}, 0,
       headerEn +
           "5: Width %*d[1] and %hu[2]\n"
           "  [1] form d, args int, width *, precision -, flags -\n"
           "  [2] form u, args unsigned, width -, precision -, flags short\n"
           "6: Item %N[1]%s[2]%O[3] at %T[4]\n"
           "  [1] marker N (encoding on)\n"
           "  [2] form s, args utf8-string, width -, precision -, flags -\n"
           "  [3] marker O (encoding off)\n"
           "  [4] form T, args utf8-string, width -, precision -, flags -\n",
       ""},
      {__LINE__, {"show", "--explain", "badformat.xlf", "2"}, 0,
       "product: Tool Test\nversion: 2.5\nlanguage: en\ncountry: -\nlargest message number: 6\n"
       "2: unknown %q[1]\n"
       "  format refused: character 9: the conversion names no known form 'q' "
       "(GT_ERR_BAD_FORMAT, -7993)\n",
       ""},
      {__LINE__, {"show", "good_en.xlf", "7"}, 1, headerEn,
       "glot: good_en.xlf: message 7: no such message number (GT_ERR_MSG_NOT_FOUND, -7994)\n"},
      {__LINE__, {"show", "missing.xlf"}, 1, "", notFound},
      {__LINE__, {"show", "target.xlf"}, 1, "",
       "glot: target.xlf:8:9: \"target\" is not an allowed element (GT_ERR_BAD_MSG_FILE, -7996)\n"},
      {__LINE__, {"show"}, 2, "", "glot show: no catalog given\nTry 'glot show --help'.\n"},
      {__LINE__, {"show", "good_en.xlf", "x1"}, 2, "",
       "glot show: 'x1' is not a message number\nTry 'glot show --help'.\n"},
  });
}

// Good files are reported on standard output and problems on standard error, with a closing count,
// so a row must split its expectation between the two. A broken file does not stop the run:
// target.xlf fails first and good_en.xlf still gets its OK, while the status stays 1.
TEST_F(Tool, Check) {
  // With --against, the base gets no OK line of its own, and the option may stand between the file
  // names. The count is of problems, not messages: mismatch_de.xlf has seven, two of them in
  // message 5. A message that is missing from the translation has no place there, so its report
  // carries the file name without line and column.
  expectCases({
      {__LINE__, {"check", "good_en.xlf", "good_de.xlf"}, 0,
       "good_en.xlf: OK\ngood_de.xlf: OK\n", ""},
      {__LINE__, {"check", "--raw", "good_en.xlf"}, 0, "good_en.xlf: OK\n", ""},
      {__LINE__, {"check", "target.xlf", "good_en.xlf"}, 1, "good_en.xlf: OK\n",
       "target.xlf:8:9: \"target\" is not an allowed element (GT_ERR_BAD_MSG_FILE, -7996)\n"
       "1 error in 1 file\n"},
      {__LINE__, {"check", "duplicate.xlf"}, 1, "",
       "duplicate.xlf:8:7: message number 7 occurs twice (GT_ERR_BAD_MSG_FILE, -7996)\n"
       "1 error in 1 file\n"},
      {__LINE__, {"check", "xliff2.xlf"}, 1, "",
       "xliff2.xlf:2:1: the root is an XLIFF 2 document (version \"2.0\"); only XLIFF 1 files "
       "load (GT_ERR_BAD_MSG_FILE, -7996)\n1 error in 1 file\n"},
      {__LINE__, {"check", "malformed.xlf"}, 1, "",
       "malformed.xlf:6:41: mismatched tag (GT_ERR_BAD_MSG_FILE, -7996)\n1 error in 1 file\n"},
      {__LINE__, {"check", "missing.xlf"}, 1, "",
       "missing.xlf: the file does not exist (GT_ERR_FILE_NOT_FOUND, -7998)\n1 error in 1 file\n"},
      {__LINE__, {"check", "badformat.xlf"}, 1, "",
       "badformat.xlf:7:26: message 2: character 9: the conversion names no known form 'q' (GT_ERR_BAD_FORMAT, -7993)\n"
       "badformat.xlf:8:26: message 3: character 13: position 1 is used twice (GT_ERR_BAD_FORMAT, -7993)\n"
       "badformat.xlf:9:26: message 4: character 11: position 3 is larger than the format's number of "
       "conversions (GT_ERR_BAD_FORMAT, -7993)\n"
       "badformat.xlf:10:26: message 5: character 13: the conversion specification has no [position] "
       "(GT_ERR_BAD_FORMAT, -7993)\n"
       "badformat.xlf:11:26: message 6: character 12: '%' begins no conversion specification (write %% "
       "for a percent sign) (GT_ERR_BAD_FORMAT, -7993)\n"
       "5 errors in 1 file\n"},
      {__LINE__, {"check", "good_de.xlf", "--against", "good_en.xlf", "mismatch_de.xlf"}, 1,
       "good_de.xlf: OK\n",
       "mismatch_de.xlf:6:26: message 1: 2 positions, the base has 1\n"
       "mismatch_de.xlf:7:26: message 2: position 1 is %u, the base has %d\n"
       "mismatch_de.xlf:8:26: message 3: not in the base\n"
       "mismatch_de.xlf: message 4: missing (the base has it)\n"
       "mismatch_de.xlf:9:26: message 5: position 1 is %d, the base has %*d\n"
       "mismatch_de.xlf:9:26: message 5: position 2 is %lu, the base has %hu\n"
       "mismatch_de.xlf: message 6: missing (the base has it)\n"
       "7 errors in 1 file\n"},
      // A base that fails is reported and nothing is compared with it.
      {__LINE__, {"check", "--against", "missing.xlf", "good_de.xlf"}, 1, "good_de.xlf: OK\n",
       "missing.xlf: the file does not exist (GT_ERR_FILE_NOT_FOUND, -7998)\n1 error in 1 file\n"},
      {__LINE__, {"check"}, 2, "", "glot check: no catalog given\nTry 'glot check --help'.\n"},
      {__LINE__, {"check", "--strict", "good_en.xlf"}, 2, "",
       "glot check: unknown option '--strict'\nTry 'glot check --help'.\n"},
      {__LINE__, {"check", "good_en.xlf", "--against"}, 2, "",
       "glot check: option '--against' needs a value\nTry 'glot check --help'.\n"},
  });
}

// Arguments are matched to conversions by position number, not by their place in the text: the
// German message 2 prints the second argument, Post, ahead of the first, 3. Markers such as %N and
// %O take no argument, so message 6 has four positions but takes two values, and a bad second
// value is reported as position 4.
TEST_F(Tool, Format) {
  // The form --tags gives a time of 3661 seconds: 3600 + 60 + 1, so one hour, one minute and one
  // second. Without --tags the same value prints as 1:1:1.
  const std::string time = "<time><hour>1</hour><minute>1</minute><second>1</second></time>";
  // A '*' takes its width as an argument of its own, ahead of the value: 6, 42, 0xFFFF prints 42
  // in six columns and then 65535. A width of -6 adds no padding, unlike C's printf, which would
  // pad on the right. --encode=xml escapes the text between the markers, so a<b becomes a&lt;b
  // while the time tags stay as they are. In the last row the argument is read as UTF-8 and
  // written as the single byte E9.
  expectCases({
      {__LINE__, {"format", "good_en.xlf", "1", "World"}, 0, "Hello, World!\n", ""},
      {__LINE__, {"format", "good_de.xlf", "2", "3", "Post"}, 0, "In Post liegen 3 Dateien\n", ""},
      {__LINE__, {"format", "good_en.xlf", "4"}, 0, "Tab\there, quote \"q\", line\nbreak\n", ""},
      {__LINE__, {"format", "good_en.xlf", "5", "6", "42", "0xFFFF"}, 0, "Width     42 and 65535\n", ""},
      {__LINE__, {"format", "good_en.xlf", "5", "-6", "42", "7"}, 0, "Width 42 and 7\n", ""},
      {__LINE__, {"format", "good_en.xlf", "6", "a<b", "3661"}, 0, "Item a<b at 1:1:1\n", ""},
      {__LINE__, {"format", "--tags", "good_en.xlf", "6", "a<b", "3661"}, 0,
       "Item a<b at " + time + "\n", ""},
      {__LINE__, {"format", "--tags", "--encode=xml", "good_en.xlf", "6", "a<b", "3661"}, 0,
       "Item a&lt;b at " + time + "\n", ""},
      {__LINE__, {"format", "--encode", "json", "good_en.xlf", "6", "say \"hi\"", "0"}, 0,
       "Item say \\\"hi\\\" at 0:0:0\n", ""},
      {__LINE__, {"format", "--encode=xml-attr", "good_en.xlf", "6", "'&'", "0"}, 0,
       "Item &apos;&amp;&apos; at 0:0:0\n", ""},
      {__LINE__, {"format", "good_en.xlf", "2", "5"}, 1, "",
       "glot: good_en.xlf: message 2: takes 2 arguments for %d[1] %s[2], 1 given\n"},
      {__LINE__, {"format", "good_en.xlf", "1", "a", "b"}, 1, "",
       "glot: good_en.xlf: message 1: takes 1 argument for %s[1], 2 given\n"},
      {__LINE__, {"format", "good_en.xlf", "4", "extra"}, 1, "",
       "glot: good_en.xlf: message 4: takes 0 arguments, 1 given\n"},
      {__LINE__, {"format", "good_en.xlf", "2", "five", "x"}, 1, "",
       "glot: good_en.xlf: message 2: position 1 (d): 'five' is not an integer (decimal or 0x hex)\n"},
      {__LINE__, {"format", "good_en.xlf", "5", "1.5", "2", "3"}, 1, "",
       "glot: good_en.xlf: message 5: position 1 (width of d): '1.5' is not an integer (decimal or 0x hex)\n"},
      {__LINE__, {"format", "good_en.xlf", "5", "1", "2", "65536"}, 1, "",
       "glot: good_en.xlf: message 5: position 2 (u): '65536' is out of range for a 16-bit unsigned value\n"},
      {__LINE__, {"format", "good_en.xlf", "6", "x", "12a"}, 1, "",
       "glot: good_en.xlf: message 6: position 4 (T): '12a' is not a date-time: give a count of "
       "seconds since 1970-01-01 00:00:00 (at most 20 digits) or a text YYYY-MM-DD'Thh:mm:ssZ\n"},
      {__LINE__, {"format", "good_en.xlf", "9"}, 1, "",
       "glot: good_en.xlf: message 9: no such message number (GT_ERR_MSG_NOT_FOUND, -7994)\n"},
      {__LINE__, {"format", "good_en.xlf", "3"}, 1, "",
       "glot: good_en.xlf: message 3 is not in the catalog\n"},
      {__LINE__, {"format", "missing.xlf", "1", "x"}, 1, "", notFound},
      {__LINE__, {"format", "badformat.xlf", "2", "x"}, 1, "",
       "glot: badformat.xlf: message 2: character 9: the conversion names no known form 'q' "
       "(GT_ERR_BAD_FORMAT, -7993)\n"},
      {__LINE__, {"format", "good_en.xlf"}, 2, "",
       "glot format: a catalog and a message number are needed\nTry 'glot format --help'.\n"},
      {__LINE__, {"format", "good_en.xlf", "0"}, 2, "",
       "glot format: '0' is not a message number\nTry 'glot format --help'.\n"},
      {__LINE__, {"format", "--encode=html", "good_en.xlf", "1", "x"}, 2, "",
       "glot format: unknown encoding kind 'html' (xml, xml-attr or json)\n"
       "Try 'glot format --help'.\n"},
      {__LINE__, {"format", "--encoding=no-such-cp", "good_en.xlf", "1", "x"}, 1, "",
       "glot: code page 'no-such-cp': no converter for the code page (GT_ERR_CONVERTER_OPEN, -7989)\n"},
      {__LINE__, {"format", "--encoding=ISO-8859-1", "good_de.xlf", "1", "\xC3\xA9"}, 0,
       "Gr\xFC\xDF dich, \xE9!\n", ""},
  });
}

// The format comes from the command line here, so errors say "the format" where the format command
// names a catalog and message. Backslash escapes in it are expanded, and "-5" after the format is
// taken as a value, not as an option.
TEST_F(Tool, Printf) {
  // Hex values are taken as bit patterns: 0xFFFF for a 16-bit signed value gives -1, while decimal
  // 40000 is refused because it exceeds 32767. The width and precision of %-*.*s come first, so 6,
  // 2, abc prints "ab" and four spaces. 2.25 is exact in binary, so rounding it to one digit is a
  // tie, which goes to the even digit: 2.2.
  expectCases({
      {__LINE__, {"printf", "a\\tb %d[1]", "-5"}, 0, "a\tb -5\n", ""},
      {__LINE__, {"printf", "%s[2]=%d[1]", "1", "x"}, 0, "x=1\n", ""},
      {__LINE__, {"printf", "%hd[1] %hd[2] %!x[3] %l[4]", "0xFFFF", "-32768", "0x8000000000000000",
                  "-9223372036854775808"},
       0, "-1 -32768 8000000000000000 -9223372036854775808\n", ""},
      {__LINE__, {"printf", "[%-*.*s[1]] [%5.1f[2]] [%lc[3]%c[4]] [%U[5]]", "6", "2", "abc", "2.25",
                  "\xE2\x98\xBA", "!", "\xC3\xBC"},
       0, "[ab    ] [  2.2] [\xE2\x98\xBA!] [\xC3\xBC]\n", ""},
      {__LINE__, {"printf", "100%% %N[1]%s[2]%O[3]", "<b>"}, 0, "100% <b>\n", ""},
      // One instant: a count's fields as numbers, the text's digits as written.
      {__LINE__, {"printf", "%DT[1]|%DT[2]", "1136073600", "2006-01-01'T00:00:00Z"}, 0,
       "1/1/2006 0:0:0|01/01/2006 00:00:00\n", ""},
      {__LINE__, {"printf", "--encode=xml", "%N[1]%s[2]%O[3] <kept>", "<b>"}, 0,
       "&lt;b&gt; <kept>\n", ""},
      {__LINE__, {"printf", "--", "-%d[1]", "-1"}, 0, "--1\n", ""},
      {__LINE__, {"printf", "%hd[1]", "40000"}, 1, "",
       "glot: the format: position 1 (d): '40000' is out of range for a 16-bit signed value\n"},
      {__LINE__, {"printf", "%d[1]", "99999999999999999999"}, 1, "",
       "glot: the format: position 1 (d): '99999999999999999999' is not an integer (decimal or 0x hex)\n"},
      {__LINE__, {"printf", "%f[1]", "1e999"}, 1, "",
       "glot: the format: position 1 (f): '1e999' is out of range\n"},
      {__LINE__, {"printf", "%f[1]", "pi"}, 1, "",
       "glot: the format: position 1 (f): 'pi' is not a floating-point number\n"},
      {__LINE__, {"printf", "%c[1]", "ab"}, 1, "",
       "glot: the format: position 1 (c): 'ab' is not one Latin-1 character (use %lc for any "
       "UCS-2 character)\n"},
      {__LINE__, {"printf", "%u[1]", "-1"}, 1, "",
       "glot: the format: position 1 (u): '-1' is out of range for a 32-bit unsigned value\n"},
      {__LINE__, {"printf", "%q[1]", "x"}, 1, "",
       "glot: the format: character 1: the conversion names no known form 'q' "
       "(GT_ERR_BAD_FORMAT, -7993)\n"},
      {__LINE__, {"printf"}, 2, "", "glot printf: no format given\nTry 'glot printf --help'.\n"},
      {__LINE__, {"printf", "--raw", "x"}, 2, "",
       "glot printf: option '--raw' applies to catalogs only\nTry 'glot printf --help'.\n"},
  });
}

TEST_F(Tool, Convert) {
  // The literal is split because a hex escape takes in every hex digit that follows: written
  // together, \xDF and the letter e would form one escape that is too large for a char.
  gtest_support::TempFile latin("Gr\xFC\xDF" "e\n", ".txt");
  // Without a file name, or with "-", the input is standard input. The output is the converted
  // bytes and nothing more: no newline is added, and empty input gives empty output with status 0.
  // Expected strings that contain zero bytes are built with an explicit length, since a plain
  // literal would end at the first zero.
  expectCases({
      {__LINE__, {"convert", "-f", "utf-8", "-t", "iso-8859-1"}, 0, "Gr\xFC\xDF" "e\n", "",
       "Gr\xC3\xBC\xC3\x9F" "e\n"},
      {__LINE__, {"convert", "--from=latin1", "--to=UTF-8", latin.path()}, 0,
       "Gr\xC3\xBC\xC3\x9F" "e\n", ""},
      {__LINE__, {"convert", "-fshift_jis", "-tutf-8", "-"}, 0, "cat\xE7\x8C\xAB\n", "",
       "cat\x94\x4C\n"},
      {__LINE__, {"convert", "-f", "utf-8", "-t", "utf-16be"}, 0, std::string("\0A\0\n", 4), "",
       "A\n"},
      {__LINE__, {"convert", "-f", "utf-8", "-t", "utf-8"}, 0, "", "", ""},
      {__LINE__, {"convert", "-f", "no-such-cp", "-t", "utf-8"}, 1, "",
       "glot: code page 'no-such-cp': no converter for the code page (GT_ERR_CONVERTER_OPEN, -7989)\n",
       "x"},
      {__LINE__, {"convert", "-f", "utf-8", "-t", "no-such-cp"}, 1, "",
       "glot: code page 'no-such-cp': no converter for the code page (GT_ERR_CONVERTER_OPEN, -7989)\n",
       "x"},
      {__LINE__, {"convert", "-f", "utf-8", "-t", "latin1", "missing.txt"}, 1, "",
       "glot: missing.txt: No such file or directory\n"},
      {__LINE__, {"convert", "-f", "utf-16le", "-t", "utf-8"}, 0, "A", "", std::string("A\0", 2)},
      {__LINE__, {"convert", "-f", "utf-8"}, 2, "",
       "glot convert: both -f FROM and -t TO are needed\nTry 'glot convert --help'.\n"},
      {__LINE__, {"convert", "--list", "-f", "x"}, 2, "",
       "glot convert: --list takes no other arguments\nTry 'glot convert --help'.\n"},
  });
}

// Looks for three names and leaves the rest of the list open, so other converters may come and go.
// A newline is put in front of the output so that a name on the very first line is found in the
// same way as on later ones; the space after the name keeps a longer name from matching.
TEST_F(Tool, ConvertList) {
  Result r = runTool({"convert", "--list"});
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("", r.err);
  // Each converter's line starts with its name; its aliases follow.
  for (const char *name : {"\nUTF-8 ", "\nISO-8859-1 ", "\nibm-943_P15A-2003 "})
    EXPECT_NE(std::string::npos, ("\n" + r.out).find(name)) << name;
}

TEST_F(Tool, VersionSelftestAndHelp) {
  // version with a file prints the product version stored in the catalog, --version that of the
  // tool. target.xlf gives its version here although show, format and check refuse it.
  expectCases({
      {__LINE__, {"version", "good_en.xlf"}, 0, "2.5\n", ""},
      {__LINE__, {"version", "target.xlf"}, 0, "2.5\n", ""},  // the probe does not load
      {__LINE__, {"version", "missing.xlf"}, 1, "", notFound},
      {__LINE__, {"version"}, 2, "", "glot version: exactly one catalog is needed\nTry 'glot version --help'.\n"},
      {__LINE__, {"--version"}, 0, "glot 1.0.0\n", ""},
      {__LINE__, {"-V"}, 0, "glot 1.0.0\n", ""},
      {__LINE__, {}, 2, "", "glot: no command given\nTry 'glot --help'.\n"},
      {__LINE__, {"frobnicate"}, 2, "", "glot: unknown command 'frobnicate'\nTry 'glot --help'.\n"},
      {__LINE__, {"help", "frobnicate"}, 2, "", "glot: unknown command 'frobnicate'\nTry 'glot --help'.\n"},
  });
  // One line of the self-test is compared and the rest may change. The match includes the space
  // before the newline.
  Result r = runTool({"selftest"});
  EXPECT_EQ(0, r.status);
  EXPECT_NE(std::string::npos, r.out.find("Unicode (Glot): 0x63 0x61 0x74 0x732B 0xFF2F 0xFF2B \n"));

  // The tool's help lists every command; each command has its own.
  r = runTool({"--help"});
  EXPECT_EQ(0, r.status);
  for (const char *cmd : {"show", "check", "format", "printf", "convert", "version", "selftest"}) {
    SCOPED_TRACE(cmd);
    // The two leading spaces tie the match to an indented entry of the command list, so the
    // command's name elsewhere in the help does not count.
    EXPECT_NE(std::string::npos, r.out.find(std::string("  glot ") + cmd));
    Result h = runTool({cmd, "--help"});
    EXPECT_EQ(0, h.status);
    // A result of 0 means that the help begins with the usage line; text found later, or not at
    // all, fails alike.
    EXPECT_EQ(0u, h.out.find(std::string("Usage: glot ") + cmd)) << h.out;
  }
}

// Regression: a failed write said "cannot write the output" without the
// reason. Every command that writes names it once, whether the write
// fails at the end (short output) or on the way (long output), and fails.
TEST_F(Tool, WriteErrorsNameTheirReason) {
  // Opening /dev/full succeeds and writing to it fails with ENOSPC, which gives a full disk
  // without filling one. Systems without the device skip the test.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  // Compared with the whole of standard error, which is how a second report of the same failure
  // would be noticed.
  const std::string full = "glot: standard output: No space left on device\n";
  // The two printf rows cover the two moments of failure: one writes 2 bytes, "1" and a newline,
  // the other more than 5,000,000. That width stays below the default limit of 16777216 units; a
  // larger one would be refused before anything was written.
  const std::vector<std::vector<std::string>> commands = {
      {"printf", "%d[1]", "1"},
      {"printf", "%5000000d[1]", "1"},
      {"format", "good_en.xlf", "1", "x"},
      {"show", "good_en.xlf"},
      {"check", "good_en.xlf"},
      {"version", "good_en.xlf"},
      {"--help"},
      {"convert", "--list"},
      {"convert", "-f", "utf-8", "-t", "utf-16", "good_en.xlf"},
      {"export", "--base", "good_en.xlf", "good_de.xlf"},
  };
  Options o;
  // Standard error still goes to its own temporary file, so the report can be read back although
  // standard output takes nothing.
  o.output = "/dev/full";
  for (const std::vector<std::string> &args : commands) {
    // These rows have no source position to show, so the trace prints the arguments instead.
    SCOPED_TRACE(testing::PrintToString(args));
    Result r = runTool(args, o);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(full, r.err);
  }
}

// Output goes in the locale's code set unless --encoding names one.
TEST_F(Tool, WritesTheLocaleCodeSet) {
  // The C locale stands for a code set that has neither of the two non-ASCII letters in message 1
  // of good_de.xlf.
  Options ascii;
  ascii.locale = "C";
  Result r = runTool({"format", "good_de.xlf", "1", "x"}, ascii);
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("Gr\x1A\x1A dich, x!\n", r.out);  // the ASCII converter's substitute
  // The same locale again, so the difference in the bytes comes from --encoding alone. The two
  // letters are now written as two bytes apiece instead of one substitute.
  r = runTool({"format", "--encoding=UTF-8", "good_de.xlf", "1", "x"}, ascii);
  EXPECT_EQ("Gr\xC3\xBC\xC3\x9F dich, x!\n", r.out);
}

TEST_F(Tool, UnreadableCatalog) {
  Options o;
  // Root ignores file modes, so as root the catalog would load in spite of mode 0.
  o.unprivileged = true;
  // As root the child drops to another user, who may not be able to reach
  // the tool at all (a build inside a private directory).
  if (runTool({"--version"}, o).status != 0)
    GTEST_SKIP() << "the tool cannot run as an unprivileged user here";
  // Has to be a writable array, because mkstemp replaces the six X characters in place. The path
  // is absolute, so it means the same file after the child has changed directory.
  char path[] = "/tmp/glot_tool_unreadable_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  // Mode 0 shuts out the owner too, so the test also works for an ordinary user, who owns the file
  // and does not change to another one.
  chmod(path, 0);
  const std::string p = path;
  Result show = runTool({"show", p}, o);
  Result check = runTool({"check", p}, o);
  // Removed as soon as both runs are done and before the first check, so that the skip below
  // cannot leave the file behind.
  unlink(path);
  if (show.status == 125) GTEST_SKIP() << "cannot drop privileges to read as another user";
  EXPECT_EQ(1, show.status);
  EXPECT_EQ("glot: " + p + ": message file not accessible (GT_ERR_FILE_ACCESS, -7997)\n", show.err);
  EXPECT_EQ(1, check.status);
  // The same code, -7997, as in the show case, in the words of check, and followed by its count of
  // errors.
  EXPECT_EQ(p + ": the file may not be read (GT_ERR_FILE_ACCESS, -7997)\n1 error in 1 file\n",
            check.err);
}

// The engine's own check says why a format is refused, and where.
TEST_F(Tool, FormatProblemsSayWhy) {
  // The tail that these refusals share; the rows differ in the reason and the place ahead of it.
  const std::string code = " (GT_ERR_BAD_FORMAT, -7993)\n";
  // Places count from 1 and point at the '%' of the conversion. In "%d[1] %d[1]" the first
  // conversion fills characters 1 to 5 and a space is the 6th, so the repeat is at 7. In the row
  // with two accented letters the last '%' is the 8th character but the 10th byte. The format is
  // checked ahead of the arguments, so that row can leave them out.
  expectCases({
      {__LINE__, {"printf", "%q[1]", "1"}, 1, "",
       "glot: the format: character 1: the conversion names no known form 'q'" + code},
      {__LINE__, {"printf", "%9999999999d[1]", "1"}, 1, "",
       "glot: the format: character 1: the width does not fit in 32 bits" + code},
      {__LINE__, {"printf", "%.9999999999d[1]", "1"}, 1, "",
       "glot: the format: character 1: the precision does not fit in 32 bits" + code},
      {__LINE__, {"printf", "x %d", "1"}, 1, "",
       "glot: the format: character 3: the conversion specification has no [position]" + code},
      {__LINE__, {"printf", "%d[0]", "1"}, 1, "",
       "glot: the format: character 1: the position is not a number of 1 or more in brackets" +
           code},
      {__LINE__, {"printf", "%#[1]", "1"}, 1, "",
       "glot: the format: character 1: the conversion names no form: a name such as d or s must "
       "follow its flags, before the [position]" + code},
      {__LINE__, {"printf", "%d[1] %d[1]", "1", "2"}, 1, "",
       "glot: the format: character 7: position 1 is used twice" + code},
      {__LINE__, {"printf", "%d[1]%d[3]", "1", "2"}, 1, "",
       "glot: the format: character 6: position 3 is larger than the format's number of "
       "conversions" + code},
      // Characters, not bytes, are counted.
      {__LINE__, {"printf", "\xC3\xA9t\xC3\xA9 100%"}, 1, "",
       "glot: the format: character 8: '%' begins no conversion specification (write %% for a "
       "percent sign)" + code},
      {__LINE__, {"format", "--raw", "good_en.xlf", "2", "5", "x"}, 1, "",
       "glot: good_en.xlf: message 2: character 1: the conversion specification has no "
       "[position]; a catalog loaded with --raw keeps its placeholders without positions, and "
       "such a message cannot be formatted" + code},
      // A raw message without placeholders formats as any other.
      {__LINE__, {"format", "--raw", "good_en.xlf", "4"}, 0,
       "Tab\there, quote \"q\", line\nbreak\n", ""},
  });
}

// Regression: the three problems of a translation were reported one at a
// time, without a closing count.
TEST_F(Tool, CheckReportsEveryProblem) {
  expectCases({
      {__LINE__, {"check", "--against", "report_en.xlf", "report_de.xlf"}, 1, "",
       "report_de.xlf:6:26: message 1: character 1: the conversion names no known form 'q' "
       "(GT_ERR_BAD_FORMAT, -7993)\n"
       "report_de.xlf:7:26: message 2: position 1 is %d, the base has %s\n"
       "report_de.xlf:7:26: message 2: position 2 is %s, the base has %d\n"
       "report_de.xlf: message 3: missing (the base has it)\n"
       "report_de.xlf:8:26: message 4: position 1 has width 6, the base has 8\n"
       "report_de.xlf:9:26: message 5: not in the base\n"
       "6 errors in 1 file\n"},
      {__LINE__, {"check", "entity.xlf", "good_en.xlf", "malformed.xlf"}, 1, "good_en.xlf: OK\n",
       "entity.xlf:6:51: undefined entity '&nbsp;' (GT_ERR_BAD_MSG_FILE, -7996)\n"
       "malformed.xlf:6:41: mismatched tag (GT_ERR_BAD_MSG_FILE, -7996)\n"
       "2 errors in 2 files\n"},
      // The messages before an XML error are checked too, at their places.
      {__LINE__, {"check", "late_error.xlf"}, 1, "",
       "late_error.xlf:7:26: message 2: character 7: the width does not fit in 32 bits "
       "(GT_ERR_BAD_FORMAT, -7993)\n"
       "late_error.xlf:9:9: message 3: character 9: the conversion names no known form 'q' "
       "(GT_ERR_BAD_FORMAT, -7993)\n"
       "late_error.xlf:11:42: mismatched tag (GT_ERR_BAD_MSG_FILE, -7996)\n"
       "3 errors in 1 file\n"},
      // Regression: a number repeated before an XML error was lost behind it.
      {__LINE__, {"check", "repeat_then_entity.xlf"}, 1, "",
       "repeat_then_entity.xlf:25:7: message number 19 occurs twice (GT_ERR_BAD_MSG_FILE, -7996)\n"
       "repeat_then_entity.xlf:29:39: undefined entity '&nbsp;' (GT_ERR_BAD_MSG_FILE, -7996)\n"
       "2 errors in 1 file\n"},
      // Every repeat in file order; the load stops at the first.
      {__LINE__, {"check", "-"}, 1, "",
       "standard input:6:1: message number 2 occurs twice (GT_ERR_BAD_MSG_FILE, -7996)\n"
       "standard input:7:1: message number 1 occurs twice (GT_ERR_BAD_MSG_FILE, -7996)\n"
       "2 errors in 1 file\n",
       "<xliff version=\"1.2\"><file source-language=\"en\" product-name=\"p\" product-version=\"1\">\n"
       "<header/><body>\n"
       "<trans-unit id=\"1\"><source>a</source></trans-unit>\n"
       "<trans-unit id=\"2\"><source>b</source></trans-unit>\n"
       "<trans-unit id=\"3\"><source>c</source></trans-unit>\n"
       "<trans-unit id=\"2\"><source>b</source></trans-unit>\n"
       "<trans-unit id=\"1\"><source>a</source></trans-unit>\n"
       "</body></file></xliff>\n"},
  });
}

// "-" and /dev/stdin are read into a private copy; "-" is reported as
// "standard input", /dev/stdin under its name.
TEST_F(Tool, CheckReadsStandardInput) {
  // Read by the test through dataPath, not by the tool, so the tool sees the contents without a
  // name and its reports must come from "-" or /dev/stdin.
  const std::string good = slurp(gtest_support::dataPath("tool/good_en.xlf"));
  const std::string bad = slurp(gtest_support::dataPath("tool/target.xlf"));
  // The broken catalog is reported at 8:9, the same place as when it is read by name. As a base,
  // standard input gets no OK line, like any other base. Naming "-" twice is refused as wrong
  // usage, since the first reading would use up the input.
  expectCases({
      {__LINE__, {"check", "-"}, 0, "standard input: OK\n", "", good},
      {__LINE__, {"check", "/dev/stdin", "good_de.xlf"}, 0, "/dev/stdin: OK\ngood_de.xlf: OK\n", "",
       good},
      {__LINE__, {"check", "-"}, 1, "",
       "standard input:8:9: \"target\" is not an allowed element (GT_ERR_BAD_MSG_FILE, -7996)\n"
       "1 error in 1 file\n",
       bad},
      {__LINE__, {"check", "--against", "-", "good_de.xlf"}, 0, "good_de.xlf: OK\n", "", good},
      {__LINE__, {"check", "-", "-"}, 2, "",
       "glot check: standard input can be checked once only\nTry 'glot check --help'.\n", good},
  });
}

// Regression: show, format and version named no place in a broken catalog.
TEST_F(Tool, BrokenCatalogsHaveAPlace) {
  // show, format and version must agree on this text. check reports the same place and reason
  // without "glot: " in front.
  const std::string mismatched =
      "glot: malformed.xlf:6:41: mismatched tag (GT_ERR_BAD_MSG_FILE, -7996)\n";
  // format fails while the catalog is loading, before it looks for message 1. The version command
  // does report target.xlf, but it too stops at malformed.xlf, where the XML itself is broken.
  expectCases({
      {__LINE__, {"show", "malformed.xlf"}, 1, "", mismatched},
      {__LINE__, {"format", "malformed.xlf", "1"}, 1, "", mismatched},
      {__LINE__, {"version", "malformed.xlf"}, 1, "", mismatched},
      {__LINE__, {"format", "target.xlf", "1"}, 1, "",
       "glot: target.xlf:8:9: \"target\" is not an allowed element (GT_ERR_BAD_MSG_FILE, -7996)\n"},
  });
}

// Regression: wide outputs took gigabytes. The output is measured first
// and refused above --max-units; what is formatted is held once.
TEST_F(Tool, FormattingIsBounded) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
#endif
  Options o;
  // 256 MiB. Writing size_t{256} makes the shift happen in size_t instead of int. One copy of the
  // largest accepted output, 19999999 units of two bytes, is about 40 MB and fits; the refused
  // 999999999 units would need about 2 GB.
  o.addressSpace = size_t{256} << 20;
  // Like Case, but with the size of the output in place of its text, so that a row can expect 20
  // MB without holding it, and a failure does not print it.
  struct Row {
    int line;
    std::vector<std::string> args;
    int status;
    size_t outBytes;
    std::string err;
  } rows[] = {
      {__LINE__, {"printf", "%999999999d[1]", "1"}, 1, 0,
       "glot: the format: the output would take 999999999 UCS-2 units, more than the limit of "
       "16777216 (see --max-units)\n"},
      {__LINE__, {"printf", "%*d[1]", "2147483647", "1"}, 1, 0,
       "glot: the format: the output would take 2147483647 UCS-2 units, more than the limit of "
       "16777216 (see --max-units)\n"},
      {__LINE__, {"printf", "--max-units=5", "%6d[1]", "1"}, 1, 0,
       "glot: the format: the output would take 6 UCS-2 units, more than the limit of 5 (see "
       "--max-units)\n"},
      {__LINE__, {"printf", "--max-units=6", "%6d[1]", "1"}, 0, 7, ""},
      {__LINE__, {"printf", "%9999999d[1]", "1"}, 0, 10000000, ""},
      {__LINE__, {"printf", "--max-units=20000000", "%*d[1]", "19999999", "1"}, 0, 20000000, ""},
  };
  // A loop of its own, because expectCases runs the tool without the memory limit.
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    Result res = runTool(r.args, o);
    EXPECT_EQ(r.status, res.status);
    EXPECT_EQ(r.outBytes, res.out.size());
    EXPECT_EQ(r.err, res.err);
  }
  expectCases({
      {__LINE__, {"printf", "--max-units=0", "x"}, 2, "",
       "glot printf: '0' is not a number of units (1 or more)\nTry 'glot printf --help'.\n"},
      {__LINE__, {"printf", "--max-units=1k", "x"}, 2, "",
       "glot printf: '1k' is not a number of units (1 or more)\nTry 'glot printf --help'.\n"},
  });
}

TEST_F(Tool, ArgumentsAndOutput) {
  // The end of the date refusals; the rows put the position, the form and the quoted value ahead
  // of it. The text form needs an apostrophe before the T, and 2006-03-15T10:20:30Z is refused for
  // lack of it.
  const std::string dateForms =
      "is not a date-time: give a count of seconds since 1970-01-01 00:00:00 (at most 20 "
      "digits) or a text YYYY-MM-DD'Thh:mm:ssZ\n";
  // -n drops the newline the tool adds, not one from the format, so "a\n" still ends in one. The
  // first "--" is dropped wherever it stands among the values, but after it a second one is data
  // and is printed. %c goes up to U+00FF, the last Latin-1 character, and %lc up to what fits in
  // one 16-bit unit, so the four-byte UTF-8 character is refused.
  expectCases({
      {__LINE__, {"printf", "-n", "%s[1]", "x"}, 0, "x", ""},
      {__LINE__, {"printf", "--no-newline", "a\\n"}, 0, "a\n", ""},
      // A "--" ends the options only; it is never an argument itself.
      {__LINE__, {"printf", "%s[1]", "x", "--"}, 0, "x\n", ""},
      {__LINE__, {"printf", "%s[1]", "--", "x"}, 0, "x\n", ""},
      {__LINE__, {"printf", "--", "%s[1]", "--"}, 0, "--\n", ""},
      {__LINE__, {"format", "good_en.xlf", "1", "--", "-x-"}, 0, "Hello, -x-!\n", ""},
      // %c takes the Latin-1 characters from UTF-8, %lc any UCS-2 one.
      {__LINE__, {"printf", "%c[1]%c[2]%lc[3]", "\xC3\xA9", "\xC3\xBF", "\xE7\x8C\xAB"}, 0,
       "\xC3\xA9\xC3\xBF\xE7\x8C\xAB\n", ""},
      {__LINE__, {"format", gtest_support::dataPath("../../examples/catalog/demo_en.xlf"), "7",
                  "\xC3\xA9", "1", "2"},
       0, "Grade \xC3\xA9, score   1.00, rank 002\n", ""},
      {__LINE__, {"printf", "%c[1]", "\xE7\x8C\xAB"}, 1, "",
       "glot: the format: position 1 (c): '\xE7\x8C\xAB' is not one Latin-1 character (use %lc "
       "for any UCS-2 character)\n"},
      {__LINE__, {"printf", "%lc[1]", "\xF0\x9F\x98\x80"}, 1, "",
       "glot: the format: position 1 (c): '\xF0\x9F\x98\x80' is not one UCS-2 character\n"},
      {__LINE__, {"printf", "%D[1] %T[2]", "2006-03-15'T10:20:30Z", "3661"}, 0, "03/15/2006 1:1:1\n",
       ""},
      {__LINE__, {"printf", "%s[1] %DT[2]", "x", "2006-03-15T10:20:30Z"}, 1, "",
       "glot: the format: position 2 (DT): '2006-03-15T10:20:30Z' " + dateForms},
      {__LINE__, {"printf", "%D[1]", "12:00"}, 1, "",
       "glot: the format: position 1 (D): '12:00' " + dateForms},
  });
}

// Characters the code set cannot show are replaced with one warning.
TEST_F(Tool, WarnsOfLostCharacters) {
  Options ascii;
  ascii.locale = "C";
  // ANSI_X3.4-1968 is the name glibc gives to the code set of the C locale, so the text depends on
  // the platform's library. Comparing it with the whole of standard error proves that one warning
  // covers both lost letters.
  const std::string warning =
      "glot: warning: characters that the code set ANSI_X3.4-1968 cannot show were replaced; "
      "--encoding=UTF-8 keeps them\n";
  Result r = runTool({"show", "good_de.xlf", "1", "2"}, ascii);
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(warning, r.err);
  r = runTool({"format", "good_de.xlf", "1", "x"}, ascii);
  EXPECT_EQ(warning, r.err);
  // The locale is the same but this message has nothing that ASCII lacks, so there must be no
  // warning: it depends on the characters, not on the code set.
  r = runTool({"format", "good_de.xlf", "2", "1", "x"}, ascii);
  EXPECT_EQ("In x liegen 1 Dateien\n", r.out);
  EXPECT_EQ("", r.err);
  // The accented letter exists in ISO-8859-1 and becomes E9; the other character does not and
  // becomes the substitute 1A. The warning names the code set given by --encoding, not that of the
  // locale.
  r = runTool({"printf", "--encoding=ISO-8859-1", "%s[1]", "\xC3\xA9\xE7\x8C\xAB"});
  EXPECT_EQ("\xE9\x1A\n", r.out);
  EXPECT_EQ("glot: warning: characters that the code set ISO-8859-1 cannot show were replaced; "
            "--encoding=UTF-8 keeps them\n", r.err);
  r = runTool({"printf", "--encoding=UTF-16BE", "%s[1]", "\xE7\x8C\xAB"});
  // The closing newline is converted too and takes two bytes, 00 0A. The explicit length of 4
  // keeps the zero byte in the expected string.
  EXPECT_EQ(std::string("\x73\x2B\0\n", 4), r.out);
  EXPECT_EQ("", r.err);
}

// Codes of the platform layer that the library passes up are named.
TEST_F(Tool, NamesPlatformCodes) {
  // The file opens, and its first read fails with EIO.
  expectCases({
      {__LINE__, {"show", "/proc/self/mem"}, 1, "",
       "glot: /proc/self/mem: read error (ZED_ERR_IO, -5997)\n"},
      {__LINE__, {"version", "/proc/self/mem"}, 1, "",
       "glot: /proc/self/mem: read error (ZED_ERR_IO, -5997)\n"},
      {__LINE__, {"check", "/proc/self/mem"}, 1, "",
       "/proc/self/mem: the file cannot be read (platform code -5997) (ZED_ERR_IO, -5997)\n"
       "1 error in 1 file\n"},
  });
}

// Long outputs are converted in pieces, except in code pages that keep a
// state or write a signature: their text reads as one conversion.
TEST_F(Tool, WritesLongTextsInPieces) {
  std::string cats;
  // 40000 characters of three bytes make an argument of 120000 bytes. Linux takes at most 128 KiB,
  // 131072 bytes, in a single argument, so a count of about 43700 or more would make execv fail
  // and the run end with status 126.
  for (int i = 0; i < 40000; ++i) cats += "\xE7\x8C\xAB";  // more units than one piece
  Result r = runTool({"printf", "%s[1]", cats});
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(cats + "\n", r.out);
  r = runTool({"printf", "--encoding=UTF-16", "%s[1]", cats});
  EXPECT_EQ(0, r.status);
  // A signature of 2 bytes, then 2 bytes for each of the 40000 characters and for the newline:
  // 80004 in all. A signature repeated at the start of a piece would make the output longer.
  ASSERT_EQ(2u + 2 * 40001, r.out.size());
  EXPECT_EQ(1u, [&] {
    size_t boms = 0;
    // Steps through whole units and adds 1 for a unit equal to the signature FF FE, the
    // little-endian order. Neither the character, 2B 73, nor the newline, 0A 00, can be taken for
    // it.
    for (size_t i = 0; i < r.out.size(); i += 2) boms += r.out.compare(i, 2, "\xFF\xFE") == 0;
    return boms;
  }());
  r = runTool({"printf", "--encoding=ISO-2022-JP", "%s[1]", cats});
  EXPECT_EQ(0, r.status);
  // Three bytes to switch to the two-byte set, 80000 for the characters, three to switch back to
  // ASCII and one for the newline: 80007. Switching back and forth between pieces would add six
  // bytes at each seam.
  ASSERT_EQ(3u + 2 * 40000 + 3 + 1, r.out.size());
  EXPECT_EQ("\x1B$B", r.out.substr(0, 3));
  // The text must return to ASCII before the newline, or a reader would take the newline as part
  // of the two-byte set.
  EXPECT_EQ("\x1B(B\n", r.out.substr(r.out.size() - 4));
}
