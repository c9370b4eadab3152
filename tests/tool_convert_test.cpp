// glot convert, run as a child process: input fed through a pipe (so that
// hundreds of megabytes need no disk), output read back through one, the
// diagnostics, the exit status and the child's peak memory.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"
#include "tool_child.h"

namespace {

using gtest_support::TempFile;

// Binding calls the function, which builds its local static first, so the string is ready whatever
// the order of static initialization.
const std::string &toolPath = tool_child::toolPath();
using tool_child::slurp;

// The tool's standard input: pattern repeated up to total bytes.
struct Input {
  std::string pattern;
  // Need not be a multiple of the pattern's size: the last repetition is then cut short.
  uint64_t total;
};

// The whole string once. The size comes from the string, so NUL bytes inside it are sent too.
Input text(const std::string &s) { return {s, s.size()}; }

struct Result {
  int status;           // exit status, or 128 + signal
  std::string out;      // standard output, when no pattern was given to check it
  uint64_t outBytes;    // bytes of standard output
  // Starts true and is cleared by the first byte that differs, so output that ends too early still
  // counts as matching. Check outBytes with it.
  bool outMatches;      // against the pattern given
  std::string err;
  long peakKiB;         // the child's peak resident set
};

// Writes the input in pieces of at least 64 KiB; stops when the tool
// closes its end.
void feed(int fd, const Input &in) {
  // Holds whole repetitions, so one full piece follows another without a break in the pattern. A
  // 5-byte pattern gives 13108 repetitions, 65540 bytes. An empty pattern leaves the block empty.
  std::string block;
  while (block.size() < 65536 && !in.pattern.empty()) block += in.pattern;
  for (uint64_t left = in.total; left > 0;) {
    size_t n = left < block.size() ? static_cast<size_t>(left) : block.size();
    ssize_t w = write(fd, block.data(), n);
    if (w < 0 && errno == EINTR) continue;
    // With SIGPIPE ignored, a tool that has gone away shows up here as a failed write (EPIPE).
    // That is no error of the test: several cases expect the tool to stop early.
    if (w <= 0) break;
    left -= static_cast<uint64_t>(w);
  }
  // The tool sees the end of its input only when the last write end of the pipe is closed, and
  // this is the last one.
  close(fd);
}

// Runs glot with args, standard input from in. Standard output is
// collected, or, when expect is not empty, compared with expect repeated;
// with outPath it goes to that file instead.
Result run(const std::vector<std::string> &args, const Input &in,
           const std::string &expect = std::string(), const char *outPath = nullptr) {
  signal(SIGPIPE, SIG_IGN);  // the tool may stop reading early
  // Standard error goes to a file, so the parent has a single pipe to drain and the tool cannot
  // block on a second one. The file must exist before the fork, because the child opens it without
  // O_CREAT.
  TempFile err("", ".err");
  int inPipe[2], outPipe[2];
  if (pipe(inPipe) != 0 || pipe(outPipe) != 0) abort();
  pid_t pid = fork();
  if (pid == 0) {
    int errFd = open(err.path(), O_WRONLY | O_TRUNC);
    // An outPath must name something that already exists, such as /dev/full: it is neither created
    // nor truncated here.
    int outFd = outPath != nullptr ? open(outPath, O_WRONLY) : outPipe[1];
    // 125 marks a failed setup and 126 a failed execv, apart from the 0, 1 and 2 the tests expect
    // of the tool. _exit keeps the child from running the test program's exit handlers or flushing
    // its copied buffers.
    if (errFd < 0 || outFd < 0 || dup2(inPipe[0], 0) < 0 || dup2(outFd, 1) < 0 ||
        dup2(errFd, 2) < 0)
      _exit(125);
    // The copies on 0, 1 and 2 stay open. If the child kept inPipe[1], it would hold its own input
    // open and never read an end of file.
    for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errFd}) close(fd);
    // An ignored signal stays ignored across execv, so without this the tool would inherit the
    // parent's setting.
    signal(SIGPIPE, SIG_DFL);
    // Expected diagnostics are compared as exact text, so the locale must not depend on who runs
    // the tests. Only the child's environment changes.
    setenv("LC_ALL", "C.UTF-8", 1);
    std::vector<char *> argv{const_cast<char *>(toolPath.c_str())};
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(toolPath.c_str(), argv.data());
    _exit(126);
  }
  // Were the parent to keep this read end, feed() would block on a full pipe after the tool had
  // exited, instead of failing with EPIPE.
  close(inPipe[0]);
  // Likewise, the read loop below ends only when no write end is left open, so the parent's must
  // go.
  close(outPipe[1]);
  // Feeding needs its own thread: with large input the tool fills its output pipe and stops
  // reading, and a parent still busy writing would never drain it. The thread works on its own
  // copy of the input.
  std::thread writer(feed, inPipe[1], in);
  Result r{0, "", 0, true, "", 0};
  char buf[65536];
  for (;;) {
    ssize_t n = read(outPipe[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      // The position is taken in the whole output, not in this buffer, so a pattern may straddle
      // two reads. With a 4-byte expect and 65536 bytes already seen, buf[1] is compared with
      // expect[65537 % 4], its second byte.
      if (expect.empty())
        r.out += buf[i];
      else if (buf[i] != expect[(r.outBytes + static_cast<uint64_t>(i)) % expect.size()])
        r.outMatches = false;
    }
    r.outBytes += static_cast<uint64_t>(n);
  }
  close(outPipe[0]);
  // Cannot hang: feed() has either written everything or fails once the tool is gone.
  writer.join();
  int ws = 0;
  struct rusage usage {};
  // wait4 reports the usage of this one child, whereas getrusage(RUSAGE_CHILDREN) would give the
  // largest peak of the children waited for so far.
  wait4(pid, &ws, 0, &usage);
  // A child killed by SIGSEGV (11) gives 139, which no expected status equals.
  r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  // Read only after the child is reaped, when nothing more can be written to it.
  r.err = slurp(err.path());
  r.peakKiB = usage.ru_maxrss;
  return r;
}

