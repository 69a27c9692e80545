#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "foundation/core/rect.h"
#include "foundation/scratch/memory_usage.h"

class dng_memory_allocator;
class dng_tile_buffer;
class zv_scratch;
class zv_scratch_tile;

/// The pixels behind a zv_image: a grid of equal tiles, shorter in the last row and column. Areas are in the stored
/// picture's coordinates, which start at (0, 0), and are cut to it. For any number of threads.
class zv_tile_list {
 public:
  /// A list without a single sample has no tiles.
  zv_tile_list(dng_point size, uint32_t planes, uint32_t pixelSize);
  /// Shares the other list's tiles until either list writes to them.
  zv_tile_list(const zv_tile_list& other);
  ~zv_tile_list();

  dng_point TileSize() const { return fTileSize; }
  bool IsWholeTile(const dng_rect& area) const;

  /// Lends the tile that holds the area. The caller has set the buffer's pixel type; the rest is filled in.
  void AcquireTile(dng_tile_buffer& buffer, const dng_rect& area, bool dirty, dng_memory_allocator& allocator);
  static void ReleaseTile(dng_tile_buffer& buffer);

  // These concern every tile that meets the area, as a whole.
  std::optional<uint32_t> SameConstant(const dng_rect& area) const;
  bool AllConstant(const dng_rect& area) const;
  bool AllPresent(const dng_rect& area) const;
  void SetConstant(uint32_t value, const dng_rect& area);
  /// A tile that another list shares is never made discardable.
  void SetDiscardable(const dng_rect& area, bool discardable);
  void SetAllDiscardable(bool discardable) { SetDiscardable(dng_rect(fSize), discardable); }
  void Empty(const dng_rect& area);

  zv_memory_usage MemoryStats() const;

 private:
  struct Cell {
    std::shared_ptr<zv_scratch_tile> tile;
    mutable bool wasShared = false;

    /// A loan counts as sharing too, because it may be another list's.
    bool IsShared() const { return wasShared = wasShared && tile.use_count() > 1; }
  };

  size_t IndexAt(dng_point position) const;
  dng_rect TileArea(size_t index) const;
  Cell MakeCell(size_t index) const;
  /// With fMutex held; stops at the first index for which `visit` gives false.
  template <typename Visit>
  bool AllOf(const dng_rect& area, Visit visit) const;
  std::shared_ptr<zv_scratch_tile> TileToLend(size_t index, bool dirty, dng_memory_allocator& allocator);

  dng_point fSize;
  uint32_t fPlanes;
  uint32_t fPixelSize;
  dng_point fTileSize{1, 1};
  uint32_t fTilesAcross = 0;
  std::shared_ptr<zv_scratch> fScratch;

  mutable std::mutex fMutex;  ///< Guards the cells. Taken before any tile's mutex.
  std::vector<Cell> fCells;
};
