#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "foundation/core/fingerprint.h"
#include "foundation/core/rect.h"
#include "foundation/math/matrix.h"
#include "settings/output/view_options.h"
#include "stages/noise/noise_curves.h"

class zv_host;
struct zv_level_geometry;
struct zv_params;

/// All the numbers of one render's noise reduction. When neither kind is to be reduced, only the first group is set.
struct zv_denoise_params {
  /// One value for each level of the luminance pyramid, the finest first.
  using PerLevel = std::array<float, 4>;

  /// Planes Y, Cr and Cb.
  struct YCCMatrices {
    dng_matrix fForward;
    dng_matrix fInverse;
  };

  /// `noiseScale` is the gain that the pixels have had; the offsets are their black before and after flattening.
  zv_denoise_params(zv_host& host, const zv_negative& negative, const zv_params& params,
                    const zv_level_geometry& geometry, double noiseScale, double inputOffset, double outputOffset);

  /// `blend` takes the weights of the luminance from those of ProPhoto RGB, at 0, to those of video or of the camera.
  static YCCMatrices MakeDefaultYCCMatrix(double blend);
  static YCCMatrices MakeOptimizedYCCMatrix(zv_host& host, const zv_negative& negative, const zv_params& params,
                                            double blend);

  dng_fingerprint Fingerprint() const;

  double fLuminanceAmount;
  double fColorAmount;
  double fLumaWeightBlend = 1;
  dng_rect fLevelBounds;  ///< Of the full image.
  /// The output over the stages' grid, the full image over the camera's picture, and that grid over the full image.
  double fOutputScale;
  double fRawScale;
  double fLevelScale;
  RenderQuality fRenderMode;
  bool fFullQuality;
  double fNoiseScale;
  bool fGrayPreview;
  double fInputOffset;
  double fOutputOffset;
  bool fUsesLocalNoise;
  dng_fingerprint fLocalNoiseDigest;
  bool fReduceLuminance = false;
  bool fReduceColor = false;

  dng_noise_profile fNoiseProfile;
  dng_noise_function fNoiseFunction;  ///< Of the noisiest plane.
  std::optional<zv_flatten_raw_noise_curve> fFlattenCurve;
  std::optional<zv_flatten_raw_noise_curve> fFlattenCurveFloored;  ///< With a limit to its slope at black.
  dng_matrix fToYCC;
  dng_matrix fFromYCC;

  // Luminance, in 16-bit levels.
  PerLevel fLumStrongEdge{};
  PerLevel fLumWeakEdge{};
  PerLevel fLumRangeCoef{};
  PerLevel fLumSmoothing{};
  bool fFastLuminance = false;

  // The bilateral filter of the colours, with white at 1.
  double fColorRadius = 0;
  uint32_t fColorKernelRadius = 0;
  double fColorThreshold = 0;
  double fColorDetail = 1;
  double fSpatialCoef = 1;
  double fRangeCoefY = 1;
  double fRangeCoefCr = 1;
  double fRangeCoefCb = 1;

  // The removal of coloured speckles, in 16-bit levels.
  int32_t fRankLevel = 0;  ///< 256 to 1024, which is the median; 0 for none.
  double fHighPassThresholdCr = 0;
  double fHighPassThresholdCb = 0;
  double fHighPassCoefCr = 0;
  double fHighPassCoefCb = 0;

 private:
  bool IsTooFaintToShow(bool isFullSize) const;
  void SetColorRadius(double fullSizeRadius);
  void SetColorRange(double threshold, const dng_vector& planeNoise);
  void SetSpeckleRemoval(double detail, const dng_vector& planeNoise);
  void SetLuminanceLevels(double threshold, double contrast);
};
