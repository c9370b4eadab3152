// glot format and glot printf: arguments read as each conversion needs
// them, formatted by the engine's vector entry point.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>

#include "glot.hpp"
#include "support/cli.h"

namespace cli {

namespace {

// Storage of one argument; deque elements keep their addresses.
struct Value {
  alignas(16) unsigned char bytes[16] = {};  // numbers and characters
  std::string utf8;
  std::u16string ucs2;
};

// What one ARG is for, for messages: "position 2 (d)".
std::string role(const GTConversion &c, const char *part) {
  return "position " + std::to_string(c.position) + " (" + part + (c.name != nullptr ? c.name : "?") +
         ")";
}

// Sign and magnitude of a decimal or 0x hex integer; false when malformed
// or above 64 bits.
bool parseInteger(const std::string &s, bool *negative, uint64_t *magnitude, bool *hex) {
  size_t i = 0;
  *negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) *negative = s[i++] == '-';
  *hex = s.compare(i, 2, "0x") == 0 || s.compare(i, 2, "0X") == 0;
  if (*hex) i += 2;
  const uint64_t base = *hex ? 16 : 10;
  if (i == s.size()) return false;
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    int d = -1;
    char c = s[i];
    if (c >= '0' && c <= '9') d = c - '0';
    else if (*hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (*hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) return false;
    if (v > (UINT64_MAX - static_cast<uint64_t>(d)) / base) return false;
    v = v * base + static_cast<uint64_t>(d);
  }
  *magnitude = v;
  return true;
}

// Stores the low bits of value at v as an integer of that many bits.
void storeInteger(uint64_t value, int bits, Value *v) {
  if (bits == 16) {
    uint16_t x = static_cast<uint16_t>(value);
    memcpy(v->bytes, &x, sizeof x);
  } else if (bits == 32) {
    uint32_t x = static_cast<uint32_t>(value);
    memcpy(v->bytes, &x, sizeof x);
  } else {
    memcpy(v->bytes, &value, sizeof value);
  }
}

// Reads an integer of the given width. Signed forms take decimal values in
// the signed range, or a hex bit pattern of that width (0xFFFF for -1 with
// h); unsigned forms take 0 to the largest value of the width.
bool readInteger(const std::string &s, int bits, bool isSigned, Value *v, std::string *err) {
  bool negative, hex;
  uint64_t m;
  if (!parseInteger(s, &negative, &m, &hex)) {
    *err = "'" + s + "' is not an integer (decimal or 0x hex)";
    return false;
  }
  const uint64_t umax = bits == 64 ? UINT64_MAX : (uint64_t{1} << bits) - 1;
  const uint64_t smax = umax >> 1;
  bool fits;
  if (negative)
    fits = isSigned && m <= smax + 1;
  else
    fits = m <= ((isSigned && !hex) ? smax : umax);
  if (!fits) {
    *err = "'" + s + "' is out of range for a " + std::to_string(bits) + "-bit " +
           (isSigned ? "signed" : "unsigned") + " value";
    return false;
  }
  storeInteger(negative ? 0 - m : m, bits, v);
  return true;
}

// Reads a double, or a long double for %Lf; a value beyond the type's
// range is refused rather than turned into an infinity.
bool readDouble(const std::string &s, bool extended, Value *v, std::string *err) {
  errno = 0;
  char *end = nullptr;
  long double x = extended ? strtold(s.c_str(), &end) : strtod(s.c_str(), &end);
  if (s.empty() || end == nullptr || *end != 0) {
    *err = "'" + s + "' is not a floating-point number";
    return false;
  }
  if (errno == ERANGE && std::isinf(x)) {
    *err = "'" + s + "' is out of range";
    return false;
  }
  if (extended) {
    memcpy(v->bytes, &x, sizeof x);
  } else {
    double d = static_cast<double>(x);
    memcpy(v->bytes, &d, sizeof d);
  }
  return true;
}

// A character for %c: one from a UTF-8 argument that fits the form, a
// Latin-1 one for the narrow form, one UCS-2 unit for %lc.
bool readChar(const std::string &s, bool wide, Value *v, std::string *err) {
  std::u16string u;
  if (!toUCS2(s, &u) || u.size() != 1 || (!wide && u[0] > 0xFF)) {
    *err = wide ? "'" + s + "' is not one UCS-2 character"
                : "'" + s + "' is not one Latin-1 character (use %lc for any UCS-2 character)";
    return false;
  }
  if (wide) {
    uint16_t unit = static_cast<uint16_t>(u[0]);
    memcpy(v->bytes, &unit, sizeof unit);
  } else {
    v->bytes[0] = static_cast<unsigned char>(u[0]);
  }
  return true;
}

// Reads one ARG for a slot into v, at the size the engine stores; slot
// receives the vector entry.
bool readArg(const GTArgSlot &want, const std::string &s, Value *v, void **slot,
             std::string *err) {
  *slot = v->bytes;
  const int bits = static_cast<int>(want.size * 8);
  switch (want.type) {
    case ARG_INT: return readInteger(s, bits, true, v, err);
    case ARG_UINT: return readInteger(s, bits, false, v, err);
    case ARG_PTR64: return readInteger(s, bits, s[0] == '-', v, err);
    case ARG_DOUBLE: return readDouble(s, want.size > sizeof(double), v, err);
    case ARG_CHAR: return readChar(s, want.size == 2, v, err);
    case ARG_UTF8STR:
      v->utf8 = s;
      *slot = const_cast<char *>(v->utf8.c_str());
      return true;
    case ARG_UCS2STR:
      if (!toUCS2(s, &v->ucs2)) {
        *err = "'" + s + "' is not UTF-8 text";
        return false;
      }
      *slot = const_cast<char16_t *>(v->ucs2.c_str());
      return true;
    default:
      *err = "argument type " + std::to_string(want.type) + " cannot be read";
      return false;
  }
}

// The part of a conversion one slot is for, in messages.
const char *partOf(const GTArgSlot &slot) {
  return slot.role == GT_SLOT_WIDTH       ? "width of "
         : slot.role == GT_SLOT_PRECISION ? "precision of "
                                          : "";
}

// The argument vector of one call: one slot per value, ended by null,
// read as the format's layout says.
class Arguments {
 public:
  // Reads args for the layout's slots; prints the problem and returns
  // false when one cannot be read or the count is wrong.
  bool read(const std::string &what, const glot::FormatLayout &layout,
            const std::vector<std::string> &args);
  void **slots() { return slots_.data(); }

