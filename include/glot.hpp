// glot.hpp - a C++17 interface over libglot's C interface, header only.
//
// What it adds to glot.h:
//  - glot::Library, glot::Catalog and glot::FormTable own what they took
//    (a reference on the library, a loaded table, a private form table)
//    and give it back on destruction.
//  - glot::format and Catalog::format take typed C++ arguments. Before the
//    engine runs, every position's form is checked against the type of
//    its argument, and the number of arguments against the format: a
//    translated message that asks for a string where the program passes
//    an int is refused with GT_ERR_BAD_ARGUMENT naming the position, and
//    never reaches the variadic machinery. Integers must fit the size and
//    signedness of their conversion (%hd 16 bits, %d and %ld 32, %l and
//    %!d 64; u, o, x, X, EID take values of 0 or more).
//  - A catalog may fall back to a base catalog of the same product when a
//    translated message is missing or does not fit the arguments.
//  - glot::FormatLayout holds a format's conversions and argument slots
//    as the engine reads them, with their places in the text.
//  - Nothing here throws: results carry the code, the position and a
//    reason. (Standard containers may still throw std::bad_alloc.)
//
// Arguments, one per argument slot in position order (a "*" width or
// precision takes an integer of its own before the value):
//  - integers of every width (bool and the character types excluded) for
//    d u o x X EID and "*";
//  - float, double, long double for f (%Lf takes long double; a long
//    double given to %f must be exactly representable as a double);
//  - char (a narrow character; Latin-1 in %lc) and char16_t (one UCS-2
//    unit; in %c only up to U+00FF) for c;
//  - const char *, std::string, std::string_view (and under C++20
//    const char8_t *, std::u8string, std::u8string_view) as UTF-8 and
//    const char16_t *, std::u16string, std::u16string_view as UCS-2, for
//    every string form (s E IP DT D T take UTF-8, U DND DNS take UCS-2; a
//    string of the other kind is converted); a null pointer is the empty
//    string. Bytes of a UTF-8 string that are not UTF-8 become U+FFFD, as
//    everywhere in the library, and the result says replaced();
//  - std::chrono::system_clock::time_point for DT, D and T (whole seconds
//    since 1970; an earlier time is refused).
// Types outside this list fail to compile.
//
// The library must be started (glot::Library, or GTInit) before any call
// that formats or loads; otherwise results carry GT_ERR_NOT_INITIALIZED.
#ifndef GLOT_HPP
#define GLOT_HPP

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "glot.h"

namespace glot {

// ------------------------------------------------------------------ results

// The short description of a result code from the library's lists
// ("bad message file", "read error"), or "error" for another code.
inline const char *error_text(int32_t code) noexcept {
  struct Row {
    int32_t code;
    const char *text;
  };
#define GLOT_HPP_ROW_(name, value, text) {value, text},
  static constexpr Row rows[] = {GT_ERROR_LIST(GLOT_HPP_ROW_) GT_PLATFORM_ERROR_LIST(GLOT_HPP_ROW_)};
#undef GLOT_HPP_ROW_
  for (const Row &r : rows)
    if (r.code == code) return r.text;
  return "error";
}

// The outcome of a call: a GT_* code, and for a failure the position it
// concerns (0 when none) and a short English reason. Never ignore one: a
// call whose outcome is dropped does not compile under -Werror.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(int32_t code, uint32_t position, std::string reason)
      : code_(code), position_(position), reason_(new std::string(std::move(reason))) {}
  Status(const Status &o)
      : code_(o.code_), position_(o.position_),
        reason_(o.reason_ ? new std::string(*o.reason_) : nullptr), fellBack_(o.fellBack_),
        messageFault_(o.messageFault_), replaced_(o.replaced_) {}
  Status(Status &&) noexcept = default;
  Status &operator=(const Status &o) {
    if (this != &o) *this = Status(o);
    return *this;
  }
  Status &operator=(Status &&) noexcept = default;
  static Status of(int32_t code) {
    return code == GT_SUCCESS ? Status() : Status(code, 0, GTErrorName(code));
  }

  bool ok() const noexcept { return code_ == GT_SUCCESS; }
  explicit operator bool() const noexcept { return ok(); }
  int32_t code() const noexcept { return code_; }
  uint32_t position() const noexcept { return position_; }
  // Empty on success.
  const std::string &reason() const noexcept {
    static const std::string none;
    return reason_ ? *reason_ : none;
  }
  // True when a catalog served its base catalog's message instead.
  bool fell_back() const noexcept { return fellBack_; }
  // True when the text holds U+FFFD in place of what an argument could
  // not carry: bytes of a UTF-8 string that are not UTF-8, or an unpaired
  // surrogate of UCS-2 text that became UTF-8 (an argument, or the result
  // of a *_utf8 call). The text is formatted all the same, as the
  // library's conversion replaces such input.
  bool replaced() const noexcept { return replaced_; }

  // Internal: whether the failure came before the engine formatted
  // anything (the message is missing or does not fit the arguments).
  bool message_fault() const noexcept { return messageFault_; }
  Status &mark_message_fault() noexcept {
    messageFault_ = true;
    return *this;
  }
  Status &mark_fell_back() noexcept {
    fellBack_ = true;
    return *this;
  }
  Status &mark_replaced(bool replaced = true) noexcept {
    replaced_ = replaced_ || replaced;
    return *this;
  }

 private:
  int32_t code_ = GT_SUCCESS;
  uint32_t position_ = 0;
  std::unique_ptr<std::string> reason_;  // only failures allocate one
  bool fellBack_ = false;
  bool messageFault_ = false;
  bool replaced_ = false;
};

// A Status with a value; value() is the empty T after a failure.
template <class T>
class [[nodiscard]] Result : public Status {
 public:
  Result() = default;
  Result(Status status, T value = T()) : Status(std::move(status)), value_(std::move(value)) {}

  const T &value() const & noexcept { return value_; }
  T &&value() && noexcept { return std::move(value_); }

 private:
  T value_{};
};

// The outcome of loading a catalog: on a failure, the reason, the line
// and column of the problem and the message concerned, as the library's
// check of the file (GTCheckMessageFile) finds them.
class [[nodiscard]] LoadStatus : public Status {
 public:
  LoadStatus() = default;

  // The outcome of a load of path (raw: in raw mode) that returned code.
  // A failure is explained by checking the file again: when the check
  // gives the same code, its reason (for a problem with a place in the
  // file, or a refused catalog) and place are taken; otherwise (the file
  // changed since, or the code has no place, such as a missing file) the
  // reason is the code's description.
  static LoadStatus of(std::string path, bool raw, int32_t code) {
    if (code == GT_SUCCESS) return LoadStatus(Status(), std::move(path));
    GTCheckReport report{};
    GTCheckMessageFile(path.c_str(), raw, &report);
    bool explained = report.code == code && report.reason[0] != '\0' &&
                     (report.line != 0 || code == GT_ERR_BAD_MSG_FILE);
    if (!explained) return LoadStatus(Status(code, 0, error_text(code)), std::move(path));
    LoadStatus st(Status(code, 0, report.reason), std::move(path));
    st.line_ = report.line;
    st.column_ = report.column;
    st.number_ = report.msgNumber;
    return st;
  }
  // A path refused before any load (null, or holding a NUL byte).
  static LoadStatus refused(std::string path, const char *reason) {
    return LoadStatus(Status(GT_ERR_BAD_ARGUMENT, 0, reason), std::move(path));
  }

