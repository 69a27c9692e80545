#pragma once

#include <cstdint>
#include <iterator>
#include <optional>

#include "foundation/core/rect.h"

class dng_image;

/// Hands out the pieces into which a grid cuts an area, once: `for (const dng_rect& tile : dng_tile_iterator(...))`.
class dng_base_tile_iterator {
 public:
  virtual ~dng_base_tile_iterator() = default;

  /// The next tile, or nothing after the last.
  virtual std::optional<dng_rect> GetOneTile() = 0;

  struct Cursor {
    dng_base_tile_iterator* source;
    std::optional<dng_rect> tile;

    const dng_rect& operator*() const { return *tile; }
    void operator++() { tile = source->GetOneTile(); }
    bool operator==(std::default_sentinel_t) const { return !tile; }
  };
  Cursor begin() { return {this, GetOneTile()}; }
  std::default_sentinel_t end() const { return {}; }
};

/// Row by row from the top left. Tiles are never empty and never leave the area or their cell.
class dng_tile_iterator final : public dng_base_tile_iterator {
 public:
  /// On the grid of which `tile` is one cell; the grid extends in all directions.
  dng_tile_iterator(const dng_rect& tile, const dng_rect& area);
  /// On a grid anchored at the top left of the area.
  dng_tile_iterator(dng_point tileSize, const dng_rect& area);
  /// The part of the area within the image, on the grid of the image's repeating tile.
  dng_tile_iterator(const dng_image& image, const dng_rect& area);

  std::optional<dng_rect> GetOneTile() override;

  uint64_t TileCount() const { return uint64_t{fRows} * fColumns; }
  /// Any tile by its place in the order, which must be below TileCount.
  dng_rect Tile(uint64_t index) const;

 private:
  dng_rect fArea;
  dng_point fPitch;
  int64_t fGridTop = 0;  ///< The corner of the first cell, which may lie outside the area.
  int64_t fGridLeft = 0;
  uint32_t fRows = 0;
  uint32_t fColumns = 0;
  uint64_t fNext = 0;
};

/// The same tiles, last first.
class dng_tile_reverse_iterator final : public dng_base_tile_iterator {
 public:
  dng_tile_reverse_iterator(const dng_rect& tile, const dng_rect& area) : fTiles(tile, area) {}
  dng_tile_reverse_iterator(dng_point tileSize, const dng_rect& area) : fTiles(tileSize, area) {}

  std::optional<dng_rect> GetOneTile() override;

 private:
  dng_tile_iterator fTiles;
  uint64_t fRemaining = fTiles.TileCount();
};
