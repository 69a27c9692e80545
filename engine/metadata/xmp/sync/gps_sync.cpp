/*
 * Syncs the GPS fields of the EXIF with their XMP properties and converts between the two
 * notations. SyncGPS first settles whose position counts, then goes through the tags. Numbers and
 * plain texts are synced directly, while the version, the coordinates and the time are written as
 * text, synced, and parsed back when the sync returns true. The parsers empty their outputs first,
 * so a text that they refuse leaves no stale value behind.
 */
#include <algorithm>

#include "foundation/core/scalar.h"
#include "metadata/records/exif.h"
#include "metadata/xmp/number_text.h"
#include "metadata/xmp/sync/exif_sync.h"

namespace {

// XMP has one text such as "35,30.5N" where EXIF has two tags, the letter in fReference and the
// angle in fAngle.
struct GPSCoordinate {
  std::string_view fName;
  dng_string ExifGPS::* fReference;
  Sexagesimal ExifGPS::* fAngle;
};

constexpr GPSCoordinate kLatitude = {"GPSLatitude", &ExifGPS::fGPSLatitudeRef, &ExifGPS::fGPSLatitude};
constexpr GPSCoordinate kLongitude = {"GPSLongitude", &ExifGPS::fGPSLongitudeRef, &ExifGPS::fGPSLongitude};
constexpr GPSCoordinate kDestLatitude = {"GPSDestLatitude", &ExifGPS::fGPSDestLatitudeRef, &ExifGPS::fGPSDestLatitude};
constexpr GPSCoordinate kDestLongitude = {"GPSDestLongitude", &ExifGPS::fGPSDestLongitudeRef,
                                          &ExifGPS::fGPSDestLongitude};

/// Any of these shows that the XMP has a position of its own.
constexpr std::string_view kPositionProperties[] = {"GPSVersionID", "GPSLatitude",  "GPSLongitude",
                                                    "GPSAltitude",  "GPSTimeStamp", "GPSProcessingMethod"};

constexpr uint32_t kBelowSeaLevel = 1;
/// Minutes of arc are kept to four places, a fifth of a metre.
constexpr uint32_t kMinuteScale = 10000;

bool IsCompassLetter(char c) { return std::string_view("NSEW").find(ToUpper(c)) != std::string_view::npos; }

/// Takes a date written with `separator` from the front of the text and gives it with `newSeparator`; empty unless it
/// is a date.
std::string TakeDate(std::string_view& text, std::string_view separator, char newSeparator) {
  const auto [year, month, day] = ScanNumbers<uint32_t, 3>(text, separator).value_or(std::array<uint32_t, 3>{});
  // A failed scan yields three zeros, which are no date either, so one test covers both. With ":"
  // and '-', "2020:06:15" becomes "2020-06-15".
  if (!dng_date_time{year, month, day}.IsValid()) return {};
  return FormatInteger(year, 4) + newSeparator + FormatInteger(month, 2) + newSeparator + FormatInteger(day, 2);
}

// Without a T, the whole text is read as a time. The date is stored only once the clock has
// parsed, so a bad time drops the date as well, while a bad date still leaves the time.
void ReadGPSDateTime(std::string_view text, dng_string& dateStamp, Sexagesimal& timeStamp) {
  dateStamp.Clear();
  timeStamp = {};
  std::string date;
  if (const size_t t = text.find('T'); t != text.npos) {
    std::string_view dateText = text.substr(0, t);
    date = TakeDate(dateText, "-", ':');
    text.remove_prefix(t + 1);
  }
  const auto clock = ScanNumbers<uint32_t, 2>(text, ":");
  // ISO 8601 lets a whole minute go without its seconds.
  const auto seconds = SkipPrefix(text, ":") ? ScanNumber<double>(text) : 0.0;
  if (!clock || !seconds) return;
  dateStamp.Set(date);
  timeStamp = {{{(*clock)[0], 1}, {(*clock)[1], 1}, dng_urational::FromReal64(*seconds, 1000)}};
}

/// Both forms hold four numbers of one digit.
void SyncVersion(dng_xmp& xmp, uint32_t& version, dng_sync_options options) {
  constexpr size_t kTextLength = sizeof "2.3.0.0" - 1;
  dng_string text(FormatDottedBytes(version));
  // A byte above 9 makes the text longer than seven characters, and 0 stands for no version; both
  // are synced as an empty text.
  if (version == 0 || text.Length() != kTextLength) text.Clear();
  if (!xmp.SyncString(kNamespaceEXIF, "GPSVersionID", text, options)) return;

  version = 0;
  std::string_view rest = text;
  if (const auto digits = ScanNumbers<uint32_t, 4>(rest, "."); digits && text.Length() == kTextLength) {
    for (const uint32_t digit : *digits) version = version << 8 | digit;
  }
}

/// Some receivers write a negative number into the unsigned tag. With so small a denominator, no real height is meant.
void RepairAltitudeSign(ExifGPS& gps) {
  constexpr uint32_t kMaxDenominator = 6;
  dng_urational& altitude = gps.fGPSAltitude;
  const bool claimsAboveSea = gps.fGPSAltitudeRef == 0 || gps.fGPSAltitudeRef == kExifAbsent;
  // As a signed number, a numerator of 4294967286 is -10. The unsigned subtraction wraps it to 10,
  // and the reference then carries the sign.
  if (claimsAboveSea && altitude.IsValid() && altitude.d <= kMaxDenominator && static_cast<int32_t>(altitude.n) < 0) {
    altitude.n = 0 - altitude.n;
    gps.fGPSAltitudeRef = kBelowSeaLevel;
  }
}

}  // namespace

