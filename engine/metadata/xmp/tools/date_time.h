#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// A moment in XMP's subset of ISO 8601. A part counts as present when its flag is set or any of its fields is not 0.
struct XmpDateTime {
  int32_t fYear = 0;
  int32_t fMonth = 0;  ///< 0 when absent, like the day.
  int32_t fDay = 0;
  int32_t fHour = 0;
  int32_t fMinute = 0;
  int32_t fSecond = 0;
  int32_t fNanosecond = 0;
  int32_t fZoneSign = 0;  ///< +1 east of UTC, -1 west of it.
  int32_t fZoneHour = 0;
  int32_t fZoneMinute = 0;
  bool fHasDate = false;
  bool fHasTime = false;
  bool fHasZone = false;

  bool operator==(const XmpDateTime&) const = default;
};

// These throw XMP_Error for what is not a date.

/// From "2017" to "2017-05-06T01:08:21.5+02:00", or a time alone.
XmpDateTime ParseDateTime(std::string_view text);
std::string FormatDateTime(XmpDateTime value);

XmpDateTime CurrentDateTime();
/// Gives a value without a zone the one that the system has at that moment.
void SetLocalTimeZone(XmpDateTime& value);
void ToUTC(XmpDateTime& value);
/// Carries fields that are out of range into the larger ones.
void NormalizeDateTime(XmpDateTime& value);
/// -1, 0 or 1, by the parts that both values have.
int CompareDateTime(XmpDateTime left, XmpDateTime right);
