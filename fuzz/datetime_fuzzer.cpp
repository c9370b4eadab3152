// Date-time texts and directory names through GTFormatString with the
// forms DT, D, T, DND and DNS, compared with a plain model of the
// documented rules.
//
// Input:
//   byte 0: bits 0-2 the format (see kFormats); bit 3 markup; bits 4-7 the
//           capacity: 0 a large buffer, n a buffer of 3n units
//   then the argument: for the date-time forms the bytes up to a zero
//   byte, for the directory-name forms every byte one UCS-2 unit.
//
// What must hold: the text (or GT_ERR_BAD_ARGUMENT for a refused
// date-time) is the model's; width and flags change nothing; a buffer
// that is too small reports the model's length.
#include <algorithm>
#include <cstring>
#include <optional>

#include "fuzz_support.h"

using namespace fuzz;

namespace {

enum Kind { kDT, kD, kT, kDND, kDNS };

struct FormatRow {
  const char *format;
  Kind kind;
  const char *before;  // literal text around the conversion
  const char *after;
};

const FormatRow kFormats[] = {
    {"%DT[1]", kDT, "", ""},
    {"%D[1]", kD, "", ""},
    {"%T[1]", kT, "", ""},
    {"%DND[1]", kDND, "", ""},
    {"%DNS[1]", kDNS, "", ""},
    {"<%-030.5DT[1]>", kDT, "<", ">"},
    {"(%#+12DND[1])", kDND, "(", ")"},
    {"%0*.*DNS[1]", kDNS, "", ""},
};

// ------------------------------------------------------------ the model

U16 decimal(uint64_t v) { return ascii16(std::to_string(v).c_str()); }

U16 tagged(const char *tag, const U16 &text) {
  return ascii16(("<" + std::string(tag) + ">").c_str()) + text +
         ascii16(("</" + std::string(tag) + ">").c_str());
}

struct Parts {
  U16 year, month, day, hour, minute, second;
};

U16 layOut(const Parts &p, Kind kind, bool tags) {
  U16 date = tags ? tagged("date", tagged("year", p.year) + tagged("month", p.month) +
                                       tagged("day", p.day))
                  : p.month + u"/" + p.day + u"/" + p.year;
  U16 time = tags ? tagged("time", tagged("hour", p.hour) + tagged("minute", p.minute) +
                                       tagged("second", p.second))
                  : p.hour + u":" + p.minute + u":" + p.second;
  if (kind == kD) return date;
  if (kind == kT) return time;
  return date + u" " + time;
}

bool leap(uint64_t year) { return year % 4 == 0; }

uint64_t monthDays(int month, uint64_t year) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap(year) ? 29 : static_cast<uint64_t>(days[month - 1]);
}

// A count of seconds: digits only (none is 0), below 2^31 days.
std::optional<Parts> fromSeconds(const std::string &text) {
  const uint64_t limit = (uint64_t{1} << 31) * 86400;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    if (v > limit / 10) return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(c - '0');
    if (v >= limit) return std::nullopt;
  }
  uint64_t days = v / 86400, secs = v % 86400;
  uint64_t year = 1970 + 400 * (days / 146100);  // 100 four-year runs of 1461 days
  days %= 146100;
  while (days >= (leap(year) ? 366u : 365u)) days -= leap(year++) ? 366 : 365;
  int month = 1;
  while (days >= monthDays(month, year)) days -= monthDays(month++, year);
  return Parts{decimal(year), decimal(static_cast<uint64_t>(month)), decimal(days + 1),
               decimal(secs / 3600), decimal(secs % 3600 / 60), decimal(secs % 60)};
}

// YYYY-MM-DD'THH:MM:SSZ exactly; the digit groups are kept as written.
std::optional<Parts> fromIso(const std::string &text) {
  const char pattern[] = "9999-99-99'T99:99:99Z";
  if (text.size() != sizeof pattern - 1) return std::nullopt;
  for (size_t i = 0; i < text.size(); ++i) {
    bool digit = text[i] >= '0' && text[i] <= '9';
    if (pattern[i] == '9' ? !digit : text[i] != pattern[i]) return std::nullopt;
  }
  auto part = [&](size_t at, size_t n) { return ascii16(text.substr(at, n).c_str()); };
  return Parts{part(0, 4), part(5, 2), part(8, 2), part(12, 2), part(15, 2), part(18, 2)};
}

