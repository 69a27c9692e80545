/*
 * Works out how a camera's channels relate to XYZ under a chosen white. The constructor merges the
 * negative's calibration with the profile's matrices for one or two lights, ordered by
 * temperature, and FindXYZtoCamera blends them for a white. SetWhite stores the transforms that
 * follow from that blend. WhiteForNeutral goes the other way, from a camera neutral to a white,
 * and leaves the stored state alone, so its result can be handed to SetWhite.
 */
#include "negative/profiles/color_spec.h"

#include <cmath>
#include <utility>

#include "negative/negative.h"
#include "negative/profiles/camera_profile.h"

namespace {

/// Where one of the two is missing, the other serves for every weight.
dng_matrix Blend(const dng_matrix& a, const dng_matrix& b, double weightOfA) {
  // When both are empty the result is empty too, which SetWhite takes to mean that there is no
  // forward matrix. A weight of 0.25 gives a quarter of a and three quarters of b.
  if (b.IsEmpty() || (weightOfA >= 1 && a.NotEmpty())) return a;
  if (a.IsEmpty() || weightOfA <= 0) return b;
  return weightOfA * a + (1 - weightOfA) * b;
}

dng_color_spec::Matrices Combine(const CameraCalibration& model, const dng_matrix& individual,
                                 const dng_matrix& analogBalance) {
  const uint32_t channels = analogBalance.Rows();
  // An empty matrix fails this test as well, which is how the constructor asks for no individual
  // calibration.
  const bool fits = individual.Rows() == channels && individual.Cols() == channels;
  const dng_matrix calibration = fits ? individual : dng_matrix::Identity(channels);
  dng_matrix forward = model.fForwardMatrix;
  dng_camera_profile::NormalizeForwardMatrix(forward);
  // The product applies from right to left: XYZ to the reference camera, then to this individual
  // camera, then the analog balance.
  return {analogBalance * calibration * model.fColorMatrix, forward, model.fReductionMatrix, calibration};
}

}  // namespace

dng_matrix_3by3 MapWhiteMatrix(const dng_xy_coord& from, const dng_xy_coord& to) {
  constexpr double kMaxGain = 10;
  const dng_matrix_3by3 toCones(0.8951, 0.2664, -0.1614,  //
                                -0.7502, 1.7135, 0.0367,  //
                                0.0389, -0.0685, 1.0296);
  const dng_vector source = toCones * XYtoXYZ(from);
  const dng_vector target = toCones * XYtoXYZ(to);
  dng_matrix_3by3 gains;
  for (uint32_t i = 0; i < 3; ++i) {
    // Gains stay between 0.1 and 10, so a cone response of 0.05 that should become 1 is multiplied
    // by 10, not 20. A source that is not positive cannot be divided by and takes the upper limit.
    gains[i][i] = source[i] > 0 ? Clamp(target[i] / source[i], 1 / kMaxGain, kMaxGain) : kMaxGain;
  }
  return Invert(toCones) * gains * toCones;
}

dng_color_spec::dng_color_spec(const dng_negative& negative, const dng_camera_profile* profile)
    : fChannels(negative.ColorChannels()) {
  if (fChannels == 1) return;
  RequireFormat(profile && profile->IsValid(fChannels), "No camera profile suits the negative");
  Require(!profile->WasStubbed(), "Using stubbed profile");

  fAnalogBalance = dng_matrix(fChannels, fChannels);
  for (uint32_t i = 0; i < fChannels; ++i) fAnalogBalance[i][i] = negative.AnalogBalance(i);

  // The camera's own calibration is relative to one maker's reference camera, and is wrong for another's profile.
  const bool calibrated = negative.CameraCalibrationSignature() == profile->ProfileCalibrationSignature();
  const auto combine = [&](size_t index, const dng_matrix& individual) {
    return Combine(profile->Calibrations()[index], calibrated ? individual : dng_matrix(), fAnalogBalance);
  };

  const double t1 = IlluminantToTemperature(profile->CalibrationIlluminant1());
  const double t2 = IlluminantToTemperature(profile->CalibrationIlluminant2());
  // Blending needs two known and different temperatures, since equal ones leave no range to
  // interpolate over. Otherwise the first calibration serves alone.
  if (profile->HasColorMatrix2() && t1 > 0 && t2 > 0 && t1 != t2) {
    fTemperature = {std::min(t1, t2), std::max(t1, t2)};
    fMatrices = {combine(0, negative.CameraCalibration1()), combine(1, negative.CameraCalibration2())};
    // The temperatures were sorted above, so the matrices must follow: lights of 6500 K and 2850 K
    // are stored as 2850 and 6500, with the second calibration in front.
    if (t1 > t2) std::swap(fMatrices[0], fMatrices[1]);
  } else {
    // Both slots hold the same matrices, so the weight makes no difference and the temperature is
    // only a filler.
    fTemperature.fill(IlluminantToTemperature(kLightD50));
    fMatrices.fill(combine(0, negative.CameraCalibration1()));
  }
}

