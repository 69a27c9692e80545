/*
 * Parses, formats, compares and shifts XMP date values. Parsing consumes the text from the front,
 * first the date, then the time, then the zone, and throws on whatever does not fit. The other
 * operations first call DeriveFlags where they depend on which parts are present, since callers
 * may fill in fields without setting flags. NormalizeDateTime is the shared arithmetic: ToUTC
 * subtracts the offset and leaves the fields out of range for it to repair, and FormatDateTime
 * runs it before printing a time.
 */
#include "metadata/xmp/tools/date_time.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <tuple>

#include "foundation/text/ascii.h"
#include "foundation/text/numbers.h"
#include "metadata/xmp/model/error.h"

namespace {

constexpr int kFractionDigits = 9;
constexpr int32_t kNanosecondsPerSecond = 1'000'000'000;
constexpr int kCTimeBaseYear = 1900;

[[noreturn]] void ThrowBadDate(const char* message) { ThrowXMP(XMP_ErrorId::kBadParameter, message); }

bool HasDateFields(const XmpDateTime& value) { return value.fYear != 0 || value.fMonth != 0 || value.fDay != 0; }

// The zone is settled before the time because a zone implies a time. Flags are only ever switched
// on here, so a midnight whose fields are all 0 keeps a flag set earlier.
void DeriveFlags(XmpDateTime& value) {
  value.fHasDate |= HasDateFields(value);
  value.fHasZone |= value.fZoneSign != 0 || value.fZoneHour != 0 || value.fZoneMinute != 0;
  value.fHasTime |=
      value.fHasZone || value.fHour != 0 || value.fMinute != 0 || value.fSecond != 0 || value.fNanosecond != 0;
}

class DateTimeParser {
 public:
  explicit DateTimeParser(std::string_view text) : fText(text) {}

  XmpDateTime Parse() {
    if (fText.empty()) ThrowXMP(XMP_ErrorId::kBadValue, "Empty convert-from string");
    // A colon as the second or third character marks a time without its "T", as in "1:08" or
    // "01:08".
    const bool startsWithTime = fText.starts_with('T') || fText.substr(1, 2).find(':') != fText.npos;
    // ParseDate returns false only at the end of the text, so nothing is left over to check.
    if (!startsWithTime && !ParseDate()) return fValue;
    SkipPrefix(fText, "T");
    ParseTime();
    if (!fText.empty()) ParseZone();
    if (!fText.empty()) ThrowBadDate("Invalid date string, extra chars at end");
    return fValue;
  }

 private:
  int32_t Number(const char* complaint) {
    // Demanding a digit first rules out a sign, so callers need to check only the upper limit.
    if (fText.empty() || !IsDigit(fText.front())) ThrowBadDate(complaint);
    const auto number = ScanNumber<int32_t>(fText);
    if (!number) ThrowXMP(XMP_ErrorId::kBadValue, complaint);
    return *number;
  }

  /// The text must end here or go on with one of the characters.
  void ExpectEndOr(std::string_view characters, const char* complaint) const {
    if (!fText.empty() && characters.find(fText.front()) == characters.npos) ThrowBadDate(complaint);
  }

  /// Returns whether a time follows.
  bool ParseDate() {
    fValue.fHasDate = true;
    const int sign = SkipPrefix(fText, "-") ? -1 : 1;
    fValue.fYear = sign * Number("Invalid year in date string");
    ExpectEndOr("-", "Invalid date string, after year");
    if (!SkipPrefix(fText, "-")) return false;
    fValue.fMonth = Number("Invalid month in date string");
    ExpectEndOr("-", "Invalid date string, after month");
    if (!SkipPrefix(fText, "-")) return false;
    fValue.fDay = Number("Invalid day in date string");
    ExpectEndOr("T", "Invalid date string, after day");
    if (fText.empty()) return false;
    // A date of all zeros before a time stays as it is, since clamping would turn it into month 1,
    // day 1. Dates that end before the time return above with their numbers unclamped.
    if (HasDateFields(fValue)) {
      fValue.fMonth = std::clamp(fValue.fMonth, 1, 12);
      fValue.fDay = std::clamp(fValue.fDay, 1, 31);
    }
    return true;
  }

  void ParseTime() {
    fValue.fHasTime = true;
    // Hours, minutes and seconds that are too large are lowered to the limit, so a second of 60
    // becomes 59; zone values that are too large throw instead.
    fValue.fHour = std::min(Number("Invalid hour in date string"), 23);
    if (!SkipPrefix(fText, ":")) ThrowBadDate("Invalid date string, after hour");
    fValue.fMinute = std::min(Number("Invalid minute in date string"), 59);
    ExpectEndOr(":Z+-", "Invalid date string, after minute");
    if (!SkipPrefix(fText, ":")) return;
    fValue.fSecond = std::min(Number("Invalid whole seconds in date string"), 59);
    ExpectEndOr(".Z+-", "Invalid date string, after whole seconds");
    if (!SkipPrefix(fText, ".")) return;

    // The count of characters consumed keeps leading zeros significant. ".05" reads as 5 with 2
    // digits, and seven multiplications by 10 make it 50000000 nanoseconds. Digits past the ninth
    // are cut off, not rounded.
    const size_t before = fText.size();
    fValue.fNanosecond = Number("Invalid fractional seconds in date string");
    size_t digits = before - fText.size();
    for (; digits > kFractionDigits; --digits) fValue.fNanosecond /= 10;
    for (; digits < kFractionDigits; ++digits) fValue.fNanosecond *= 10;
    ExpectEndOr("Z+-", "Invalid date string, after fractional second");
  }

