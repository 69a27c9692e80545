/*
 * Turns exposure, lens and distance values into the rationals that EXIF stores, and fills gaps
 * once the tags have been read. The setters check their range, choose a denominator to suit the
 * size of the value and keep paired fields in step, such as the exposure time with its APEX value.
 * `PostParse` then settles the date, the sensitivity and the GPS fields from whatever else was
 * found. The derived record also hands each parsed model tag to an installed function, which must
 * be in place before such a tag is parsed.
 */
#include "metadata/records/exif.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "foundation/core/errors.h"
#include "foundation/math/matrix.h"
#include "metadata/records/tag_parsing.h"

namespace {

// Six decimal places. Together with the limit below, numerators stay under 10^8 and fit 32 bits.
constexpr uint32_t kApexDenominator = 1000000;
constexpr double kMaxApex = 99.99;

/// The times that cameras are marked with, in halves and thirds of a stop.
constexpr double kNominalSeconds[] = {30,  25, 20,  15,  13,  10, 8,   6,   5,   4,   3.2, 3,
                                      2.5, 2,  1.6, 1.5, 1.3, 1,  0.8, 0.7, 0.6, 0.5, 0.4, 0.3};
constexpr double kNominalReciprocals[] = {4,    5,    6,    8,    10,   13,   15,    20,    25,    30,   40,   45,
                                          50,   60,   80,   90,   100,  125,  160,   180,   200,   250,  320,  350,
                                          400,  500,  640,  750,  800,  1000, 1250,  1500,  1600,  2000, 2500, 3000,
                                          3200, 4000, 5000, 6000, 6400, 8000, 10000, 12000, 12800, 16000};

// Accepts a marked time within 2 % either way. Neighbouring marks lie more than 6 % apart, so at
// most one can match and the order of the search does not matter.
std::optional<double> NominalTime(double seconds) {
  const auto isNear = [seconds](double nominal) { return seconds >= nominal * 0.98 && seconds <= nominal * 1.02; };
  for (const double nominal : kNominalSeconds) {
    if (isNear(nominal)) return nominal;
  }
  for (const double reciprocal : kNominalReciprocals) {
    if (isNear(1 / reciprocal)) return 1 / reciprocal;
  }
  return std::nullopt;
}

/// With as few decimal places as the rounded value needs.
template <class Int>
dng_rational<Int> Decimal(double value, std::type_identity_t<Int> denominator) {
  // Only factors of ten are cancelled, so the result still reads as a decimal: 8.0 over 10 goes
  // from 80/10 to 8/1, while 2.8 stays 28/10 and does not become 14/5.
  auto fraction = dng_rational<Int>::FromReal64(value, denominator);
  fraction.ReduceByFactor(10);
  return fraction;
}

// Between 0.1 and 1 second a unit fraction is used if it is within 1 %, and hundredths otherwise:
// 0.25 gives 1/4 but 0.3 gives 3/10. `seconds` must be above 0, and large enough for its
// reciprocal to fit 32 bits.
dng_urational EncodeExposureTime(double seconds) {
  if (seconds >= 100) return Decimal<uint32_t>(seconds, 1);
  if (seconds >= 1) return Decimal<uint32_t>(seconds, 10);
  if (seconds <= 0.1) return {1, RoundTo<uint32_t>(1 / seconds)};
  for (uint32_t reciprocal = 2; reciprocal <= 9; ++reciprocal) {
    const double ratio = 1.0 / reciprocal / seconds;
    if (ratio >= 0.99 && ratio <= 1.01) return {1, reciprocal};
  }
  return Decimal<uint32_t>(seconds, 100);
}

dng_urational EncodeFocalLength(double millimetres) {
  return Decimal<uint32_t>(millimetres, millimetres < 50 ? 10 : 1);
}

// Setters that use this leave their field unchanged for 0 as well as for values over 16 bits.
bool FitsShort(uint32_t value) { return value >= 1 && value <= UINT16_MAX; }

dng_string Trimmed(std::string_view utf8) {
  dng_string text;
  text.SetUTF8(utf8);
  text.TrimTrailingBlanks();
  return text;
}

/// The rating is a 16-bit field, so newer cameras put their sensitivity into wider tags. SensitivityType tells which.
uint32_t WideSensitivity(const dng_exif& exif) {
  const auto typeIs = [&](std::initializer_list<uint32_t> types) {
    return std::ranges::find(types, exif.fSensitivityType) != types.end();
  };
  // If the type names several measures, the recommended index goes first, then the output
  // sensitivity, then the ISO speed. A measure that is 0 gives way to the next, and a result of 0
  // means that there is none.
  if (exif.fRecommendedExposureIndex != 0 && typeIs({2, 4, 6, 7})) return exif.fRecommendedExposureIndex;
  if (exif.fStandardOutputSensitivity != 0 && typeIs({1, 4, 5, 7})) return exif.fStandardOutputSensitivity;
  return typeIs({3, 5, 6, 7}) ? exif.fISOSpeed : 0;
}

}  // namespace