// run() in this suite does not change directory, so a relative name such as missing.txt is looked
// up in the test program's own working directory.
class Convert : public tool_child::ToolTest {};

struct Case {
  // The row's __LINE__, traced so that a failure names the row and not just the shared loop.
  int line;
  std::vector<std::string> args;
  std::string input;
  int status;
  // Exact output even when status is 1: what was converted before the failure is still expected.
  std::string out;
  std::string err;
};

// Uses EXPECT checks throughout, so one failing row does not hide the rows after it.
void expectCases(const std::vector<Case> &cases) {
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Result r = run(c.args, text(c.input));
    EXPECT_EQ(c.out, r.out);
    EXPECT_EQ(c.err, r.err);
    EXPECT_EQ(c.status, r.status);
  }
}

// Takes the length explicitly, because building a string from a bare literal stops at its first
// NUL.
std::string bytes(const char *s, size_t n) { return std::string(s, n); }

// The number that follows is an offset in input bytes, counted from 0.
const std::string stdinAt = "glot: standard input: byte ";
const std::string tryHelp = "\nTry 'glot convert --help'.\n";

// Offsets count input bytes, not characters or output. In the third row the accented letter takes
// bytes 0 and 1 and the space byte 2, so the failure is at 3 although only two bytes were written.
// Literals are split after some escapes because a following letter from a to f would be read as
// another hex digit.
TEST_F(Convert, StopsAtWhatCannotBeConverted) {
  expectCases({
      {__LINE__, {"convert", "-f", "utf-8", "-t", "latin1"}, "abc\xFF" "def\n", 1, "abc",
       stdinAt + "3: cannot convert ff\n"},
      {__LINE__, {"convert", "-f", "utf-8", "-t", "latin1"}, "5\xE2\x82\xAC \xE7\x8C\xAB\n", 1,
       "5", stdinAt + "1: cannot convert e2 82 ac\n"},
      {__LINE__, {"convert", "-f", "utf-8", "-t", "latin1"}, "\xC3\xA9 \xE7\x8C\xAB\n", 1,
       "\xE9 ", stdinAt + "3: cannot convert e7 8c ab\n"},
      // A character cut by the end of the input.
      {__LINE__, {"convert", "-f", "utf-8", "-t", "utf-16le"}, "ab\xE2\x82", 1,
       bytes("a\0b\0", 4), stdinAt + "2: cannot convert e2 82\n"},
      {__LINE__, {"convert", "-f", "shift_jis", "-t", "utf-8"}, "x\x94", 1, "x",
       stdinAt + "1: cannot convert 94\n"},
      {__LINE__, {"convert", "-f", "utf-16le", "-t", "utf-8"}, bytes("a\0\x00\xDC" "b\0", 6),
       1, "a", stdinAt + "2: cannot convert 00 dc\n"},
      // A shift state is closed after the last character written.
      {__LINE__, {"convert", "-f", "utf-8", "-t", "ISO-2022-JP"}, "\xE7\x8C\xAB\xE2\x82\xAC", 1,
       "\x1B$BG-\x1B(B", stdinAt + "3: cannot convert e2 82 ac\n"},
      // NUL bytes are text like any other.
      {__LINE__, {"convert", "-f", "utf-8", "-t", "utf-16le"}, bytes("a\0b", 3), 0,
       bytes("a\0\0\0b\0", 6), ""},
  });
}

