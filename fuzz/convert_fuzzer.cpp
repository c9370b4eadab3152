// Conversions and strings: bytes through every conversion function in
// several code pages and capacities, the multibyte string functions and
// the iteration functions.
//
// Input:
//   byte 0: the first code page (modulo the list below)
//   byte 1: the second code page
//   byte 2: a capacity in destination units
//   byte 3: a count and a character code for the string functions
//   then text 1 up to a zero byte, then text 2.
//
// What must hold: a conversion that succeeds with a large buffer gives
// the same units at capacity n + 1 (terminated) and n (not terminated)
// and overflows at n - 1 with the length unchanged; every failure leaves
// the length alone and the destination empty (untouched when no
// converter opens); the UTF-8 functions agree with the "utf-8" converter;
// the chained functions agree with their two steps; the string functions
// agree with the conversions they are built on; iteration shortens a
// text one character at a time and never lets it grow.
#include <algorithm>
#include <cstring>
#include <memory>

#include "fuzz_support.h"

using namespace fuzz;

namespace {

const char *const kCodePages[] = {
    "shift_jis", "cp932", "MS932", "EUC-JP", "GB18030", "UTF-8", "ISO-8859-1",
    "ISO-2022-JP", "UTF-16", "windows-1252", "", "no-such-code-page", nullptr,
};
constexpr size_t kCodePageCount = sizeof kCodePages / sizeof kCodePages[0];
constexpr size_t kMaxWalk = 64;  // iteration steps per text

template <typename Unit>
struct Converted {
  int32_t rc;
  size_t length;
  std::vector<Unit> out;
};

// One conversion into exactly `capacity` units on the heap (a capacity of
// 0 gets a buffer of one unit that must stay untouched).
template <typename Unit, typename Fn>
Converted<Unit> convert(Fn fn, size_t capacity) {
  const Unit canary = static_cast<Unit>(0x5A5A);
  Converted<Unit> c{0, capacity, std::vector<Unit>(capacity > 0 ? capacity : 1, canary)};
  c.rc = fn(&c.length, c.out.data());
  if (c.rc != GT_SUCCESS) {
    FUZZ_CHECK(c.length == capacity);
    if (capacity > 0 && c.rc != GT_ERR_CONVERTER_OPEN) FUZZ_CHECK(c.out[0] == 0);
  } else {
    FUZZ_CHECK(c.length <= capacity);
    if (c.length < capacity) FUZZ_CHECK(c.out[c.length] == 0);
  }
  if (capacity == 0) FUZZ_CHECK(c.out[0] == canary);
  return c;
}

template <typename Unit>
bool sameUnits(const Converted<Unit> &a, const Converted<Unit> &b, size_t n) {
  return a.out.size() >= n && b.out.size() >= n && std::equal(a.out.begin(), a.out.begin() + n,
                                                              b.out.begin());
}

// Checks the capacity edges of a conversion and returns its result with
// a generous buffer; `tryCap` is one more capacity to try.
template <typename Unit, typename Fn>
Converted<Unit> checkEdges(Fn fn, size_t generous, size_t tryCap) {
  Converted<Unit> big = convert<Unit>(fn, generous);
  if (big.rc == GT_SUCCESS) {
    size_t n = big.length;
    FUZZ_CHECK(n < generous);
    Converted<Unit> roomy = convert<Unit>(fn, n + 1);
    FUZZ_CHECK(roomy.rc == GT_SUCCESS && roomy.length == n && sameUnits(roomy, big, n + 1));
    Converted<Unit> exact = convert<Unit>(fn, n);
    FUZZ_CHECK(exact.rc == GT_SUCCESS && exact.length == n && sameUnits(exact, big, n));
    if (n > 0) FUZZ_CHECK(convert<Unit>(fn, n - 1).rc == GT_ERR_BUFFER_TOO_SMALL);
    Converted<Unit> other = convert<Unit>(fn, tryCap);
    if (tryCap >= n)
      FUZZ_CHECK(other.rc == GT_SUCCESS && other.length == n && sameUnits(other, big, n));
    else
      FUZZ_CHECK(other.rc == GT_ERR_BUFFER_TOO_SMALL);
  } else {
    FUZZ_CHECK(big.rc < 0);
    convert<Unit>(fn, tryCap);
  }
  return big;
}

template <typename Unit>
void checkSame(const Converted<Unit> &a, const Converted<Unit> &b) {
  FUZZ_CHECK(a.rc == b.rc && a.length == b.length);
  if (a.rc == GT_SUCCESS) FUZZ_CHECK(sameUnits(a, b, a.length));
}

// Destination sizes: a unit never takes more than 8 bytes (stateful code
// pages add escapes), a byte never more than one unit.
size_t bytesFor(size_t units) { return 8 * units + 16; }
size_t unitsFor(size_t bytes) { return bytes + 2; }

// Units before the first zero unit, at most n.
size_t unitLength(const GTUChar *u, size_t n) {
  size_t k = 0;
  while (k < n && u[k] != 0) ++k;
  return k;
}

// The converted text as the library reads it: up to its first zero unit.
std::vector<GTUChar> terminated(const Converted<GTUChar> &c) {
  std::vector<GTUChar> u(c.out.begin(), c.out.begin() + unitLength(c.out.data(), c.length));
  u.push_back(0);
  return u;
}

int sign(int64_t v) { return v < 0 ? -1 : v > 0; }

int unitOrder(const std::vector<GTUChar> &a, const std::vector<GTUChar> &b) {
  for (size_t i = 0;; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    if (a[i] == 0) return 0;
  }
}

// ----------------------------------------------------- whole conversions

// To UCS-2 and back, with the UTF-8 and chained functions beside them.
std::vector<GTUChar> checkConversions(const char *cp, const std::string &text, size_t cap) {
  const char *src = text.c_str();
  size_t n = text.size();
  auto toUnits = [&](size_t *len, GTUChar *dst) { return GTMultiByteToUCS2(cp, 0, 0, src, len, dst); };
  Converted<GTUChar> units = checkEdges<GTUChar>(toUnits, unitsFor(n), cap);
  std::vector<GTUChar> u = units.rc == GT_SUCCESS ? terminated(units) : std::vector<GTUChar>{0};

  auto fromUnits = [&](size_t *len, char *dst) {
    return GTUCS2ToMultiByte(cp, 0, 0, u.data(), len, dst);
  };
  checkEdges<char>(fromUnits, bytesFor(u.size()), cap);

  // UTF-8 through its own functions and through the "utf-8" converter.
  auto utf8In = [&](size_t *len, GTUChar *dst) { return GTUTF8ToUCS2(src, len, dst); };
  auto utf8InCnv = [&](size_t *len, GTUChar *dst) {
    return GTMultiByteToUCS2("utf-8", 0, 0, src, len, dst);
  };
  Converted<GTUChar> fromUtf8 = checkEdges<GTUChar>(utf8In, unitsFor(n), cap);
  checkSame(fromUtf8, convert<GTUChar>(utf8InCnv, unitsFor(n)));
  checkSame(convert<GTUChar>(utf8In, cap), convert<GTUChar>(utf8InCnv, cap));

  auto utf8Out = [&](size_t *len, char *dst) { return GTUCS2ToUTF8(u.data(), len, dst); };
  auto utf8OutCnv = [&](size_t *len, char *dst) {
    return GTUCS2ToMultiByte("utf-8", 0, 0, u.data(), len, dst);
  };
  checkSame(checkEdges<char>(utf8Out, bytesFor(u.size()), cap),
            convert<char>(utf8OutCnv, bytesFor(u.size())));
  checkSame(convert<char>(utf8Out, cap), convert<char>(utf8OutCnv, cap));

  // The chained functions equal their two steps.
  auto chainedOut = [&](size_t *len, char *dst) {
    return GTMultiByteToUTF8(cp, 0, 0, src, len, dst);
  };
  Converted<char> chained = checkEdges<char>(chainedOut, bytesFor(n), cap);
  Converted<GTUChar> wide =
      convert<GTUChar>(toUnits, 2 * n + 1);  // the scratch the chained function uses
  if (wide.rc != GT_SUCCESS) {
    FUZZ_CHECK(chained.rc == wide.rc);
  } else {
    std::vector<GTUChar> w = terminated(wide);
    checkSame(chained, convert<char>([&](size_t *len, char *dst) {
      return GTUCS2ToUTF8(w.data(), len, dst);
    }, bytesFor(n)));
  }

  auto chainedIn = [&](size_t *len, char *dst) {
    return GTUTF8ToMultiByte(cp, 0, 0, src, len, dst);
  };
  Converted<char> back = checkEdges<char>(chainedIn, bytesFor(n), cap);
  if (fromUtf8.rc != GT_SUCCESS) {
    FUZZ_CHECK(back.rc == fromUtf8.rc);
  } else {
    std::vector<GTUChar> w = terminated(fromUtf8);
    checkSame(back, convert<char>([&](size_t *len, char *dst) {
      return GTUCS2ToMultiByte(cp, 0, 0, w.data(), len, dst);
    }, bytesFor(n)));
  }
  return u;
}

// Single characters: bits above 15 of a code never matter.
void checkCharacters(const char *cp, const std::vector<GTUChar> &u, uint8_t extra) {
  for (size_t i = 0; i + 1 < u.size() && i < 8; ++i) {
    int32_t code = GTUCharToMBChar(cp, u[i]);
    if (code == 0) continue;
    GTUChar back = GTMBCharToUChar(cp, code);
    FUZZ_CHECK(GTMBCharToUChar(cp, code | (int32_t{extra} << 16)) == back);
  }
  FUZZ_CHECK(GTMBCharToUChar(cp, 0) == 0);
  FUZZ_CHECK(GTUCharToMBChar(cp, 0) == 0);
  GTMBCharToUChar(cp, int32_t{extra} << 8 | u[0]);
}

// ------------------------------------------------------ string functions

// A writable copy of text in exactly strlen + 1 bytes on the heap.
std::unique_ptr<char[]> heapCopy(const std::string &text) {
  std::unique_ptr<char[]> p(new char[text.size() + 1]);
  memcpy(p.get(), text.c_str(), text.size() + 1);
  return p;
}

// The UCS-2 units of text as the string functions see them (capacity
// strlen + 1), or none when that conversion fails.
bool unitsOf(const char *cp, const std::string &text, std::vector<GTUChar> *u) {
  std::vector<GTUChar> buf(text.size() + 1);
  size_t len = buf.size();
  if (GTMultiByteToUCS2(cp, 0, 0, text.c_str(), &len, buf.data()) != GT_SUCCESS) return false;
  buf.resize(unitLength(buf.data(), len));
  buf.push_back(0);
  *u = buf;
  return true;
}

void checkStrings(const char *cp1, const std::string &t1, const char *cp2, const std::string &t2,
                  uint8_t extra) {
  std::vector<GTUChar> u1, u2;
  bool ok1 = unitsOf(cp1, t1, &u1), ok2 = unitsOf(cp2, t2, &u2);

  int32_t cmp = GTMultiByteStrcmp(cp1, t1.c_str(), cp2, t2.c_str());
  if (ok1 && ok2) FUZZ_CHECK(sign(cmp) == unitOrder(u1, u2));
  FUZZ_CHECK(GTMultiByteStrcmp(cp1, t1.c_str(), cp1, t1.c_str()) == (ok1 ? 0 : cmp));
  int32_t icmp = GTMultiByteStricmp(cp1, t1.c_str(), cp2, t2.c_str());
  int32_t rcmp = GTMultiByteStricmp(cp2, t2.c_str(), cp1, t1.c_str());
  if (ok1 && ok2) FUZZ_CHECK(sign(icmp) == -sign(rcmp));

  FUZZ_CHECK(GTMultiByteStrblen(t1.c_str()) == t1.size());
  int64_t clen = GTMultiByteStrclen(cp1, t1.c_str());
  FUZZ_CHECK(ok1 ? clen == static_cast<int64_t>(u1.size() - 1) : clen < 0);

  // The last occurrence of a character: a copy of the tail, or null.
  std::unique_ptr<char[]> out = heapCopy(t1);
  int32_t code = ok2 && u2[0] != 0 ? GTUCharToMBChar(cp2, u2[0]) : extra;
  char *tail = GTMultiByteStrrchr(cp1, t1.c_str(), cp2, code, out.get());
  FUZZ_CHECK(tail == nullptr || tail == out.get());
  if (tail != nullptr) FUZZ_CHECK(strlen(tail) <= t1.size());
  GTUChar c = GTMBCharToUChar(cp2, code);
  if (!ok1 || c == 0 || std::find(u1.begin(), u1.end() - 1, c) == u1.end() - 1)
    FUZZ_CHECK(tail == nullptr);

  // A substring: a position inside text 1 (exactly the match's only for
  // texts that convert back to their own bytes), or null.
  const char *at = GTMultiByteStrstr(cp1, t1.c_str(), cp2, t2.c_str());
  if (at != nullptr) FUZZ_CHECK(at >= t1.c_str() && at <= t1.c_str() + t1.size());
  if (ok1 && ok2 && u2.size() > u1.size()) FUZZ_CHECK(at == nullptr);

  size_t length = 12345;
  out = heapCopy(t1);
  int64_t upper = GTMultiByteStrupr(cp1, t1.c_str(), &length, out.get());
  if (upper >= 0)
    FUZZ_CHECK(static_cast<size_t>(upper) == length && length <= t1.size() + 1);
  else
    FUZZ_CHECK(length == 12345);

  out = heapCopy(t1);
  char *copy = GTMultiByteStrncpy(out.get(), cp1, t1.c_str(), extra % 8);
  FUZZ_CHECK(copy == nullptr || copy == out.get());
  if (copy != nullptr) FUZZ_CHECK(strlen(copy) <= t1.size());
  if (copy != nullptr && extra % 8 == 0) FUZZ_CHECK(copy[0] == 0);
}

// ------------------------------------------------------------- iteration

void checkIteration(const char *cp, const std::string &text, const std::vector<GTUChar> &u) {
  std::unique_ptr<char[]> walk = heapCopy(text);
  int32_t c = GTFirstChar(cp, walk.get());
  FUZZ_CHECK(strcmp(walk.get(), text.c_str()) == 0);
  for (size_t step = 0; c != 0 && step < kMaxWalk; ++step) {
    std::string before = walk.get();
    c = GTNextChar(cp, walk.get());
    FUZZ_CHECK(strlen(walk.get()) <= before.size());
    if (c == 0) FUZZ_CHECK(before == walk.get());
    if (before == walk.get()) break;  // kept: the rest would not fit back
  }

  // UCS-2: each step drops exactly the first unit until one is left.
  std::vector<GTUChar> units = u;
  size_t n = units.size() - 1;
  FUZZ_CHECK(GTFirstUChar(units.data()) == units[0]);
  FUZZ_CHECK(GTUCS2strlen(units.data()) == n);
  for (size_t left = n; left > 0; --left) {
    GTUChar second = left >= 2 ? units[1] : 0;
    FUZZ_CHECK(GTNextUChar(units.data()) == second);
    FUZZ_CHECK(GTUCS2strlen(units.data()) == (left >= 2 ? left - 1 : 1));
    if (left < 2) break;
  }
  FUZZ_CHECK(GTNextUChar(nullptr) == 0 && GTFirstUChar(nullptr) == 0);

  // The helpers against plain loops.
  std::vector<GTUChar> joined(2 * u.size(), 0xFFFF);
  GTUCS2strcpy(joined.data(), u.data());
  GTUCS2strcat(joined.data(), u.data());
  FUZZ_CHECK(GTUCS2strlen(joined.data()) == 2 * n);
  FUZZ_CHECK(GTUCS2strcmp(joined.data(), u.data()) == (n == 0 ? 0 : 1));
  FUZZ_CHECK(GTUCS2strcmp(u.data(), joined.data()) == (n == 0 ? 0 : -1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Input in(data, size);
  const char *cp1 = kCodePages[in.byte() % kCodePageCount];
  const char *cp2 = kCodePages[in.byte() % kCodePageCount];
  size_t cap = in.byte();
  uint8_t extra = in.byte();
  std::string t1 = in.text();
  std::string t2 = in.text();

  std::vector<GTUChar> u = checkConversions(cp1, t1, cap);
  checkCharacters(cp1, u, extra);
  checkStrings(cp1, t1, cp2, t2, extra);
  checkIteration(cp1, t1, u);
  return 0;
}