  void ParseZone() {
    fValue.fHasZone = true;
    if (SkipPrefix(fText, "Z")) return;
    fValue.fZoneSign = fText.starts_with('-') ? -1 : 1;
    // The checks in ParseTime leave only "Z", "+" or "-" at the front, so this drops the sign.
    fText.remove_prefix(1);
    fValue.fZoneHour = Number("Invalid time zone hour in date string");
    if (!SkipPrefix(fText, ":")) ThrowBadDate("Invalid date string, after time zone hour");
    if (fValue.fZoneHour > 23) ThrowBadDate("Time zone hour is out of range");
    fValue.fZoneMinute = Number("Invalid time zone minute in date string");
    if (fValue.fZoneMinute > 59) ThrowBadDate("Time zone minute is out of range");
  }

  std::string_view fText;
  XmpDateTime fValue;
};

std::string TwoDigits(char separator, int32_t value) { return separator + FormatInteger(value, 2); }

std::string FormatTime(const XmpDateTime& value) {
  std::string text = TwoDigits('T', value.fHour) + TwoDigits(':', value.fMinute);
  if (value.fSecond != 0 || value.fNanosecond != 0) text += TwoDigits(':', value.fSecond);
  if (value.fNanosecond != 0) {
    text += '.' + FormatInteger(value.fNanosecond, kFractionDigits);
    // The fraction is not 0, so the erasure stops at a digit and never reaches the point:
    // 500000000 gives ".5".
    text.erase(text.find_last_not_of('0') + 1);
  }
  return text;
}

std::string FormatZone(const XmpDateTime& value) {
  const int32_t hour = value.fZoneHour;
  const int32_t minute = value.fZoneMinute;
  // An explicit sign with a zero offset is not shortened and prints as "+00:00" or "-00:00".
  if (value.fZoneSign == 0 && hour == 0 && minute == 0) return "Z";
  if ((value.fZoneSign != 1 && value.fZoneSign != -1) || hour < 0 || hour > 23 || minute < 0 || minute > 59) {
    ThrowBadDate("Invalid time zone values");
  }
  return TwoDigits(value.fZoneSign < 0 ? '-' : '+', hour) + TwoDigits(':', minute);
}

/// Brings `field` plus `carried` into the `count` values from `first` on, and returns how many whole rounds that took.
int64_t Carry(int32_t& field, int64_t carried, int32_t count, int32_t first = 0) {
  // Counts from `first`, so that months can run from 1 to 12. The remainder in C++ can be
  // negative, hence the extra `count`. January less one month: 1 - 1 - 1 = -1, the rest is 11, the
  // field becomes 12 and the result is -1 year.
  const int64_t value = field + carried - first;
  const int64_t rest = (value % count + count) % count;
  field = static_cast<int32_t>(rest + first);
  return (value - rest) / count;
}

void AddMonths(XmpDateTime& value, int months) {
  value.fYear = static_cast<int32_t>(value.fYear + Carry(value.fMonth, months, 12, 1));
}

int32_t DaysInMonth(const XmpDateTime& value) {
  constexpr int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int64_t year = value.fYear > 0 ? value.fYear : int64_t{1} - value.fYear;
  const bool isLeapYear = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  // The month indexes the table, so it must already be in 1 to 12; NormalizeDateTime calls
  // AddMonths before coming here.
  return kDays[value.fMonth - 1] + (value.fMonth == 2 && isLeapYear);
}

std::tm LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!localtime_r(&now, &local)) ThrowXMP(XMP_ErrorId::kSystemFailure, "Failure from ANSI C time function");
  return local;
}

void SetZone(XmpDateTime& value, long secondsEast) {
  // The sign is kept apart from the magnitude: -12600 seconds gives sign -1, hour 3, minute 30. An
  // offset of 0 gives sign 0, which FormatZone prints as "Z".
  const auto minutes = static_cast<int32_t>(std::labs(secondsEast) / 60);
  value.fZoneSign = (secondsEast > 0) - (secondsEast < 0);
  value.fZoneHour = minutes / 60;
  value.fZoneMinute = minutes % 60;
  value.fHasTime = value.fHasZone = true;
}

}  // namespace

XmpDateTime ParseDateTime(std::string_view text) { return DateTimeParser(text).Parse(); }

