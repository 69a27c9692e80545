/*
 * Reads, checks, fingerprints and applies camera profiles: colour matrices for up to two
 * illuminants, hue and saturation tables, and a tone curve. Parse copies the tags into the profile
 * and follows their offsets into the stream for the tables and the curve; IsValid is a separate
 * step, which Parse does not run. Fingerprint hashes the contents on first use and keeps the
 * result behind a mutex, so a change to hashed data must clear it, as SetFourColorBayer does. For
 * rendering, HueSatMapForWhite blends the two tables by the temperature of the white.
 */
#include "negative/profiles/camera_profile.h"

#include <algorithm>
#include <cmath>

#include "foundation/color/color_space.h"
#include "foundation/math/function_1d.h"
#include "foundation/math/table_1d.h"
#include "foundation/streams/md5_stream.h"

namespace {

constexpr uint32_t kMaxToneCurvePoints = 8192;

// Multiplying by a vector of ones adds up each row; for a forward matrix this is the XYZ of an
// equal signal in all channels.
dng_vector RowSums(const dng_matrix& matrix) {
  dng_vector ones;
  ones.SetIdentity(matrix.Cols());
  return matrix * ones;
}

bool HasShape(const dng_matrix& matrix, uint32_t rows, uint32_t cols) {
  return matrix.Rows() == rows && matrix.Cols() == cols;
}

bool ValidForwardMatrix(const dng_matrix& matrix) {
  constexpr double kTolerance = 0.01;
  // An empty matrix passes because it is optional; otherwise each row's sum may differ from the
  // white by 0.01 at most.
  return matrix.IsEmpty() || std::ranges::equal(RowSums(matrix), PCStoXYZ(), [](double sum, double white) {
           return std::abs(sum - white) <= kTolerance;
         });
}

bool IsInvertible(const CameraCalibration& calibration) {
  try {
    const dng_matrix& hint = calibration.fReductionMatrix;
    // The inverse is thrown away; only whether Invert raises matters. The reduction matrix, when
    // there is one, must be used here too.
    hint.NotEmpty() ? Invert(calibration.fColorMatrix, hint) : Invert(calibration.fColorMatrix);
    return true;
  } catch (const dng_exception&) {
    return false;
  }
}

bool IsValidCalibration(const CameraCalibration& c, uint32_t channels) {
  const auto fitsIfPresent = [&](const dng_matrix& m) { return m.IsEmpty() || HasShape(m, 3, channels); };
  return fitsIfPresent(c.fForwardMatrix) && ValidForwardMatrix(c.fForwardMatrix) && fitsIfPresent(c.fReductionMatrix) &&
         (c.fColorMatrix.IsEmpty() || (HasShape(c.fColorMatrix, channels, 3) && IsInvertible(c)));
}

/// A table may leave out the entries at saturation 0, which follow from the others.
dng_hue_sat_map ReadHueSatMap(dng_stream& stream, const TagLocation& location,
                              const dng_camera_profile_info::TableSize& size) {
  // With 90 hues, 30 saturations and 1 value the loops read 90 x 29 x 3 = 7830 floats if
  // saturation 0 is left out, and 8100 otherwise.
  const uint32_t firstSat = location.fCount == size.FloatCount(1) ? 1 : 0;
  RequireFormat(location.fCount == size.FloatCount(firstSat), "The profile's table does not have its stated size");
  stream.SetReadPosition(location.fOffset);
  stream.RequireBytesLeft(location.fCount, sizeof(float));

  dng_hue_sat_map map;
  map.SetDivisions(size.fHues, size.fSats, size.fVals);
  for (uint32_t val = 0; val < size.fVals; ++val) {
    for (uint32_t hue = 0; hue < size.fHues; ++hue) {
      for (uint32_t sat = firstSat; sat < size.fSats; ++sat) {
        // Inside braces the three reads run from left to right, which the order in the stream
        // needs.
        map.SetDelta(hue, sat, val, {stream.Get_real32(), stream.Get_real32(), stream.Get_real32()});
      }
    }
  }
  return map;
}

dng_point_curve ReadToneCurve(dng_stream& stream, const TagLocation& location) {
  Require(location.fCount / 2 <= kMaxToneCurvePoints, "Too many tone curve points");
  if (location.IsPresent()) stream.SetReadPosition(location.fOffset);
  dng_point_curve curve;
  curve.fCoord.resize(location.fCount / 2);
  for (dng_point_real64& point : curve.fCoord) {
    point.h = stream.Get_real32();
    point.v = stream.Get_real32();
  }
  return curve;
}

// Settings name a profile by its fingerprint, so the bytes that go into one must never change.

void FingerprintMatrix(dng_stream& stream, const dng_matrix& matrix) {
  for (uint32_t row = 0; row < matrix.Rows(); ++row) {
    for (uint32_t col = 0; col < matrix.Cols(); ++col) {
      const auto entry = dng_srational::FromReal64(matrix[row][col], kMatrixDenominator);
      stream.Put_int32(entry.n);
      stream.Put_int32(entry.d);
    }
  }
}

void FingerprintCalibration(dng_stream& stream, const CameraCalibration& c) {
  const uint32_t channels = c.fColorMatrix.Rows();
  stream.Put_uint16(static_cast<uint16_t>(c.fIlluminant));
  FingerprintMatrix(stream, c.fColorMatrix);
  if (HasShape(c.fForwardMatrix, 3, channels)) FingerprintMatrix(stream, c.fForwardMatrix);
  // The product is tested, so the matrix counts in either orientation, 3 by 4 or 4 by 3 with four
  // channels.
  if (channels > 3 && c.fReductionMatrix.Rows() * c.fReductionMatrix.Cols() == 3 * channels) {
    FingerprintMatrix(stream, c.fReductionMatrix);
  }
}

/// Returns whether there was a map.
bool FingerprintHueSatMap(dng_stream& stream, const dng_hue_sat_map& map) {
  if (!map.IsValid()) return false;
  // The divisions go in first, so that the same deltas under another layout give another
  // fingerprint.
  stream.Put_uint32(map.HueDivisions());
  stream.Put_uint32(map.SatDivisions());
  stream.Put_uint32(map.ValDivisions());
  stream.Put(map.Deltas().data(), map.Deltas().size_bytes());
  return true;
}

void FingerprintProfile(dng_stream& stream, const dng_camera_profile& profile) {
  // A zero leaves no bytes, so a setting at zero hashes as if it did not exist.
  const auto putUnlessZero = [&](auto value) {
    if (value != 0) stream.PutValue(value);
  };
  const bool hasSecond = profile.HasColorMatrix2();

  FingerprintCalibration(stream, profile.Calibrations()[0]);
  if (hasSecond) FingerprintCalibration(stream, profile.Calibrations()[1]);
  stream.PutText(profile.Name());
  stream.PutText(profile.ProfileCalibrationSignature());
  stream.Put_uint32(profile.EmbedPolicy());
  stream.PutText(profile.Copyright());

  const bool hasMap1 = FingerprintHueSatMap(stream, profile.HueSatDeltas1());
  // Kept out of the condition below, where || would skip writing the second map whenever the first
  // exists.
  const bool hasMap2 = hasSecond && FingerprintHueSatMap(stream, profile.HueSatDeltas2());
  if (hasMap1 || hasMap2) putUnlessZero(profile.HueSatMapEncoding());
  if (FingerprintHueSatMap(stream, profile.LookTable())) putUnlessZero(profile.LookTableEncoding());
  putUnlessZero(profile.BaselineExposureOffset().As_real64());
  putUnlessZero(profile.DefaultBlackRender());

  if (!profile.ToneCurve().IsValid()) return;
  for (const dng_point_real64& point : profile.ToneCurve().fCoord) {
    stream.Put_real32(static_cast<float>(point.h));
    stream.Put_real32(static_cast<float>(point.v));
  }
}

std::shared_ptr<const dng_1d_table> Tabulate(const dng_1d_function& function, bool subSample) {
  auto table = std::make_shared<dng_1d_table>();
  table->Initialize(DefaultAllocator(), function, subSample);
  return table;
}

}  // namespace

