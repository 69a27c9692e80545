/*
 * Maps the rows of a half-height image to every second row of its target, so that interlaced data
 * can be written one field at a time.
 */
#include "raw/nikon/even_odd_image.h"

#include "foundation/image/pixel_buffer.h"

namespace {

dng_rect FieldBounds(const dng_image& target, bool evenField) {
  // The even field takes the extra row of an odd height: 5 rows split into 3 and 2.
  const uint32_t height = evenField ? (target.Height() + 1) / 2 : target.Height() / 2;
  return dng_rect::OfSize(height, target.Width()) + target.Bounds().TL();
}

}  // namespace

EvenOddImage::EvenOddImage(dng_image& target, bool evenField)
    : dng_image(FieldBounds(target, evenField), target.Planes(), target.GetPixelType()),
      fTarget(target),
      fFieldRow(evenField ? 0 : 1) {}

void EvenOddImage::DoPut(const dng_pixel_buffer& buffer) {
  const dng_rect& area = buffer.fArea;
  const int32_t top = fBounds.t;
  for (int32_t row = area.t; row < area.b; ++row) {
    dng_pixel_buffer line = buffer.View(dng_rect(row, area.l, row + 1, area.r));
    // With top 0, row 2 of the odd field goes to target row 5.
    const int32_t targetRow = top + 2 * (row - top) + fFieldRow;
    line.fArea = dng_rect(targetRow, area.l, targetRow + 1, area.r);
    fTarget.Put(line);
  }
}
