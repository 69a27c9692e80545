#pragma once

#include "settings/params.h"
#include "stages/statistics/image_stats.h"

/// How much of the render a trial measures.
enum class TrialDepth {
  kToneMap,    ///< The light that reaches the exposure stage.
  kExposure,   ///< With exposure and whites, but without blacks.
  kToneCurve,  ///< With blacks and contrast.
  kCenter,     ///< The middle of the finished picture, again without blacks.
};

/// Tries tone settings out on a very small render, in which all else is at the negative's defaults.
class zv_tone_trial {
 public:
  /// Takes the profile and the tone map's strength from the adjustments, and starts with the tone sliders at 0.
  zv_tone_trial(zv_host& host, const zv_negative& negative, const zv_adjust_params& adjust);

  int32_t& operator[](Setting id) { return fParams[id]; }
  const zv_params& Params() const { return fParams; }

  /// Of the logarithm of the grey.
  zv_image_stats RenderStats(TrialDepth depth, const zv_image_stats_options& options = {}) const;

  zv_host& fHost;
  const zv_negative& fNegative;

 private:
  zv_params fParams;
};

inline constexpr zv_setting_run kToneSettings2012{Setting::kExposure2012, Setting::kBlacks2012};
