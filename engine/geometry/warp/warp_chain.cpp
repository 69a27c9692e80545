#include <utility>

#include "geometry/lens/profile_warp.h"
#include "geometry/warp/manual_distortion.h"
#include "geometry/warp/perspective.h"
#include "geometry/warp/warp_transform.h"
#include "negative/engine_negative.h"

std::unique_ptr<zv_warp_transform> zv_negative::MakeWarpTransform(const zv_params& params,
                                                                  bool suppressAutoLateralCA) const {
  std::unique_ptr<zv_warp_transform> chain;
  const auto append = [&](std::unique_ptr<zv_warp_transform> link) {
    chain = ConcatenateWarps(std::move(chain), std::move(link));
  };
  append(MakeLensProfileWarp(*this, params, suppressAutoLateralCA));
  append(MakeManualDistortionTransform(*this, params, chain.get()));
  append(MakePerspectiveTransform(*this, params));
  return chain;
}
