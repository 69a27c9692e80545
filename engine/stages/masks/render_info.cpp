/*
 * Takes mask coordinates to those of one render through a warp mapping that the constructor builds
 * once, and derives two digests from that mapping, the picture and the settings. The render digest
 * is chained onto the geometry digest, so whatever changes the first changes the second as well.
 */
#include "stages/masks/render_info.h"

#include "geometry/warp/warp_mapping.h"
#include "negative/engine_negative.h"
#include "render/cache/key.h"
#include "render/context/level_geometry.h"
#include "settings/digests/settings_digest.h"
#include "settings/params.h"

zv_local_correction_render_info::zv_local_correction_render_info(const zv_negative& negative, const zv_params* params,
                                                                 const zv_level_geometry& level)
    : fMapping(std::make_unique<zv_warp_mapping>(negative, params, level, true)) {
  fGeometryDigest = CacheKey(fMapping->Fingerprint(), fMapping->ImageBounds(), fMapping->Aspect(),
                             fMapping->Anisotropy(), fMapping->DstArea());
  // What a mask reads of the picture is settled by its identity; the geometry and the settings below add the rest.
  fRenderDigest = CacheKey(fGeometryDigest, negative.UniqueID());
  // Without settings the digest rests on the geometry and the picture alone.
  if (params) {
    const zv_adjust_params& adjust = params->fAdjust;
    fRenderDigest = CacheKey(fRenderDigest, adjust.fOpenEye.Fingerprint(), ColorMaskSettingsDigest(adjust));
  }
}

zv_local_correction_render_info::~zv_local_correction_render_info() = default;

dng_point_real64 zv_local_correction_render_info::MapPoint(dng_point_real64 point) const {
  return fMapping->MapPoint(point);
}

// The dab goes in as a circle and comes out as an ellipse, which DabBounds then encloses in whole
// pixels.
zv_ellipse zv_local_correction_render_info::MapDab(dng_point_real64 center, double radius) const {
  return fMapping->MapEllipse({center, radius});
}

dng_fingerprint ColorMaskSettingsDigest(const zv_adjust_params& adjust) {
  dng_md5_printer printer;
  printer.Process(adjust.fRetouch.Fingerprint());
  WriteProcessVersionDigest(printer, adjust.fProcessVersion);
  // For earlier process versions the noise settings stay out, so changing them there leaves the
  // digest as it was.
  if (IsProcessVersion2017OrLater(adjust.fProcessVersion)) {
    using enum Setting;
    for (const Setting id : {kLuminanceSmoothing, kLuminanceNoiseReductionDetail, kLuminanceNoiseReductionContrast,
                             kColorNoiseReduction, kColorNoiseReductionDetail, kColorNoiseReductionSmoothness}) {
      printer.ProcessValues(adjust[id]);
    }
  }
  return printer.Result();
}
