/*
 * Joins a picture's geometric corrections into one transform, in the order lateral CA, lens
 * profile, manual distortion, perspective. A correction that does not apply comes as null and
 * drops out of the chain, so the result is null when none applies.
 */
#include <utility>

#include "foundation/host/engine_host.h"
#include "geometry/aberration/auto_ca_warp.h"
#include "geometry/lens/profile_warp.h"
#include "geometry/warp/manual_distortion.h"
#include "geometry/warp/perspective.h"
#include "geometry/warp/warp_transform.h"
#include "negative/engine_negative.h"
#include "settings/params.h"

namespace {

/// The picture's own lateral CA, measured at most once while it is open.
struct AutoLateralCAEntry : zv_once_entry<std::shared_ptr<const zv_warp_transform>> {};

std::unique_ptr<zv_warp_transform> AutoLateralCAWarp(const zv_negative& negative, const zv_params& params) {
  if (params.fAdjust.ValueOrNeutral(Setting::kAutoLateralCA) == 0 || negative.Facts().fNoAutoLateralCA) return nullptr;
  const std::shared_ptr<const zv_warp_transform> warp = negative.RenderCaches().Once<AutoLateralCAEntry>([&] {
    zv_host host;
    return std::shared_ptr<const zv_warp_transform>(MeasureAutoLateralCA(host, negative));
  });
  // The cached warp is shared and const, while a chain owns its links and changes them in
  // PreparePixelMapping, hence a copy.
  return warp ? warp->Clone() : nullptr;
}

}  // namespace

std::unique_ptr<zv_warp_transform> zv_negative::MakeWarpTransform(const zv_params& params,
                                                                  bool suppressAutoLateralCA) const {
  std::unique_ptr<zv_warp_transform> chain;
  const auto append = [&](std::unique_ptr<zv_warp_transform> link) {
    chain = ConcatenateWarps(std::move(chain), std::move(link));
  };
  if (!suppressAutoLateralCA) append(AutoLateralCAWarp(*this, params));
  append(MakeLensProfileWarp(*this, params, suppressAutoLateralCA));
  // The pointer is taken before append moves the chain, so it shows the links gathered so far, or
  // null.
  append(MakeManualDistortionTransform(*this, params, chain.get()));
  append(MakePerspectiveTransform(*this, params));
  return chain;
}
