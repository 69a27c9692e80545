#pragma once

#include <memory>
#include <vector>

#include "foundation/image/image.h"
#include "render/pipe/buffer.h"

/// The float tiles of one plane of an image over an area, kept from a pipe's `Prepare` on, for a pointwise stage that
/// reads them in strips. Read through the image, each strip looked its tiles up under the tile list's lock; held, a
/// strip finds them in a list of their areas.
class zv_held_tiles {
 public:
  /// Lets go of the tiles held before. Holds none of an image that does not lend its samples where they lie, whose
  /// samples are not floats in rows, or whose tiles are constant; a strip over such a tile is not covered.
  void Hold(const dng_image& image, const dng_rect& area);
  void Clear();

  bool Empty() const { return fTiles.empty(); }

  /// Calls `body(piece, samples)` for each piece of `area` within one held tile, with the samples of the piece's first
  /// pixel, after asking for the samples of the strip below it within that tile, which a stage that goes down a tile
  /// a strip at a time reads next. False, doing nothing, unless the held tiles cover the area.
  template <typename Body>
  bool ForEachPiece(const dng_rect& area, Body body) const {
    if (!Covers(area)) return false;
    for (size_t index = 0; index < fAreas.size(); ++index) {
      const dng_rect piece = fAreas[index] & area;
      if (piece.IsEmpty()) continue;
      const dng_const_tile_buffer& tile = *fTiles[index];
      const dng_rect below = dng_rect(piece.b, piece.l, piece.b + piece.H(), piece.r) & fAreas[index];
      if (below.NotEmpty()) PrefetchSamples(tile, below);
      body(piece, tile.Stack<float>(piece.t, piece.l)[0]);
    }
    return true;
  }

 private:
  bool Covers(const dng_rect& area) const;

  std::vector<std::unique_ptr<dng_const_tile_buffer>> fTiles;
  /// The tiles' areas side by side, which every strip looks through.
  std::vector<dng_rect> fAreas;
};
