#pragma once

#include <memory>

#include "foundation/core/memory.h"
#include "foundation/image/image.h"

/// An image held in one block of memory, planes interleaved. Trimming and rotating move no pixels.
class dng_simple_image : public dng_image {
 public:
  dng_simple_image(const dng_rect& bounds, uint32_t planes, PixelType pixelType,
                   dng_memory_allocator& allocator = DefaultAllocator());

  /// Describes the whole image.
  dng_pixel_buffer& Buffer() { return fBuffer; }
  const dng_pixel_buffer& Buffer() const { return fBuffer; }

  std::unique_ptr<dng_image> Clone() const override;
  void SetPixelType(PixelType pixelType) override;
  void Trim(const dng_rect& area) override;
  void Rotate(const dng_orientation& orientation) override;
  void AcquireTileBuffer(dng_tile_buffer& buffer, const dng_rect& area, bool dirty) const override;

 private:
  dng_memory_allocator& fAllocator;
  std::unique_ptr<dng_memory_block> fMemory;
  dng_pixel_buffer fBuffer;
};

/// Makes `buffer` a planar description of `area`, with the planes and pixel type of `image`, over the new block that
/// is returned.
[[nodiscard]] std::unique_ptr<dng_memory_block> AllocatePixelBuffer(dng_pixel_buffer& buffer,
                                                                    dng_memory_allocator& allocator,
                                                                    const dng_image& image, const dng_rect& area);
