// Date-time formatters: the forms DT, D and T render a count of seconds
// since 1970-01-01 00:00:00 (a text of at most 20 bytes) or a date-time
// text YYYY-MM-DD'THH:MM:SSZ (21 bytes or more), plain as month/day/year
// and hour:minute:second, or in markup tags.
//
// The calendar counts every fourth year as a leap year, centuries
// included (2100 has a February 29th); it agrees with the Gregorian one
// from 1970 to 2100-02-28.
//
// Counts of 2^31 days (185542587187200 seconds) or more are rejected with
// GT_ERR_BAD_ARGUMENT, and so are digit texts above the largest 64-bit
// value instead of wrapping around. Below the limit the largest year is
// 5881459, so every part fits 7 digits.
#include <cstring>

#include "formatters/formatters.h"

namespace {

constexpr uint64_t kSecondsPerDay = 86400;
constexpr uint64_t kDayLimit = uint64_t{1} << 31;  // first day number rejected
constexpr int32_t kDaysPer4Years = 4 * 365 + 1;
constexpr size_t kPartUnits = 24;  // a part text; room for numToUCS2

enum Part { kYear, kMonth, kDay, kHour, kMinute, kSecond, kPartCount };

// One step of the date-time text: a group of up to `digits` digits into
// `part`, or (digits 0) the character `literal`.
struct IsoStep {
  int digits;
  Part part;
  char literal;
};

constexpr IsoStep group(int digits, Part part) { return {digits, part, 0}; }
constexpr IsoStep literal(char c) { return {0, kYear, c}; }

// YYYY-MM-DD'THH:MM:SSZ
constexpr IsoStep kIsoLayout[] = {
    group(4, kYear), literal('-'),      group(2, kMonth), literal('-'), group(2, kDay),
    literal('\''),   literal('T'),      group(2, kHour),  literal(':'), group(2, kMinute),
    literal(':'),    group(2, kSecond), literal('Z'),
};

using PartTexts = unsigned short[kPartCount][kPartUnits];

int yearLength(int year) { return year % 4 == 0 ? 366 : 365; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

Flag_t kindOf(const char *name) {
  if (name == nullptr || name[0] != 'D') return FT_T;
  return name[1] == 'T' ? FT_DT : FT_D;
}

// Result is false when the text is not all digits or its value is 2^31
// days or more; *value is then meaningless.
bool parseSeconds(const char *text, uint64_t *value) {
  constexpr uint64_t limit = kDayLimit * kSecondsPerDay;
  uint64_t v = 0;
  for (; *text != 0; ++text) {
    if (!isDigit(*text)) return false;
    unsigned digit = static_cast<unsigned>(*text - '0');
    if (v > (limit - 1 - digit) / 10) return false;
    v = v * 10 + digit;
  }
  *value = v;
  return true;
}

// Year, month and day of a day number counted from 1970-01-01 (day 0).
void civilDate(int32_t dayNumber, int *year, int *month, int *day) {
  // Four consecutive years always hold one leap year: skip whole runs.
  int y = 1970 + 4 * (dayNumber / kDaysPer4Years);
  int d = dayNumber % kDaysPer4Years;
  while (d >= yearLength(y)) d -= yearLength(y++);
  int m = 1;
  while (d >= numDaysInMonth(m, y)) d -= numDaysInMonth(m++, y);
  *year = y;
  *month = m;
  *day = d + 1;
}

void renderNumber(unsigned short *dst, int value) { numToUCS2(dst, FT_d, 0, &value); }

int32_t layOut(const PartTexts &parts, char *callerContext, bool tags, Flag_t kind,
               unsigned short *result) {
  return _formatDateTime(parts[kYear], parts[kMonth], parts[kDay], parts[kHour], parts[kMinute],
                         parts[kSecond], callerContext, tags, kind, result);
}

template <size_t N>
unsigned short *appendAll(unsigned short *p, const unsigned short *const (&texts)[N]) {
  for (const unsigned short *text : texts) p = putText(p, text);
  return p;
}

}  // namespace

bool takeChar(const char **cursor, char expected) {
  if (**cursor != expected) return true;
  ++*cursor;
  return false;
}

bool takeDigits(const char **cursor, int count, unsigned short *dst) {
  int taken = 0;
  for (; **cursor != 0 && taken < count; ++taken, ++*cursor) {
    if (!isDigit(**cursor)) return true;
    dst[taken] = static_cast<unsigned char>(**cursor);
  }
  dst[taken] = 0;
  return false;
}

int numDaysInMonth(int month, int year) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  if (month == 2 && year % 4 == 0) return 29;
  return kDays[month - 1];
}