  const std::string &path() const noexcept { return path_; }
  // 1-based line and column of the problem in the file; 0 when unknown.
  uint32_t line() const noexcept { return line_; }
  uint32_t column() const noexcept { return column_; }
  // The message concerned; 0 when none.
  uint32_t message_number() const noexcept { return number_; }
  // "PATH:LINE:COLUMN: REASON (NAME, CODE)", with as much of the place as
  // is known; empty on success.
  std::string what() const {
    if (ok()) return std::string();
    std::string text = path_;
    if (line_ != 0) text += ":" + std::to_string(line_);
    if (line_ != 0 && column_ != 0) text += ":" + std::to_string(column_);
    return text + ": " + reason() + " (" + GTErrorName(code()) + ", " + std::to_string(code()) +
           ")";
  }

 private:
  LoadStatus(Status status, std::string path)
      : Status(std::move(status)), path_(std::move(path)) {}
  std::string path_;
  uint32_t line_ = 0;
  uint32_t column_ = 0;
  uint32_t number_ = 0;
};

// ------------------------------------------------------------------ library

// A reference on the library: GTInit on construction, GTClean on
// destruction. Copies take references of their own.
class Library {
 public:
  Library() noexcept : code_(GTInit()) {}
  Library(const Library &) noexcept : code_(GTInit()) {}
  Library &operator=(const Library &other) noexcept {
    if (this != &other) {
      release();
      code_ = GTInit();
    }
    return *this;
  }
  ~Library() { release(); }

  bool ok() const noexcept { return code_ == GT_SUCCESS; }
  int32_t code() const noexcept { return code_; }

 private:
  void release() noexcept {
    if (code_ == GT_SUCCESS) GTClean();
    code_ = GT_ERR_NOT_INITIALIZED;
  }
  int32_t code_;
};

// --------------------------------------------------------------- form tables

// Where a format's names are looked up, whether formatters write markup,
// and the context handed to every formatter.
struct FormatOptions {
  const formTable *table = nullptr;  // null: the built-in table
  bool tags = false;
  void *context = nullptr;
};

// A form table: a private copy of the built-in one, or a caller's list of
// forms. Move-only; a copy is freed on destruction. The chain it heads
// (next) must outlive it.
class FormTable {
 public:
  // A private copy of the built-in table (standard_only: d u U o x X f c s).
  static Result<FormTable> builtin_copy(bool standard_only = false) {
    formTable *copy = nullptr;
    int32_t options = GT_FORMTABLE_COPY | (standard_only ? GT_FORMTABLE_STANDARD : 0);
    int32_t rc = GTGetBuiltInFormTable(options, &copy);
    if (rc != GT_SUCCESS) return Result<FormTable>(Status::of(rc));
    return Result<FormTable>(Status(), FormTable(copy));
  }

  FormTable() = default;
  // A table over a caller's form list (ended by a row with a null name),
  // which must outlive it.
  explicit FormTable(const GTFormatter *forms) noexcept {
    own_.forms = forms;
    table_ = &own_;
  }
  FormTable(FormTable &&other) noexcept { take(other); }
  FormTable &operator=(FormTable &&other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }
  FormTable(const FormTable &) = delete;
  FormTable &operator=(const FormTable &) = delete;
  ~FormTable() { release(); }

  formTable *get() const noexcept { return table_; }
  FormTable &set_encoder(GTEncodeFn encoder) noexcept {
    if (table_ != nullptr) table_->encoder = encoder;
    return *this;
  }
  FormTable &set_next(const FormTable &next) noexcept { return set_next(next.get()); }
  FormTable &set_next(formTable *next) noexcept {
    if (table_ != nullptr) table_->next = next;
    return *this;
  }
  FormatOptions options(bool tags = false, void *context = nullptr) const noexcept {
    return FormatOptions{table_, tags, context};
  }

 private:
  explicit FormTable(formTable *copy) noexcept : table_(copy), copied_(true) {}
  void take(FormTable &other) noexcept {
    copied_ = other.copied_;
    own_ = other.own_;
    table_ = other.table_ == &other.own_ ? &own_ : other.table_;
    other.table_ = nullptr;
    other.copied_ = false;
  }
  void release() noexcept {
    if (copied_) GTFreeFormTable(table_);
    table_ = nullptr;
    copied_ = false;
  }

  formTable own_{};
  formTable *table_ = nullptr;
  bool copied_ = false;
};

// ------------------------------------------------------------------ layouts

// A format's "%" constructs and argument slots as the engine reads them
// (GTDescribeConversions), beside a copy of the text they point into.
// Check ok() first: a format the engine refuses has empty lists and
// check() holds GTCheckFormat's verdict (its code also for a null format
// or a stopped library).
class FormatLayout {
 public:
  FormatLayout() = default;
  explicit FormatLayout(const char *format, const formTable *table = nullptr) {
    if (format != nullptr) text_ = format;
    describe(format != nullptr ? text_.c_str() : nullptr, table);
  }
  explicit FormatLayout(std::string_view format, const formTable *table = nullptr)
      : text_(format) {
    describe(text_.c_str(), table);
  }

  bool ok() const noexcept { return check_.code == GT_SUCCESS; }
  int32_t code() const noexcept { return check_.code; }
  const GTFormatCheck &check() const noexcept { return check_; }
  const std::string &text() const noexcept { return text_; }
  // Every "%" construct in text order, "%%" included.
  const std::vector<GTConversion> &conversions() const noexcept { return conversions_; }
  // Every argument slot in slot order.
  const std::vector<GTArgSlot> &slots() const noexcept { return slots_; }
  size_t positions() const noexcept { return byPosition_.size(); }
  // The conversion of a position, 1 to positions().
  const GTConversion &at(uint32_t position) const {
    return conversions_[byPosition_[position - 1]];
  }
  // A construct as written: "%-5hd[2]".
  std::string_view written(const GTConversion &c) const {
    return std::string_view(text_).substr(c.offset, c.length);
  }
  // Its modifier and name as written: "hd", "l", "ul".
  std::string_view form(const GTConversion &c) const {
    return std::string_view(text_).substr(c.formOffset, c.formLength);
  }
  // What it takes, written without flags and digits: "%*hd", "%.*s".
  std::string shape(const GTConversion &c) const {
    std::string s = "%";
    if (c.width == -2) s += '*';
    if (c.precision == -2) s += ".*";
    return s.append(form(c));
  }

 private:
  static GTFormatLayout question(std::vector<GTConversion> *conversions,
                                 std::vector<GTArgSlot> *slots) {
    GTFormatLayout layout{};
    layout.size = sizeof layout;
    layout.conversions = conversions->data();
    layout.conversionSize = sizeof(GTConversion);
    layout.conversionRoom = conversions->size();
    layout.slots = slots->data();
    layout.slotSize = sizeof(GTArgSlot);
    layout.slotRoom = slots->size();
    return layout;
  }

