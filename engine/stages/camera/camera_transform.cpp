/*
 * Works out the numbers with which the camera kernels balance, clip, convert and expose a pixel,
 * in fixed point and in float. Channels are sorted by falling multiplier, and the multipliers, the
 * matrix columns and, through Sorted, the planes all follow that order. The constructor also
 * writes the shadow tint and the split into the caller's exposure parameters, and then reads the
 * scale for the global kernels back from them.
 */
#include "stages/camera/camera_transform.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "foundation/color/color_space.h"
#include "negative/engine_negative.h"
#include "negative/profiles/calibration_adjustment.h"
#include "negative/profiles/color_spec.h"
#include "settings/adjust/adjust_params.h"
#include "stages/tone/exposure_params.h"

namespace {

constexpr double kUnitMultiplier = 4096;
constexpr double kUnitExposure = 32768;

dng_matrix CalibrationMatrix(const zv_adjust_params& adjust) {
  using enum Setting;
  const auto value = [&](Setting id) { return adjust.ValueOrNeutral(id); };
  return MakeCalibrationAdjustmentMatrix({value(kRedHue), value(kRedSaturation), value(kGreenHue),
                                          value(kGreenSaturation), value(kBlueHue), value(kBlueSaturation)});
}

/// The slider stands for an error in the sensor's black level; this is what it does to red, green and blue.
std::array<double, 3> ShadowTint(const zv_negative& negative, const zv_adjust_params& adjust,
                                 const dng_matrix& cameraToRGB) {
  constexpr double kLevelPerStep = -0.0002;
  dng_vector error(negative.ColorChannels());
  for (uint32_t i = 0; i < error.Count(); ++i) error[i] = negative.AnalogBalance(i);
  // The largest entry is set by the slider and the others keep their proportion to it: at 50,
  // balances of 2, 1 and 1.5 give -0.01, -0.005 and -0.0075.
  error.Scale(adjust.ValueOrNeutral(Setting::kShadowTint) * kLevelPerStep / error.MaxEntry());

  const dng_vector rgb = cameraToRGB * error;
  const double lowest = rgb.MinEntry();
  // Measured from the lowest channel, which itself gets 0, so no offset is negative. With the
  // slider at 0 all three are 0.
  const auto offset = [&](uint32_t i) { return Clamp01((rgb[i] - lowest) / (1 - lowest)); };
  return {offset(0), offset(1), offset(2)};
}

/// The most fraction bits that leave every sum of a row within range.
int32_t MatrixShift(const dng_matrix& matrix) {
  constexpr int32_t kMaxShift = 13;
  constexpr double kLargestRowSum = 16000;
  double largest = 0;
  for (uint32_t row = 0; row < matrix.Rows(); ++row) {
    double positive = 0, negative = 0;
    // Summed apart, since inputs between 0 and 1 can bring out the positive or the negative
    // coefficients alone.
    for (uint32_t col = 0; col < matrix.Cols(); ++col) (matrix[row][col] > 0 ? positive : negative) += matrix[row][col];
    largest = std::max({largest, positive, -negative});
  }
  // A largest sum of 1.5 gets all 13 bits, as 1.5 * 8192 is 12288. A sum of 2.5 stops at 12,
  // because 20480 would be too much.
  int32_t shift = 1;
  while (shift < kMaxShift && std::ldexp(largest, shift + 1) < kLargestRowSum) ++shift;
  return shift;
}

}  // namespace