 private:
  std::deque<Value> values_;
  std::vector<void *> slots_;
};

// The conversions that take arguments, in position order: "%*d[1] %s[2]".
std::string expectation(const glot::FormatLayout &layout) {
  std::string r;
  for (uint32_t p = 1; p <= layout.positions(); ++p) {
    const GTConversion &c = layout.at(p);
    if (c.kind != GT_CONV_FORM) continue;
    if (!r.empty()) r += ' ';
    r += layout.shape(c) + "[" + std::to_string(c.position) + "]";
  }
  return r;
}

bool Arguments::read(const std::string &what, const glot::FormatLayout &layout,
                     const std::vector<std::string> &args) {
  const size_t want = layout.slots().size();
  if (want != args.size()) {
    std::string detail = want == 0 ? std::string() : " for " + expectation(layout);
    fail(what, "takes " + std::to_string(want) + (want == 1 ? " argument" : " arguments") +
                   detail + ", " + std::to_string(args.size()) + " given");
    return false;
  }
  for (size_t i = 0; i < want; ++i) {
    const GTArgSlot &w = layout.slots()[i];
    values_.emplace_back();
    void *slot = nullptr;
    std::string err;
    if (!readArg(w, args[i], &values_.back(), &slot, &err)) {
      fail(what + ": " + role(layout.at(w.position), partOf(w)), err);
      return false;
    }
    slots_.push_back(slot);
  }
  slots_.push_back(nullptr);
  return true;
}

// The slot of a conversion's value when it takes exactly one, or -1.
int valueSlot(const glot::FormatLayout &layout, const GTConversion &c) {
  int found = -1;
  for (uint32_t i = c.firstSlot; i < c.firstSlot + c.slotCount; ++i) {
    if (layout.slots()[i].role != GT_SLOT_VALUE) continue;
    if (found >= 0) return -1;
    found = static_cast<int>(i);
  }
  return found;
}

// What the forms that refuse values by their text accept.
struct AcceptedRow {
  int32_t id;
  const char *text;
};

constexpr const char *dateTimeText =
    "is not a date-time: give a count of seconds since 1970-01-01 00:00:00 (at most 20 "
    "digits) or a text YYYY-MM-DD'Thh:mm:ssZ";

constexpr AcceptedRow accepted[] = {
    {FT_DT, dateTimeText},
    {FT_D, dateTimeText},
    {FT_T, dateTimeText},
};

const char *acceptedText(int32_t id) {
  for (const AcceptedRow &r : accepted)
    if (r.id == id) return r.text;
  return nullptr;
}

struct EncoderName {
  const char *name;
  GTEncodeFn fn;
};

constexpr EncoderName encoders[] = {
    {"xml", GTEncodeXMLText}, {"xml-attr", GTEncodeXMLAttr}, {"json", GTEncodeJSON}};

const std::vector<OptionSpec> formatOptions = {
    {"tags", 0, false},     {"raw", 0, false},       {"encode", 0, true},
    {"encoding", 0, true},  {"no-newline", 'n', false}, {"max-units", 0, true}};

// The default --max-units: 16 Mi UCS-2 units, 32 MiB of formatted text.
constexpr size_t defaultMaxUnits = size_t{16} << 20;

// A --max-units value: decimal, 1 or more.
bool parseUnits(const std::string &s, size_t *units) {
  if (s.empty() || s.size() > 18 || s.find_first_not_of("0123456789") != std::string::npos)
    return false;
  *units = static_cast<size_t>(strtoull(s.c_str(), nullptr, 10));
  return *units > 0;
}

// Everything format and printf share once the format text is known.
struct Job {
  std::string what;  // "FILE: message N" or "the format"
  const char *format;
  std::vector<std::string> args;
  bool tags;
  bool raw;          // the format is a message of a catalog loaded raw
  bool newline;      // end the output with a newline
  size_t maxUnits;   // the longest output formatted
  GTEncodeFn encoder;
  const Output *out;
};

// Formats format with the engine's vector entry point; length holds the
// capacity on entry (0 measures).
int32_t formatWith(const Job &job, formTable *table, const char *format, void **slots,
                   size_t *length, GTUChar *out) {
  return GTvpFormatStringWithPassThru(nullptr, job.tags, table, nullptr, length, out, format,
                                      slots);
}

// Reports a format the engine refuses; for a raw text, says why such
// texts cannot be formatted.
int failFormat(const Job &job, const GTFormatCheck &check) {
  std::string text = formatProblem(job.format, check);
  if (job.raw && check.reason == GT_FMT_NO_POSITION)
    text += "; a catalog loaded with --raw keeps its placeholders without positions, "
            "and such a message cannot be formatted";
  return fail(job.what, text + " (" + codeText(check.code) + ")");
}

// Reports a value the engine refuses: the conversion that refuses it when
// formatted alone (its modifier and name as written, without its flags and
// amounts), or the code alone when none does.
int failArgument(const Job &job, formTable *table, const glot::FormatLayout &layout,
                 Arguments &args, int32_t rc) {
  for (uint32_t p = 1; p <= layout.positions(); ++p) {
    const GTConversion &c = layout.at(p);
    int i = valueSlot(layout, c);
    if (i < 0) continue;
    const std::string probe = "%" + std::string(layout.form(c)) + "[1]";
    void *slots[] = {args.slots()[i], nullptr};
    GTUChar none[1];
    size_t length = 0;
    if (formatWith(job, table, probe.c_str(), slots, &length, none) != rc) continue;
    const char *accepts = acceptedText(c.id);
    const std::string value = "'" + job.args[static_cast<size_t>(i)] + "' ";
    return fail(job.what + ": " + role(c, ""),
                accepts != nullptr ? value + accepts
                                   : value + "is refused: " + codeDescription(rc) + " (" +
                                         codeText(rc) + ")");
  }
  return failCode(job.what, rc);
}

int runJob(const Job &job) {
  // A table of no forms in front of the shared built-in one carries the
  // encoder; names resolve exactly as with no table.
  formTable head{};
  formTable *table = nullptr;
  if (job.encoder != nullptr) {
    formTable *builtIn = nullptr;
    if (int32_t rc = GTGetBuiltInFormTable(0, &builtIn)) return failCode("", rc);
    head.encoder = job.encoder;
    head.next = builtIn;
    table = &head;
  }
  const glot::FormatLayout layout(job.format, table);
  if (!layout.ok()) return failFormat(job, layout.check());
  Arguments args;
  if (!args.read(job.what, layout, job.args)) return exitFailure;

  // Measured first: the buffer is the output's size, or nothing.
  GTUChar none[1];
  size_t length = 0;
  int32_t rc = formatWith(job, table, job.format, args.slots(), &length, none);
  if (rc != GT_SUCCESS && rc != GT_ERR_BUFFER_TOO_SMALL)
    return failArgument(job, table, layout, args, rc);
  if (length > job.maxUnits)
    return fail(job.what, "the output would take " + std::to_string(length) +
                              " UCS-2 units, more than the limit of " +
                              std::to_string(job.maxUnits) + " (see --max-units)");
  std::vector<GTUChar> text;
  try {
    text.resize(length + 2);
  } catch (const std::bad_alloc &) {
    return fail(job.what, "no memory for an output of " + std::to_string(length) + " UCS-2 units");
  }
  size_t written = length + 1;
  if ((rc = formatWith(job, table, job.format, args.slots(), &written, text.data())))
    return failCode(job.what, rc);
  if (job.newline) text[written++] = '\n';
  if ((rc = job.out->ucs2(stdout, text.data(), written)))
    return failCode("code page '" + job.out->codePage() + "'", rc);
  return exitOk;
}

// Reads the options shared by both commands into job; exitOk or a status.
int setUp(const char *command, const ParsedArgs &a, Output *out, Job *job) {
  job->tags = a.has("tags");
  job->raw = a.has("raw");
  job->newline = !a.has("no-newline");
  job->maxUnits = defaultMaxUnits;
  if (a.has("max-units") && !parseUnits(a.value("max-units"), &job->maxUnits))
    return usage(command, "'" + a.value("max-units") + "' is not a number of units (1 or more)");
  job->encoder = nullptr;
  if (a.has("encode")) {
    std::string kind = a.value("encode");
    for (const EncoderName &e : encoders)
      if (kind == e.name) job->encoder = e.fn;
    if (job->encoder == nullptr)
      return usage(command, "unknown encoding kind '" + kind + "' (xml, xml-attr or json)");
  }
  if (int32_t rc = out->check()) return failCode("code page '" + out->codePage() + "'", rc);
  job->out = out;
  return exitOk;
}

}  // namespace

