/*
 * Picks the white-balance scale for a picture and works out its as-shot white under a given
 * profile.
 */
#include "settings/adjust/engine_color_spec.h"

#include "negative/engine_negative.h"

zv_color_spec::zv_color_spec(const dng_negative& negative, const dng_camera_profile* profile)
    : dng_color_spec(negative, profile),
      fScale(negative.IsSceneReferred() ? WhiteBalanceScale::kAbsolute : WhiteBalanceScale::kRelative) {}

dng_xy_coord zv_negative::AsShotWhiteXYForProfile(const dng_camera_profile_id& id) const {
  constexpr dng_xy_coord kDaylight = {0.3324, 0.3474};
  if (!IsColor()) return D50_xy();
  // A recorded white wins over the neutral, which needs the profile to become a white.
  if (HasCameraWhiteXY()) return CameraWhiteXY();
  if (!HasCameraNeutral()) return kDaylight;
  return zv_color_spec(*this, ProfileByID(id)).SnappedWhiteForNeutral(CameraNeutral());
}
