// A caller's form table for engine tests: forms whose formatters write
// plain, predictable text or record what the engine handed them, so the
// engine is tested apart from the built-in formatters.
#ifndef GLOT_TESTS_FORMAT_PROBE_H
#define GLOT_TESTS_FORMAT_PROBE_H

#include <cstring>
#include <string>
#include <vector>

#include "glot.h"
#include "test_support.h"

namespace probe {

// One formatter call, with the value copied out of its slot.
struct Call {
  std::string name;
  int32_t width, precision, flags;
  GTEncodeFn encoder;
  void *context;
  size_t room;
  void **slot;
  uint64_t bits = 0;     // integer and character forms, read at the stored size
  double real = 0;       // "rf"
  long double ext = 0;   // "rf" with FL_LONGDBL
  std::u16string text;   // string forms
};

// Handed as the caller context; collects the calls of the recording forms.
struct Recorder {
  std::vector<Call> calls;
};

// Writes s if it fits with a terminator, else reports its length.
inline int32_t emit(const std::u16string &s, size_t *remaining, GTUChar *out) {
  if (s.size() + 1 > *remaining) {
    *remaining = s.size();
    return GT_ERR_BUFFER_TOO_SMALL;
  }
  for (size_t i = 0; i < s.size(); ++i) out[i] = s[i];
  *remaining = s.size();
  return GT_SUCCESS;
}

inline std::u16string widen(const char *s) {
  std::u16string r;
  for (; *s != 0; ++s) r.push_back(static_cast<unsigned char>(*s));
  return r;
}

// The integer slot's value, read at the size its flags give.
inline int64_t intValue(int32_t flags, const void *v) {
  if (flags & FL_SHORT) return *static_cast<const int16_t *>(v);
  if (flags & FL_INT64) return *static_cast<const int64_t *>(v);
  return *static_cast<const int32_t *>(v);
}

// "text": the UTF-8 argument (ASCII in these tests).
inline int32_t textFmt(const char *, int32_t, int32_t, int32_t, GTEncodeFn, void *, void **slot,
                       size_t *remaining, GTUChar *out) {
  return emit(widen(static_cast<const char *>(slot[0])), remaining, out);
}

// "utext": the UCS-2 argument.
inline int32_t utextFmt(const char *, int32_t, int32_t, int32_t, GTEncodeFn, void *, void **slot,
                        size_t *remaining, GTUChar *out) {
  return emit(gtest_support::U16(static_cast<const GTUChar *>(slot[0])), remaining, out);
}

// "num": decimal digits of the integer.
inline int32_t numFmt(const char *, int32_t, int32_t, int32_t flags, GTEncodeFn, void *,
                      void **slot, size_t *remaining, GTUChar *out) {
  return emit(widen(std::to_string(intValue(flags, slot[0])).c_str()), remaining, out);
}

// "two": an int and a string, as "int:string".
inline int32_t twoFmt(const char *, int32_t, int32_t, int32_t flags, GTEncodeFn, void *,
                      void **slot, size_t *remaining, GTUChar *out) {
  std::string s = std::to_string(intValue(flags, slot[0])) + ":" + static_cast<const char *>(slot[1]);
  return emit(widen(s.c_str()), remaining, out);
}

// "err": fails with the code given as its argument.
inline int32_t errFmt(const char *, int32_t, int32_t, int32_t, GTEncodeFn, void *, void **slot,
                      size_t *remaining, GTUChar *) {
  *remaining = 0;
  return *static_cast<const int32_t *>(slot[0]);
}

// "greedy": breaks the contract, filling its whole room (no unit left for
// the terminator) and reporting success.
inline int32_t greedyFmt(const char *, int32_t, int32_t, int32_t, GTEncodeFn, void *, void **,
                       size_t *remaining, GTUChar *out) {
  for (size_t i = 0; i < *remaining; ++i) out[i] = 'L';
  return GT_SUCCESS;
}

// "enc": the UTF-8 argument, through the encoder when the position is
// encoded and an encoder was found.
inline int32_t encFmt(const char *, int32_t, int32_t, int32_t flags, GTEncodeFn encoder, void *,
                      void **slot, size_t *remaining, GTUChar *out) {
  std::u16string s = widen(static_cast<const char *>(slot[0]));
  if ((flags & FL_ENCODE) == 0 || encoder == nullptr) return emit(s, remaining, out);
  size_t room = *remaining;
  int32_t rc = encoder(s.c_str(), GT_ENC_UCS2STR, remaining, out);
  if (rc != 0 || *remaining + 1 > room) return GT_ERR_BUFFER_TOO_SMALL;
  return GT_SUCCESS;
}

// The recording forms ("rc", "rs", "rU", "ri", "ru", "rf", "rp", "r2"):
// write nothing, record the call into the Recorder given as context.
inline int32_t recordFmt(const char *name, int32_t width, int32_t precision, int32_t flags,
                         GTEncodeFn encoder, void *context, void **slot, size_t *remaining,
                         GTUChar *) {
  Call c;
  c.name = name;
  c.width = width;
  c.precision = precision;
  c.flags = flags;
  c.encoder = encoder;
  c.context = context;
  c.room = *remaining;
  c.slot = slot;
  std::string n = name;
  if (n == "rc")
    c.bits = (flags & FL_LONG) ? *static_cast<const uint16_t *>(slot[0])
                               : *static_cast<const uint8_t *>(slot[0]);
  else if (n == "ri" || n == "ru" || n == "r2" || n == "rh")
    c.bits = (flags & FL_SHORT)   ? *static_cast<const uint16_t *>(slot[0])
             : (flags & FL_INT64) ? *static_cast<const uint64_t *>(slot[0])
                                  : *static_cast<const uint32_t *>(slot[0]);
  else if (n == "rp")
    c.bits = *static_cast<const uint64_t *>(slot[0]);
  else if (n == "rf" && (flags & FL_LONGDBL))
    c.ext = *static_cast<const long double *>(slot[0]);
  else if (n == "rf")
    c.real = *static_cast<const double *>(slot[0]);
  else if (n == "rs")
    c.text = widen(static_cast<const char *>(slot[0]));
  else if (n == "rU")
    c.text = gtest_support::U16(static_cast<const GTUChar *>(slot[0]));
  if (n == "r2") c.text = widen(static_cast<const char *>(slot[1]));
  if (context != nullptr) static_cast<Recorder *>(context)->calls.push_back(c);
  *remaining = 0;
  return GT_SUCCESS;
}

inline const uint32_t kInt[] = {ARG_INT, 0};
inline const uint32_t kUint[] = {ARG_UINT, 0};
inline const uint32_t kChar[] = {ARG_CHAR, 0};
inline const uint32_t kUtf8[] = {ARG_UTF8STR, 0};
inline const uint32_t kUcs2[] = {ARG_UCS2STR, 0};
inline const uint32_t kDouble[] = {ARG_DOUBLE, 0};
inline const uint32_t kPtr[] = {ARG_PTR64, 0};
inline const uint32_t kIntUtf8[] = {ARG_INT, ARG_UTF8STR, 0};
inline const uint32_t kHighThenInt[] = {9, ARG_INT, 0};  // codes above 7 take no slot
inline const uint32_t kNone[] = {0};

inline const GTFormatter kForms[] = {
    {"text", 0, 1, kUtf8, textFmt},
    {"utext", 0, 1, kUcs2, utextFmt},
    {"num", 0, 1, kInt, numFmt},
    {"two", 0, 2, kIntUtf8, twoFmt},
    {"err", 0, 1, kInt, errFmt},
    {"greedy", 0, 0, kNone, greedyFmt},
    {"enc", 0, 1, kUtf8, encFmt},
    {"rc", 0, 1, kChar, recordFmt},
    {"rs", 0, 1, kUtf8, recordFmt},
    {"rU", 0, 1, kUcs2, recordFmt},
    {"ri", 0, 1, kInt, recordFmt},
    {"ru", 0, 1, kUint, recordFmt},
    {"rf", 0, 1, kDouble, recordFmt},
    {"rp", 0, 1, kPtr, recordFmt},
    {"r2", 0, 2, kIntUtf8, recordFmt},
    {"rh", 0, 1, kHighThenInt, recordFmt},
    {"nothing", 0, 0, kNone, nullptr},  // a form without a formatter
    {nullptr, 0, 0, nullptr, nullptr},
};

// An unindexed table of the probe forms in front of `next`.
inline formTable table(formTable *next = nullptr, GTEncodeFn encoder = nullptr) {
  formTable t{};
  t.indexed = 0;
  t.forms = kForms;
  t.encoder = encoder;
  t.next = next;
  return t;
}

// An encoder that wraps every string in braces: "x" becomes "{x}".
inline int32_t braces(const void *data, int32_t type, size_t *length, GTUChar *out) {
  std::u16string s = u"{";
  if (type == GT_ENC_UCS2STR)
    s += gtest_support::U16(static_cast<const GTUChar *>(data));
  else if (type == GT_ENC_UCHAR)
    s += static_cast<char16_t>(*static_cast<const GTUChar *>(data));
  else
    s += static_cast<char16_t>(*static_cast<const unsigned char *>(data));
  s += u"}";
  return emit(s, length, out) == GT_SUCCESS ? 0 : 1;
}

// An encoder that writes the text in square brackets.
inline int32_t brackets(const void *data, int32_t type, size_t *length, GTUChar *out) {
  std::u16string s = u"[";
  if (type == GT_ENC_UCS2STR) s += gtest_support::U16(static_cast<const GTUChar *>(data));
  s += u"]";
  return emit(s, length, out) == GT_SUCCESS ? 0 : 1;
}

}  // namespace probe

#endif  // GLOT_TESTS_FORMAT_PROBE_H