dng_camera_profile::CachedFingerprint& dng_camera_profile::CachedFingerprint::operator=(
    const CachedFingerprint& other) {
  // Load and Store lock one after the other, so two objects assigned to each other at once cannot
  // deadlock, nor can one assigned to itself.
  Store(other.Load());
  return *this;
}

dng_fingerprint dng_camera_profile::CachedFingerprint::Load() const {
  const std::lock_guard lock(fMutex);
  return fValue;
}

void dng_camera_profile::CachedFingerprint::Store(const dng_fingerprint& value) {
  const std::lock_guard lock(fMutex);
  fValue = value;
}

void dng_camera_profile::Parse(dng_stream& stream, const dng_camera_profile_info& info) {
  fUniqueCameraModelRestriction = info.fUniqueCameraModel;
  // An unnamed profile keeps the name it already has.
  if (info.fProfileName.NotEmpty()) SetName(info.fProfileName);
  SetCopyright(info.fProfileCopyright);
  SetEmbedPolicy(info.fEmbedPolicy);
  SetProfileCalibrationSignature(info.fProfileCalibrationSignature);

  // The second calibration is taken only with a colour matrix of its own; an illuminant alone is
  // ignored.
  const uint32_t calibrations = info.fCalibration[1].fColorMatrix.NotEmpty() ? 2 : 1;
  for (uint32_t i = 0; i < calibrations; ++i) {
    const CameraCalibration& stored = info.fCalibration[i];
    fCalibration[i].fIlluminant = stored.fIlluminant;
    fCalibration[i].fColorMatrix = Normalized(stored.fColorMatrix);
    if (stored.fForwardMatrix.NotEmpty()) fCalibration[i].fForwardMatrix = Rounded(stored.fForwardMatrix);
    if (stored.fReductionMatrix.NotEmpty()) fCalibration[i].fReductionMatrix = Rounded(stored.fReductionMatrix);
  }

  // From here the stream is read in the profile's own byte order, until this object goes out of
  // scope.
  const TempBigEndian order(stream, info.fBigEndian);
  for (size_t i = 0; i < fHueSatDeltas.size(); ++i) {
    const TagLocation& table = info.fHueSatDeltas[i];
    if (table.IsPresent()) fHueSatDeltas[i] = ReadHueSatMap(stream, table, info.fHueSatMapSize);
  }
  if (info.fLookTable.IsPresent()) SetLookTable(ReadHueSatMap(stream, info.fLookTable, info.fLookTableSize));
  // An odd count cannot be pairs of coordinates, so such a curve is skipped and the current one
  // stays.
  if (info.fToneCurve.fCount % 2 == 0) SetToneCurve(ReadToneCurve(stream, info.fToneCurve));

  SetHueSatMapEncoding(info.fHueSatMapEncoding);
  SetLookTableEncoding(info.fLookTableEncoding);
  SetDefaultBlackRender(info.fDefaultBlackRender);
  SetBaselineExposureOffset(info.fBaselineExposureOffset.As_real64());
}

