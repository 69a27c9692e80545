#pragma once

#include <array>
#include <cstdint>

#include "settings/adjust/process_version.h"
#include "stages/statistics/deferred_stats.h"
#include "stages/statistics/image_stats.h"

class zv_host;
class zv_negative;
class zv_pipe;
struct zv_adjust_params;

/// Keeps the books of one render's exposure while it is shared out among the camera stage, the exposure stage or the
/// older ramp, and the tone curve. Construct it, call `Setup`, and hand it to the camera stage, which splits it; after
/// that the other stages read it. Exposures are in stops.
struct zv_exposure_params {
  /// Floating-point pictures have the extended range of exposure, and samples above 1 that must be pinned.
  zv_exposure_params(const zv_adjust_params& adjust, bool extendedRange);
  /// For analysis, without settings.
  zv_exposure_params(double exposure, double brightness, zv_process_version version)
      : fProcessVersion(version), fExposure(exposure), fBrightness(brightness) {}

  /// Takes in what the negative contributes. A monochrome one has no camera stage, and is split at once.
  void Setup(zv_host& host, const zv_negative& negative, const zv_adjust_params& adjust);

  /// The split. `headroom` is what white balance leaves above white, and `extra` what it took that must be given back.
  void SetExposure(double headroom, double extra);

  /// Subtracts the pending black level and pins, once.
  void AppendPendingStages(zv_pipe& pipe, uint32_t planes);

  zv_process_version fProcessVersion;
  double fExposure = 0;          ///< Still to be applied.
  double fBaselineExposure = 0;  ///< The negative's own; 0 once the split has taken it in.
  double fCurveExposure = 0;     ///< The tone curve's share.
  double fHeadroomValue = 0;     ///< As given to the split.
  /// Black offsets of red, green and blue, from the camera stage.
  std::array<double, 3> fShadowTint{};

  // Before the 2012 process.

  double fBrightness = 0;
  double fLinearScale = 1;       ///< The camera stage's share, as a factor.
  double fRecovery = 0;          ///< 0..1.
  double fRecoveryExposure = 0;  ///< The recovery that was taken out of the exposure.
  double fRecoveryFill = 0;      ///< The recovery that is left to the fill-light stage.
  bool fFullHeadroom = false;    ///< The camera stage keeps all of its headroom, whatever the exposure.

  // From the 2012 process on.

  double fWhites = 0;
  double fWhitesAmount = 0;    ///< Positive where whites are reduced.
  double fHeadroomStops = 0;   ///< How far the brightest channel lies below white.
  double fLumaHeadroom = 0;    ///< The luminance of the brightest colour over its brightest channel.
  double fExtraExposure = 0;   ///< As given to the split.
  double fGainStops = 0;       ///< The exposure stage's plain gain.
  double fHighlightStops = 0;  ///< What it adds beyond the headroom, rolling the highlights off.
  double fStageExposure = 0;   ///< Those two together, less the extra exposure.

  zv_image_stats fGrayStats;
  zv_color_image_stats fColorStats;
  zv_deferred_stats fToneMappedStats;  ///< Given just before the exposure stage is appended.

  double fPendingBlack = 0;  ///< Not yet subtracted from the samples.
  bool fPendingPin = false;

 private:
  void LegacySplit(double headroom);
};

/// What the camera stage multiplies scene values by.
double CameraStageScale(const zv_negative& negative, const zv_exposure_params& exposure);

/// The gain that fits into the headroom, as a factor of at least 1.
double ExposureHeadroomScale(const zv_exposure_params& exposure);

/// The smallest difference between channels that is safe to divide by.
double MinimumSpan(const zv_negative& negative, const zv_exposure_params& exposure);
