// glot convert: text from one code page to another through UCS-2.
#include <cerrno>
#include <cstring>

#include "cli.h"

namespace cli {

namespace {

// Larger inputs would pass 2^31 units through the converters.
constexpr size_t maxInput = size_t{1} << 28;

// Reads a whole stream; false with errno set on a read error or when the
// input is larger than maxInput.
bool slurp(FILE *f, std::string *data) {
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
    // Tested before the append, so data never grows past maxInput, even by part of a block.
    if (data->size() + n > maxInput) {
      errno = EFBIG;
      return false;
    }
    data->append(buf, n);
  }
  // fread returns 0 both at the end of the input and on an error; only ferror tells them apart.
  return !ferror(f);
}

// No path or "-" means standard input, which is left open. Failures are already reported here, so
// the caller only passes the status on.
int readInput(const std::string &path, std::string *data) {
  if (path.empty() || path == "-") {
    if (!slurp(stdin, data)) return fail("standard input", strerror(errno));
    return exitOk;
  }
  FILE *f = fopen(path.c_str(), "rb");
  if (f == nullptr) return fail(path, strerror(errno));
  bool ok = slurp(f, data);
  // fclose may change errno, so the reason for a failed read is kept first.
  int err = errno;
  fclose(f);
  return ok ? exitOk : fail(path, strerror(err));
}

// Multibyte text to UCS-2, growing the buffer while it is too small.
int32_t decode(const std::string &codePage, const std::string &text, std::u16string *out) {
  // The extra unit keeps the buffer from being empty when the text is.
  std::vector<GTUChar> buf(text.size() + 1);
  for (int attempt = 0; attempt < 4; ++attempt) {
    // Goes in as the room available and comes back as the units written, so it is set afresh on
    // each attempt.
    size_t length = buf.size();
    int32_t rc = GTMultiByteToUCS2(codePage.c_str(), 0, 0, text.c_str(), &length, buf.data());
    if (rc == GT_SUCCESS) {
      out->assign(reinterpret_cast<const char16_t *>(buf.data()), length);
      return GT_SUCCESS;
    }
    if (rc != GT_ERR_BUFFER_TOO_SMALL) return rc;
    // Nine bytes of text get 10 units, then 20, 40 and 80, before the loop gives up.
    buf.resize(buf.size() * 2);
  }
  return GT_ERR_BUFFER_TOO_SMALL;
}

}  // namespace

int listConverters();  // list.cpp

int cmdConvert(int argc, char **argv) {
  ParsedArgs a;
  if (!parseArgs("convert", argc, argv, 1,
                 {{"from", 'f', true}, {"to", 't', true}, {"list", 0, false}}, &a))
    return exitUsage;
  if (a.has("list")) {
    // Handled before the -f and -t test, since a listing needs neither.
    if (!a.operands.empty() || a.has("from") || a.has("to"))
      return usage("convert", "--list takes no other arguments");
    return listConverters();
  }
  if (!a.has("from") || !a.has("to")) return usage("convert", "both -f FROM and -t TO are needed");
  if (a.operands.size() > 1) return usage("convert", "at most one input file");
  const std::string from = a.value("from"), to = a.value("to");
  Output out(to);
  // Checked before any input is read, so a bad -t does not consume standard input.
  if (int32_t rc = out.check()) return failCode("code page '" + to + "'", rc);

  std::string input;
  const std::string path = a.operands.empty() ? std::string() : a.operands[0];
  if (int status = readInput(path, &input)) return status;
  const std::string where = path.empty() || path == "-" ? "standard input" : path;
  // decode() passes the text as a C string without a length, so a NUL would end it early.
  if (input.find('\0') != std::string::npos)
    return fail(where, "the input holds a NUL byte; text in code pages such as UTF-16 "
                       "cannot be read");
  std::u16string text;
  if (int32_t rc = decode(from, input, &text)) {
    // A converter that cannot be opened points to the -f name; other codes are reported against
    // the input.
    if (rc == GT_ERR_CONVERTER_OPEN) return failCode("code page '" + from + "'", rc);
    return failCode(where, rc);
  }
  if (int32_t rc = out.ucs2(stdout, text)) return failCode("code page '" + to + "'", rc);
  return exitOk;
}

}  // namespace cli