template <size_t kChannels>
zv_camera_transform<kChannels>::zv_camera_transform(const zv_negative& negative, const dng_color_spec& spec,
                                                    const zv_adjust_params& adjust, zv_exposure_params& exposure,
                                                    CameraStage stage) {
  std::array<uint16_t, kChannels> multipliers;
  for (size_t i = 0; i < kChannels; ++i) multipliers[i] = RoundTo<uint16_t>(kUnitMultiplier / spec.CameraWhite()[i]);
  std::iota(fOrder.begin(), fOrder.end(), 0);
  // Multipliers of 8192, 4096 and 6144 give the order 0, 2, 1. Equal ones keep the order of their
  // channels.
  std::stable_sort(fOrder.begin(), fOrder.end(),
                   [&](uint32_t a, uint32_t b) { return multipliers[a] > multipliers[b]; });
  // The last channel in the order, with the smallest multiplier, is given no number here.
  for (size_t k = 0; k + 1 < kChannels; ++k) {
    fFixed.fWhiteBalance[k] = multipliers[fOrder[k]];
    fFloat.fWhiteBalance[k] = static_cast<float>(multipliers[fOrder[k]] / kUnitMultiplier);
  }

  const dng_matrix cameraToRGB =
      CalibrationMatrix(adjust) * dng_space_ProPhoto::Get().MatrixFromPCS() * spec.CameraToXYZD50();
  // This matrix takes balanced colours, so the white on the diagonal first undoes the balance: 1,
  // 1, 1 lands where the camera's white would.
  dng_matrix balancedToRGB = cameraToRGB * spec.CameraWhite().AsDiagonal();
  fFixed.fMatrix.fShift = MatrixShift(balancedToRGB);
  const double unit = 1 << fFixed.fMatrix.fShift;
  // Rounded before either form is stored: with 13 bits, a coefficient of 0.3 becomes 2458 / 8192
  // in both.
  balancedToRGB.Round(unit);
  for (uint32_t row = 0; row < 3; ++row) {
    for (size_t k = 0; k < kChannels; ++k) {
      fFixed.fMatrix.fRows[row][k] = RoundTo<int32_t>(balancedToRGB[row][fOrder[k]] * unit);
      fFloat.fMatrix[row][k] = static_cast<float>(balancedToRGB[row][fOrder[k]]);
    }
  }

  exposure.fShadowTint = ShadowTint(negative, adjust, cameraToRGB);
  // Has to be reset before SetExposure, and is read again only after it.
  exposure.fLinearScale = 1;
  const bool is2012 = IsProcessVersion2012OrLater(adjust.fProcessVersion);
  const double fullHeadroom = std::log2(fFloat.fWhiteBalance[0]);
  // A largest multiplier of 3 asks for log2(3), about 1.58 stops. Three channels under the 2012
  // process get all of it, and other cases at most one stop.
  const double headroom = is2012 && kChannels == 3 ? fullHeadroom : std::min(fullHeadroom, 1.0);
  // The local kernels make room for the headroom by darkening, which the exposure stage must make up for.
  const bool isLocal = stage == CameraStage::kLocal;
  exposure.SetExposure(headroom, isLocal || kChannels == 3 ? headroom : 0);
  fFixed.fExposure = RoundTo<uint32_t>(exposure.fLinearScale * kUnitExposure);
  // For the local kernels this is the darkening itself, 1/3 in the case of 1.58 stops.
  fFloat.fExposure = static_cast<float>(isLocal ? std::exp2(-headroom) : fFixed.fExposure / kUnitExposure);

  // Never below about half of the scale: a limit of 0.4 would be 26214 and is raised to 32768.
  fFixed.fClip = std::max<uint32_t>(RoundTo<uint16_t>(negative.LinearResponseLimit() * UINT16_MAX), 32768);
  fFloat.fClip = static_cast<float>(fFixed.fClip) / UINT16_MAX;
}

template <size_t kChannels>
bool zv_camera_transform<kChannels>::IsIdentity() const {
  // Exact comparisons will do, because rounding has already removed deviations of less than half a
  // fixed-point step. The columns are stored in sorted order, hence the look into fOrder.
  if (kChannels != 3 || fFloat.fWhiteBalance[0] != 1) return false;
  for (size_t row = 0; row < 3; ++row) {
    for (size_t k = 0; k < kChannels; ++k) {
      if (fFloat.fMatrix[row][k] != (fOrder[k] == row ? 1.0f : 0.0f)) return false;
    }
  }
  return true;
}

// The constructor and IsIdentity are defined here and not in the header, so each channel count
// used elsewhere needs its instantiation.
template struct zv_camera_transform<3>;
template struct zv_camera_transform<4>;