dng_color_spec::Matrices dng_color_spec::FindXYZtoCamera(const dng_xy_coord& white) const {
  const double weight = LowTemperatureWeight(white, fTemperature[0], fTemperature[1]);
  const auto& [low, high] = fMatrices;
  return {Blend(low.fXYZtoCamera, high.fXYZtoCamera, weight), Blend(low.fForward, high.fForward, weight),
          Blend(low.fReduction, high.fReduction, weight), Blend(low.fCalibration, high.fCalibration, weight)};
}

void dng_color_spec::SetWhite(const dng_xy_coord& white) {
  fWhiteXY = white;
  if (fChannels == 1) {
    fCameraWhite.SetIdentity(1);
    fCameraToPCS = PCStoXYZ().AsColumn();
    return;
  }

  constexpr double kMinResponse = 0.001;
  const Matrices m = FindXYZtoCamera(white);
  fCameraWhite = m.fXYZtoCamera * XYtoXYZ(white);
  const double peak = fCameraWhite.MaxEntry();
  // Responses of 0.5, 2 and 1 become 0.25, 1 and 0.5. The lower limit keeps a channel that hardly
  // sees the white from being zero or negative, as the forward path below divides by a white
  // derived from this one.
  for (double& response : fCameraWhite) response = Clamp(response / peak, kMinResponse, 1);

  fPCStoCamera = m.fXYZtoCamera * MapWhiteMatrix(D50_xy(), white);
  // Makes the largest channel exactly 1 for PCS white. This has to precede the inversion below,
  // which takes over the scale.
  fPCStoCamera.Scale(1 / (fPCStoCamera * PCStoXYZ()).MaxEntry());

  if (m.fForward.IsEmpty()) {
    fCameraToPCS = Invert(fPCStoCamera, m.fReduction);
    return;
  }
  const dng_matrix toReferenceCamera = Invert(fAnalogBalance * m.fCalibration);
  const dng_vector referenceWhite = toReferenceCamera * fCameraWhite;
  // The camera white becomes referenceWhite and, divided by itself, equal channels of 1, which the
  // normalised forward matrix maps to D50. Here the result is not simply the inverse of
  // fPCStoCamera, which still comes from the colour matrix.
  fCameraToPCS = m.fForward * Invert(referenceWhite.AsDiagonal()) * toReferenceCamera;
}

/// The matrix depends on the white that is sought, so this iterates to a fixed point.
dng_xy_coord dng_color_spec::WhiteForNeutral(const dng_vector& neutral) const {
  constexpr uint32_t kMaxPasses = 30;
  constexpr double kTolerance = 1e-7;
  dng_xy_coord last = D50_xy();
  if (fChannels == 1) return last;

  for (uint32_t pass = 1;; ++pass) {
    // Only the ratios within the neutral matter, because going to xy drops the overall scale.
    const dng_xy_coord next = XYZtoXY(Invert(FindXYZtoCamera(last).fXYZtoCamera) * neutral);
    if (std::abs(next.x - last.x) + std::abs(next.y - last.y) < kTolerance) return next;
    // What has not settled by now swings between two values.
    if (pass == kMaxPasses) return {(last.x + next.x) / 2, (last.y + next.y) / 2};
    last = next;
  }
}