  // Room for a typical format first; the counts size a second call.
  void describe(const char *format, const formTable *table) {
    constexpr size_t kFirstRoom = 16;
    conversions_.resize(kFirstRoom);
    slots_.resize(kFirstRoom);
    GTFormatLayout layout = question(&conversions_, &slots_);
    int32_t rc = GTDescribeConversions(format, table, &layout);
    if (rc == GT_SUCCESS && (layout.conversionCount > kFirstRoom || layout.slotCount > kFirstRoom)) {
      conversions_.resize(layout.conversionCount);
      slots_.resize(layout.slotCount);
      layout = question(&conversions_, &slots_);
      rc = GTDescribeConversions(format, table, &layout);
    }
    check_ = layout.check;
    check_.code = rc;
    conversions_.resize(rc == GT_SUCCESS ? layout.conversionCount : 0);
    slots_.resize(rc == GT_SUCCESS ? layout.slotCount : 0);
    byPosition_.assign(rc == GT_SUCCESS ? layout.positionCount : 0, 0);
    for (size_t i = 0; i < conversions_.size(); ++i)
      if (conversions_[i].position != 0) byPosition_[conversions_[i].position - 1] = i;
  }

  std::string text_;
  std::vector<GTConversion> conversions_;
  std::vector<GTArgSlot> slots_;
  std::vector<size_t> byPosition_;  // index into conversions_, by position - 1
  GTFormatCheck check_{};
};

// ------------------------------------------------------------------ encoders

// Where an encoder writes: counts past the room, so the adapter can
// report the length a value needs.
class EncodeSink {
 public:
  EncodeSink(GTUChar *out, size_t room) noexcept : out_(out), room_(room) {}
  void put(char16_t unit) noexcept {
    if (out_ != nullptr && count_ < room_) out_[count_] = unit;
    ++count_;
  }
  void put(std::u16string_view text) noexcept {
    for (char16_t unit : text) put(unit);
  }
  size_t count() const noexcept { return count_; }

 private:
  GTUChar *out_;
  size_t room_;
  size_t count_ = 0;
};

namespace detail {

// Calls an encoder callable under the GTEncodeFn contract.
template <class Call>
int32_t encodeWith(const Call &call, const void *data, int32_t type, size_t *length,
                   GTUChar *out) noexcept {
  if (length == nullptr) return GT_ERR_BAD_ARGUMENT;
  size_t room = *length;
  *length = 0;
  if (data == nullptr || (out == nullptr && room > 0)) return GT_ERR_BAD_ARGUMENT;
  char16_t unit = 0;
  std::u16string_view text;
  switch (type) {
    case GT_ENC_UCHAR:
      unit = static_cast<char16_t>(*static_cast<const GTUChar *>(data));
      text = std::u16string_view(&unit, 1);
      break;
    case GT_ENC_CHAR:
      unit = static_cast<unsigned char>(*static_cast<const char *>(data));
      text = std::u16string_view(&unit, 1);
      break;
    case GT_ENC_UCS2STR:
      text = std::u16string_view(static_cast<const char16_t *>(data));
      break;
    default:
      return GT_ERR_BAD_ARGUMENT;
  }
  EncodeSink sink(out, room);
  try {
    call(text, sink);
  } catch (...) {
    return GT_ERR_FAILED;
  }
  *length = sink.count();
  return sink.count() > room ? GT_ERR_BUFFER_TOO_SMALL : GT_SUCCESS;
}

template <class F>
struct EncoderThunk {
  // The callable keeps no state, so the first one handed in serves all.
  static const F &callable(const F *first = nullptr) {
    static const F kept = *first;
    return kept;
  }
  static int32_t call(const void *data, int32_t type, size_t *length, GTUChar *out) {
    return encodeWith(callable(), data, type, length, out);
  }
};

template <auto Fn>
int32_t encodeThrough(const void *data, int32_t type, size_t *length, GTUChar *out) {
  return encodeWith(Fn, data, type, length, out);
}

}  // namespace detail

// A GTEncodeFn made from a callable `void(std::u16string_view, EncodeSink &)`
// that keeps no state (a lambda without captures): GTEncodeFn has no
// context to carry any. No std::function: one plain function per type.
template <class F>
GTEncodeFn make_encoder(const F &callable) {
  static_assert(std::is_empty<F>::value && std::is_copy_constructible<F>::value,
                "an encoder keeps no state: GTEncodeFn carries no context");
  detail::EncoderThunk<F>::callable(&callable);
  return &detail::EncoderThunk<F>::call;
}

// The same for a function: glot::encoder<&my_escape>().
template <auto Fn>
GTEncodeFn encoder() noexcept {
  return &detail::encodeThrough<Fn>;
}

// ------------------------------------------------------------------ arguments

namespace detail {

enum class Kind : uint8_t { Signed, Unsigned, Float, LongFloat, Char8, Char16, Utf8, Ucs2, Time };

// One C++ argument, classified; strings are not copied.
struct Arg {
  Kind kind;
  bool terminated;  // a string that ends with a NUL at size
  union {
    int64_t i;
    uint64_t u;
    double d;
    const long double *ld;  // the caller's value, alive for the call
    char c8;
    char16_t c16;
    const char *s8;
    const char16_t *s16;
  } v;
  size_t size;  // string length; kUnmeasured for a C string not yet measured
};

template <class T>
struct IsInteger
    : std::integral_constant<bool, std::is_integral<T>::value && !std::is_same<T, bool>::value &&
                                       !std::is_same<T, char>::value &&
                                       !std::is_same<T, char16_t>::value &&
                                       !std::is_same<T, char32_t>::value &&
#if defined(__cpp_char8_t)
                                       !std::is_same<T, char8_t>::value &&
#endif
                                       !std::is_same<T, wchar_t>::value> {};

template <class T>
struct Unsupported : std::false_type {};

// A C string's length is taken only when its text must be copied or
// converted: one that goes to its own kind of slot is passed as it is.
constexpr size_t kUnmeasured = SIZE_MAX;

inline size_t sizeOf(const Arg &a) {
  if (a.size != kUnmeasured) return a.size;
  return a.kind == Kind::Utf8 ? strlen(a.v.s8) : std::char_traits<char16_t>::length(a.v.s16);
}

// isUtf8 past its leading ASCII run, out of line: most arguments are
// ASCII and never get here.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
inline bool isUtf8Past(const unsigned char *s, size_t n) {
  for (size_t i = 0; i < n && s[i] != 0;) {
    unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t length;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (c < 0xC2) return false;
    if (c < 0xE0) {
      length = 2;
    } else if (c < 0xF0) {
      length = 3;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;  // no surrogates
    } else if (c < 0xF5) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
      return false;
    }
    for (size_t k = 1; k < length; ++k) {
      if (n - i <= k) return false;  // cut short by the end
      unsigned char b = s[i + k];    // a NUL fails the range
      if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return false;
    }
    i += length;
  }
  return true;
}

// Whether text, n bytes up to a NUL (n may be kUnmeasured), is UTF-8 as
// Unicode defines it: what the library's conversion keeps, where it turns
// any other byte into U+FFFD.
inline bool isUtf8(const char *text, size_t n) {
  const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
  size_t i = 0;
  while (i < n && static_cast<unsigned>(s[i]) - 1u < 0x7Fu) ++i;  // ASCII but NUL
  return i == n || s[i] == 0 || isUtf8Past(s + i, n - i);
}