void SyncGPS(dng_xmp& xmp, ExifGPS& gps, bool updateFromXMP, dng_sync_options drop) {
  const auto exists = [&](std::string_view name) { return xmp.Exists(kNamespaceEXIF, name); };
  // The whole record is emptied, not just the fields that the XMP has, so that an old altitude
  // cannot stay beside a new position. With nothing left in the source, the XMP's values come
  // through although the source wins.
  if (updateFromXMP && std::ranges::any_of(kPositionProperties, exists)) gps = {};
  const dng_sync_options options = kSyncSourceWins | drop;

  const auto coordinate = [&](const GPSCoordinate& field) {
    dng_string text = dng_xmp::WriteGPSCoordinate(gps.*field.fReference, gps.*field.fAngle);
    if (xmp.SyncString(kNamespaceEXIF, field.fName, text, options)) {
      dng_xmp::ReadGPSCoordinate(text, gps.*field.fReference, gps.*field.fAngle);
    }
  };
  const auto code = [&](std::string_view name, uint32_t ExifGPS::* member) {
    // Absence is kExifAbsent and not 0, because 0 is a real code: as an altitude reference it
    // means above sea level.
    xmp.Sync_uint32(kNamespaceEXIF, name, gps.*member, gps.*member == kExifAbsent, options);
  };
  const auto measure = [&](std::string_view name, dng_urational ExifGPS::* member) {
    xmp.Sync_urational(kNamespaceEXIF, name, gps.*member, options);
  };
  const auto text = [&](std::string_view name, dng_string ExifGPS::* member) {
    xmp.SyncString(kNamespaceEXIF, name, gps.*member, options);
  };

  // In the order of the tags, each reference before its value.
  SyncVersion(xmp, gps.fGPSVersionID, options);
  coordinate(kLatitude);
  coordinate(kLongitude);
  // Has to come before the two altitude lines, or the XMP would be given the unrepaired pair.
  RepairAltitudeSign(gps);
  code("GPSAltitudeRef", &ExifGPS::fGPSAltitudeRef);
  measure("GPSAltitude", &ExifGPS::fGPSAltitude);
  dng_string time = dng_xmp::WriteGPSDateTime(gps.fGPSDateStamp, gps.fGPSTimeStamp);
  if (xmp.SyncString(kNamespaceEXIF, "GPSTimeStamp", time, options)) {
    ReadGPSDateTime(time, gps.fGPSDateStamp, gps.fGPSTimeStamp);
  }
  text("GPSSatellites", &ExifGPS::fGPSSatellites);
  text("GPSStatus", &ExifGPS::fGPSStatus);
  text("GPSMeasureMode", &ExifGPS::fGPSMeasureMode);
  measure("GPSDOP", &ExifGPS::fGPSDOP);
  text("GPSSpeedRef", &ExifGPS::fGPSSpeedRef);
  measure("GPSSpeed", &ExifGPS::fGPSSpeed);
  text("GPSTrackRef", &ExifGPS::fGPSTrackRef);
  measure("GPSTrack", &ExifGPS::fGPSTrack);
  text("GPSImgDirectionRef", &ExifGPS::fGPSImgDirectionRef);
  measure("GPSImgDirection", &ExifGPS::fGPSImgDirection);
  text("GPSMapDatum", &ExifGPS::fGPSMapDatum);
  coordinate(kDestLatitude);
  coordinate(kDestLongitude);
  text("GPSDestBearingRef", &ExifGPS::fGPSDestBearingRef);
  measure("GPSDestBearing", &ExifGPS::fGPSDestBearing);
  text("GPSDestDistanceRef", &ExifGPS::fGPSDestDistanceRef);
  measure("GPSDestDistance", &ExifGPS::fGPSDestDistance);
  text("GPSProcessingMethod", &ExifGPS::fGPSProcessingMethod);
  text("GPSAreaInformation", &ExifGPS::fGPSAreaInformation);
  code("GPSDifferential", &ExifGPS::fGPSDifferential);
  measure("GPSHPositioningError", &ExifGPS::fGPSHPositioningError);
}

