#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/text/string.h"

/// A calendar date and time of day, without a zone.
struct dng_date_time {
  uint32_t fYear = 0;
  uint32_t fMonth = 0;
  uint32_t fDay = 0;
  uint32_t fHour = 0;
  uint32_t fMinute = 0;
  uint32_t fSecond = 0;

  /// Checks each field's own range only: 31 February passes.
  bool IsValid() const;

  /// Reads "2019:05:06 10:20:30". Stores whatever it finds and returns IsValid().
  bool ParseExifText(std::string_view text);

  bool operator==(const dng_date_time&) const = default;
};

struct dng_time_zone {
  static constexpr int32_t kMaxOffset = 15 * 60;
  static constexpr int32_t kUnknown = -kMaxOffset - 1;

  int32_t fOffsetMinutes = kUnknown;  ///< East of Greenwich is positive.

  bool IsValid() const { return fOffsetMinutes >= -kMaxOffset && fOffsetMinutes <= kMaxOffset; }

  /// "Z" or "+05:30"; empty when the zone is unknown.
  dng_string WriteIso8601() const;
  /// EXIF's offset of a date, "+05:30" or "-04:00"; unknown for any other text, such as the blanks of a camera that
  /// does not know.
  static dng_time_zone ReadExif(std::string_view text);
  /// "+00:00" for UTC; empty when the zone is unknown.
  dng_string WriteExif() const;

  bool operator==(const dng_time_zone&) const = default;
};

/// A moment as metadata knows it. The readers ignore text that does not fit; the writers give an empty text for a value
/// that is not valid.
struct dng_date_time_info {
  bool fDateOnly = true;
  dng_date_time fDateTime;
  dng_string fSubseconds;  ///< The digits after the decimal point.
  dng_time_zone fTimeZone;

  bool IsValid() const { return fDateTime.IsValid(); }
  void Reset() { *this = {}; }

  void ReadIptcDate(std::string_view text);
  void ReadIptcTime(std::string_view text);
  dng_string WriteIptcDate() const;
  dng_string WriteIptcTime() const;

  void ReadIso8601(std::string_view text);
  /// Once the engine has started, a time of unknown zone is written in the system's zone.
  dng_string WriteIso8601() const;

  bool operator==(const dng_date_time_info&) const = default;
};

/// Where and how a date is stored in the file it was read from.
struct dng_date_time_origin {
  enum class Format : uint32_t { kUnknown, kExifText, kUnixLittleEndian, kUnixBigEndian };

  uint64_t fOffset = UINT64_MAX;
  Format fFormat = Format::kUnknown;

  bool operator==(const dng_date_time_origin&) const = default;
};

/// The system's offset from UTC at a local moment, or the present offset when that cannot be told.
dng_time_zone LocalTimeZone(const dng_date_time& local);

/// Sets everything but the subseconds to the present local time.
void GetCurrentDateTimeWithZone(dng_date_time_info& info);
dng_date_time_info CurrentLocalDateTime();

/// The UTC date and time of a count of seconds since 1970.
dng_date_time UnixTimeToDateTime(uint32_t seconds);
