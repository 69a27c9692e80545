/*
 * Cuts an area into the cells of a repeating grid, row by row from the top left. The constructor
 * lines the grid up with the given tile and counts the cells; Tile then derives a cell from its
 * index alone, clipped to the area. The iterators therefore only move a counter, one upward and
 * the other downward.
 */
#include "foundation/core/tile_iterator.h"

#include "foundation/core/scalar.h"

namespace {

dng_rect FirstCell(dng_point size, const dng_rect& area) {
  // Limiting the cell to the area's size keeps its far corner within the area, so moving it to TL
  // cannot overflow.
  return dng_rect(dng_point(std::min(size.v, area.Size().v), std::min(size.h, area.Size().h))) + area.TL();
}

}  // namespace

dng_tile_iterator::dng_tile_iterator(const dng_rect& tile, const dng_rect& area) : fArea(area) {
  // Must precede the check of the tile, since FirstCell makes an empty tile for an empty area.
  if (area.IsEmpty()) return;
  Require(tile.NotEmpty(), "Empty tile");
  fPitch = tile.Size();
  // Rounds down for negative distances too: a tile from 0 to 100 and an area from -30 to 150 put
  // the grid's top at -100, which gives 3 rows.
  fGridTop = tile.t + RoundDownToMultiple(int64_t{area.t} - tile.t, fPitch.v);
  fGridLeft = tile.l + RoundDownToMultiple(int64_t{area.l} - tile.l, fPitch.h);
  fRows = CeilDivide(area.b - fGridTop, fPitch.v);
  fColumns = CeilDivide(area.r - fGridLeft, fPitch.h);
}

dng_tile_iterator::dng_tile_iterator(dng_point tileSize, const dng_rect& area)
    : dng_tile_iterator(FirstCell(tileSize, area), area) {}

std::optional<dng_rect> dng_tile_iterator::GetOneTile() {
  if (fNext == TileCount()) return std::nullopt;
  return Tile(fNext++);
}

dng_rect dng_tile_iterator::Tile(uint64_t index) const {
  const int64_t top = fGridTop + static_cast<int64_t>(index / fColumns) * fPitch.v;
  const int64_t left = fGridLeft + static_cast<int64_t>(index % fColumns) * fPitch.h;
  // Clamped while still 64 bits wide, so the cast fits; the rows above become -30..0, 0..100 and
  // 100..150.
  const auto row = [&](int64_t v) { return static_cast<int32_t>(Clamp(v, fArea.t, fArea.b)); };
  const auto column = [&](int64_t h) { return static_cast<int32_t>(Clamp(h, fArea.l, fArea.r)); };
  return {row(top), column(left), row(top + fPitch.v), column(left + fPitch.h)};
}

std::optional<dng_rect> dng_tile_reverse_iterator::GetOneTile() {
  if (fRemaining == 0) return std::nullopt;
  return fTiles.Tile(--fRemaining);
}