dng_exif::dng_exif() {
  for (auto& row : fCFAPattern) row.fill(kColorKeyNone);
}

dng_exif::dng_exif(const dng_exif&) = default;
dng_exif& dng_exif::operator=(const dng_exif&) = default;
dng_exif::~dng_exif() = default;

std::unique_ptr<dng_exif> dng_exif::Clone() const { return std::make_unique<dng_exif>(*this); }

void dng_exif::PostParse() {
  if (!fDateTime.IsValid() && fDateTimeOriginal.IsValid()) fDateTime = fDateTimeOriginal;

  uint32_t& rating = fISOSpeedRatings[0];
  // 65535 is the most the field holds, so it may stand for something larger: with type 2 and a
  // recommended index of 102400, the rating becomes 102400. Without a wide value 65535 stays, and
  // the exposure index is consulted only for a rating of 0.
  if (const uint32_t wide = WideSensitivity(*this); wide != 0 && (rating == 0 || rating == UINT16_MAX)) rating = wide;
  if (rating == 0) rating = RoundTo<uint32_t>(fExposureIndex.As_real64());

  // Cameras with a receiver but no fix still write the tags that carry no position.
  if (!fGPSAltitude.IsValid()) fGPSAltitudeRef = kExifAbsent;
  // A time or date stamp alone is enough to keep the GPS version.
  const bool hasFix = fGPSLatitude[0].IsValid() || fGPSLongitude[0].IsValid() || fGPSAltitude.IsValid() ||
                      fGPSTimeStamp[0].IsValid() || fGPSDateStamp.NotEmpty();
  if (!hasFix) fGPSVersionID = 0;
}

double dng_exif::SnapExposureTime(double seconds) {
  // Written as a negation so that NaN gives 0 as well.
  if (!(seconds > 0)) return 0;
  if (const auto nominal = NominalTime(seconds)) return *nominal;

  // Shutters run in powers of two, where they are marked 1/15, 1/30, 1/60 and 1/125, 1/250, 1/500.
  if (seconds < 0.1) {
    // 1/64 * 16/15 is 1/60, and 1/128 * 1.024 is 1/125. Neither passes the first lookup: even
    // 1/128 is 2.3 % short of 1/125.
    if (const auto nominal = NominalTime(seconds * (seconds >= 0.01 ? 16.0 / 15 : 1.024))) return *nominal;
  }

  if (seconds >= 10) return std::floor(seconds + 0.5);
  if (seconds >= 0.5) return std::floor(seconds * 10 + 0.5) / 10;
  // Rounds the reciprocal to a multiple of 1 / step, which grows coarser as times get shorter. For
  // 1/143 s the step is 0.1, and floor(14.3 + 0.5) = 14 gives 0.1 / 14 = 1/140.
  const double step = seconds >= 0.05          ? 1
                      : seconds >= 1.0 / 130   ? 0.2
                      : seconds >= 1.0 / 750   ? 0.1
                      : seconds >= 1.0 / 1300  ? 0.02
                      : seconds >= 1.0 / 15000 ? 0.01
                                               : 0.001;
  return step / std::floor(step / seconds + 0.5);
}

