// Capture data that a camera wrote as lines of text.

#include <cmath>

#include "foundation/text/ascii.h"
#include "foundation/text/numbers.h"
#include "metadata/records/exif.h"

namespace {

// Splits a block of text into lines, cuts each at its first colon and hands the value to the
// reader for that key. The readers fill only fields that are still absent, so what the tags gave
// stays, and of two usable lines for one field the first wins. A value that is malformed or out of
// range is skipped without a report.
constexpr size_t kMaxLineLength = 254;

// Gives 0 where there is no number, which each caller's range check then rejects.
double NumberIn(std::string_view text) { return LeadingNumber<double>(text).value_or(0); }

void ReadISO(dng_exif& exif, std::string_view value) {
  const int32_t rating = LeadingNumber<int32_t>(value).value_or(0);
  if (rating < 1 || rating > 32000 || exif.fISOSpeedRatings[0] != 0) return;
  exif.fISOSpeedRatings[0] = rating;
  exif.fISOSpeedRatings[1] = 0;
}

void ReadAperture(dng_exif& exif, std::string_view value) {
  // The letter is required: "F5.6" gives 5.6, while a bare "5.6" is ignored.
  if (value.empty() || ToUpper(value[0]) != 'F' || exif.fFNumber.IsValid()) return;
  if (const double fNumber = NumberIn(value.substr(1)); fNumber >= 1 && fNumber <= 256) exif.SetFNumber(fNumber);
}

void ReadShutter(dng_exif& exif, std::string_view value, bool inSeconds) {
  const bool isFraction = SkipPrefix(value, "1/");
  const double number = isFraction ? LeadingNumber<int32_t>(value).value_or(0) : NumberIn(value);
  if (number <= 0 || exif.fExposureTime.IsValid()) return;
  // "1/250" and a bare "250" both give 1/250 s, and 2" gives 2 s. With inSeconds set, a bare "0.5"
  // is half a second, but a fraction is still a fraction.
  const bool isSeconds = !isFraction && (inSeconds || value.ends_with('"'));
  // Not snapped, so the time stays as the camera wrote it.
  exif.SetExposureTime(isSeconds ? number : 1 / number, false);
}

void ReadFocalLength(dng_exif& exif, std::string_view value) {
  const double millimetres = NumberIn(value);
  if (millimetres >= 1 && millimetres <= 10000 && !exif.fFocalLength.IsValid()) exif.SetFocalLength(millimetres);
}

void ReadProgram(dng_exif& exif, std::string_view value) {
  if (value.empty() || exif.fExposureProgram != kExifAbsent) return;
  switch (ToUpper(value[0])) {
    case 'P': exif.fExposureProgram = kProgramNormal; break;
    case 'S': exif.fExposureProgram = kProgramShutterPriority; break;
    case 'A': exif.fExposureProgram = kProgramAperturePriority; break;
    case 'M': exif.fExposureProgram = kProgramManual; break;
    default: break;  // The other programs have no letter.
  }
}

void ReadCompensation(dng_exif& exif, std::string_view value) {
  // NumberIn would not do here, because 0 stops is a valid setting and must differ from a missing
  // number.
  const auto stops = LeadingNumber<double>(value);
  if (stops && std::abs(*stops) <= 10 && !exif.fExposureBiasValue.IsValid()) exif.SetExposureBias(*stops);
}

void ReadFlash(dng_exif& exif, std::string_view value) {
  constexpr uint32_t kFiredBit = 1;
  if (value.empty() || exif.fFlash != kExifAbsent) return;
  // The text tells only whether the flash fired, so the mask marks that one bit as known.
  exif.SetFlash(ToUpper(value[0]) == 'N' ? 0 : kFiredBit, kFiredBit);
}

void ReadLine(dng_exif& exif, std::string_view line, bool shutterInSeconds) {
  const size_t colon = line.find(':');
  if (colon == line.npos) return;
  const std::string_view value = TrimWhiteSpace(line.substr(colon + 1));
  const auto keyIs = [&](auto... names) { return (... || MatchesCString(line.substr(0, colon), names)); };

  if (keyIs("ISO", "ISO Speed")) ReadISO(exif, value);
  if (keyIs("Aperture")) ReadAperture(exif, value);
  if (keyIs("Shutter")) ReadShutter(exif, value, shutterInSeconds);
  if (keyIs("Focal Length (mm)", "Lens (mm)")) ReadFocalLength(exif, value);
  if (keyIs("Exposure Mode", "Exposure")) ReadProgram(exif, value);
  if (keyIs("Compensation", "Exp Comp")) ReadCompensation(exif, value);
  if (keyIs("Flash Fired")) ReadFlash(exif, value);
}

}  // namespace

void zv_exif::ParseExifTextInfo(std::string_view text, bool shutterInSeconds) {
  // A last line without an end may have been cut short.
  for (size_t end; (end = text.find_first_of("\r\n")) != text.npos; text.remove_prefix(end + 1)) {
    // Only the part handed on is cut; the loop still skips the whole line. The empty piece between
    // "\r" and "\n" has no colon, so ReadLine drops it.
    ReadLine(*this, text.substr(0, std::min(end, kMaxLineLength)), shutterInSeconds);
  }
}
