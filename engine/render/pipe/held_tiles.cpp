#include "render/pipe/held_tiles.h"

#include "foundation/core/tile_iterator.h"
#include "foundation/image/simple_image.h"
#include "foundation/scratch/tiled_image.h"

void zv_held_tiles::Hold(const dng_image& image, const dng_rect& area) {
  Clear();
  // Only these lend their samples where they lie; a tile buffer of another kind of image may compute or copy them.
  const auto* tiled = dynamic_cast<const zv_image*>(&image);
  if (!tiled && !dynamic_cast<const dng_simple_image*>(&image)) return;
  for (const dng_rect& tile : dng_tile_iterator(image, area & image.Bounds())) {
    if (tiled && tiled->IsConstantArea(tile)) continue;
    auto held = std::make_unique<dng_const_tile_buffer>(image, tile);
    if (held->fColStep != 1 || held->fPixelType != PixelType::kFloat) continue;
    fAreas.push_back(held->fArea);
    fTiles.push_back(std::move(held));
  }
}

void zv_held_tiles::Clear() {
  fTiles.clear();
  fAreas.clear();
}

bool zv_held_tiles::Covers(const dng_rect& area) const {
  if (fAreas.empty()) return false;
  uint64_t covered = 0;
  for (const dng_rect& held : fAreas) covered += (held & area).PixelCount();
  return covered == area.PixelCount();
}
