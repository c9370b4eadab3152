// glot convert: text from one code page to another, streamed in bounded
// memory and strict like iconv.
#include <cerrno>
#include <cstring>

#include <unicode/ustring.h>

#include "support/cli.h"
#include "stream.h"

namespace cli {

namespace {

// The last value given under any of the names, or empty.
std::string lastValue(const ParsedArgs &a, const char *name, const char *other) {
  std::string v;
  // Later matches overwrite earlier ones, whichever of the two names they use: from=A followed by
  // from-code=B yields B.
  for (const auto &o : a.options)
    if (o.first == name || o.first == other) v = o.second;
  return v;
}

// UTF-16 of a UTF-8 text; false when it is not valid UTF-8.
bool strictUTF16(const std::string &utf8, std::u16string *out) {
  UErrorCode st = U_ZERO_ERROR;
  int32_t n = 0;
  // This call has no buffer and only measures. ICU reports U_BUFFER_OVERFLOW_ERROR for any
  // non-empty text here, so that one failure is expected; others mean malformed UTF-8.
  u_strFromUTF8(nullptr, 0, &n, utf8.data(), static_cast<int32_t>(utf8.size()), &st);
  if (st != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(st)) return false;
  out->resize(static_cast<size_t>(n));
  // ICU functions return at once when the status passed in already holds a failure, so the
  // overflow must be cleared before the real conversion.
  st = U_ZERO_ERROR;
  u_strFromUTF8(&(*out)[0], n, nullptr, utf8.data(), static_cast<int32_t>(utf8.size()), &st);
  return U_SUCCESS(st);
}

// Reads the error handling and byte-order options; false after a usage
// message.
bool readOptions(const ParsedArgs &a, StreamOptions *o) {
  bool drop = a.has("drop"), subst = a.has("subst");
  if (drop && subst) {
    usage("convert", "-c and --subst exclude each other");
    return false;
  }
  if (a.has("bom") && a.has("no-bom")) {
    usage("convert", "--bom and --no-bom exclude each other");
    return false;
  }
  // An empty --subst text still selects substitute; the Transcoder then leaves the converters' own
  // substitutes in place.
  o->onError = drop ? OnError::drop : subst ? OnError::substitute : OnError::stop;
  o->bom = a.has("bom") ? BomMode::write : a.has("no-bom") ? BomMode::remove : BomMode::asIs;
  if (!strictUTF16(a.value("subst"), &o->substitute)) {
    usage("convert", "the --subst text is not UTF-8");
    return false;
  }
  return true;
}

// Must not be called with opened, which would fall into the default meant for
// substituteUnmappable. Code pages that do not open end in exitFailure, option conflicts in
// exitUsage.
int openFailure(Transcoder::OpenResult r, const std::string &from, const std::string &to) {
  switch (r) {
    case Transcoder::noSource:
      return failCode("code page '" + from + "'", GT_ERR_CONVERTER_OPEN);
    case Transcoder::noTarget:
      return failCode("code page '" + to + "'", GT_ERR_CONVERTER_OPEN);
    case Transcoder::bomNeedsUnicode:
      return usage("convert", "--bom needs UTF-8, UTF-16 or UTF-32 as the target");
    default:
      return usage("convert", "the --subst text cannot be written in code page '" + to + "'");
  }
}

// Reports how one step ended; exitOk when it went well.
int report(const StreamResult &r, const std::string &where) {
  switch (r.kind) {
    case StreamResult::ok:
      return exitOk;
    case StreamResult::badInput:
      // The offset counts from 0 within this input. For UTF-8 input 61 62 ff the message says
      // "byte 2: cannot convert ff".
      return fail(where, "byte " + std::to_string(r.offset) + ": cannot convert " + r.bytes);
    case StreamResult::readFailed:
      return fail(where, strerror(r.err));
    default:
      // A failed write concerns the shared output, so where, which names the input, is not used.
      return fail("standard output", strerror(r.err));
  }
}

// Converts one operand ("-" is standard input).
int convertOne(Transcoder &t, const std::string &path) {
  if (path == "-") return report(t.convert(stdin, stdout), "standard input");
  FILE *f = fopen(path.c_str(), "rb");
  if (f == nullptr) return fail(path, strerror(errno));
  // The result carries its own copy of errno, so fclose cannot disturb the reason that report
  // prints afterwards.
  StreamResult r = t.convert(f, stdout);
  fclose(f);
  return report(r, path);
}

}  // namespace

int listConverters();  // list.cpp

int cmdConvert(int argc, char **argv) {
  ParsedArgs a;
  if (!parseArgs("convert", argc, argv, 1,
                 {{"from", 'f', true},
                  {"from-code", 0, true},
                  {"to", 't', true},
                  {"to-code", 0, true},
                  {"list", 'l', false},
                  {"drop", 'c', false},
                  {"subst", 0, false, true},
                  {"bom", 0, false},
                  {"no-bom", 0, false}},
                 &a))
    return exitUsage;
  bool hasFrom = a.has("from") || a.has("from-code"), hasTo = a.has("to") || a.has("to-code");
  if (a.has("list")) {
    if (!a.operands.empty() || hasFrom || hasTo)
      return usage("convert", "--list takes no other arguments");
    return listConverters();
  }
  if (!hasFrom || !hasTo) return usage("convert", "both -f FROM and -t TO are needed");
  StreamOptions options;
  if (!readOptions(a, &options)) return exitUsage;
  const std::string from = lastValue(a, "from", "from-code"), to = lastValue(a, "to", "to-code");
  Transcoder t;
  Transcoder::OpenResult opened = t.open(from, to, options);
  if (opened != Transcoder::opened) return openFailure(opened, from, to);

  std::vector<std::string> inputs = a.operands;
  if (inputs.empty()) inputs.push_back("-");
  int status = exitOk;
  // One Transcoder serves all inputs, so they join into a single output text: convert resets just
  // the source converter, while the target's shift state and the written mark carry over. The
  // first failure ends the loop.
  for (const std::string &path : inputs)
    if ((status = convertOne(t, path)) != exitOk) break;
  // What converted before a failure is written too.
  int ended = report(t.finish(stdout), "standard output");
  // The earlier failure decides the status. If it was a write failure, finish stays silent about
  // it and returns ok, so the user sees one message; a write that first fails in finish is
  // reported through ended.
  return status != exitOk ? status : ended;
}

}  // namespace cli