void dng_exif::SetExposureTime(double seconds, bool snap) {
  // Both fields are cleared before the range check, so a refused time leaves neither behind. The
  // check also stops NaN and the 0 that snapping gives for unusable input.
  fExposureTime.Clear();
  fShutterSpeedValue.Clear();
  if (snap) seconds = SnapExposureTime(seconds);
  if (!(seconds >= 0x1p-30 && seconds <= 0x1p30)) return;
  fExposureTime = EncodeExposureTime(seconds);
  // Computed from the encoded time, not from `seconds`, so that the two fields agree: 1/60 gives
  // 5.906891.
  fShutterSpeedValue = Decimal<int32_t>(-std::log2(fExposureTime.As_real64()), kApexDenominator);
}

// 0.95 becomes 95/100, 2.8 becomes 28/10 and 11 becomes 11/1.
dng_urational dng_exif::EncodeFNumber(double fNumber) {
  return Decimal<uint32_t>(fNumber, fNumber > 10 ? 1 : fNumber >= 1 ? 10 : 100);
}

double dng_exif::FNumberToApertureValue(double fNumber) { return 2 * std::log2(fNumber); }

void dng_exif::SetFNumber(double fNumber) {
  fFNumber.Clear();
  fApertureValue.Clear();
  if (!(fNumber > 0 && fNumber <= 32768)) return;
  fFNumber = EncodeFNumber(fNumber);
  const double apex = FNumberToApertureValue(fFNumber.As_real64());
  // The field is unsigned, so a lens faster than f/1 gets an f-number but no aperture value.
  if (apex >= 0 && apex <= kMaxApex) fApertureValue = Decimal<uint32_t>(apex, kApexDenominator);
}

// Used only when no exposure time is known; a time that was given directly wins. Setting the time
// also recomputes the APEX field, so `apex` itself is not what gets stored.
void dng_exif::SetShutterSpeedValue(double apex) {
  if (!fExposureTime.IsValid()) SetExposureTime(std::exp2(-apex));
}

// The inverse of `FNumberToApertureValue`, with the same precedence for a known f-number. An apex
// of 3 gives 2.828, stored as 28/10, and the aperture value then becomes 2.970854.
void dng_exif::SetApertureValue(double apex) {
  if (!fFNumber.IsValid()) SetFNumber(std::exp2(apex / 2));
}

void dng_exif::SetMaxApertureValue(double apex) {
  if (apex >= 0 && apex <= kMaxApex) fMaxApertureValue = Decimal<uint32_t>(apex, kApexDenominator);
}

void dng_exif::SetExposureBias(double stops) {
  if (std::abs(stops) <= kMaxApex) fExposureBiasValue = Decimal<int32_t>(stops, 100);
}

// A value out of range keeps the earlier focal length, unlike `SetFNumber`, which clears first.
void dng_exif::SetFocalLength(double millimetres) {
  if (millimetres >= 0.99 && millimetres <= 32768) fFocalLength = EncodeFocalLength(millimetres);
}

void dng_exif::SetFocalLengthIn35mmFilm(uint32_t millimetres) {
  if (FitsShort(millimetres)) fFocalLengthIn35mmFilm = millimetres;
}

void dng_exif::SetExposureProgram(uint32_t program) {
  if (FitsShort(program)) fExposureProgram = program;
}

void dng_exif::SetMeteringMode(uint32_t mode) {
  if (FitsShort(mode)) fMeteringMode = mode;
}

void dng_exif::SetISOSpeedRating(uint32_t rating) {
  if (FitsShort(rating)) fISOSpeedRatings = {rating, 0, 0};
}

// Zero is accepted here, since in EXIF it says that the flash did not fire.
void dng_exif::SetFlash(uint32_t value, uint32_t knownBits) {
  if (value > UINT16_MAX) return;
  fFlash = value;
  fFlashMask = knownBits;
}