// The same options cover both kinds of trouble: valid characters the target lacks, and bytes that
// are not valid in the source. Either way the run then succeeds. The default substitute depends on
// the target: 1A for latin1, U+FFFD for UTF-8. The last three rows are usage errors, with status 2
// and no output.
TEST_F(Convert, DropsOrSubstitutesOnRequest) {
  const std::string mixed = "5\xE2\x82\xAC \xE7\x8C\xAB\n";
  const std::string invalid = "a\xFF" "b";
  expectCases({
      {__LINE__, {"convert", "-c", "-f", "utf-8", "-t", "latin1"}, mixed, 0, "5 \n", ""},
      {__LINE__, {"convert", "--drop", "-f", "utf-8", "-t", "utf-8"}, invalid, 0, "ab", ""},
      {__LINE__, {"convert", "--subst", "-f", "utf-8", "-t", "latin1"}, mixed, 0,
       "5\x1A \x1A\n", ""},
      {__LINE__, {"convert", "--subst=?", "-f", "utf-8", "-t", "latin1"}, mixed, 0, "5? ?\n", ""},
      {__LINE__, {"convert", "--subst", "-f", "utf-8", "-t", "utf-8"}, invalid, 0,
       "a\xEF\xBF\xBD" "b", ""},
      {__LINE__, {"convert", "--subst=<\xC3\xA9>", "-f", "utf-8", "-t", "utf-8"}, invalid, 0,
       "a<\xC3\xA9>b", ""},
      {__LINE__, {"convert", "-c", "--subst", "-f", "utf-8", "-t", "latin1"}, "", 2, "",
       "glot convert: -c and --subst exclude each other" + tryHelp},
      {__LINE__, {"convert", "--subst=\xE2\x82\xAC", "-f", "utf-8", "-t", "latin1"}, "", 2, "",
       "glot convert: the --subst text cannot be written in code page 'latin1'" + tryHelp},
      {__LINE__, {"convert", "--subst=\xFF", "-f", "utf-8", "-t", "latin1"}, "", 2, "",
       "glot convert: the --subst text is not UTF-8" + tryHelp},
  });
}

