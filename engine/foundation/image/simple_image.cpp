/*
 * Holds an image in one block of memory and changes its geometry by editing the description of
 * that block. Trimming and rotating alter the start address, steps and bounds, and tiles acquired
 * later are views cut from the result. fBounds and fBuffer.fArea must change together.
 */
#include "foundation/image/simple_image.h"

#include <utility>

#include "foundation/core/errors.h"
#include "foundation/core/orientation.h"

dng_simple_image::dng_simple_image(const dng_rect& bounds, uint32_t planes, PixelType pixelType,
                                   dng_memory_allocator& allocator)
    : dng_image(bounds, planes, pixelType),
      fAllocator(allocator),
      fMemory(allocator.Allocate(ComputeBufferSize(pixelType, bounds.Size(), planes, RowPadding::kTo32Bytes))),
      fBuffer(bounds, 0, planes, pixelType, PlanarConfiguration::kInterleaved, fMemory->Buffer()) {}

std::unique_ptr<dng_image> dng_simple_image::Clone() const {
  auto copy = std::make_unique<dng_simple_image>(fBounds, fPlanes, fPixelType, fAllocator);
  // Copying goes by coordinates, so the clone needs memory for the current bounds only, even after
  // a trim.
  copy->fBuffer.CopyArea(fBuffer, fBounds, 0, fPlanes);
  return copy;
}

void dng_simple_image::SetPixelType(PixelType pixelType) {
  dng_image::SetPixelType(pixelType);
  fBuffer.fPixelType = pixelType;
}

void dng_simple_image::Trim(const dng_rect& area) {
  if (area.IsEmpty() || !fBounds.Contains(area)) ThrowProgramError("Trim outside the image");
  fBuffer = fBuffer.View(area);
  fBuffer.fArea = fBounds = dng_rect(area.Size());
}

void dng_simple_image::Rotate(const dng_orientation& orientation) {
  // Address uses the steps, so the new start must be found before they change. In a row with
  // columns 0 to 2, FlipH starts at column 2 and the negated step walks back to 0.
  fBuffer.fData =
      fBuffer.Address(orientation.FlipV() ? fBounds.b - 1 : fBounds.t, orientation.FlipH() ? fBounds.r - 1 : fBounds.l);
  if (orientation.FlipH()) fBuffer.fColStep = -fBuffer.fColStep;
  if (orientation.FlipV()) fBuffer.fRowStep = -fBuffer.fRowStep;
  // Swapping the steps turns rows into columns: 2 by 3 becomes 3 by 2, with the same top-left
  // corner.
  if (orientation.FlipD()) {
    std::swap(fBuffer.fRowStep, fBuffer.fColStep);
    const dng_point size = fBounds.Size();
    fBuffer.fArea = fBounds = dng_rect(fBounds.t, fBounds.l, fBounds.t + size.h, fBounds.l + size.v);
  }
}

void dng_simple_image::AcquireTileBuffer(dng_tile_buffer& buffer, const dng_rect& area, bool dirty) const {
  // The tile points into the image's own memory, so writes through it change the image directly.
  buffer.Describe(fBuffer.View(area));
  buffer.fDirty = dirty;
}

std::unique_ptr<dng_memory_block> AllocatePixelBuffer(dng_pixel_buffer& buffer, dng_memory_allocator& allocator,
                                                      const dng_image& image, const dng_rect& area) {
  const PixelType type = image.GetPixelType();
  auto block = allocator.Allocate(ComputeBufferSize(type, area.Size(), image.Planes(), RowPadding::kNone));
  buffer = dng_pixel_buffer(area, 0, image.Planes(), type, PlanarConfiguration::kPlanar, block->Buffer());
  return block;
}