void dng_exif::SetApproxFocusDistance(double metres, bool alsoSubjectDistance) {
  if (metres >= INT32_MAX) {
    SetApproxFocusDistanceInfinity(true);
  } else if (metres > 0) {
    // Keeps about three digits: 2.34 gives 234/100, 12.34 gives 123/10. Zero, negative and NaN
    // distances change nothing.
    const uint32_t denominator = metres >= 100 ? 1 : metres >= 10 ? 10 : 100;
    SetApproxFocusDistanceRational(dng_urational::FromReal64(metres, denominator), alsoSubjectDistance);
  }
}

void dng_exif::SetApproxFocusDistanceInfinity(bool alsoSubjectDistance) {
  SetApproxFocusDistanceRational(kInfiniteDistance, alsoSubjectDistance);
}

void dng_exif::SetApproxFocusDistanceRational(dng_urational metres, bool alsoSubjectDistance) {
  fApproxFocusDistance = metres;
  if (alsoSubjectDistance) fSubjectDistance = metres;
}

// The two pairs are independent: a zoom of unknown aperture sets its focal lengths and leaves the
// f-numbers as they were.
void dng_exif::SetLensInfo(double minFocal, double maxFocal, double fNumberAtMin, double fNumberAtMax) {
  if (minFocal > 0 && maxFocal > 0) {
    fLensInfo[0] = EncodeFocalLength(minFocal);
    fLensInfo[1] = EncodeFocalLength(maxFocal);
  }
  if (fNumberAtMin > 0 && fNumberAtMax > 0) {
    fLensInfo[2] = EncodeFNumber(fNumberAtMin);
    fLensInfo[3] = EncodeFNumber(fNumberAtMax);
  }
}

void dng_exif::SetLensDistortInfo(const dng_vector& coefficients) {
  // A vector of another length is ignored whole, as `HasLensDistortInfo` needs all the entries to
  // be valid.
  if (coefficients.Count() != fLensDistortInfo.size()) return;
  for (uint32_t i = 0; i < coefficients.Count(); ++i) fLensDistortInfo[i].Set_real64(coefficients[i]);
}

void dng_exif::SetMake(std::string_view text) { fMake = Trimmed(text); }
void dng_exif::SetModel(std::string_view text) { fModel = Trimmed(text); }
void dng_exif::SetCameraSerialNumber(std::string_view text) { fCameraSerialNumber = Trimmed(text); }

// Relies on the unit constants running without gaps from inch to micrometre.
bool dng_exif::HasFocalPlaneResolutionUnit() const {
  return fFocalPlaneResolutionUnit >= kResolutionUnitInch && fFocalPlaneResolutionUnit <= kResolutionUnitMicrometer;
}

bool dng_exif::HasLensDistortInfo() const { return std::ranges::all_of(fLensDistortInfo, &dng_srational::IsValid); }

// The base's `Clone` would build a plain `dng_exif` and lose the derived part.
std::unique_ptr<dng_exif> zv_exif::Clone() const { return std::make_unique<zv_exif>(*this); }

namespace {

// `constinit` sets the null before any dynamic initialiser runs, so a function installed during
// start-up is not overwritten.
constinit zv_camera_code_assigner gAssignCameraCode = nullptr;

}  // namespace

void InstallCameraCodeAssigner(zv_camera_code_assigner assign) { gAssignCameraCode = assign; }

bool zv_exif::Parse_ifd0(dng_stream& stream, dng_shared& shared, const TagEntry& tag) {
  // The base class handles the tag first; the assigner runs after that, and not at all for a tag
  // the base declines.
  if (!dng_exif::Parse_ifd0(stream, shared, tag)) return false;
  if (tag.fCode == kTagModel) {
    Require(gAssignCameraCode != nullptr, "The camera codes are not installed");
    gAssignCameraCode(*this, shared);
  }
  return true;
}