TEST_F(Convert, UnicodeForms) {
  // One text in five encodings, the letter a and U+732B, so each row can pair any two. The rows
  // writing plain utf-16 or utf-32 expect the mark FF FE first, which is the host's order on a
  // little-endian machine.
  const std::string cat16le = bytes("a\0\x2B\x73", 4), cat16be = bytes("\0a\x73\x2B", 4);
  const std::string cat32le = bytes("a\0\0\0\x2B\x73\0\0", 8);
  const std::string cat32be = bytes("\0\0\0a\0\0\x73\x2B", 8);
  const std::string cat8 = "a\xE7\x8C\xAB";
  expectCases({
      {__LINE__, {"convert", "-f", "utf-8", "-t", "utf-16le"}, cat8, 0, cat16le, ""},
      {__LINE__, {"convert", "-f", "utf-8", "-t", "utf-16be"}, cat8, 0, cat16be, ""},
      {__LINE__, {"convert", "-f", "utf-8", "-t", "utf-32le"}, cat8, 0, cat32le, ""},
      {__LINE__, {"convert", "-f", "utf-8", "-t", "utf-32be"}, cat8, 0, cat32be, ""},
      {__LINE__, {"convert", "-f", "utf-16le", "-t", "utf-8"}, cat16le, 0, cat8, ""},
      {__LINE__, {"convert", "-f", "utf-16be", "-t", "utf-8"}, cat16be, 0, cat8, ""},
      {__LINE__, {"convert", "-f", "utf-32le", "-t", "utf-8"}, cat32le, 0, cat8, ""},
      {__LINE__, {"convert", "-f", "utf-32be", "-t", "utf-8"}, cat32be, 0, cat8, ""},
      {__LINE__, {"convert", "-f", "utf-16le", "-t", "utf-8"}, bytes("\x3D\xD8\x00\xDE", 4), 0,
       "\xF0\x9F\x98\x80", ""},
      // UTF-16 and UTF-32 without a byte order: a mark is read, big-endian
      // without one; a mark is written, then the host's order.
      {__LINE__, {"convert", "-f", "utf-16", "-t", "utf-8"}, "\xFF\xFE" + cat16le, 0, cat8, ""},
      {__LINE__, {"convert", "-f", "utf-16", "-t", "utf-8"}, "\xFE\xFF" + cat16be, 0, cat8, ""},
      {__LINE__, {"convert", "-f", "utf-16", "-t", "utf-8"}, cat16be, 0, cat8, ""},
      {__LINE__, {"convert", "-f", "utf-32", "-t", "utf-8"}, bytes("\0\0\xFE\xFF", 4) + cat32be,
       0, cat8, ""},
      {__LINE__, {"convert", "-f", "utf-8", "-t", "utf-16"}, cat8, 0, "\xFF\xFE" + cat16le, ""},
      {__LINE__, {"convert", "-f", "utf-8", "-t", "utf-32"}, cat8, 0,
       bytes("\xFF\xFE\0\0", 4) + cat32le, ""},
      // Explicit byte orders keep U+FEFF as a character unless asked.
      {__LINE__, {"convert", "-f", "utf-16le", "-t", "utf-8"}, "\xFF\xFE" + cat16le, 0,
       "\xEF\xBB\xBF" + cat8, ""},
      {__LINE__, {"convert", "-f", "utf-8", "-t", "utf-16le"}, "\xEF\xBB\xBF" + cat8, 0,
       "\xFF\xFE" + cat16le, ""},
      {__LINE__, {"convert", "--bom", "-f", "utf-16le", "-t", "utf-16be"}, "\xFF\xFE" + cat16le,
       0, "\xFE\xFF" + cat16be, ""},
      {__LINE__, {"convert", "--bom", "-f", "utf-8", "-t", "utf-8"}, cat8, 0,
       "\xEF\xBB\xBF" + cat8, ""},
      {__LINE__, {"convert", "--bom", "-f", "utf-8", "-t", "utf-32le"}, cat8, 0,
       bytes("\xFF\xFE\0\0", 4) + cat32le, ""},
      {__LINE__, {"convert", "--bom", "-f", "utf-8", "-t", "utf-16"}, cat8, 0,
       "\xFF\xFE" + cat16le, ""},
      {__LINE__, {"convert", "--no-bom", "-f", "utf-8", "-t", "utf-16le"}, "\xEF\xBB\xBF" + cat8,
       0, cat16le, ""},
      {__LINE__, {"convert", "--no-bom", "-f", "utf-16", "-t", "utf-16"}, "\xFE\xFF" + cat16be, 0,
       cat16le, ""},
      // Only the mark comes off: a second U+FEFF is a character.
      {__LINE__, {"convert", "--no-bom", "-f", "utf-16", "-t", "utf-8"},
       "\xFE\xFF\xFE\xFF" + cat16be, 0, "\xEF\xBB\xBF" + cat8, ""},
      {__LINE__, {"convert", "--bom", "-f", "utf-8", "-t", "utf-16le"},
       "\xEF\xBB\xBF\xEF\xBB\xBF" + cat8, 0, "\xFF\xFE\xFF\xFE" + cat16le, ""},
      {__LINE__, {"convert", "--no-bom", "-f", "utf-8", "-t", "utf-32"}, cat8, 0, cat32le, ""},
      {__LINE__, {"convert", "--bom", "-f", "utf-8", "-t", "latin1"}, "a", 2, "",
       "glot convert: --bom needs UTF-8, UTF-16 or UTF-32 as the target" + tryHelp},
      {__LINE__, {"convert", "--bom", "--no-bom", "-f", "utf-8", "-t", "utf-8"}, "a", 2, "",
       "glot convert: --bom and --no-bom exclude each other" + tryHelp},
  });
}

