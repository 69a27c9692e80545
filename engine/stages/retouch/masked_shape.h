#pragma once

#include "foundation/geometry/shape.h"
#include "settings/masks/mask_ref.h"
#include "stages/masks/render_info.h"

class dng_memory_allocator;

/// The shape of a spot that was painted with a brush. Only strokes count toward its bounds.
class zv_masked_shape final : public zv_shape {
 public:
  zv_masked_shape(const zv_negative& negative, zv_mask_list masks, dng_memory_allocator& allocator, uint32_t level);

  dng_rect_real64 Bounds() const override { return fBounds; }

  /// In both 8-bit masks, a pixel with any coverage at all is above 0.
  void RenderMaskBinary8(PlaneView<uint8_t> mask, const dng_rect& area) const override;
  void RenderMask8(PlaneView<uint8_t> mask, const dng_rect& area, float feather) const override;
  void RenderMask32(PlaneView<float> mask, const dng_rect& area, float feather) const override;
  void RetouchClone32(StackView<const float> source, StackView<float> destination, uint32_t planes,
                      const dng_rect& area, float opacity, float feather) const override;

 private:
  /// Calls `use` with the masks' coverage of the area.
  void WithCoverage(const zv_mask_list& masks, const dng_rect& area, auto use) const;

  zv_local_correction_render_info fRenderInfo;
  zv_mask_list fMasks;
  dng_rect fBounds;
  dng_memory_allocator& fAllocator;
};