// Turns every standard exception into false. One raised midway through Parse leaves the fields set
// so far, so do not use the profile after a failure.
bool dng_camera_profile::ParseExtended(dng_stream& stream) {
  try {
    dng_camera_profile_info info;
    if (!info.ParseExtended(stream)) return false;
    Parse(stream, info);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool dng_camera_profile::IsValid(uint32_t channels) const {
  // One channel needs no matrices. The second calibration may be wholly empty, since its checks
  // pass an empty matrix.
  return channels == 1 || (ColorMatrix1().NotEmpty() && IsValidCalibration(fCalibration[0], channels) &&
                           IsValidCalibration(fCalibration[1], channels));
}

bool dng_camera_profile::IsLegalToEmbed() const {
  return fEmbedPolicy == kEmbedAllowCopying || fEmbedPolicy == kEmbedIfUsed || fEmbedPolicy == kEmbedNoRestrictions;
}

bool dng_camera_profile::EqualData(const dng_camera_profile& other) const {
  return fCalibration == other.fCalibration && fHueSatDeltas == other.fHueSatDeltas &&
         fHueSatMapEncoding == other.fHueSatMapEncoding && fLookTable == other.fLookTable &&
         fLookTableEncoding == other.fLookTableEncoding && fDefaultBlackRender == other.fDefaultBlackRender &&
         fToneCurve == other.fToneCurve &&
         fBaselineExposureOffset.As_real64() == other.fBaselineExposureOffset.As_real64() &&
         fProfileCalibrationSignature == other.fProfileCalibrationSignature;
}

dng_fingerprint dng_camera_profile::Fingerprint() const {
  // A null value means not yet computed. Two threads may both compute it, but they store the same
  // result.
  if (fFingerprint.Load().IsNull()) CalculateFingerprint();
  return fFingerprint.Load();
}

void dng_camera_profile::CalculateFingerprint() const {
  dng_md5_printer_stream stream;
  if (HasColorMatrix1()) FingerprintProfile(stream, *this);
  fFingerprint.Store(stream.Result());
}

void dng_camera_profile::SetFourColorBayer() {
  // Also stops a second call, as the colour matrix then has four rows.
  Require(IsValid(3));
  // Known by its four colours from now on, as a profile made with them is.
  SetFingerprint({});
  for (CameraCalibration& calibration : fCalibration) {
    if (const dng_matrix m = calibration.fColorMatrix; m.NotEmpty()) {
      calibration.fColorMatrix = dng_matrix_4by3(m[0][0], m[0][1], m[0][2],  //
                                                 m[1][0], m[1][1], m[1][2],  //
                                                 m[2][0], m[2][1], m[2][2],  //
                                                 m[1][0], m[1][1], m[1][2]);
    }
    // These were made for three channels and would fail IsValid for four.
    calibration.fForwardMatrix.Clear();
    calibration.fReductionMatrix.Clear();
  }
}

std::unique_ptr<dng_hue_sat_map> dng_camera_profile::HueSatMapForWhite(const dng_xy_coord& white) const {
  if (!HueSatDeltas1().IsValid()) return nullptr;
  const double t1 = IlluminantToTemperature(CalibrationIlluminant1());
  const double t2 = IlluminantToTemperature(CalibrationIlluminant2());
  if (!HueSatDeltas2().IsValid() || t1 <= 0 || t2 <= 0 || t1 == t2) {
    return std::make_unique<dng_hue_sat_map>(HueSatDeltas1());
  }
  // LowTemperatureWeight needs low below high, so the temperatures are swapped and the weight
  // turned round when the first is the higher. With t1 = 6500, t2 = 2850 and a white at 2850,
  // weight1 is 1 - 1 = 0, which leaves the second table alone.
  const double weight1 = t1 < t2 ? LowTemperatureWeight(white, t1, t2) : 1 - LowTemperatureWeight(white, t2, t1);
  return std::make_unique<dng_hue_sat_map>(dng_hue_sat_map::Interpolate(HueSatDeltas1(), HueSatDeltas2(), weight1));
}

void dng_camera_profile::NormalizeColorMatrix(dng_matrix& matrix) {
  if (matrix.IsEmpty()) return;
  // One that is nearly right is left alone, so that reading and writing do not make it drift.
  const double peak = (matrix * PCStoXYZ()).MaxEntry();
  // A peak of 0.5 doubles the matrix, while one of 1.005 changes nothing; the rounding follows
  // either way.
  if (peak > 0 && (peak < 0.99 || peak > 1.01)) matrix.Scale(1 / peak);
  matrix.RoundToFactor(kMatrixDenominator);
}

void dng_camera_profile::NormalizeForwardMatrix(dng_matrix& matrix) {
  // Each row is divided by its sum and multiplied by the white's entry: a Y row that sums to 0.8
  // is scaled by 1 / 0.8 = 1.25, as the white's Y is 1.
  if (matrix.NotEmpty()) matrix = PCStoXYZ().AsDiagonal() * Invert(RowSums(matrix).AsDiagonal()) * matrix;
}

dng_matrix dng_camera_profile::Normalized(dng_matrix matrix) {
  NormalizeColorMatrix(matrix);
  return matrix;
}

dng_matrix dng_camera_profile::Rounded(dng_matrix matrix) {
  matrix.RoundToFactor(kMatrixDenominator);
  return matrix;
}

double IlluminantToTemperature(uint32_t lightSource) {
  switch (lightSource) {
    case kLightTungsten:
    case kLightStandardA: return 2850;
    case kLightWarmWhiteFluorescent: return 2925;
    case kLightStudioTungsten: return 3200;
    case kLightWhiteFluorescent: return 3525;
    case kLightFluorescent:
    case kLightCoolWhiteFluorescent: return 4150;
    case kLightD50: return 5000;
    case kLightDayWhiteFluorescent: return 5050;
    case kLightDaylight:
    case kLightFlash:
    case kLightFineWeather:
    case kLightStandardB:
    case kLightD55: return 5500;
    case kLightDaylightFluorescent: return 6400;
    case kLightCloudy:
    case kLightStandardC:
    case kLightD65: return 6500;
    case kLightShade:
    case kLightD75: return 7500;
    // Stands for no known temperature; HueSatMapForWhite then uses the first table alone.
    default: return 0;
  }
}

double LowTemperatureWeight(const dng_xy_coord& white, double low, double high) {
  const double temperature = XYToTemperatureTint(white).temperature;
  if (temperature <= low) return 1;
  if (temperature >= high) return 0;
  // Linear in 1 / temperature: between 2850 and 6500, a white at 4000 gets about 0.49, where a
  // scale linear in temperature would give 0.68.
  return (1 / temperature - 1 / high) / (1 / low - 1 / high);
}

HueSatMapEncodingTables BuildHueSatMapEncodingTable(uint32_t encoding, bool subSample) {
  // Any other encoding gives an empty pair. For sRGB the first table encodes and the second
  // decodes.
  if (encoding != kTableEncodingSRGB) return {};
  const dng_1d_function& gamma = dng_space_sRGB::Get().GammaFunction();
  return {Tabulate(gamma, subSample), Tabulate(dng_1d_inverse(gamma), subSample)};
}
