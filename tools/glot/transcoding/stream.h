// Streaming conversion between two code pages for glot convert. It talks
// to ICU directly: libglot's functions convert whole zero-terminated
// texts, which neither bounds memory nor carries UTF-16 or UTF-32.
#ifndef GLOT_CLI_STREAM_H
#define GLOT_CLI_STREAM_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <unicode/ucnv.h>

namespace cli {

// What becomes of input that is not valid in the source code page, or
// has no mapping in the target one.
enum class OnError {
  stop,        // stop after writing what converted before
  drop,        // leave it out
  substitute,  // write the substitute instead
};

// What becomes of byte order marks. UTF-16 and UTF-32 without a byte
// order read a mark (big-endian without one) and write one, then the text
// in the host's byte order; every other code page keeps U+FEFF as a
// character and writes none.
enum class BomMode {
  asIs,
  write,   // a leading U+FEFF of each input is read as a mark; one is written
  remove,  // a leading U+FEFF of each input is dropped; none is written
};

struct StreamOptions {
  OnError onError = OnError::stop;
  std::u16string substitute;  // empty: the converters' own substitutes
  BomMode bom = BomMode::asIs;
};

// How a conversion step ended. offset and bytes place the input that
// stopped it; err is the errno of a failed read or write.
struct StreamResult {
  enum Kind { ok, badInput, readFailed, writeFailed } kind = ok;
  uint64_t offset = 0;  // in the current input, counted from 0
  std::string bytes;
  int err = 0;
};

struct ConverterCloser {
  void operator()(UConverter *c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// Converts any number of inputs, one after another, into one output in
// bounded memory: one input chunk, one pivot of UTF-16 and one output
// buffer, whatever the input size.
class Transcoder {
 public:
  enum OpenResult { opened, noSource, noTarget, bomNeedsUnicode, substituteUnmappable };
  OpenResult open(const std::string &from, const std::string &to, const StreamOptions &o);
  // Converts one whole input; a character cut at its end is bad input.
  StreamResult convert(FILE *in, FILE *out);
  // Ends the output (closing a shift state) and writes what is buffered.
  // A write failure is reported once, by the step that met it.
  StreamResult finish(FILE *out);

 private:
  StreamResult convertFast(const char *src, size_t n, FILE *out);
  StreamResult convertChunk(const char *src, size_t n, bool last, FILE *out);
  StreamResult encode(const UChar **units, const UChar *end, bool flush, FILE *out);
  StreamResult encodeFill(const UChar *start, const UChar *end, FILE *out);
  StreamResult writeBuffered(FILE *out);
  uint64_t unitOffset(size_t i) const;
  uint64_t heldBytes() const;
  void notePending(uint64_t consumed);
  StreamResult badInput(uint64_t start, uint64_t end) const;
  StreamResult unmappable(const UChar *stop, const UChar *fillEnd) const;

  ConverterPtr from_, to_;
  StreamOptions options_;
  bool writeBom_ = false;   // a mark to write before the first output
  bool stripBom_ = false;   // a leading U+FEFF of each input is dropped
  bool countsFromHeld_ = false;  // how the source converter counts offsets
  std::vector<char> input_;       // carry bytes, then the chunk
  std::vector<UChar> pivot_;
  std::vector<int32_t> offsets_;  // of the pivot's units, when stopping
  std::vector<char> output_;
  size_t outUsed_ = 0;
  bool writeFailed_ = false;  // sticky: a write failed and was reported

  // Place of the current chunk and fill, for the offsets of bad input.
  const char *chunk_ = nullptr;  // the chunk's first byte
  uint64_t base_ = 0;            // offset of the chunk in the input
  uint64_t fillBase_ = 0;        // offset the fill's unit offsets count from
  uint64_t pendingStart_ = 0;    // offset of bytes held in the source converter
  uint64_t held_ = 0;            // how many it held when the fill began
  uint64_t fillEndOffset_ = 0;   // offset just after the fill's input
  uint64_t lastUnitStart_ = 0;   // offset of the previous fill's last unit
  bool firstUnit_ = true;        // no unit of this input decoded yet
};

}  // namespace cli

#endif  // GLOT_CLI_STREAM_H
