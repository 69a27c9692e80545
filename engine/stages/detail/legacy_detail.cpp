#include "stages/detail/legacy_detail.h"

#include <algorithm>
#include <cmath>

#include "negative/engine_negative.h"
#include "render/context/level_geometry.h"
#include "settings/params.h"

/// Pixels finished by another program have no sensor noise left for it, and reduced raw data is never full-size.
bool LegacyNoiseReductionApplies(bool fullSize, const zv_negative& negative, const zv_params& params) {
  const zv_negative_facts& facts = negative.Facts();
  return fullSize && IsBeforeProcessVersion57(params.fAdjust.fProcessVersion) && !facts.fAlreadyRendered &&
         !facts.fReducedResolution;
}

bool LegacySharpeningApplies(bool fullSize, const zv_params& params) {
  return fullSize && IsBeforeProcessVersion57(params.fAdjust.fProcessVersion) &&
         (params.fView.HasSharpenPreview() || params[Setting::kSharpness] != 0);
}

zv_legacy_noise_amounts LegacyNoiseAmounts(const zv_level_geometry& level, const zv_params& params) {
  const zv_negative& negative = *level.fNegative;
  if (params.fView.fFastRender || !LegacyNoiseReductionApplies(level.fFullSize, negative, params)) return {};

  // Exposure added afterwards raises the noise as a higher speed would have.
  const auto amount = [&](Setting id) { return 0.01 * params.fAdjust.ValueOrNeutral(id); };
  const double speed = std::max(negative.ISOSpeedRating() / 100.0, 1.0);
  const double gain = speed * std::exp2(std::max(amount(Setting::kExposure), 0.0));
  const double luma = amount(Setting::kLuminanceSmoothing);
  const double chroma = negative.IsColor() ? amount(Setting::kColorNoiseReduction) : 0;
  return {std::min(4 * luma, 2.0), std::min(16 * chroma, 4.0), luma, chroma,
          negative.BaselineNoise() * std::sqrt(gain)};
}