TEST_F(Convert, OptionsAndInputs) {
  // Declared before the table, which uses their paths, and removed only after the rows have run.
  // The bad byte follows "ok", hence byte 2 in the message, and the input listed after that file
  // must add nothing to the output.
  TempFile first("a\xE7\x8C\xAB", ".txt"), second("b\xE2\x82\xAC", ".txt"),
      bad("ok\xFF", ".txt");
  const std::string cat16le = bytes("a\0\x2B\x73", 4);
  expectCases({
      {__LINE__, {"convert", "--from-code=utf-8", "--to-code=utf-16le"}, "a\xE7\x8C\xAB", 0,
       cat16le, ""},
      {__LINE__, {"convert", "--from=utf-8", "--to=utf-16le", "-"}, "a\xE7\x8C\xAB", 0, cat16le,
       ""},
      {__LINE__, {"convert", "-f", "utf-8", "-t", "utf-8", first.path(), "-", second.path()},
       "-", 0, "a\xE7\x8C\xAB-b\xE2\x82\xAC", ""},
      // One mark for the whole output; each input's offsets count from 0.
      {__LINE__, {"convert", "-f", "utf-8", "-t", "utf-16", first.path(), first.path()}, "", 0,
       "\xFF\xFE" + cat16le + cat16le, ""},
      {__LINE__, {"convert", "-f", "utf-8", "-t", "latin1", "-", bad.path(), first.path()}, "x",
       1, "xok", "glot: " + std::string(bad.path()) + ": byte 2: cannot convert ff\n"},
      {__LINE__, {"convert", "-f", "utf-8", "-t", "utf-8", first.path(), "missing.txt"}, "", 1,
       "a\xE7\x8C\xAB", "glot: missing.txt: No such file or directory\n"},
      {__LINE__, {"convert", "-f", "MS932", "-t", "utf-8"}, "\x94\x4C", 0, "\xE7\x8C\xAB", ""},
      {__LINE__, {"convert", "-l", "-f", "utf-8"}, "", 2, "",
       "glot convert: --list takes no other arguments" + tryHelp},
  });
}