// Whether UCS-2 text, n units up to a NUL (n may be kUnmeasured), has no
// unpaired surrogate, which UTF-8 cannot carry.
inline bool pairedUcs2(const char16_t *text, size_t n) {
  for (size_t i = 0; i < n && text[i] != 0; ++i) {
    char16_t u = text[i];
    if (u < 0xD800 || u > 0xDFFF) continue;
    if (u > 0xDBFF || n - i < 2 || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
    ++i;
  }
  return true;
}

inline Arg utf8Arg(const char *s, size_t n, bool terminated) {
  Arg a;
  a.kind = Kind::Utf8;
  a.terminated = terminated;
  a.size = n;
  a.v.s8 = s;
  return a;
}
inline Arg ucs2Arg(const char16_t *s, size_t n, bool terminated) {
  Arg a;
  a.kind = Kind::Ucs2;
  a.terminated = terminated;
  a.size = n;
  a.v.s16 = s;
  return a;
}

template <class T>
Arg makeArg(const T &value) {
  // Filled field by field: brace-initialising every argument would
  // clear the whole list on each call.
  Arg a;
  a.kind = Kind::Signed;
  a.terminated = false;
  a.size = 0;
  if constexpr (IsInteger<T>::value) {
    if constexpr (std::is_signed<T>::value) {
      a.v.i = value;
    } else {
      a.kind = Kind::Unsigned;
      a.v.u = value;
    }
  } else if constexpr (std::is_same<T, float>::value || std::is_same<T, double>::value) {
    a.kind = Kind::Float;
    a.v.d = value;
  } else if constexpr (std::is_same<T, long double>::value) {
    a.kind = Kind::LongFloat;
    a.v.ld = &value;
  } else if constexpr (std::is_same<T, char>::value) {
    a.kind = Kind::Char8;
    a.v.c8 = value;
  } else if constexpr (std::is_same<T, char16_t>::value) {
    a.kind = Kind::Char16;
    a.v.c16 = value;
  } else if constexpr (std::is_same<T, const char *>::value || std::is_same<T, char *>::value) {
    return value == nullptr ? utf8Arg("", 0, true) : utf8Arg(value, kUnmeasured, true);
  } else if constexpr (std::is_same<T, std::string>::value) {
    return utf8Arg(value.c_str(), value.size(), true);
  } else if constexpr (std::is_same<T, std::string_view>::value) {
    return utf8Arg(value.data(), value.size(), false);
#if defined(__cpp_char8_t) && defined(__cpp_lib_char8_t)
  } else if constexpr (std::is_same<T, const char8_t *>::value || std::is_same<T, char8_t *>::value) {
    return makeArg(reinterpret_cast<const char *>(value));
  } else if constexpr (std::is_same<T, std::u8string>::value) {
    return utf8Arg(reinterpret_cast<const char *>(value.c_str()), value.size(), true);
  } else if constexpr (std::is_same<T, std::u8string_view>::value) {
    return utf8Arg(reinterpret_cast<const char *>(value.data()), value.size(), false);
#endif
  } else if constexpr (std::is_same<T, const char16_t *>::value ||
                       std::is_same<T, char16_t *>::value) {
    return value == nullptr ? ucs2Arg(u"", 0, true) : ucs2Arg(value, kUnmeasured, true);
  } else if constexpr (std::is_same<T, std::u16string>::value) {
    return ucs2Arg(value.c_str(), value.size(), true);
  } else if constexpr (std::is_same<T, std::u16string_view>::value) {
    return ucs2Arg(value.data(), value.size(), false);
  } else if constexpr (std::is_same<T, std::chrono::system_clock::time_point>::value) {
    a.kind = Kind::Time;
    a.v.i = std::chrono::duration_cast<std::chrono::seconds>(value.time_since_epoch()).count();
    if (std::chrono::system_clock::time_point(std::chrono::seconds(a.v.i)) > value) --a.v.i;
  } else {
    static_assert(Unsupported<T>::value, "glot::format: this argument type has no form");
  }
  return a;
}

// String literals and char arrays are UTF-8 or UCS-2 strings.
template <size_t N>
Arg makeArg(const char (&value)[N]) {
  return makeArg<const char *>(value);
}
template <size_t N>
Arg makeArg(const char16_t (&value)[N]) {
  return makeArg<const char16_t *>(value);
}
#if defined(__cpp_char8_t) && defined(__cpp_lib_char8_t)
template <size_t N>
Arg makeArg(const char8_t (&value)[N]) {
  return makeArg<const char8_t *>(value);
}
#endif

inline const char *kindName(Kind k) {
  switch (k) {
    case Kind::Signed: return "a signed integer";
    case Kind::Unsigned: return "an unsigned integer";
    case Kind::Float: return "a double";
    case Kind::LongFloat: return "a long double";
    case Kind::Char8: return "a char";
    case Kind::Char16: return "a char16_t";
    case Kind::Utf8: return "a UTF-8 string";
    case Kind::Ucs2: return "a UCS-2 string";
    case Kind::Time: return "a time point";
  }
  return "an argument";
}

// What one argument slot holds, read off the engine's description.
enum class Want : uint8_t { Amount, Int, Uint, Double, LongDouble, Char, UChar, Utf8, Ucs2, Ptr64 };

inline Want wanted(const GTArgSlot &slot) {
  if (slot.role != GT_SLOT_VALUE) return Want::Amount;
  switch (slot.type) {
    case ARG_CHAR: return slot.size == 2 ? Want::UChar : Want::Char;
    case ARG_UTF8STR: return Want::Utf8;
    case ARG_UCS2STR: return Want::Ucs2;
    case ARG_INT: return Want::Int;
    case ARG_UINT: return Want::Uint;
    case ARG_DOUBLE: return slot.size == sizeof(double) ? Want::Double : Want::LongDouble;
    default: return Want::Ptr64;
  }
}

inline const char *wantName(Want w, int bits) {
  switch (w) {
    case Want::Amount: return "an int width or precision";
    case Want::Int: return bits == 16 ? "a 16-bit signed integer"
                         : bits == 64 ? "a 64-bit signed integer"
                                      : "a 32-bit signed integer";
    case Want::Uint: return bits == 16 ? "a 16-bit unsigned integer"
                          : bits == 64 ? "a 64-bit unsigned integer"
                                       : "a 32-bit unsigned integer";
    case Want::Double: return "a double";
    case Want::LongDouble: return "a long double";
    case Want::Char: return "a char";
    case Want::UChar: return "a char16_t";
    case Want::Utf8: return "a string";
    case Want::Ucs2: return "a string";
    case Want::Ptr64: return "a 64-bit value";
  }
  return "an argument";
}

// The storage of one slot's value (the vector entry point's shape).
union Cell {
  int16_t i16;
  int32_t i32;
  int64_t i64;
  uint8_t c8;
  uint16_t c16;
  double d;
  long double ld;
};

// The slots of one call: cells for values, strings for the texts that
// had to be terminated or converted, and the vector handed to the engine.
template <size_t N>
struct Slots {
  std::array<Cell, N + 1> cells;
  std::array<void *, N + 1> vector;
  std::unique_ptr<std::string[]> texts;     // made when a text is kept
  std::unique_ptr<std::u16string[]> units;  // made when a text is kept

  std::string *text(size_t i) {
    if (!texts) texts.reset(new std::string[N + 1]);
    return &texts[i];
  }
  std::u16string *unitText(size_t i) {
    if (!units) units.reset(new std::u16string[N + 1]);
    return &units[i];
  }
};

// Seconds since 1970 as the decimal text the date forms read.
inline std::string secondsText(int64_t seconds) { return std::to_string(seconds); }

inline bool fitsSigned(const Arg &a, int bits, int64_t *out) {
  int64_t lo = bits == 16 ? INT16_MIN : bits == 32 ? INT32_MIN : INT64_MIN;
  int64_t hi = bits == 16 ? INT16_MAX : bits == 32 ? INT32_MAX : INT64_MAX;
  if (a.kind == Kind::Signed) {
    *out = a.v.i;
    return a.v.i >= lo && a.v.i <= hi;
  }
  *out = static_cast<int64_t>(a.v.u);
  return a.v.u <= static_cast<uint64_t>(hi);
}

inline bool fitsUnsigned(const Arg &a, int bits, uint64_t *out) {
  uint64_t hi = bits == 16 ? UINT16_MAX : bits == 32 ? UINT32_MAX : UINT64_MAX;
  if (a.kind == Kind::Signed) {
    *out = static_cast<uint64_t>(a.v.i);
    return a.v.i >= 0 && static_cast<uint64_t>(a.v.i) <= hi;
  }
  *out = a.v.u;
  return a.v.u <= hi;
}

// Terminated UTF-8 text of a string argument, converting UCS-2.
inline const char *utf8Of(const Arg &a, std::string *keep) {
  if (a.kind == Kind::Utf8 && a.terminated) return a.v.s8;
  if (a.kind == Kind::Utf8) {
    keep->assign(a.v.s8, a.size);
    return keep->c_str();
  }
  size_t n = sizeOf(a);
  std::u16string in(a.v.s16, n);
  keep->assign(3 * n + 1, '\0');
  size_t length = keep->size();
  if (GTUCS2ToUTF8(reinterpret_cast<const GTUChar *>(in.c_str()), &length, &(*keep)[0]) !=
      GT_SUCCESS)
    return nullptr;
  keep->resize(length);
  return keep->c_str();
}

// Terminated UCS-2 text of a string argument, converting UTF-8.
inline const char16_t *ucs2Of(const Arg &a, std::u16string *keep) {
  if (a.kind == Kind::Ucs2 && a.terminated) return a.v.s16;
  if (a.kind == Kind::Ucs2) {
    keep->assign(a.v.s16, a.size);
    return keep->c_str();
  }
  size_t n = sizeOf(a);
  std::string in(a.v.s8, n);
  keep->assign(n + 1, u'\0');
  size_t length = keep->size();
  if (GTUTF8ToUCS2(in.c_str(), &length, reinterpret_cast<GTUChar *>(&(*keep)[0])) != GT_SUCCESS)
    return nullptr;
  keep->resize(length);
  return keep->c_str();
}

// Whether string argument a shows U+FFFD for what it cannot carry into
// a slot of want: bytes that are not UTF-8, or an unpaired surrogate made
// UTF-8. IP prints nothing of its argument.
inline bool replacedIn(const Arg &a, Want want, int32_t id) {
  if (id == FT_IP) return false;
  if (a.kind == Kind::Utf8) return !isUtf8(a.v.s8, a.size);
  if (a.kind == Kind::Ucs2 && want == Want::Utf8) return !pairedUcs2(a.v.s16, a.size);
  return false;
}

// Puts argument a into slot i as the form wants it; false when it does
// not fit (a wrong type, a value out of range, a string that does not
// convert, a time point for anything but a date form or before 1970).
template <size_t N>
bool place(const Arg &a, Want want, uint32_t size, int32_t id, size_t i, Slots<N> *s) {
  Cell &cell = s->cells[i];
  bool number = a.kind == Kind::Signed || a.kind == Kind::Unsigned;
  bool string = a.kind == Kind::Utf8 || a.kind == Kind::Ucs2;
  bool dateForm = id == FT_DT || id == FT_D || id == FT_T;
  int64_t si = 0;
  uint64_t ui = 0;
  switch (want) {
    case Want::Amount:
      if (!number || !fitsSigned(a, 32, &si)) return false;
      cell.i32 = static_cast<int32_t>(si);
      break;
    case Want::Int: {
      int bits = static_cast<int>(size * 8);
      if (!number || !fitsSigned(a, bits, &si)) return false;
      if (bits == 16) cell.i16 = static_cast<int16_t>(si);
      else if (bits == 32) cell.i32 = static_cast<int32_t>(si);
      else cell.i64 = si;
      break;
    }
    case Want::Uint: {
      int bits = static_cast<int>(size * 8);
      if (!number || !fitsUnsigned(a, bits, &ui)) return false;
      if (bits == 16) cell.i16 = static_cast<int16_t>(static_cast<uint16_t>(ui));
      else if (bits == 32) cell.i32 = static_cast<int32_t>(static_cast<uint32_t>(ui));
      else cell.i64 = static_cast<int64_t>(ui);
      break;
    }
    case Want::Ptr64:
      if (!number) return false;
      cell.i64 = a.kind == Kind::Signed ? a.v.i : static_cast<int64_t>(a.v.u);
      break;
    case Want::Double:
      if (a.kind == Kind::Float) {
        cell.d = a.v.d;
      } else if (a.kind == Kind::LongFloat) {
        long double ld = *a.v.ld;
        double d = static_cast<double>(ld);
        if (static_cast<long double>(d) != ld && ld == ld) return false;
        cell.d = d;
      } else {
        return false;
      }
      break;
    case Want::LongDouble:
      if (a.kind == Kind::Float) cell.ld = a.v.d;
      else if (a.kind == Kind::LongFloat) cell.ld = *a.v.ld;
      else return false;
      break;
    case Want::Char:
      if (a.kind == Kind::Char8) cell.c8 = static_cast<uint8_t>(a.v.c8);
      else if (a.kind == Kind::Char16 && a.v.c16 <= 0xFF) cell.c8 = static_cast<uint8_t>(a.v.c16);
      else return false;
      break;
    case Want::UChar:
      if (a.kind == Kind::Char16) cell.c16 = a.v.c16;
      else if (a.kind == Kind::Char8) cell.c16 = static_cast<unsigned char>(a.v.c8);
      else return false;
      break;
    case Want::Utf8:
      if (a.kind == Kind::Time) {
        if (!dateForm || a.v.i < 0) return false;
        *s->text(i) = secondsText(a.v.i);
        s->vector[i] = &(*s->text(i))[0];
        return true;
      }
      if (!string) return false;
      if (a.kind == Kind::Utf8 && a.terminated) {
        s->vector[i] = const_cast<char *>(a.v.s8);
        return true;
      }
      if (const char *text = utf8Of(a, s->text(i))) {
        s->vector[i] = const_cast<char *>(text);
        return true;
      }
      return false;
    case Want::Ucs2:
      if (!string) return false;
      if (a.kind == Kind::Ucs2 && a.terminated) {
        s->vector[i] = const_cast<char16_t *>(a.v.s16);
        return true;
      }
      if (const char16_t *text = ucs2Of(a, s->unitText(i))) {
        s->vector[i] = const_cast<char16_t *>(text);
        return true;
      }
      return false;
  }
  s->vector[i] = &cell;
  return true;
}

inline std::string valueText(const Arg &a) {
  switch (a.kind) {
    case Kind::Signed: return "the value " + std::to_string(a.v.i);
    case Kind::Unsigned: return "the value " + std::to_string(a.v.u);
    case Kind::LongFloat: return "a long double that no double holds exactly";
    case Kind::Char16: return "a char16_t above U+00FF";
    case Kind::Time: return "a time point before 1970";
    default: return kindName(a.kind);
  }
}

// Whether a refused argument had the right kind but a value out of range.
inline bool rightKind(const Arg &a, Want want, int32_t id) {
  bool number = a.kind == Kind::Signed || a.kind == Kind::Unsigned;
  switch (want) {
    case Want::Amount:
    case Want::Int:
    case Want::Uint: return number;
    case Want::Double: return a.kind == Kind::LongFloat;
    case Want::Char: return a.kind == Kind::Char16;
    case Want::Utf8: return a.kind == Kind::Time && (id == FT_DT || id == FT_D || id == FT_T);
    default: return false;
  }
}

// What one argument slot of a format takes.
struct SlotPlan {
  Want want;
  uint32_t size;  // bytes of the value, as the engine stores it
  int32_t id;
  uint32_t position;
  const char *name;  // the form's name, from its table
};

inline Status mismatch(const SlotPlan &p, const Arg &a) {
  int bits = static_cast<int>(p.size * 8);
  std::string reason = "position " + std::to_string(p.position) + " (%" + p.name + "): ";
  if (rightKind(a, p.want, p.id))
    reason += valueText(a) + " does not fit " + wantName(p.want, bits);
  else
    reason += std::string(kindName(a.kind)) + " was given, the form takes " +
              wantName(p.want, bits);
  return Status(GT_ERR_BAD_ARGUMENT, p.position, std::move(reason)).mark_message_fault();
}

inline Status countMismatch(size_t slots, size_t given) {
  std::string reason = "the format takes " + std::to_string(slots) + " argument" +
                       (slots == 1 ? "" : "s") + ", " + std::to_string(given) + " given";
  return Status(GT_ERR_BAD_ARGUMENT, 0, std::move(reason)).mark_message_fault();
}

// The engine's verdict on a format that it refused, with place and reason.
inline Status formatFault(const GTFormatCheck &check, int32_t rc) {
  if (rc != GT_ERR_BAD_FORMAT && rc != GT_ERR_BAD_ARGUMENT) return Status::of(rc);
  if (check.code == GT_SUCCESS || check.text[0] == 0) return Status::of(rc).mark_message_fault();
  std::string reason = std::string(check.text) + " (at byte " + std::to_string(check.offset) + ")";
  return Status(rc, check.position, std::move(reason)).mark_message_fault();
}

// The slots of a format as the engine describes them, each with the
// conversion it belongs to. Kept out of line, so that finding a format
// planned before stays a few instructions in every caller.
[[gnu::noinline]] inline Status planSlots(const char *format, const formTable *table, std::vector<SlotPlan> *plan) {
  FormatLayout layout(format, table);
  if (!layout.ok()) return formatFault(layout.check(), layout.code());
  plan->clear();
  for (const GTArgSlot &slot : layout.slots()) {
    const GTConversion &c = layout.at(slot.position);
    plan->push_back(SlotPlan{wanted(slot), slot.size, c.id, c.position, c.name});
  }
  return Status();
}

// Recently planned formats of the built-in table, per thread: a hit costs
// one compare of the text, so a message formatted again is not described
// again. Keyed by the whole text (a format changed at the same address is
// planned anew); formats longer than kTextMax are not kept. Caller tables
// are never cached, since their forms may change.
class PlanCache {
 public:
  static constexpr size_t kEntries = 32;
  static constexpr size_t kTextMax = 256;

  const std::vector<SlotPlan> *find(const char *format, size_t size) {
    if (matches(entries_[last_], format, size)) return &entries_[last_].plan;
    for (size_t i = 0; i < kEntries; ++i)
      if (matches(entries_[i], format, size)) {
        last_ = i;
        return &entries_[i].plan;
      }
    return nullptr;
  }
  void keep(const char *format, size_t size, std::vector<SlotPlan> plan) {
    Entry &e = entries_[next_];
    next_ = (next_ + 1) % kEntries;
    e.text.assign(format, size);
    e.plan = std::move(plan);
    e.used = true;
  }

 private:
  struct Entry {
    std::string text;
    std::vector<SlotPlan> plan;
    bool used = false;
  };
  static bool matches(const Entry &e, const char *format, size_t size) {
    return e.used && e.text.size() == size && memcmp(e.text.data(), format, size) == 0;
  }
  std::array<Entry, kEntries> entries_;
  size_t next_ = 0;
  size_t last_ = 0;
};

inline thread_local PlanCache planCache;

// The plan of a format: from this thread's cache for the built-in table,
// else described now into *scratch.
inline Status findPlan(const char *format, const formTable *table,
                       std::vector<SlotPlan> *scratch, const std::vector<SlotPlan> **plan) {
  size_t size = table == nullptr ? strlen(format) : PlanCache::kTextMax + 1;
  bool cached = size <= PlanCache::kTextMax;
  if (cached)
    if ((*plan = planCache.find(format, size)) != nullptr) return Status();
  Status st = planSlots(format, table, scratch);
  if (!st) return st;
  if (cached) {
    planCache.keep(format, size, *scratch);
    *plan = planCache.find(format, size);
  } else {
    *plan = scratch;
  }
  return Status();
}

// The two commonest slots, a terminated UTF-8 string and a 32-bit int,
// placed without the general walk; false sends the argument to place().
template <size_t N>
inline bool placeCommon(const Arg &a, const SlotPlan &p, size_t i, Slots<N> *s) {
  if (p.want == Want::Utf8 && a.kind == Kind::Utf8 && a.terminated) {
    s->vector[i] = const_cast<char *>(a.v.s8);
    return true;
  }
  if (p.want == Want::Int && a.kind == Kind::Signed && p.size == 4 &&
      a.v.i >= INT32_MIN && a.v.i <= INT32_MAX) {
    s->cells[i].i32 = static_cast<int32_t>(a.v.i);
    s->vector[i] = &s->cells[i];
    return true;
  }
  return false;
}

// Checks every argument against the format's slots and fills the slot
// vector; any failure names the position.
template <size_t N>
Status bind(const char *format, const formTable *table, const Arg *args, Slots<N> *s) {
  std::vector<SlotPlan> scratch;
  const std::vector<SlotPlan> *plan = nullptr;
  Status st = findPlan(format, table, &scratch, &plan);
  if (!st) return st;
  if (plan->size() != N) return countMismatch(plan->size(), N);
  for (size_t i = 0; i < N; ++i) {
    const SlotPlan &p = (*plan)[i];
    if (!placeCommon(args[i], p, i, s) && !place(args[i], p.want, p.size, p.id, i, s))
      return mismatch(p, args[i]);
  }
  s->vector[N] = nullptr;
  return Status();
}

// Formats a checked slot vector into out: first into a buffer on the
// stack, then, when that is too small, into out at the measured size.
inline Status run(const FormatOptions &o, const char *format, void **vector, std::u16string *out) {
  constexpr size_t kStackUnits = 256;
  GTUChar buffer[kStackUnits];
  size_t length = kStackUnits;
  int32_t rc = GTvpFormatStringWithPassThru(nullptr, o.tags, const_cast<formTable *>(o.table),
                                            o.context, &length, buffer, format, vector);
  if (rc == GT_SUCCESS) {
    out->assign(reinterpret_cast<const char16_t *>(buffer), length);
    return Status();
  }
  if (rc != GT_ERR_BUFFER_TOO_SMALL) return Status::of(rc);
  out->resize(length);
  size_t capacity = length + 1;
  rc = GTvpFormatStringWithPassThru(nullptr, o.tags, const_cast<formTable *>(o.table), o.context,
                                    &capacity, reinterpret_cast<GTUChar *>(&(*out)[0]), format,
                                    vector);
  if (rc != GT_SUCCESS) {
    out->clear();
    return Status::of(rc);
  }
  out->resize(capacity);
  return Status();
}

// Whether text holds U+FFFD. Searched for its byte 0xFD with memchr,
// which takes many bytes a step: most texts have none.
inline bool holdsReplacement(const std::u16string &text) {
  const char *bytes = reinterpret_cast<const char *>(text.data());
  const size_t n = text.size() * sizeof(char16_t);
  for (size_t at = 0; at < n;) {
    const void *hit = memchr(bytes + at, 0xFD, n - at);
    if (hit == nullptr) return false;
    size_t i = static_cast<size_t>(static_cast<const char *>(hit) - bytes);
    if (text[i / sizeof(char16_t)] == u'\uFFFD') return true;
    at = i + 1;
  }
  return false;
}

// Whether any of the n arguments of a checked format shows U+FFFD for
// what its slot cannot carry.
inline bool anyReplaced(const char *format, const formTable *table, const Arg *args, size_t n) {
  std::vector<SlotPlan> scratch;
  const std::vector<SlotPlan> *plan = nullptr;
  if (!findPlan(format, table, &scratch, &plan) || plan->size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (replacedIn(args[i], (*plan)[i].want, (*plan)[i].id)) return true;
  return false;
}

template <class... Args>
Status formatInto(const FormatOptions &o, const char *format, std::u16string *out,
                  const Args &...args) {
  constexpr size_t N = sizeof...(Args);
  const Arg list[N + 1] = {makeArg(args)..., makeArg(0)};
  Slots<N> slots;
  Status st = bind(format, o.table, list, &slots);
  if (!st) return st;
  st = run(o, format, slots.vector.data(), out);
  // Only a text that holds U+FFFD can have had an argument replaced, so
  // the arguments are looked at only then.
  if (st && holdsReplacement(*out)) st.mark_replaced(anyReplaced(format, o.table, list, N));
  return st;
}

// A terminated copy of a format view, on the stack when it is short.
class FormatText {
 public:
  explicit FormatText(std::string_view text) {
    if (text.size() < sizeof small_) {
      memcpy(small_, text.data(), text.size());
      small_[text.size()] = 0;
      text_ = small_;
    } else {
      large_.assign(text.data(), text.size());
      text_ = large_.c_str();
    }
  }
  const char *c_str() const noexcept { return text_; }

 private:
  char small_[256];
  std::string large_;
  const char *text_;
};

// The UTF-8 text of a formatted result; st is failed, or marked when an
// unpaired surrogate became U+FFFD.
inline std::string toUtf8(const std::u16string &text, Status *st) {
  std::string out(3 * text.size() + 1, '\0');
  size_t length = out.size();
  int32_t rc = GTUCS2ToUTF8(reinterpret_cast<const GTUChar *>(text.c_str()), &length, &out[0]);
  if (rc != GT_SUCCESS) {
    *st = Status::of(rc);
    return std::string();
  }
  out.resize(length);
  if (out.find("\xEF\xBF\xBD") != std::string::npos)  // U+FFFD, rarely there
    st->mark_replaced(!pairedUcs2(text.c_str(), text.size()));
  return out;
}

}  // namespace detail

// ------------------------------------------------------------------ format

// Formats a UTF-8 format with typed arguments into UCS-2 text.
template <class... Args>
Result<std::u16string> format_with(const FormatOptions &options, std::string_view format,
                                   const Args &...args) {
  detail::FormatText text(format);
  std::u16string out;
  Status st = detail::formatInto(options, text.c_str(), &out, args...);
  return Result<std::u16string>(std::move(st), std::move(out));
}

// A terminated format (a literal, a catalog's message) is not copied.
template <class... Args>
Result<std::u16string> format_with(const FormatOptions &options, const char *format,
                                   const Args &...args) {
  if (format == nullptr) return Result<std::u16string>(Status::of(GT_ERR_BAD_ARGUMENT));
  std::u16string out;
  Status st = detail::formatInto(options, format, &out, args...);
  return Result<std::u16string>(std::move(st), std::move(out));
}

template <class... Args>
Result<std::u16string> format(std::string_view format, const Args &...args) {
  return format_with(FormatOptions{}, format, args...);
}

template <class... Args>
Result<std::u16string> format(const char *format, const Args &...args) {
  return format_with(FormatOptions{}, format, args...);
}

// The same, giving UTF-8 text.
template <class... Args>
Result<std::string> format_utf8(std::string_view format, const Args &...args) {
  Result<std::u16string> r = glot::format(format, args...);
  if (!r) return Result<std::string>(static_cast<const Status &>(r));
  Status st;
  std::string out = detail::toUtf8(r.value(), &st);
  if (st) st.mark_replaced(r.replaced());
  return Result<std::string>(std::move(st), std::move(out));
}

// Formats into a caller's string, reusing its storage: the measuring and
// the second try with the needed size are done here.
template <class... Args>
Status format_to(std::u16string &out, std::string_view format, const Args &...args) {
  detail::FormatText text(format);
  return detail::formatInto(FormatOptions{}, text.c_str(), &out, args...);
}

template <class... Args>
Status format_to(std::u16string &out, const char *format, const Args &...args) {
  if (format == nullptr) return Status::of(GT_ERR_BAD_ARGUMENT);
  return detail::formatInto(FormatOptions{}, format, &out, args...);
}

// ------------------------------------------------------------------ catalogs

// Why a catalog served its base catalog's message.
struct FallbackEvent {
  uint32_t message;    // the message number
  int32_t code;        // GT_ERR_MSG_NOT_FOUND, GT_ERR_BAD_FORMAT, GT_ERR_BAD_ARGUMENT, ...
  uint32_t position;   // the position concerned; 0 when none
  std::string reason;  // as in the failed result
};

// A catalog's path in any of the usual string types: const char * and
// std::string_view, std::string, std::filesystem::path (its native
// bytes), and under C++20 const char8_t *, std::u8string_view and
// std::u8string. The bytes are handed to the library as they are.
class CatalogPath {
 public:
  CatalogPath(const char *path) : null_(path == nullptr), text_(path != nullptr ? path : "") {}
  CatalogPath(std::string_view path) : text_(path) {}
  CatalogPath(const std::string &path) : text_(path) {}
  CatalogPath(const std::filesystem::path &path) : text_(path.native()) {}
#if defined(__cpp_char8_t) && defined(__cpp_lib_char8_t)
  CatalogPath(const char8_t *path)
      : CatalogPath(reinterpret_cast<const char *>(path)) {}
  CatalogPath(std::u8string_view path)
      : text_(reinterpret_cast<const char *>(path.data()), path.size()) {}
  CatalogPath(const std::u8string &path) : CatalogPath(std::u8string_view(path)) {}
#endif
  const std::string &text() const noexcept { return text_; }
  // Why the library is not given this path (null, or a NUL byte inside,
  // which would name another file); null when it is.
  const char *refusal() const noexcept {
    if (null_) return "the path is null";
    if (text_.find('\0') != std::string::npos) return "the path holds a NUL byte";
    return nullptr;
  }

 private:
  bool null_ = false;
  std::string text_;
};

// A loaded message table, freed on destruction. Move-only. A base catalog
// set with with_fallback must outlive this one.
//
// A catalog that holds no table (never loaded, or its last load failed)
// says so at every use: message() and format() fail with
// GT_ERR_TABLE_NOT_FOUND and a reason that names the failed load, and it
// never falls back to a base catalog, so that a misspelt path does not
// quietly serve the base language.
class Catalog {
 public:
  using FallbackHandler = std::function<void(const FallbackEvent &)>;

  Catalog() = default;
  Catalog(Catalog &&other) noexcept { take(other); }
  Catalog &operator=(Catalog &&other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }
  Catalog(const Catalog &) = delete;
  Catalog &operator=(const Catalog &) = delete;
  ~Catalog() { release(); }

  // Loads a file (placeholders as "%s[1]"), freeing any table held before.
  // A failure names the path, the place of the problem and its reason.
  [[nodiscard]] LoadStatus load(const CatalogPath &path) { return loadWith(path, false); }
  // Loads a file in raw mode (placeholders as "%s").
  [[nodiscard]] LoadStatus load_raw(const CatalogPath &path) { return loadWith(path, true); }

  bool loaded() const noexcept { return table_ != nullptr; }
  MessageTable *table() const noexcept { return table_; }

  // The text of message `number` as the table holds it (UTF-8, ended by
  // two NUL bytes), or null when the catalog holds no such message or its
  // lookup refuses it (a damaged message of a compiled catalog), which
  // *refused then names (GT_SUCCESS otherwise). For walks over every
  // number; goes through GTGetMessage, so no unchecked byte is handed out.
  const char *text(uint32_t number, int32_t *refused = nullptr) const noexcept {
    if (refused != nullptr) *refused = GT_SUCCESS;
    if (table_ == nullptr || number == 0 || number > table_->msgCount) return nullptr;
    char *t = nullptr;
    int32_t rc = GTGetMessage(table_, number, &t);
    if (rc != GT_SUCCESS) {
      if (refused != nullptr) *refused = rc;
      return nullptr;
    }
    return t;
  }

  // A message's text (without its two closing NUL bytes).
  Result<std::string_view> message(uint32_t number) const {
    const char *text = nullptr;
    Status st = lookup(number, &text);
    if (!st) return Result<std::string_view>(std::move(st));
    return Result<std::string_view>(Status(), std::string_view(text, GTMsgLen(text)));
  }

  std::string_view product_name() const noexcept { return field(&MessageTable::productName); }
  std::string_view product_version() const noexcept {
    return field(&MessageTable::productVersion);
  }
  std::string_view language() const noexcept {
    return table_ != nullptr ? std::string_view(table_->language) : std::string_view();
  }
  std::string_view country() const noexcept {
    return table_ != nullptr ? std::string_view(table_->country) : std::string_view();
  }

  // The catalog whose messages stand in for missing or unfit ones.
  Catalog &with_fallback(const Catalog &base) noexcept {
    base_ = &base;
    return *this;
  }
  // Called with every failure that made the catalog fall back.
  Catalog &on_fallback(FallbackHandler handler) {
    handler_ = std::move(handler);
    return *this;
  }
  // Table chain, markup and formatter context of this catalog's formatting.
  Catalog &set_options(const FormatOptions &options) noexcept {
    options_ = options;
    return *this;
  }

  // Formats message `number` with typed arguments. When the message is
  // missing or does not fit the arguments and a base catalog is set, the
  // base's message is formatted instead, the handler hears of the failure
  // and the result says fell_back().
  template <class... Args>
  Result<std::u16string> format(uint32_t number, const Args &...args) const {
    std::u16string out;
    Status st = formatOne(number, &out, args...);
    if (st || !st.message_fault() || base_ == nullptr || base_ == this) {
      return Result<std::u16string>(std::move(st), std::move(out));
    }
    if (handler_) handler_(FallbackEvent{number, st.code(), st.position(), st.reason()});
    out.clear();
    Status base = base_->formatOne(number, &out, args...);
    base.mark_fell_back();
    return Result<std::u16string>(std::move(base), std::move(out));
  }

  template <class... Args>
  Result<std::string> format_utf8(uint32_t number, const Args &...args) const {
    Result<std::u16string> r = format(number, args...);
    if (!r) return Result<std::string>(static_cast<const Status &>(r));
    Status st;
    std::string out = detail::toUtf8(r.value(), &st);
    if (r.fell_back()) st.mark_fell_back();
    if (st) st.mark_replaced(r.replaced());
    return Result<std::string>(std::move(st), std::move(out));
  }

 private:
  LoadStatus loadWith(const CatalogPath &path, bool raw) {
    release();
    LoadStatus st;
    if (const char *why = path.refusal()) {
      st = LoadStatus::refused(path.text(), why);
    } else {
      MessageTable *table = nullptr;
      const char *text = path.text().c_str();
      int32_t rc = raw ? GTLoadRawMessages(text, &table) : GTLoadMessages(text, &table);
      st = LoadStatus::of(path.text(), raw, rc);
      if (rc == GT_SUCCESS) table_ = table;
    }
    unloaded_ = st.what();
    return st;
  }

  Status lookup(uint32_t number, const char **text) const {
    if (table_ == nullptr)
      return Status(GT_ERR_TABLE_NOT_FOUND, 0,
                    unloaded_.empty() ? "no catalog was loaded" : "the catalog did not load: " + unloaded_);
    char *message = nullptr;
    int32_t rc = GTGetMessage(table_, number, &message);
    if (rc == GT_SUCCESS && message == nullptr) rc = GT_ERR_MSG_NOT_FOUND;
    if (rc == GT_ERR_MSG_NOT_FOUND)
      return Status(rc, 0, "message " + std::to_string(number) + " is not in the catalog")
          .mark_message_fault();
    if (rc != GT_SUCCESS) return Status::of(rc);
    *text = message;
    return Status();
  }

  template <class... Args>
  Status formatOne(uint32_t number, std::u16string *out, const Args &...args) const {
    const char *text = nullptr;
    Status st = lookup(number, &text);
    if (!st) return st;
    return detail::formatInto(options_, text, out, args...);
  }

  std::string_view field(char *MessageTable::*member) const noexcept {
    if (table_ == nullptr || table_->*member == nullptr) return std::string_view();
    return std::string_view(table_->*member);
  }

  void take(Catalog &other) noexcept {
    table_ = other.table_;
    base_ = other.base_;
    handler_ = std::move(other.handler_);
    options_ = other.options_;
    unloaded_ = std::move(other.unloaded_);
    other.table_ = nullptr;
    other.base_ = nullptr;
    other.unloaded_.clear();
  }
  void release() noexcept {
    if (table_ != nullptr) GTFreeMessages(table_);
    table_ = nullptr;
  }

  MessageTable *table_ = nullptr;
  const Catalog *base_ = nullptr;
  FallbackHandler handler_;
  FormatOptions options_;
  std::string unloaded_;  // what() of the last load when it failed
};

}  // namespace glot

#endif  // GLOT_HPP
