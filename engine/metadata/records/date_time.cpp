/*
 * Reads and writes dates, times and zones as EXIF, IPTC and ISO 8601 texts, and asks the system
 * for the present time and its zone. The readers cut numbers from string views with a few small
 * helpers; the writers pad and join them again. Default values are invalid and so stand for a
 * missing date or zone. `ReadIso8601` clears the record first, whereas the IPTC readers leave it
 * unchanged when they refuse a text, so date and time can be read in either order.
 */
#include "metadata/records/date_time.h"

#include <array>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <span>
#include <string>

#include "foundation/core/scalar.h"
#include "foundation/platform/switches.h"
#include "foundation/text/ascii.h"
#include "foundation/text/numbers.h"

namespace {

// Moves the caller's view past the digits. The result points into the same characters and is empty
// if the text starts with something else.
std::string_view TakeDigits(std::string_view& text) {
  size_t count = 0;
  while (count < text.size() && IsDigit(text[count])) ++count;
  const std::string_view digits = text.substr(0, count);
  text.remove_prefix(count);
  return digits;
}

/// Reads as many numbers as stand at the front of the text with the separator between them, and returns their count.
size_t ScanSeparated(std::string_view text, std::string_view separator, std::span<uint32_t> values) {
  // Values past the returned count keep what the caller put there, and text after the last number
  // is ignored. That lets "2019-05-06T10:20" be scanned for its date without being cut first.
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0 && !SkipPrefix(text, separator)) return i;
    const auto value = ScanNumber<uint32_t>(text);
    if (!value) return i;
    values[i] = *value;
  }
  return values.size();
}

// Callers check the text's length first, because `substr` throws when `start` lies past the end.
std::optional<uint32_t> FixedField(std::string_view text, size_t start, size_t width = 2) {
  return ParseNumber<uint32_t>(text.substr(start, width));
}

// `firstWidth` applies to the first value alone, which is recognised by the text still being
// empty: 2019, 5, 6 with "-" and 4 give "2019-05-06".
std::string Join(std::string_view separator, std::initializer_list<uint32_t> values, int firstWidth = 2) {
  std::string text;
  for (const uint32_t value : values) {
    text += text.empty() ? FormatInteger(value, firstWidth) : std::string(separator) + FormatInteger(value, 2);
  }
  return text;
}

std::string DateText(const dng_date_time& t, std::string_view separator) {
  return Join(separator, {t.fYear, t.fMonth, t.fDay}, 4);
}

std::string TimeText(const dng_date_time& t, std::string_view separator) {
  return Join(separator, {t.fHour, t.fMinute, t.fSecond});
}

// The sign comes from the whole offset and the digits from its magnitude, so -30 keeps its sign as
// "-00:30". Callers check that the zone is valid first.
std::string OffsetText(dng_time_zone zone, std::string_view separator) {
  const uint32_t minutes = std::abs(zone.fOffsetMinutes);
  return (zone.fOffsetMinutes < 0 ? "-" : "+") + Join(separator, {minutes / 60, minutes % 60});
}

// Multiplying in 64 bits and saturating keeps absurd hours out of range, so that `IsValid` rejects
// them. In 32 bits, 71582789 hours would wrap to 44 minutes.
dng_time_zone MakeZone(char sign, uint32_t hours, uint32_t minutes) {
  const int32_t offset = SaturateTo<int32_t>(uint64_t{hours} * 60 + minutes);
  return {sign == '-' ? -offset : offset};
}

// Expects only the part after the "T", as the hyphens of a date would pass for a sign. The minutes
// may be absent: "+05" gives 300.
dng_time_zone ReadIsoZone(std::string_view time) {
  const size_t at = time.find_first_of("Z+-");
  if (at == time.npos) return {};
  if (time[at] == 'Z') return {0};

  std::string_view rest = time.substr(at + 1);
  std::array<uint32_t, 2> parts{};
  if (ScanSeparated(rest, ":", parts) == 0) return {};
  return MakeZone(time[at], parts[0], parts[1]);
}

