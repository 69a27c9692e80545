// Turns settings into settings for one picture, and fills the caches that their render will ask for.

#include "develop/negative_preparation.h"

#include "foundation/host/engine_host.h"
#include "geometry/perspective/analysis.h"
#include "geometry/valid_area/crop_fitting.h"
#include "negative/engine_negative.h"
#include "negative/profiles/camera_profile.h"
#include "negative/profiles/color_spec.h"
#include "settings/params.h"
#include "stages/automatic/auto_values.h"
#include "stages/automatic/auto_white.h"
#include "stages/detail/clarity.h"
#include "stages/detail/local_contrast_mask.h"
#include "stages/masks/range_map.h"
#include "stages/retouch/search/source_search.h"
#include "stages/retouch/spot_cache.h"
#include "stages/tone/dehaze/dehaze.h"
#include "stages/tone/dehaze/transmission_mask.h"
#include "stages/tone/fill_light/fill_light.h"
#include "stages/tone/fill_light/fill_mask.h"
#include "stages/tone/local/tone_map.h"
#include "stages/tone/local/tone_mask.h"

namespace {

// The as-shot white and the automatic one depend on the camera profile, so the profile in `adjust`
// must be up to date before this is called.
dng_xy_coord WhiteOf(const zv_negative& negative, zv_host& host, const zv_adjust_params& adjust) {
  switch (adjust.fWhiteBalanceMode) {
    using enum WhiteBalanceMode;
    case kAuto: return GetAutoWhite(host, negative, adjust.fCameraProfile);
    case kAsShot:
    case kAsShotAlternate:
    case kUnspecified: return negative.AsShotWhiteXYForProfile(adjust.fCameraProfile);
    case kCustom: return adjust.fCustomWhite;
    default: return WhiteBalancePresetXY(adjust.fWhiteBalanceMode);
  }
}

// Takes the params by value: resolving the switches and flattening the look change this copy, and
// the caller's settings stay as they were. Both come first because the tests below read the
// adjustments they leave behind. The masks returned by the last two calls are dropped, as only the
// caches matter here.
void FillRenderCaches(zv_host& host, const zv_negative& negative, zv_params params) {
  params.fAdjust.ResolveSwitches();
  params.FlattenLook(negative);
  ComputeRetouch(host, negative, params.fAdjust.fRetouch);
  if (NeedsToneMap(params.fAdjust)) PrepareToneMask(host, negative, params);
  if (NeedsDehaze(params.fAdjust)) PrepareTransmissionMask(host, negative, params);
  if (NeedsFillLight(params.fAdjust)) PrepareFillLightCache(host, negative, params);
  if (NeedsGlobalClarity(params.fAdjust)) GetLocalContrastMask(host, negative, params);
  if (params.fView.fOutputAdjustments.fLocalContrast != 0) GetOutputLocalContrastMask(host, negative, params);
}

void ResolveWhiteBalanceFor(zv_host& host, const zv_negative& negative, zv_adjust_params& adjust) {
  adjust.SetResolvedWhitePoint(WhiteOf(negative, host, adjust));
}

// The order counts: the white is looked up for the camera profile, and the automatic values are
// resolved from params that already hold both. Without a full image the settings are left
// untouched.
void AdjustParamsFor(zv_host& host, const zv_negative& negative, zv_params& params) {
  if (!negative.FullImage()) return;
  params.UpdateCameraProfile(negative);
  ResolveWhiteBalanceFor(host, negative, params.fAdjust);
  ResolveAutoValues(host, negative, params);
}

}  // namespace

zv_params_resolvers DevelopParamsResolvers() {
  return {.fResolveWhiteBalance = ResolveWhiteBalanceFor, .fAdjustParams = AdjustParamsFor};
}

// Goes through the same WhiteOf as the resolved white point, so the two agree for equal settings.
// The caller owns the new spec.
std::unique_ptr<dng_color_spec> zv_negative::ColorSpecForParams(zv_host& host, const zv_adjust_params& adjust) const {
  auto spec = MakeColorSpec(adjust.fCameraProfile);
  spec->SetWhite(WhiteOf(*this, host, adjust));
  return spec;
}

// Searches for missing retouch sources and writes them to `params`, a step that PrepareForRender
// does not take itself.
void zv_negative::AdjustParamsWithRetouch(zv_host& host, zv_params& params) const {
  AdjustParamsFor(host, *this, params);
  if (!FullImage()) return;
  FindMissingSources(host, *this, params);
  EnsureTrulineTransforms(host, *this, params);
}

void zv_negative::PrepareForRender(zv_host& host, zv_params& params, bool forceRangeMaskStats) const {
  AdjustParamsFor(host, *this, params);
  // The crop must fit the warp that the transforms make.
  if (FullImage()) EnsureTrulineTransforms(host, *this, params);
  // Runs even without a full image, unlike the steps around it.
  ConstrainCropToImage(params.fCrop, *this, params);
  if (!FullImage()) return;
  // Must come before the caches are filled, since the map info goes into the params that
  // FillRenderCaches copies.
  if (forceRangeMaskStats || params.LocalCorrections().UsesRangeMaskVersion(RangeMaskVersion::kStoredStatistics)) {
    BuildRangeMaskMapInfo(host, *this, params.fAdjust.fRangeMaskMapInfo);
  }
  FillRenderCaches(host, *this, params);
}
