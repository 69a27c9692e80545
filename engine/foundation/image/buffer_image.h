#pragma once

#include "foundation/core/errors.h"
#include "foundation/image/image.h"

/// An image over pixels that someone else holds, which must outlive it. Its bounds are those of the buffer.
class zv_buffer_image final : public dng_image {
 public:
  explicit zv_buffer_image(const dng_pixel_buffer& buffer)
      : dng_image(buffer.Area(), buffer.Planes(), buffer.fPixelType), fBuffer(buffer) {}

  void AcquireTileBuffer(dng_tile_buffer& buffer, const dng_rect& area, bool dirty) const override {
    Require(fBounds.Contains(area), "Outside the buffer's pixels");
    buffer.Describe(fBuffer.View(area));
    buffer.fDirty = dirty;
  }

 private:
  dng_pixel_buffer fBuffer;
};