// `tm` counts years from 1900 and months from 0, so 119 and 4 mean May 2019.
dng_date_time FromBrokenDown(const std::tm& t) {
  const auto field = [](int value) { return static_cast<uint32_t>(value); };
  return {field(t.tm_year + 1900), field(t.tm_mon + 1), field(t.tm_mday),
          field(t.tm_hour),        field(t.tm_min),     field(t.tm_sec)};
}

// `tm_gmtoff` is in seconds east of UTC. Some historical offsets are not whole minutes, hence the
// rounding.
dng_time_zone ZoneOf(const std::tm& local) { return {RoundTo<int32_t>(local.tm_gmtoff / 60.0)}; }

}  // namespace

// The lower limits on year, month and day make a default, all-zero value invalid. A leap second,
// 60, is refused too.
bool dng_date_time::IsValid() const {
  return fYear >= 1 && fYear <= 9999 && fMonth >= 1 && fMonth <= 12 && fDay >= 1 && fDay <= 31 && fHour <= 23 &&
         fMinute <= 59 && fSecond <= 59;
}

// Each field skips any run of blanks and colons before its digits, and a field without digits
// becomes 0. A date alone therefore passes with midnight as its time, while "2019-05-06" stops at
// the first hyphen, leaves the month at 0 and fails.
bool dng_date_time::ParseExifText(std::string_view text) {
  for (uint32_t* field : {&fYear, &fMonth, &fDay, &fHour, &fMinute, &fSecond}) {
    while (SkipPrefix(text, " ") || SkipPrefix(text, ":")) {
    }
    *field = 0;
    for (const char digit : TakeDigits(text)) *field = *field * 10 + (digit - '0');
  }
  return IsValid();
}

dng_string dng_time_zone::WriteIso8601() const {
  if (!IsValid()) return {};
  return dng_string(fOffsetMinutes == 0 ? "Z" : OffsetText(*this, ":"));
}

// Gives either a zone in range or exactly the default unknown one. "+15:30" has the right form but
// makes 930 minutes, over the limit of 900.
dng_time_zone dng_time_zone::ReadExif(std::string_view text) {
  constexpr size_t kLength = 6;
  if (text.size() != kLength || (text[0] != '+' && text[0] != '-') || text[3] != ':') return {};
  const auto hours = FixedField(text, 1);
  const auto minutes = FixedField(text, 4);
  if (!hours || !minutes || *minutes > 59) return {};
  const dng_time_zone zone = MakeZone(text[0], *hours, *minutes);
  return zone.IsValid() ? zone : dng_time_zone();
}

dng_string dng_time_zone::WriteExif() const { return dng_string(IsValid() ? OffsetText(*this, ":") : ""); }

// The three numbers are parsed before the first is stored, so a refused text cannot leave a mixed
// date. Ranges are left to `IsValid`.
void dng_date_time_info::ReadIptcDate(std::string_view text) {
  if (text.size() != 8) return;
  const auto year = FixedField(text, 0, 4);
  const auto month = FixedField(text, 4);
  const auto day = FixedField(text, 6);
  if (!year || !month || !day) return;
  fDateTime.fYear = *year;
  fDateTime.fMonth = *month;
  fDateTime.fDay = *day;
}

// Takes "1020", "102030" or "102030+0530". In the short form the seconds count as present and 0. A
// bad zone rejects the time with it, and a text without a zone keeps the one already stored.
void dng_date_time_info::ReadIptcTime(std::string_view text) {
  if (text.size() != 4 && text.size() != 6 && text.size() != 11) return;
  const auto hour = FixedField(text, 0);
  const auto minute = FixedField(text, 2);
  const auto second = text.size() > 4 ? FixedField(text, 4) : 0;
  if (!hour || !minute || !second) return;

  if (text.size() == 11) {
    const char sign = text[6];
    const auto zoneHours = FixedField(text, 7);
    const auto zoneMinutes = FixedField(text, 9);
    if ((sign != '+' && sign != '-') || !zoneHours || !zoneMinutes) return;
    const dng_time_zone zone = MakeZone(sign, *zoneHours, *zoneMinutes);
    if (!zone.IsValid()) return;
    fTimeZone = zone;
  }
  fDateTime.fHour = *hour;
  fDateTime.fMinute = *minute;
  fDateTime.fSecond = *second;
  fDateOnly = false;
}

