#pragma once

#include "negative/profiles/color_spec.h"
#include "settings/adjust/white_balance.h"

/// A colour specification that knows which white-balance sliders its picture has.
class zv_color_spec final : public dng_color_spec {
 public:
  zv_color_spec(const dng_negative& negative, const dng_camera_profile* profile);

  /// The nearest white that the sliders can show, so that touching one of them does not move the other.
  dng_xy_coord SnappedWhiteForNeutral(const dng_vector& neutral) const {
    return SnapWhiteBalanceXY(WhiteForNeutral(neutral), fScale);
  }

 private:
  WhiteBalanceScale fScale;
};
