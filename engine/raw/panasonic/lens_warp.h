#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "foundation/core/rect.h"
#include "negative/tiff/engine_shared.h"

class dng_exif;
class zv_negative;

/// The lens records of a Panasonic file, as the warp reads them.
struct zv_panasonic_lens {
  struct Distortion {
    uint16_t fScale = 0;
    std::array<int16_t, 4> fTerms{};
  };
  struct LateralColor {
    std::array<uint16_t, 3> fRadii{};
    uint16_t fLargest = 0;
    std::array<int16_t, 4> fFirst{};
    std::array<int16_t, 4> fSecond{};
  };
  std::optional<Distortion> fDistortion;
  std::optional<LateralColor> fLateralColor;

  /// Whether there is anything to correct.
  bool Corrects() const {
    return (fDistortion && fDistortion->fScale != 0) || (fLateralColor && fLateralColor->fLargest != 0);
  }
};

/// The DMC-LX3's lateral colour at the focal length of the shot, from the camera's measurements by 35 mm focal
/// length. None when the file gives no focal length.
std::optional<zv_panasonic_lens::LateralColor> PanasonicLX3LateralColor(const dng_exif& exif);

/// Appends a rectilinear warp fitted to the lens records, about the centre of `border`, to opcode list 3.
void ApplyPanasonicLensWarp(const zv_panasonic_lens& lens, const zv_edges& border, const dng_rect& trim,
                            zv_negative& negative);