dng_string dng_date_time_info::WriteIptcDate() const {
  return IsValid() ? dng_string(DateText(fDateTime, "")) : dng_string();
}

dng_string dng_date_time_info::WriteIptcTime() const {
  if (!IsValid() || fDateOnly) return {};
  return dng_string(TimeText(fDateTime, "") + (fTimeZone.IsValid() ? OffsetText(fTimeZone, "") : ""));
}

void dng_date_time_info::ReadIso8601(std::string_view text) {
  Reset();
  std::array<uint32_t, 3> date{};
  if (ScanSeparated(text, "-", date) < date.size()) return;

  const size_t mark = text.find('T');
  const std::string_view timeText = mark == text.npos ? std::string_view() : text.substr(mark + 1);
  std::array<uint32_t, 3> time{};
  const size_t timeFields = ScanSeparated(timeText, ":", time);
  const bool hasTime = timeFields >= 2;
  // A lone hour has been stored by the scan already; clearing it keeps it out of the check below,
  // so the date survives as a date only.
  if (!hasTime) time = {};

  const dng_date_time moment = {date[0], date[1], date[2], time[0], time[1], time[2]};
  if (!moment.IsValid()) return;
  fDateTime = moment;
  if (!hasTime) return;

  fDateOnly = false;
  if (const size_t point = timeText.find('.'); timeFields == 3 && point != timeText.npos) {
    std::string_view fraction = timeText.substr(point + 1);
    fSubseconds.Set(TakeDigits(fraction));
  }
  fTimeZone = ReadIsoZone(timeText);
}

dng_string dng_date_time_info::WriteIso8601() const {
  if (!IsValid()) return {};
  std::string text = DateText(fDateTime, "-");
  if (fDateOnly) return dng_string(text);

  text += 'T' + TimeText(fDateTime, ":");
  // `TakeDigits` must run before `rest.empty()`: the two together hold only for subseconds made up
  // entirely of digits.
  if (std::string_view rest = fSubseconds; !TakeDigits(rest).empty() && rest.empty()) text += '.' + fSubseconds.Str();

  const bool assumeLocal = !fTimeZone.IsValid() && EngineStartedSwitch();
  text += (assumeLocal ? LocalTimeZone(fDateTime) : fTimeZone).WriteIso8601().View();
  return dng_string(text);
}

dng_time_zone LocalTimeZone(const dng_date_time& local) {
  if (local.IsValid()) {
    std::tm t{};
    t.tm_year = static_cast<int>(local.fYear) - 1900;
    t.tm_mon = static_cast<int>(local.fMonth) - 1;
    t.tm_mday = static_cast<int>(local.fDay);
    t.tm_hour = static_cast<int>(local.fHour);
    t.tm_min = static_cast<int>(local.fMinute);
    t.tm_sec = static_cast<int>(local.fSecond);
    // A negative value lets `mktime` work out whether daylight saving applies at that moment. It
    // also fills in `tm_gmtoff`, which `ZoneOf` reads.
    t.tm_isdst = -1;
    if (std::mktime(&t) != -1 && ZoneOf(t).IsValid()) return ZoneOf(t);
  }
  return CurrentLocalDateTime().fTimeZone;
}

void GetCurrentDateTimeWithZone(dng_date_time_info& info) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // On failure the date and zone become invalid ones, for which the writers give an empty text.
  const bool known = localtime_r(&now, &local) != nullptr;
  info.fDateOnly = false;
  info.fDateTime = known ? FromBrokenDown(local) : dng_date_time();
  info.fTimeZone = known ? ZoneOf(local) : dng_time_zone();
}

dng_date_time_info CurrentLocalDateTime() {
  dng_date_time_info info;
  GetCurrentDateTimeWithZone(info);
  return info;
}

// The count is unsigned, so with a 64-bit `time_t` values from 2^31 up fall in 2038 and later, not
// before 1970.
dng_date_time UnixTimeToDateTime(uint32_t seconds) {
  const std::time_t stamp = seconds;
  std::tm utc{};
  return gmtime_r(&stamp, &utc) ? FromBrokenDown(utc) : dng_date_time();
}
