#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "kernels/color/camera.h"
#include "stages/camera/conversions.h"

class dng_color_spec;
class zv_negative;
struct zv_adjust_params;
struct zv_exposure_params;

/// The numbers of a camera stage, as its kernels take them. The floats are rounded like the integers, so that both
/// kinds of tile give the same colours.
template <size_t kChannels>
struct zv_camera_transform {
  /// Also sets the shadow tint of the exposure parameters, and splits them.
  zv_camera_transform(const zv_negative& negative, const dng_color_spec& spec, const zv_adjust_params& adjust,
                      zv_exposure_params& exposure, CameraStage stage);

  /// The planes as the kernels want them.
  template <typename T>
  PlaneSet<const T, kChannels> Sorted(StackView<T> planes) const {
    PlaneSet<const T, kChannels> sorted{.fRowStep = planes.fRowStep};
    for (size_t k = 0; k < kChannels; ++k) sorted.fData[k] = planes[fOrder[k]].fData;
    return sorted;
  }

  /// Whether the camera's colours are those of the working space already, and balanced.
  bool IsIdentity() const;

  /// The channels by falling multiplier.
  std::array<uint32_t, kChannels> fOrder;
  CameraToRGB16Params<kChannels> fFixed;
  CameraToRGB32Params<kChannels> fFloat;
};

/// The largest that 4.12 fixed point holds.
inline constexpr double kMaxWhiteBalanceMultiplier = 65535.0 / 4096;
