/*
 * Renders a shape into a one-plane mask image, tile by tile and in parallel. The public functions
 * choose the sample type and the shape's renderer; RenderTiles checks the image and hands out its
 * memory.
 */
#include "stages/retouch/spot_masks.h"

#include "foundation/core/tile_iterator.h"
#include "foundation/geometry/shape.h"
#include "foundation/host/parallel_for.h"
#include "foundation/image/image.h"

namespace {

/// Has `render(plane, area)` write straight into the image's memory, on all threads.
template <typename Sample>
void RenderTiles(dng_host& host, dng_image& image, auto render) {
  // The memory is addressed as `Sample` below, so a wrong size would write out of bounds.
  Require(image.Planes() == 1 && image.PixelSize() == sizeof(Sample), "Bad spot mask image");
  ParallelForRows(host, image.Bounds(), [&](const dng_rect& band, uint32_t) {
    for (const dng_rect& area : dng_tile_iterator(image, band)) {
      dng_dirty_tile_buffer tile(image, area);
      render(tile.Stack<Sample>(area.t, area.l)[0], area);
    }
  });
}

}  // namespace

void PipeGenerateSoftMask(dng_host& host, dng_image& image, const zv_shape& shape, double feather) {
  const auto softness = static_cast<float>(feather);
  // Whatever is not float is taken for 8-bit; RenderTiles refuses any other sample size.
  if (image.GetPixelType() == PixelType::kFloat) {
    RenderTiles<float>(host, image, [&](auto mask, const dng_rect& area) { shape.RenderMask32(mask, area, softness); });
  } else {
    RenderTiles<uint8_t>(host, image,
                         [&](auto mask, const dng_rect& area) { shape.RenderMask8(mask, area, softness); });
  }
}

void GenerateBinaryMask(dng_host& host, dng_image& image, const zv_shape& shape) {
  RenderTiles<uint8_t>(host, image, [&](auto mask, const dng_rect& area) { shape.RenderMaskBinary8(mask, area); });
}
