/*
 * Moves or reorders what passes between a caller and the wrapped image, without keeping pixels of
 * its own. MovedBack shifts only a copy of the buffer's description, so the samples still come
 * from or go to the caller's memory. With an offset of (1, 0), row 1 of the view is row 0 of the
 * image.
 */
#include "stages/demosaic/image_adapters.h"

namespace {

dng_pixel_buffer MovedBack(dng_pixel_buffer buffer, dng_point offset) {
  buffer.fArea = buffer.fArea - offset;
  return buffer;
}

}  // namespace

zv_image_src_offset::zv_image_src_offset(const dng_image& image, dng_point offset, dng_point repeat)
    : dng_image(dng_rect(image.Size() + offset), image.Planes(), image.GetPixelType()),
      fImage(image),
      fOffset(offset),
      fRepeat(repeat) {}

void zv_image_src_offset::DoGet(dng_pixel_buffer& buffer) const {
  dng_pixel_buffer moved = MovedBack(buffer, fOffset);
  // The period keeps the mosaic's phase in the gap: with an offset of 1 and a period of 2, view
  // row 0 asks for row -1 and gets the samples of row 1.
  fImage.Get(moved, EdgeOption::kRepeat, fRepeat.v, fRepeat.h);
}

zv_image_dst_offset::zv_image_dst_offset(dng_image& image, dng_point offset)
    : dng_image(dng_rect(image.Size() + offset), image.Planes(), image.GetPixelType()),
      fImage(image),
      fOffset(offset) {}

void zv_image_dst_offset::DoPut(const dng_pixel_buffer& buffer) { fImage.Put(MovedBack(buffer, fOffset)); }

zv_image_map_planes::zv_image_map_planes(dng_image& image, const PlaneMap& planeMap)
    : dng_image(image.Bounds(), image.Planes(), image.GetPixelType()), fImage(image), fPlaneMap(planeMap) {}

void zv_image_map_planes::DoPut(const dng_pixel_buffer& buffer) {
  for (uint32_t plane = buffer.fPlane; plane < buffer.fPlane + buffer.fPlanes; ++plane) {
    dng_pixel_buffer view = buffer.View(buffer.fArea, plane, 1);
    view.fPlane = fPlaneMap[plane];
    fImage.Put(view);
  }
}
