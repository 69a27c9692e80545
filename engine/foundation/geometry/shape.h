#pragma once

#include <cstdint>

#include "foundation/core/rect.h"
#include "foundation/image/plane_view.h"

/// Which pixels a spot covers, and how strongly. A pixel is sampled at its centre. Every view starts at the top-left
/// pixel of `area`; feathers run from 0 (hard) to 1. One shape may be rendered by many threads at once.
class zv_shape {
 public:
  virtual ~zv_shape() = default;

  virtual dng_rect_real64 Bounds() const = 0;
  /// Rounded outward, and held within a range whose width cannot overflow.
  dng_rect IntegerBounds() const;

  /// 255 inside, 0 outside.
  virtual void RenderMaskBinary8(PlaneView<uint8_t> mask, const dng_rect& area) const = 0;
  /// The binary mask, unless the shape can be feathered.
  virtual void RenderMask8(PlaneView<uint8_t> mask, const dng_rect& area, float feather) const;
  virtual void RenderMask32(PlaneView<float> mask, const dng_rect& area, float feather) const = 0;

  /// Blends the source into the destination through the feathered mask.
  virtual void RetouchClone32(StackView<const float> source, StackView<float> destination, uint32_t planes,
                              const dng_rect& area, float opacity, float feather) const = 0;
};
