/*
 * Counts the sample values of one plane by walking borrowed tiles of the image.
 */
#include "foundation/image/histogram.h"

#include <algorithm>

#include "foundation/core/tile_iterator.h"
#include "foundation/image/image.h"

void HistogramArea(const dng_image& image, const dng_rect& area, uint32_t plane, std::span<uint32_t> histogram) {
  Require(image.GetPixelType() == PixelType::kUint16 && plane < image.Planes());
  std::ranges::fill(histogram, 0);
  for (const dng_rect& tile : dng_tile_iterator(image, area)) {
    const dng_const_tile_buffer buffer(image, tile);
    const ptrdiff_t width = tile.W(), step = buffer.ColStep();
    for (int32_t row = tile.t; row < tile.b; ++row) {
      const auto* samples = buffer.Pixel<uint16_t>(row, tile.l, plane);
      for (ptrdiff_t col = 0; col < width; ++col) {
        // The test keeps the index inside the span: with 256 counters, a sample of 255 is counted
        // and one of 256 is skipped.
        if (const uint16_t value = samples[col * step]; value < histogram.size()) ++histogram[value];
      }
    }
  }
}
