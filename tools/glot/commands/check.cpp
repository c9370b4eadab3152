// glot check: catalogs by the loader's rules, message formats, and the
// agreement of translations with a base-language catalog. Every problem
// found is reported; a closing count sums them up.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>

#include <unistd.h>

#include "glot.hpp"
#include "support/cli.h"
#include "support/files.h"

namespace cli {

namespace {

// One message as the check met it, with the place of its source element
// (0 when unknown).
struct Message {
  uint32_t number;
  std::string text;
  uint32_t line;
  uint32_t column;
};

// A checked file: what the user called it, the file read, its messages.
struct Checked {
  std::string name;
  std::string path;
  bool passed = false;  // the loader's rules hold
  bool outOfMemory = false;  // a message or problem could not be kept
  std::vector<Message> messages;  // in file order
  std::vector<GTCheckReport> problems;  // found besides the report, in file order
};

// The problems of one run, counted per file.
class Tally {
 public:
  // Prints "PLACE: TEXT" on standard error and counts it against file.
  void report(const std::string &file, const std::string &place, const std::string &text);
  bool clean(const std::string &file) const;
  // Prints "N errors in M files" when there were any.
  void close() const;
  bool any() const { return errors_ > 0; }

 private:
  size_t errors_ = 0;
  std::vector<std::string> files_;
};

void Tally::report(const std::string &file, const std::string &place, const std::string &text) {
  fprintf(stderr, "%s: %s\n", place.c_str(), text.c_str());
  ++errors_;
  if (clean(file)) files_.push_back(file);
}

bool Tally::clean(const std::string &file) const {
  return std::find(files_.begin(), files_.end(), file) == files_.end();
}

std::string counted(size_t n, const char *one, const char *many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

void Tally::close() const {
  if (errors_ == 0) return;
  fprintf(stderr, "%s in %s\n", counted(errors_, "error", "errors").c_str(),
          counted(files_.size(), "file", "files").c_str());
}

std::string placeOf(const std::string &name, uint32_t line, uint32_t column) {
  std::string p = name;
  if (line != 0) {
    p += ":" + std::to_string(line);
    if (column != 0) p += ":" + std::to_string(column);
  }
  return p;
}

std::string messagePlace(const Checked &f, const Message &m) {
  return placeOf(f.name, m.line, m.column) + ": message " + std::to_string(m.number);
}

// ---- reading ------------------------------------------------------------

void reportFile(const Checked &f, const GTCheckReport &r, Tally *tally) {
  std::string reason = r.reason[0] != 0 ? std::string(r.reason) : codeDescription(r.code);
  tally->report(f.name, placeOf(f.name, r.line, r.column),
                reason + " (" + codeText(r.code) + ")");
}

// Keeps one visited message; no exception may leave the callback.
void keepMessage(void *context, uint32_t number, const char *text, uint32_t line,
                 uint32_t column) {
  Checked *f = static_cast<Checked *>(context);
  try {
    f->messages.push_back({number, text, line, column});
  } catch (const std::exception &) {
    f->outOfMemory = true;
  }
}

// Keeps one problem found besides the report.
void keepProblem(void *context, const GTCheckReport *problem) {
  Checked *f = static_cast<Checked *>(context);
  try {
    f->problems.push_back(*problem);
  } catch (const std::exception &) {
    f->outOfMemory = true;
  }
}

// Whether problem a stands before b in the file (b without a place last).
bool before(const GTCheckReport &a, const GTCheckReport &b) {
  return b.line == 0 || a.line < b.line || (a.line == b.line && a.column < b.column);
}

// Reports the file's problems in file order: those found besides the
// report and, unless the file passed, the report's.
void reportStructure(const Checked &f, const GTCheckReport &report, Tally *tally) {
  bool reported = f.passed;
  for (const GTCheckReport &p : f.problems) {
    if (!reported && !before(p, report)) {
      reportFile(f, report, tally);
      reported = true;
    }
    reportFile(f, p, tally);
  }
  if (!reported) reportFile(f, report, tally);
}

// Reports every message whose format the engine refuses.
void checkFormats(const Checked &f, Tally *tally) {
  for (const Message &m : f.messages) {
    GTFormatCheck check{};
    if (GTCheckFormat(m.text.c_str(), nullptr, &check) == GT_SUCCESS) continue;
    tally->report(f.name, messagePlace(f, m),
                  formatProblem(m.text.c_str(), check) + " (" + codeText(check.code) + ")");
  }
}

// Checks one file by the loader's rules, keeping each message met before
// the check stops and every problem found before its read stopped;
// reports the format problems of those messages, then the file's own
// problems.
void checkFile(bool raw, Checked *f, Tally *tally) {
  GTCheckReport report{};
  int32_t rc = GTCheckMessageFileProblems(f->path.c_str(), raw, &report, keepMessage, keepProblem, f);
  if (rc == GT_SUCCESS && f->outOfMemory) report.code = rc = GT_ERR_NO_MEMORY;
  f->passed = rc == GT_SUCCESS;
  if (!raw) checkFormats(*f, tally);
  reportStructure(*f, report, tally);
}

// ---- comparison with the base catalog -------------------------------------

std::string widthText(int32_t width) { return width < 0 ? "none" : std::to_string(width); }

// One difference in words.
std::string differenceText(const GTFormatDifference &d, const glot::FormatLayout &mine,
                           const glot::FormatLayout &base) {
  if (d.reason == GT_DIFF_POSITIONS)
    return std::to_string(mine.positions()) + " positions, the base has " +
           std::to_string(base.positions());
  const GTConversion &a = mine.at(d.position), &b = base.at(d.position);
  const std::string at = "position " + std::to_string(d.position);
  if (d.reason == GT_DIFF_WIDTH)
    return at + " has width " + widthText(a.width) + ", the base has " + widthText(b.width);
  return at + " is " + mine.shape(a) + ", the base has " + base.shape(b);
}

// Every difference of one message's positions from the base's, as the
// library judges them.
std::vector<std::string> messageDifferences(const Message &mine, const Message &base) {
  size_t count = 0;
  if (GTCompareFormats(mine.text.c_str(), base.text.c_str(), nullptr, nullptr, 0, &count) !=
      GT_SUCCESS)
    return {};  // refused formats are reported by the format check
  std::vector<GTFormatDifference> differences(count);
  if (GTCompareFormats(mine.text.c_str(), base.text.c_str(), nullptr, differences.data(),
                       sizeof(GTFormatDifference), &count) != GT_SUCCESS)
    return {};
  const glot::FormatLayout a(mine.text), b(base.text);
  if (!a.ok() || !b.ok()) return {};
  std::vector<std::string> found;
  for (const GTFormatDifference &d : differences) found.push_back(differenceText(d, a, b));
  return found;
}

void compareWithBase(const Checked &f, const Checked &base, Tally *tally) {
  // Each number with its message here (first) and in the base (second).
  std::map<uint32_t, std::pair<const Message *, const Message *>> pairs;
  for (const Message &m : f.messages) pairs[m.number].first = &m;
  for (const Message &m : base.messages) pairs[m.number].second = &m;
  for (const auto &p : pairs) {
    const Message *mine = p.second.first;
    const Message *theirs = p.second.second;
    if (mine == nullptr) {
      tally->report(f.name, f.name + ": message " + std::to_string(p.first),
                    "missing (the base has it)");
    } else if (theirs == nullptr) {
      tally->report(f.name, messagePlace(f, *mine), "not in the base");
    } else {
      for (const std::string &d : messageDifferences(*mine, *theirs))
        tally->report(f.name, messagePlace(f, *mine), d);
    }
  }
}

// ---- standard input ---------------------------------------------------------

bool isStdin(const std::string &name) { return name == "-" || name == "/dev/stdin"; }

// Standard input copied to a private temporary file, since the library
// reads regular files only; removed at scope exit. False with errno set
// when it cannot be made.
bool copyStdin(TempFile *copy) {
  const char *dir = getenv("TMPDIR");
  if (!copy->create(std::string(dir != nullptr && dir[0] != 0 ? dir : "/tmp") + "/glot-stdin-XXXXXX"))
    return false;
  char buf[65536];
  for (;;) {
    ssize_t n = read(0, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return copy->close(false);
    if (!writeAll(copy->fd(), buf, static_cast<size_t>(n))) return false;
  }
}

}  // namespace

int cmdCheck(int argc, char **argv) {
  ParsedArgs a;
  if (!parseArgs("check", argc, argv, 1, {{"raw", 0, false}, {"against", 0, true}}, &a))
    return exitUsage;
  if (a.operands.empty()) return usage("check", "no catalog given");
  const bool raw = a.has("raw");
  const bool against = a.has("against");
  std::vector<std::string> names = a.operands;
  if (against) names.insert(names.begin(), a.value("against"));
  if (std::count_if(names.begin(), names.end(), isStdin) > 1)
    return usage("check", "standard input can be checked once only");
  glot::Library library;
  if (!library.ok()) return failCode("", library.code());

  TempFile input;
  Tally tally;
  Checked base;
  for (size_t i = 0; i < names.size(); ++i) {
    Checked f;
    f.name = f.path = names[i];
    if (f.name == "-") f.name = "standard input";
    if (isStdin(f.path)) {
      if (!copyStdin(&input)) return fail("standard input", strerror(errno));
      f.path = input.path();
    }
    checkFile(raw, &f, &tally);
    if (against && i == 0) {
      base = std::move(f);
      continue;
    }
    // A base that fails is reported and nothing is compared with it.
    if (against && base.passed && f.passed) compareWithBase(f, base, &tally);
    if (f.passed && tally.clean(f.name)) printf("%s: OK\n", f.name.c_str());
  }
  tally.close();
  return tally.any() ? exitFailure : exitOk;
}

}  // namespace cli