int32_t _formatDateTime(const unsigned short *year, const unsigned short *month,
                        const unsigned short *day, const unsigned short *hour,
                        const unsigned short *minute, const unsigned short *second,
                        char * /*callerContext*/, bool tags, Flag_t kind, unsigned short *result) {
  const unsigned short *const datePlain[] = {month, ucs2_slash, day, ucs2_slash, year};
  const unsigned short *const dateTags[] = {date_tag_o,  year_tag_o, year,        year_tag_c,
                                            month_tag_o, month,      month_tag_c, day_tag_o,
                                            day,         day_tag_c,  date_tag_c};
  const unsigned short *const timePlain[] = {hour, ucs2_colon, minute, ucs2_colon, second};
  const unsigned short *const timeTags[] = {time_tag_o,   hour_tag_o,   hour,         hour_tag_c,
                                            minute_tag_o, minute,       minute_tag_c, second_tag_o,
                                            second,       second_tag_c, time_tag_c};
  unsigned short *p = result;
  if (kind == FT_DT || kind == FT_D) p = tags ? appendAll(p, dateTags) : appendAll(p, datePlain);
  if (kind == FT_DT) p = putText(p, ucs2_space);
  if (kind == FT_DT || kind == FT_T) p = tags ? appendAll(p, timeTags) : appendAll(p, timePlain);
  *p = 0;
  return GT_SUCCESS;
}

int32_t ISODateTime(char *callerContext, const char *text, bool tags, Flag_t kind,
                    unsigned short *result) {
  PartTexts parts = {};
  const char *cursor = text;
  for (const IsoStep &step : kIsoLayout) {
    bool bad = step.digits > 0 ? takeDigits(&cursor, step.digits, parts[step.part])
                               : takeChar(&cursor, step.literal);
    if (bad) return GT_ERR_BAD_ARGUMENT;
  }
  if (*cursor != 0) return GT_ERR_BAD_ARGUMENT;
  return layOut(parts, callerContext, tags, kind, result);
}

int32_t secondDateTime(char *callerContext, const char *text, bool tags, Flag_t kind,
                       unsigned short *result) {
  uint64_t value = 0;
  if (!parseSeconds(text, &value)) return GT_ERR_BAD_ARGUMENT;
  int32_t dayNumber = static_cast<int32_t>(value / kSecondsPerDay);
  int secs = static_cast<int>(value % kSecondsPerDay);
  int year = 0, month = 0, day = 0;
  civilDate(dayNumber, &year, &month, &day);

  PartTexts parts;
  renderNumber(parts[kYear], year);
  renderNumber(parts[kMonth], month);
  renderNumber(parts[kDay], day);
  renderNumber(parts[kHour], secs / 3600);
  renderNumber(parts[kMinute], secs % 3600 / 60);
  renderNumber(parts[kSecond], secs % 60);
  return layOut(parts, callerContext, tags, kind, result);
}

// Width, precision, the other flags and the encoder change nothing. A
// bad text leaves *remaining 0 and the output untouched.
extern "C" int32_t formatDateTime(const char *name, int32_t, int32_t, int32_t flags, GTEncodeFn,
                                  void *callerContext, void **argSlot, size_t *remaining,
                                  GTUChar *out) {
  const char *text = static_cast<const char *>(slotValue(argSlot));
  if (text == nullptr) text = "";
  Flag_t kind = kindOf(name);
  bool tags = (flags & FL_TAGS) != 0;
  char *context = static_cast<char *>(callerContext);

  unsigned short result[kDateTimeUnits];
  int32_t rc = strlen(text) > 20 ? ISODateTime(context, text, tags, kind, result)
                                 : secondDateTime(context, text, tags, kind, result);
  if (rc != GT_SUCCESS) {
    *remaining = 0;
    return rc;
  }
  size_t n = GTUCS2strlen(result);
  if (int32_t rc = checkRoom(n, remaining)) return rc;
  GTUCS2strcpy(out, result);
  *remaining = n;
  return GT_SUCCESS;
}
