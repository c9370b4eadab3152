// glot format and glot printf: arguments read as each conversion needs
// them, formatted by the engine's vector entry point.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "cli.h"

namespace cli {

namespace {

// Storage of one argument; deque elements keep their addresses.
struct Value {
  alignas(16) unsigned char bytes[16] = {};  // numbers and characters
  std::string utf8;
  std::u16string ucs2;
};

// What one ARG is for, for messages: "position 2 (d)".
std::string role(const GTConversionInfo &c, const char *part) {
  return "position " + std::to_string(c.position) + " (" + part + (c.name != nullptr ? c.name : "?") +
         ")";
}

int bitsOf(int32_t flags) {
  if (flags & FL_SHORT) return 16;
  if (flags & FL_INT64) return 64;
  return 32;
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

bool readChar(const std::string &s, bool wide, Value *v, std::string *err) {
  if (wide) {
    std::u16string u;
    if (!toUCS2(s, &u) || u.size() != 1) {
      *err = "'" + s + "' is not one UCS-2 character";
      return false;
    }
    uint16_t unit = static_cast<uint16_t>(u[0]);
    memcpy(v->bytes, &unit, sizeof unit);
    return true;
  }
  if (s.size() != 1) {
    *err = "'" + s + "' is not one narrow character (use %lc for any Unicode character)";
    return false;
  }
  v->bytes[0] = static_cast<unsigned char>(s[0]);
  return true;
}

// Reads one ARG for a type code into v; slot receives the vector entry.
bool readArg(uint32_t type, int32_t flags, const std::string &s, Value *v, void **slot,
             std::string *err) {
  *slot = v->bytes;
  switch (type) {
    case ARG_INT: return readInteger(s, bitsOf(flags), true, v, err);
    case ARG_UINT: return readInteger(s, bitsOf(flags), false, v, err);
    case ARG_PTR64: return readInteger(s, 64, s[0] == '-', v, err);
    case ARG_DOUBLE: return readDouble(s, (flags & FL_LONGDBL) != 0, v, err);
    case ARG_CHAR: return readChar(s, (flags & FL_LONG) != 0, v, err);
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
      *err = "argument type " + std::to_string(type) + " cannot be read";
      return false;
  }
}

// The argument vector of one call: one slot per value, ended by null.
class Arguments {
 public:
  // Reads args for convs in position order; prints the problem and
  // returns false when one cannot be read or the count is wrong.
  bool read(const std::string &what, const std::vector<GTConversionInfo> &convs,
            const std::vector<std::string> &args);
  void **slots() { return slots_.data(); }

 private:
  bool take(const std::string &who, uint32_t type, int32_t flags, const std::string &s);
  std::deque<Value> values_;
  std::vector<void *> slots_;
};

bool Arguments::take(const std::string &who, uint32_t type, int32_t flags, const std::string &s) {
  values_.emplace_back();
  void *slot = nullptr;
  std::string err;
  if (!readArg(type, flags, s, &values_.back(), &slot, &err)) {
    fail(who, err);
    return false;
  }
  slots_.push_back(slot);
  return true;
}

// The conversions that take arguments, as "%*d[1] %s[2]".
std::string expectation(const std::vector<GTConversionInfo> &convs) {
  std::string r;
  for (const GTConversionInfo &c : convs) {
    if (isMarker(c)) continue;
    if (!r.empty()) r += ' ';
    r += shapeOf(c) + "[" + std::to_string(c.position) + "]";
  }
  return r;
}

bool Arguments::read(const std::string &what, const std::vector<GTConversionInfo> &convs,
                     const std::vector<std::string> &args) {
  size_t want = 0;
  for (const GTConversionInfo &c : convs) want += argumentsOf(c);
  if (want != args.size()) {
    std::string detail = want == 0 ? std::string() : " for " + expectation(convs);
    fail(what, "takes " + std::to_string(want) + (want == 1 ? " argument" : " arguments") +
                   detail + ", " + std::to_string(args.size()) + " given");
    return false;
  }
  size_t next = 0;
  for (const GTConversionInfo &c : convs) {
    if (isMarker(c)) continue;
    if (c.width == -2 && !take(what + ": " + role(c, "width of "), ARG_INT, 0, args[next++]))
      return false;
    if (c.precision == -2 &&
        !take(what + ": " + role(c, "precision of "), ARG_INT, 0, args[next++]))
      return false;
    for (const uint32_t *t = c.argTypes; t != nullptr && *t != 0; ++t)
      if (*t <= ARG_PTR64 && !take(what + ": " + role(c, ""), *t, c.flags, args[next++]))
        return false;
  }
  slots_.push_back(nullptr);
  return true;
}

// Formats into out, growing the buffer to the length the engine reports.
int32_t formatInto(const char *format, bool tags, formTable *table, void **slots,
                   std::u16string *out) {
  std::vector<GTUChar> buf(256);
  for (int attempt = 0; attempt < 8; ++attempt) {
    size_t length = buf.size();
    int32_t rc = GTvpFormatStringWithPassThru(nullptr, tags, table, nullptr, &length, buf.data(),
                                              format, slots);
    if (rc == GT_SUCCESS) {
      out->assign(reinterpret_cast<const char16_t *>(buf.data()), length);
      return GT_SUCCESS;
    }
    if (rc != GT_ERR_BUFFER_TOO_SMALL) return rc;
    buf.resize(std::max(length + 1, buf.size() * 2));
  }
  return GT_ERR_BUFFER_TOO_SMALL;
}

struct EncoderName {
  const char *name;
  GTEncodeFn fn;
};

constexpr EncoderName encoders[] = {
    {"xml", GTEncodeXMLText}, {"xml-attr", GTEncodeXMLAttr}, {"json", GTEncodeJSON}};

const std::vector<OptionSpec> formatOptions = {
    {"tags", 0, false}, {"raw", 0, false}, {"encode", 0, true}, {"encoding", 0, true}};

// Everything format and printf share once the format text is known.
struct Job {
  std::string what;  // "FILE: message N" or "the format"
  const char *format;
  std::vector<std::string> args;
  bool tags;
  GTEncodeFn encoder;
  const Output *out;
};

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
  std::vector<GTConversionInfo> convs;
  if (int32_t rc = describeFormat(job.format, table, &convs)) return failCode(job.what, rc);
  Arguments args;
  if (!args.read(job.what, convs, job.args)) return exitFailure;
  std::u16string text;
  if (int32_t rc = formatInto(job.format, job.tags, table, args.slots(), &text))
    return failCode(job.what, rc);
  if (int32_t rc = job.out->ucs2(stdout, text + u"\n"))
    return failCode("code page '" + job.out->codePage() + "'", rc);
  return exitOk;
}

// Reads the options shared by both commands into job; exitOk or a status.
int setUp(const char *command, const ParsedArgs &a, Output *out, Job *job) {
  job->tags = a.has("tags");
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
  Output out(Output::pick(a.value("encoding")));
  Job job;
  if (int status = setUp("format", a, &out, &job)) return status;

  Session session;
  if (session.rc() != GT_SUCCESS) return failCode("", session.rc());
  const std::string &path = a.operands[0];
  Catalog cat;
  if (int32_t rc = cat.load(path, a.has("raw"))) return failCode(path, rc);
  job.what = path + ": message " + std::to_string(number);
  const char *text = nullptr;
  if (int32_t rc = cat.message(number, &text)) return failCode(job.what, rc);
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
  Output out(Output::pick(a.value("encoding")));
  Job job;
  if (int status = setUp("printf", a, &out, &job)) return status;
  Session session;
  if (session.rc() != GT_SUCCESS) return failCode("", session.rc());
  const std::string format = unescape(a.operands[0]);
  job.what = "the format";
  job.format = format.c_str();
  job.args.assign(a.operands.begin() + 1, a.operands.end());
  return runJob(job);
}

}  // namespace cli
