/*
 * Rewrites the samples of an image through a lookup table, or copies an image to float through a
 * short pipe. The two table functions differ only in sample type and share MapArea, which splits
 * the area among threads.
 */
#include "render/operations/mapping.h"

#include "foundation/host/host.h"
#include "foundation/host/parallel_for.h"
#include "foundation/image/image.h"
#include "foundation/image/map_samples.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"

namespace {

template <typename Sample>
void MapArea(dng_host& host, dng_image& image, const dng_rect& area, const Sample* table, uint32_t firstPlane,
             uint32_t planes) {
  // The table is indexed by the raw sample, so the sample size has to match it. Adding in 64 bits
  // keeps a huge firstPlane from wrapping past the check.
  Require(image.PixelSize() == sizeof(Sample) && uint64_t{firstPlane} + planes <= image.Planes(), "Unsuitable image");
  // Pieces follow the image's own tiling, and an area reaching outside the image is clipped.
  ParallelForTiles(host, area & image.Bounds(), image.RepeatingTile(), [&](const dng_rect& piece, uint32_t) {
    dng_dirty_tile_buffer tile(image, piece);
    MapSamples<Sample>(tile, tile, piece, firstPlane, planes, [table](Sample x) { return table[x]; });
  });
}

}  // namespace

void MapArea8(dng_host& host, dng_image& image, const dng_rect& area, std::span<const uint8_t, 256> table,
              uint32_t plane, uint32_t planes) {
  MapArea(host, image, area, table.data(), plane, planes);
}

void MapArea16(dng_host& host, dng_image& image, const dng_rect& area, std::span<const uint16_t, 65536> table,
               uint32_t plane, uint32_t planes) {
  MapArea(host, image, area, table.data(), plane, planes);
}

std::unique_ptr<dng_image> CloneImage32(dng_host& host, const dng_image& image) {
  auto copy = host.Make_dng_image(image.Bounds(), image.Planes(), PixelType::kFloat);
  zv_pipe pipe("Clone32");
  AppendStage_GetImage(pipe, image);
  AppendStage_PutImage(pipe, *copy);
  pipe.PrepareAndRun(host, image.Bounds(), BufferType::k32);
  return copy;
}