int cmdFormat(int argc, char **argv) {
  ParsedArgs a;
  if (!parseArgs("format", argc, argv, 1, formatOptions, &a, false)) return exitUsage;
  if (a.operands.size() < 2) return usage("format", "a catalog and a message number are needed");
  uint32_t number;
  if (!parseMessageNumber(a.operands[1], &number))
    return usage("format", "'" + a.operands[1] + "' is not a message number");
  Output out(Output::pick(a.value("encoding")), true);
  Job job;
  if (int status = setUp("format", a, &out, &job)) return status;

  glot::Library library;
  if (!library.ok()) return failCode("", library.code());
  const std::string &path = a.operands[0];
  glot::Catalog cat;
  if (glot::LoadStatus st = job.raw ? cat.load_raw(path) : cat.load(path); !st) return failLoad(st);
  job.what = path + ": message " + std::to_string(number);
  char *text = nullptr;
  if (int32_t rc = GTGetMessage(cat.table(), number, &text)) return failCode(job.what, rc);
  if (text == nullptr) return fail(path, "message " + std::to_string(number) + " is not in the catalog");
  job.format = text;
  job.args.assign(a.operands.begin() + 2, a.operands.end());
  return runJob(job);
}

int cmdPrintf(int argc, char **argv) {
  ParsedArgs a;
  if (!parseArgs("printf", argc, argv, 1, formatOptions, &a, false)) return exitUsage;
  if (a.has("raw")) return usage("printf", "option '--raw' applies to catalogs only");
  if (a.operands.empty()) return usage("printf", "no format given");
  Output out(Output::pick(a.value("encoding")), true);
  Job job;
  if (int status = setUp("printf", a, &out, &job)) return status;
  glot::Library library;
  if (!library.ok()) return failCode("", library.code());
  const std::string format = unescape(a.operands[0]);
  job.what = "the format";
  job.format = format.c_str();
  job.args.assign(a.operands.begin() + 1, a.operands.end());
  return runJob(job);
}

}  // namespace cli