void dng_xmp::ReadGPSCoordinate(const dng_string& text, dng_string& reference, std::span<dng_urational, 3> coordinate) {
  reference.Clear();
  std::ranges::fill(coordinate, dng_urational());
  if (text.Length() < 2 || !IsCompassLetter(text.View().back())) return;

  dng_string numbers(text.View().substr(0, text.Length() - 1));
  numbers.NormalizeAsNumberList();
  std::string_view rest = numbers;
  const auto degrees = ScanNumber<int32_t>(rest);
  const auto next = [&] { return SkipPrefix(rest, ",") ? ScanNumber<double>(rest) : std::nullopt; };
  const std::optional<double> minutes = next();
  const std::optional<double> seconds = next();
  // Missing degrees become -1 and are refused; missing minutes or seconds count as 0, so "35N" is
  // accepted.
  if (degrees.value_or(-1) < 0 || minutes.value_or(0) < 0 || seconds.value_or(0) < 0) return;

  coordinate[0] = {static_cast<uint32_t>(*degrees), 1};
  // Minutes carry a fraction only if no seconds were given: "35,30.5N" keeps 30.5 in steps of
  // 1/10000, while "35,30,30N" keeps whole minutes, and seconds in hundredths.
  coordinate[1] = dng_urational::FromReal64(minutes.value_or(0), seconds ? 1 : kMinuteScale);
  coordinate[2] = dng_urational::FromReal64(seconds.value_or(0), seconds ? 100 : 1);
  reference.Set(std::string(1, ToUpper(text.View().back())));
}

dng_string dng_xmp::WriteGPSCoordinate(const dng_string& reference, std::span<const dng_urational, 3> coordinate) {
  const dng_urational degrees = coordinate[0], minutes = coordinate[1], seconds = coordinate[2];
  if (reference.Length() != 1 || !IsCompassLetter(*reference.Get()) || !degrees.IsValid() || !minutes.IsValid()) {
    return {};
  }
  const char letter = ToUpper(*reference.Get());
  // Whole numbers keep their three parts, so 35/1, 30/1, 30/1 and N give "35,30,30N". Anything
  // else becomes degrees and decimal minutes.
  if (degrees.d == 1 && minutes.d == 1 && seconds.d == 1) {
    return dng_string(FormatInteger(degrees.n) + ',' + FormatInteger(minutes.n) + ',' + FormatInteger(seconds.n) +
                      letter);
  }
  const double totalMinutes = minutes.As_real64() + 60 * degrees.As_real64() + seconds.As_real64() / 60;
  // Rounding the total before splitting it lets the carry reach the degrees: 59.99999 minutes
  // become 600000 units, which is 1 degree and 0 minutes, where rounding the minutes alone would
  // give 60.
  const auto scaled = RoundTo<uint32_t>(totalMinutes * kMinuteScale);
  constexpr uint32_t kDegree = 60 * kMinuteScale;
  return dng_string(FormatInteger(scaled / kDegree) + ',' +
                    FormatFixed(static_cast<double>(scaled % kDegree) / kMinuteScale, 4, {.trimZeros = true}) + letter);
}

// Without a valid date the result is the time alone, such as "10:20:30Z", which ReadGPSDateTime
// accepts. One invalid part of the time gives no text at all.
dng_string dng_xmp::WriteGPSDateTime(const dng_string& dateStamp, std::span<const dng_urational, 3> timeStamp) {
  if (!std::ranges::all_of(timeStamp, &dng_urational::IsValid)) return {};
  std::string_view dateText = dateStamp;
  std::string text = TakeDate(dateText, ":", '-');
  if (!text.empty()) text += 'T';
  for (const dng_urational& part : timeStamp.first<2>()) {
    text += FormatInteger(RoundTo<uint32_t>(part.As_real64()), 2) + ':';
  }
  const std::string seconds = FormatFixed(timeStamp[2].As_real64(), 6, {.trimZeros = true});
  // The second character tells whether the seconds need a leading zero: "5.25" has a point there
  // and becomes "05.25", while "30" stays.
  const bool hasTwoDigits = seconds.size() > 1 && IsDigit(seconds[1]);
  return dng_string(text + (hasTwoDigits ? "" : "0") + seconds + 'Z');
}
