#include "stages/detail/legacy_detail.h"

#include "negative/engine_negative.h"
#include "settings/params.h"

bool LegacyNoiseReductionApplies(bool fullSize, const zv_negative& negative, const zv_params& params) {
  return fullSize && IsBeforeProcessVersion57(params.fAdjust.fProcessVersion) && !negative.Facts().fReducedResolution;
}

bool LegacySharpeningApplies(bool fullSize, const zv_params& params) {
  return fullSize && IsBeforeProcessVersion57(params.fAdjust.fProcessVersion) &&
         (params.fView.HasSharpenPreview() || params[Setting::kSharpness] != 0);
}