std::string FormatDateTime(XmpDateTime value) {
  DeriveFlags(value);
  // The day goes first because a day that is not 0 forces a month. A time without a date thus gets
  // month 1 and day 1 of year 0. Raising the day to 1 also keeps NormalizeDateTime from taking a
  // missing day for the last one of the previous month.
  if (value.fDay != 0 || value.fHasTime) value.fDay = std::clamp(value.fDay, 1, 31);
  if (value.fMonth != 0 || value.fDay != 0) value.fMonth = std::clamp(value.fMonth, 1, 12);
  if (value.fHasTime) NormalizeDateTime(value);

  std::string text = FormatInteger(value.fYear, 4);
  if (value.fMonth != 0) text += TwoDigits('-', value.fMonth);
  if (value.fDay != 0) text += TwoDigits('-', value.fDay);
  if (value.fHasTime) text += FormatTime(value);
  if (value.fHasZone) text += FormatZone(value);
  return text;
}

XmpDateTime CurrentDateTime() {
  const std::tm now = LocalTimeNow();
  XmpDateTime value{now.tm_year + kCTimeBaseYear, now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec};
  value.fHasDate = true;
  SetZone(value, now.tm_gmtoff);
  return value;
}

void SetLocalTimeZone(XmpDateTime& value) {
  DeriveFlags(value);
  if (value.fHasZone) ThrowBadDate("SetTimeZone can only be used on zone-less times");
  std::tm local = LocalTimeNow();
  // Without a date, today's date supplies the zone rules. With one, 1950 is moved by 4 * (19 / 4 +
  // 1) = 20 years to 1970. Only the offset is taken from the result, so the value keeps its own
  // year.
  if (value.fHasDate) {
    // Zone rules are only dependable from 1970 on; steps of four years keep the leap days in place.
    const int64_t year = value.fYear >= 1970 ? value.fYear : value.fYear + 4 * ((int64_t{1969} - value.fYear) / 4 + 1);
    local.tm_year = static_cast<int>(year - kCTimeBaseYear);
    local.tm_mon = std::max(value.fMonth, 1) - 1;
    local.tm_mday = std::max(value.fDay, 1);
  }
  local.tm_hour = value.fHour;
  local.tm_min = value.fMinute;
  local.tm_sec = value.fSecond;
  // A negative value makes mktime work out whether daylight saving applies, and it fills in the
  // offset read below.
  local.tm_isdst = -1;
  if (std::mktime(&local) == -1) ThrowXMP(XMP_ErrorId::kSystemFailure, "Failure from ANSI C mktime function");
  SetZone(value, local.tm_gmtoff);
}

void ToUTC(XmpDateTime& value) {
  DeriveFlags(value);
  if (!value.fHasZone) return;
  // 01:08 at +02:00 becomes hour -1, which normalising turns into 23:08 on the day before.
  value.fHour -= value.fZoneSign * value.fZoneHour;
  value.fMinute -= value.fZoneSign * value.fZoneMinute;
  NormalizeDateTime(value);
  SetZone(value, 0);
}

void NormalizeDateTime(XmpDateTime& value) {
  const int64_t seconds = Carry(value.fNanosecond, 0, kNanosecondsPerSecond);
  const int64_t minutes = Carry(value.fSecond, seconds, 60);
  const int64_t hours = Carry(value.fMinute, minutes, 60);
  int64_t day = value.fDay + Carry(value.fHour, hours, 24);
  // A time without a date wraps round the clock, and the days carried are discarded: 25:00 becomes
  // 01:00.
  if (!HasDateFields(value)) return;

  AddMonths(value, 0);
  // The month steps back before its length is added: day 0 of March 2017 becomes 28 February.
  // Going forward, the current month's length is subtracted before the step.
  for (; day < 1; day += DaysInMonth(value)) AddMonths(value, -1);
  for (; day > DaysInMonth(value); AddMonths(value, 1)) day -= DaysInMonth(value);
  value.fDay = static_cast<int32_t>(day);
}

int CompareDateTime(XmpDateTime left, XmpDateTime right) {
  DeriveFlags(left);
  DeriveFlags(right);
  // A date and a bare time cannot be ordered and count as equal.
  if (left.fHasDate != right.fHasDate) return 0;
  // If only one side has a zone, neither is converted and the fields are compared as they stand.
  if (left.fHasZone && right.fHasZone) {
    ToUTC(left);
    ToUTC(right);
  }
  const auto date = [](const XmpDateTime& v) { return std::tuple(v.fYear, v.fMonth, v.fDay); };
  const auto time = [](const XmpDateTime& v) { return std::tuple(v.fHour, v.fMinute, v.fSecond, v.fNanosecond); };
  auto order = date(left) <=> date(right);
  if (order == 0 && left.fHasTime && right.fHasTime) order = time(left) <=> time(right);
  return (order > 0) - (order < 0);
}