std::optional<U16> dateTime(const std::string &text, Kind kind, bool tags) {
  std::optional<Parts> p = text.size() > 20 ? fromIso(text) : fromSeconds(text);
  if (!p) return std::nullopt;
  return layOut(*p, kind, tags);
}

std::vector<U16> split(const U16 &s, char16_t sep) {
  std::vector<U16> parts;
  size_t start = 0;
  for (;;) {
    size_t end = s.find(sep, start);
    parts.push_back(s.substr(start, end == U16::npos ? U16::npos : end - start));
    if (end == U16::npos) return parts;
    start = end + 1;
  }
}

// The components in the order of the text, and whether that order is
// root first (slashed notation).
std::vector<U16> components(const U16 &name, bool *rootFirst) {
  size_t at = name.find_first_of(u"./=");
  *rootFirst = at != U16::npos && name[at] == u'/';
  if (at == U16::npos) return {name};
  std::vector<U16> parts;
  if (name[at] == u'=') {
    // Values run to the next ',' or the end; after a ',' the type is
    // skipped up to and including the next '=', wherever that is.
    for (size_t pos = at + 1; pos < name.size();) {
      size_t comma = name.find(u',', pos);
      parts.push_back(name.substr(pos, comma == U16::npos ? U16::npos : comma - pos));
      if (comma == U16::npos) break;
      pos = comma + 1;
      if (pos >= name.size()) break;
      size_t eq = name.find(u'=', pos);
      if (eq == U16::npos) break;
      pos = eq + 1;
    }
    return parts;
  }
  parts = split(name, name[at]);
  if (at == 0) parts.erase(parts.begin());                    // a leading delimiter
  if (!parts.empty() && parts.back().empty()) parts.pop_back();  // a trailing one
  return parts;
}

U16 directoryName(const U16 &name, Kind kind, bool tags) {
  bool rootFirst = false;
  std::vector<U16> parts = components(name, &rootFirst);
  bool reverse = kind == kDNS ? !rootFirst : rootFirst;
  if (reverse) std::reverse(parts.begin(), parts.end());
  U16 text;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text.push_back(kind == kDNS ? u'/' : u'.');
    text += parts[i];
  }
  return tags ? u"<DN>" + text + u"</DN>" : text;
}

// ---------------------------------------------------------------- calls

struct Outcome {
  int32_t rc;
  size_t length;
  U16 text;
};

Outcome format(const FormatRow &row, bool tags, size_t capacity, const void *arg) {
  std::vector<GTUChar> out(capacity, 0xBEEF);
  size_t length = capacity;
  int32_t rc = row.format[1] == '0'
                   ? GTFormatString(nullptr, tags, &length, out.data(), row.format, 25, 3, arg)
                   : GTFormatString(nullptr, tags, &length, out.data(), row.format, arg);
  Outcome o{rc, length, {}};
  if (rc == GT_SUCCESS) o.text = u16(out.data(), length);
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  startLibrary();
  Input in(data, size);
  uint8_t opts = in.byte();
  const FormatRow &row = kFormats[opts & 7];
  bool tags = (opts & 8) != 0;
  size_t capacity = (opts >> 4) == 0 ? 1024 : 3u * (opts >> 4);

  std::string text;
  std::vector<GTUChar> name;
  std::optional<U16> want;
  const void *arg;
  if (row.kind <= kT) {
    text = in.text();
    want = dateTime(text, row.kind, tags);
    arg = text.c_str();
  } else {
    std::string bytes = in.rest();
    U16 n;
    for (char c : bytes) {
      if (c == 0) break;
      n.push_back(static_cast<unsigned char>(c));
      name.push_back(static_cast<unsigned char>(c));
    }
    name.push_back(0);
    want = directoryName(n, row.kind, tags);
    arg = name.data();
  }

  Outcome o = format(row, tags, capacity, arg);
  if (!want) {
    FUZZ_CHECK(o.rc == GT_ERR_BAD_ARGUMENT && o.length == 0);
    return 0;
  }
  U16 full = ascii16(row.before) + *want + ascii16(row.after);
  if (o.rc == GT_ERR_BUFFER_TOO_SMALL) {
    FUZZ_CHECK(full.size() + 1 > capacity && o.length == full.size());
    o = format(row, tags, full.size() + 1, arg);
  }
  FUZZ_CHECK(o.rc == GT_SUCCESS);
  FUZZ_CHECK(o.length == full.size());
  FUZZ_CHECK(o.text == full);
  return 0;
}
