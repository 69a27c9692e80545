/*
 * Decides whether a negative is saved as linear DNG by comparing the target engine's version with
 * the oldest one able to demosaic it.
 */
#include "foundation/host/engine_host.h"
#include "negative/negative.h"
#include "negative/sensor/fuji_models.h"
#include "negative/sensor/mosaic_info.h"

namespace {

/// The oldest raw engine that can demosaic this negative, as a packed version.
uint32_t FirstEngineToDemosaic(const dng_negative& negative) {
  constexpr dng_point kXTransPatternSize(6, 6);

  const dng_mosaic_info* mosaic = negative.GetMosaicInfo();
  if (mosaic && mosaic->fCFAPatternSize == kXTransPatternSize) return 0x07010000;
  // These are the layouts staggered both ways.
  if (mosaic && mosaic->fCFALayout >= kCFALayoutStaggeredE) return 0x05040000;
  return FujiSensorOf(negative.ModelName()).fFirstEngineToDemosaic;
}

}  // namespace

bool zv_host::SaveLinearDNG(const dng_negative& negative) const {
  // Version 0 names no target, so the base class decides.
  if (fCompatibilityVersion == 0) return dng_host::SaveLinearDNG(negative);
  return fCompatibilityVersion < FirstEngineToDemosaic(negative);
}