TEST_F(Convert, ListNamesEachConverterWithItsAliases) {
  // Both spellings must behave alike.
  for (const char *option : {"--list", "-l"}) {
    SCOPED_TRACE(option);
    Result r = run({"convert", option}, text(""));
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("", r.err);
    std::istringstream lines(r.out);
    std::string line, shiftJis;
    // The prefix is 18 characters long including its space, so a longer converter name cannot
    // match. If no line matches, shiftJis stays empty and both checks below fail.
    while (std::getline(lines, line))
      if (line.compare(0, 18, "ibm-943_P15A-2003 ") == 0) shiftJis = line;
    // The added space lets an alias at the end of the line match as a whole word too.
    EXPECT_NE(std::string::npos, (shiftJis + " ").find(" Shift_JIS ")) << shiftJis;
    EXPECT_NE(std::string::npos, (shiftJis + " ").find(" windows-31j ")) << shiftJis;
  }
}

// The mark goes before the first character written, however much input
// was dropped before it.
TEST_F(Convert, MarkAfterDroppedInput) {
  // Longer than three reads of 64 KiB (196608 bytes), so the first reads yield no output at all.
  // The second run of junk checks that the mark is not written again before the c.
  const std::string junk(200000, '\xFF');
  Result r = run({"convert", "-c", "--bom", "-f", "utf-8", "-t", "utf-16le"},
                 text(junk + "ab" + junk + "c"));
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(bytes("\xFF\xFE" "a\0b\0c\0", 8), r.out);
}

TEST_F(Convert, ReadAndWriteFailures) {
  // A directory can be opened for reading; it is the read that fails.
  Result r = run({"convert", "-f", "utf-8", "-t", "utf-8", "/"}, text(""));
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("glot: /: Is a directory\n", r.err);
  // Writes to /dev/full fail with ENOSPC. The 3 MiB of input is far more than a pipe holds by
  // default, so the tool may quit while feed() is still writing.
  r = run({"convert", "-f", "utf-8", "-t", "utf-16le"}, {"abc", 3 << 20}, "", "/dev/full");
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("glot: standard output: No space left on device\n", r.err);
}

// Input is read 64 KiB at a time: characters, bad bytes and unmappable
// characters on both sides of the first two chunk ends, and in the last
// chunk, are placed in the whole input.
TEST_F(Convert, FailuresAcrossChunkEnds) {
  struct Row {
    int line;
    size_t before;  // 'a' bytes before the bad ones
    std::string bad;
    const char *to;
    // Can be shorter than bad: C0 cannot begin a UTF-8 character, so of C0 AF only the c0 is
    // reported.
    std::string shown;
  };
  const std::string euro = "\xE2\x82\xAC", cat = "\xE7\x8C\xAB";
  // With 65534 bytes before it, the euro sign has two bytes in the first chunk and one in the
  // second; with 65535 it has one and two; with 65536 it opens the second chunk. 131071 is the
  // last byte of the second chunk. The cut sequence E2 82 straddles the first end and is then
  // broken by a b.
  const std::vector<Row> rows = {
      {__LINE__, 65534, euro, "latin1", "e2 82 ac"},  {__LINE__, 65535, euro, "latin1", "e2 82 ac"},
      {__LINE__, 65536, euro, "latin1", "e2 82 ac"},  {__LINE__, 70000, cat, "latin1", "e7 8c ab"},
      {__LINE__, 131071, cat, "latin1", "e7 8c ab"},  {__LINE__, 65535, "\xFF", "latin1", "ff"},
      {__LINE__, 65536, "\xFF", "utf-16le", "ff"},    {__LINE__, 100000, "\xC0\xAF", "utf-16le", "c0"},
      {__LINE__, 65535, "\xE2\x82", "utf-16le", "e2 82"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.line);
    // The trailing b's must not reach the output, since conversion stops at the bad bytes.
    std::string input = std::string(row.before, 'a') + row.bad + std::string(300, 'b');
    Result r = run({"convert", "-f", "utf-8", "-t", row.to}, text(input));
    // Output bytes for each a, so 65536 of them become 131072 bytes in UTF-16.
    size_t unit = std::string(row.to) == "utf-16le" ? 2 : 1;
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(row.before * unit, r.out.size());
    // The set of allowed bytes is just a, or a and NUL for UTF-16.
    EXPECT_EQ(std::string::npos, r.out.find_first_not_of(std::string("a\0", unit)));
    EXPECT_EQ(stdinAt + std::to_string(row.before) + ": cannot convert " + row.shown + "\n",
              r.err);
  }
}

