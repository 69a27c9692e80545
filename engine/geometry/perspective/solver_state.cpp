/*
 * Builds fresh parameter blocks for the solver and copies the caller's inputs from the state into
 * them. The image must already have its working size, because the default centre is taken from it,
 * and `longSide` must not be zero.
 */
#include "geometry/perspective/solver_state.h"

namespace trla {

void MakeSolverParams(TrulineData& state, double longSide) {
  const double d = longSide;
  state.lsd_param = std::make_shared<LSDParam>();
  state.vps_param = std::make_shared<VPSParam>();
  state.calib_param = std::make_shared<CalibParam>();
  state.homo_param = std::make_shared<HomoParam>();
  // These weights shrink with the square of the size: a long side of 1000 gives 0.004^2 =
  // 0.000016.
  state.calib_param->center_weight = (4 / d) * (4 / d);
  state.homo_param->w_f = (1 / d) * (1 / d);
  state.homo_param->w_a = (2 / d) * (2 / d);

  if (state.center_known == 0) {
    state.center_x = state.image.width / 2.0;
    state.center_y = state.image.height / 2.0;
    // Stored in the state too, so a later call keeps this centre even if the image has changed
    // size.
    state.center_known = 1.0;
  }
  state.lsd_param->border = state.lsd_border;
  state.calib_param->focal = state.focal;
  state.calib_param->center_x = state.center_x;
  state.calib_param->center_y = state.center_y;
  state.calib_param->center_known = state.center_known;
  const auto& [rdiffX, rdiffY, wc, ws] = state.homography_settings;
  state.homo_param->l_rdiff_x = rdiffX;
  state.homo_param->l_rdiff_y = rdiffY;
  state.homo_param->w_c = wc;
  state.homo_param->w_s = ws;
}

}  // namespace trla
