#pragma once

namespace trla {

class TrulineData;

/// Estimates, from the state's gray image, the camera that took it: the focal length and principal point (`k0`), the
/// rotation against the scene's axes (`rot0`), and the optimised new camera (`K`, `rot1`). Needs the image,
/// `max_size`, `lsd_border`, `focal`, the principal point and `calib_mode`.
void TrulineSolve(TrulineData& state);

}  // namespace trla