TEST_F(Convert, CharactersCutByChunkEnds) {
  struct Row {
    int line;
    const char *from, *to;
    std::string in, out;  // one repetition of each; 64 Ki is no multiple of the input's
  };
  // In the last row the first chunk end falls one byte into the character and the second two bytes
  // in, as 65536 % 5 is 1 and 131072 % 5 is 2. Its output returns to ASCII before "ab", so each
  // repetition starts in the same state and the whole is a plain repeat.
  const std::vector<Row> rows = {
      {__LINE__, "utf-8", "shift_jis", "ab\xE7\x8C\xAB", "ab\x94\x4C"},
      {__LINE__, "utf-8", "utf-16le", "ab\xE7\x8C\xAB", bytes("a\0b\0\x2B\x73", 6)},
      {__LINE__, "shift_jis", "utf-8", "ab\x94\x4C" "c", "ab\xE7\x8C\xAB" "c"},
      {__LINE__, "utf-16le", "utf-8", bytes("\x3D\xD8\x00\xDE" "a\0", 6), "\xF0\x9F\x98\x80" "a"},
      {__LINE__, "utf-32be", "utf-8", bytes("\0\0\0a\0\0\x73\x2B\0\0\0b", 12),
       "a\xE7\x8C\xAB" "b"},
      {__LINE__, "utf-8", "ISO-2022-JP", "\xE7\x8C\xAB" "ab", "\x1B$BG-\x1B(Bab"},
  };
  // 39321 repetitions, or 196605 bytes for a 5-byte row: nearly three chunks. Longer rows give
  // more.
  const uint64_t repeats = 3 * 65536 / 5;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.line);
    Result r = run({"convert", "-f", row.from, "-t", row.to}, {row.in, repeats * row.in.size()},
                   row.out);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("", r.err);
    EXPECT_TRUE(r.outMatches);
    EXPECT_EQ(repeats * row.out.size(), r.outBytes);
  }
}

// Peak memory stays far below the input's size. Sanitizer builds, whose
// own memory dwarfs the tool's, convert less and check only the result.
TEST_F(Convert, StreamsInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  const uint64_t total = uint64_t{16} << 20;
  const bool checkPeak = false;
#else
  const uint64_t total = uint64_t{160} << 20;
  const bool checkPeak = true;
#endif
  const std::string line = "The cat \xE7\x8C\xAB sat on the mat.\n";
  std::string line16;
  // Splits each unit low byte first, so U+732B becomes 2B 73. Looping over a string rather than
  // the literal leaves out the literal's terminating NUL.
  for (char16_t u : std::u16string(u"The cat \u732B sat on the mat.\n")) {
    line16 += static_cast<char>(u & 0xFF);
    line16 += static_cast<char>(u >> 8);
  }
  // Rounded down to whole lines, so the input never ends inside a character, which would make the
  // tool fail with status 1.
  const uint64_t repeats = total / line.size();
  for (const char *to : {"utf-16le", "shift_jis"}) {
    SCOPED_TRACE(to);
    std::string expect = std::string(to) == "utf-16le" ? line16 : "The cat \x94\x4C sat on the mat.\n";
    // Output is compared as it arrives and not collected, so the test itself does not hold the
    // converted text in memory either.
    Result r = run({"convert", "-f", "utf-8", "-t", to}, {line, repeats * line.size()}, expect);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("", r.err);
    EXPECT_TRUE(r.outMatches);
    EXPECT_EQ(repeats * expect.size(), r.outBytes);
    if (checkPeak) {
      // 32 MiB, a fifth of the 160 MiB fed in, so a tool that held its whole input would go over.
      EXPECT_LE(r.peakKiB, 32 * 1024) << "peak resident set in KiB";
    }
  }
}

}  // namespace
