// glot check: catalogs by the loader's rules, message formats, and the
// agreement of translations with a base-language catalog.
#include <algorithm>
#include <cstring>
#include <map>

#include "cli.h"

namespace cli {

namespace {

// ---- diagnosis of a refused format --------------------------------------
//
// The verdict is the engine's (GTDescribeFormat); this scan only finds
// words for it: which conversion is malformed or names no form, and which
// positions are missing or doubled.

struct Spec {
  std::string text;  // the conversion as written, "%" to "]"
  std::string head;  // flags, width, precision, modifier and name
  std::string name;
  // A position written as "[0]" is 0 as well, but then complete is set, which is how diagnose
  // tells the two apart.
  uint32_t position = 0;  // 0 when it has none
  bool complete = false;  // ends in "[digits]"
  bool longName = false;  // the name runs past 19 characters
};

// strchr also matches the terminating zero, so without the test for 0 the end of the text would
// count as a flag and the flag loop in scanSpec would never stop.
bool isFlag(char c) { return c != 0 && strchr("-+ #0", c) != nullptr; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the conversion starting at text[i] == '%'; moves i past it.
Spec scanSpec(const std::string &text, size_t *i) {
  size_t start = *i, p = start + 1;
  // Past the end this yields '\0', which ends each loop below, so the lookaheads need no bounds
  // checks of their own.
  auto at = [&](size_t k) { return k < text.size() ? text[k] : '\0'; };
  while (isFlag(at(p))) ++p;
  if (at(p) == '*') ++p;
  while (isDigit(at(p))) ++p;
  if (at(p) == '.') {
    ++p;
    if (at(p) == '*') ++p;
    while (isDigit(at(p))) ++p;
  }
  if (at(p) != 0 && strchr("hlL!", at(p)) != nullptr) ++p;
  // The name is whatever stands before '[': blanks and '%' belong to it too, and only '[', a zero,
  // a non-ASCII byte or the 19-character limit ends it.
  size_t nameStart = p;
  while (at(p) != 0 && at(p) != '[' && static_cast<unsigned char>(at(p)) < 0x80 &&
         p - nameStart < 19)
    ++p;
  Spec s;
  // Exactly 19 characters followed by '[' or the end of the text still fit; anything else after
  // the 19th marks the name as too long.
  s.longName = p - nameStart == 19 && at(p) != 0 && at(p) != '[';
  s.name = text.substr(nameStart, p - nameStart);
  // For "%-5d[2]" the head is "-5d" and the name "d"; the '%' is left out because formKnown adds
  // its own.
  s.head = text.substr(start + 1, p - start - 1);
  if (at(p) == '[' && isDigit(at(p + 1))) {
    size_t q = p + 1;
    // The sum is 64 bits wide and the loop stops once it exceeds UINT32_MAX, so a long run of
    // digits cannot wrap round to a valid position.
    uint64_t v = 0;
    while (isDigit(at(q)) && v <= UINT32_MAX) v = v * 10 + static_cast<uint64_t>(at(q++) - '0');
    // If this fails, p stays at the '[': for "%d[x]" the text is "%d", complete stays false and
    // the caller goes on scanning from the bracket.
    if (at(q) == ']' && v <= UINT32_MAX) {
      s.position = static_cast<uint32_t>(v);
      s.complete = true;
      p = q + 1;
    }
  }
  s.text = text.substr(start, p - start);
  *i = p > start + 1 ? p : start + 1;
  return s;
}

// Asks the engine about the conversion alone, renumbered to 1: "%5d[7]" is probed as "%5d[1]", so
// a refusal cannot come from positions 1 to 6 being absent.
bool formKnown(const Spec &s) {
  std::string probe = "%" + s.head + "[1]";
  std::vector<GTConversionInfo> convs;
  return describeFormat(probe.c_str(), nullptr, &convs) == GT_SUCCESS;
}

// Positions of count well-formed conversions must be 1 to count, each once.
void positionProblems(const std::map<uint32_t, int> &uses, size_t count,
                      std::vector<std::string> *problems) {
  // With "%d[1] %d[3]" count is 2, so position 3 is reported as too high and position 2 as
  // missing.
  const std::string range = " (positions must run from 1 to " + std::to_string(count) + ")";
  for (const auto &u : uses) {
    if (u.second > 1)
      problems->push_back("position " + std::to_string(u.first) + " is used " +
                          std::to_string(u.second) + " times");
    if (u.first > count)
      problems->push_back("position " + std::to_string(u.first) + " is too high" + range);
  }
  for (uint32_t p = 1; p <= count; ++p)
    if (uses.count(p) == 0) problems->push_back("position " + std::to_string(p) + " is missing" + range);
}

// Problems of one refused format, in words.
std::vector<std::string> diagnose(const std::string &text) {
  std::vector<std::string> problems;
  std::map<uint32_t, int> uses;
  size_t count = 0;
  // No increment here: each branch moves i itself, past one plain character, past both signs of
  // "%%", or past a conversion through scanSpec.
  for (size_t i = 0; i < text.size();) {
    if (text[i] != '%') {
      ++i;
      continue;
    }
    if (i + 1 == text.size()) {
      problems.push_back("a '%' ends the message (write %% for a percent sign)");
      break;
    }
    if (text[i + 1] == '%') {
      i += 2;
      continue;
    }
    Spec s = scanSpec(text, &i);
    ++count;
    if (s.longName)
      problems.push_back("conversion \"" + s.text + "...\" names a form longer than 19 characters");
    else if (!s.complete)
      problems.push_back("conversion \"" + s.text + "\" has no position in brackets");
    else if (s.position == 0)
      problems.push_back("conversion \"" + s.text + "\" has position 0; positions start at 1");
    else if (!formKnown(s))
      problems.push_back("conversion \"" + s.text + "\" names no known form '" + s.name + "'");
    if (s.complete && s.position > 0) ++uses[s.position];
  }
  // Positions are judged only when every conversion is well formed; a malformed one is in count
  // but not in uses, and would bring up misleading "missing" lines.
  if (problems.empty()) positionProblems(uses, count, &problems);
  // The engine has already refused the text, so a scan that finds nothing must still give the
  // caller a line to print.
  if (problems.empty()) problems.push_back("the format is refused");
  return problems;
}

// ---- one catalog ------------------------------------------------------------

std::string location(const std::string &path, const GTCheckReport &r) {
  std::string loc = path;
  // Gives "de.xlf:12:5", "de.xlf:12" or plain "de.xlf"; a column without a line is dropped.
  if (r.line != 0) {
    loc += ":" + std::to_string(r.line);
    if (r.column != 0) loc += ":" + std::to_string(r.column);
  }
  return loc;
}

void printReport(const std::string &path, const GTCheckReport &r) {
  std::string reason = r.reason[0] != 0 ? std::string(r.reason) : codeDescription(r.code);
  fprintf(stderr, "%s: %s (%s)\n", location(path, r).c_str(), reason.c_str(),
          codeText(r.code).c_str());
}

void printMessageProblem(const std::string &path, uint32_t n, const std::string &problem,
                         int32_t code) {
  // The comparison passes GT_SUCCESS, as its findings carry no engine code, and then no code is
  // printed.
  std::string tail = code != GT_SUCCESS ? " (" + codeText(code) + ")" : std::string();
  fprintf(stderr, "%s: message %u: %s%s\n", path.c_str(), n, problem.c_str(), tail.c_str());
}

// Checks every message's format; true when all pass.
bool checkFormats(const std::string &path, const Catalog &cat) {
  bool ok = true;
  for (uint32_t n = 1; n <= cat.table()->msgCount; ++n) {
    const char *text = cat.slot(n);
    if (text == nullptr) continue;
    std::vector<GTConversionInfo> convs;
    int32_t rc = describeFormat(text, nullptr, &convs);
    if (rc == GT_SUCCESS) continue;
    ok = false;
    // Other failures say nothing about the text's conversions, so diagnose would have no words for
    // them.
    if (rc != GT_ERR_BAD_FORMAT) {
      printMessageProblem(path, n, codeDescription(rc), rc);
      continue;
    }
    for (const std::string &p : diagnose(text)) printMessageProblem(path, n, p, rc);
  }
  return ok;
}

// Checks one file by the loader's rules, then loads it into cat and checks
// its formats (not in raw mode, whose texts carry no positions).
bool checkFile(const std::string &path, bool raw, Catalog *cat) {
  GTCheckReport report{};
  // This check runs before the load because its report carries line and column, while a failed
  // load leaves just a code to print.
  if (GTCheckMessageFile(path.c_str(), raw, &report) != GT_SUCCESS) {
    printReport(path, report);
    return false;
  }
  if (int32_t rc = cat->load(path, raw)) {
    failCode(path, rc);
    return false;
  }
  return raw || checkFormats(path, *cat);
}

// ---- comparison with the base catalog -----------------------------------------

constexpr int32_t sizeFlags = FL_SHORT | FL_LONG | FL_LONGDBL | FL_INT64;

// Flags outside sizeFlags are ignored, and width and precision count only by whether they are -2:
// widths 5 and 10 agree, -2 and 5 differ.
bool sameShape(const GTConversionInfo &a, const GTConversionInfo &b) {
  return a.id == b.id && strcmp(a.name, b.name) == 0 && (a.flags & sizeFlags) == (b.flags & sizeFlags) &&
         (a.width == -2) == (b.width == -2) && (a.precision == -2) == (b.precision == -2);
}

// Compares the positions of one message; false on a difference.
bool comparePositions(const std::string &path, uint32_t n, const char *text, const char *baseText) {
  std::vector<GTConversionInfo> mine, base;
  if (describeFormat(text, nullptr, &mine) != GT_SUCCESS ||
      describeFormat(baseText, nullptr, &base) != GT_SUCCESS)
    return true;  // refused formats are reported by the format check
  // Returning here keeps the loop below within both vectors, which it indexes with the same i.
  if (mine.size() != base.size()) {
    printMessageProblem(path, n, std::to_string(mine.size()) + " positions, the base has " +
                                     std::to_string(base.size()), GT_SUCCESS);
    return false;
  }
  bool ok = true;
  for (size_t i = 0; i < mine.size(); ++i) {
    if (sameShape(mine[i], base[i])) continue;
    printMessageProblem(path, n, "position " + std::to_string(i + 1) + " is " + shapeOf(mine[i]) +
                                     ", the base has " + shapeOf(base[i]), GT_SUCCESS);
    ok = false;
  }
  return ok;
}

bool compareWithBase(const std::string &path, const Catalog &cat, const Catalog &base) {
  bool ok = true;
  // With 10 messages here and 12 in the base, 11 and 12 are still visited; this relies on slot()
  // giving null for numbers beyond its own table.
  uint32_t last = std::max(cat.table()->msgCount, base.table()->msgCount);
  for (uint32_t n = 1; n <= last; ++n) {
    const char *mine = cat.slot(n);
    const char *theirs = base.slot(n);
    if (mine == nullptr && theirs == nullptr) continue;
    if (mine == nullptr) {
      printMessageProblem(path, n, "missing (the base has it)", GT_SUCCESS);
      ok = false;
    } else if (theirs == nullptr) {
      printMessageProblem(path, n, "not in the base", GT_SUCCESS);
      ok = false;
    } else if (!comparePositions(path, n, mine, theirs)) {
      ok = false;
    }
  }
  return ok;
}

}  // namespace

int cmdCheck(int argc, char **argv) {
  ParsedArgs a;
  if (!parseArgs("check", argc, argv, 1, {{"raw", 0, false}, {"against", 0, true}}, &a))
    return exitUsage;
  if (a.operands.empty()) return usage("check", "no catalog given");
  const bool raw = a.has("raw");
  // Declared before the catalogs, so it is destroyed after them on every return.
  Session session;
  if (session.rc() != GT_SUCCESS) return failCode("", session.rc());

  Catalog base;
  const std::string basePath = a.value("against");
  bool baseOk = true;
  // A failed base does not end the run: the operands are still checked by themselves, but not
  // compared, and the exit status is exitFailure even if each prints OK.
  if (a.has("against")) baseOk = checkFile(basePath, raw, &base);
  bool allOk = baseOk;
  for (const std::string &path : a.operands) {
    Catalog cat;
    bool ok = checkFile(path, raw, &cat);
    if (ok && baseOk && a.has("against")) ok = compareWithBase(path, cat, base);
    if (ok) printf("%s: OK\n", path.c_str());
    allOk = allOk && ok;
  }
  return allOk ? exitOk : exitFailure;
}

}  // namespace cli
