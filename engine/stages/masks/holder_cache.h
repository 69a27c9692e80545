#pragma once

// The store of the mask cache: planes that are known by a digest of what they hold, and are computed tile by tile where
// somebody asks. Any number of threads may use one store at once.

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "foundation/core/fingerprint.h"
#include "foundation/core/memory.h"
#include "foundation/core/rect.h"
#include "foundation/image/plane_view.h"
#include "settings/masks/mask_ref.h"

class zv_holder_cache;

/// Counts its bytes toward a cache's limit for as long as it lives. The cache must outlive it.
class zv_counted_bytes : dng_uncopyable {
 public:
  zv_counted_bytes(std::atomic<uint64_t>& total, uint64_t bytes) : fTotal(total), fBytes(bytes) { fTotal += fBytes; }
  ~zv_counted_bytes() { fTotal -= fBytes; }

 private:
  std::atomic<uint64_t>& fTotal;
  const uint64_t fBytes;
};

/// A square of a plane: one value, or pixels. It does not change once it has been stored, so planes share their tiles.
/// What it holds counts toward the limit of the cache that it is made for, however many planes share it; the cache must
/// outlive the tile.
class zv_mask_tile : dng_uncopyable {
 public:
  static constexpr int32_t kSide = 128;
  static constexpr AreaSize kSize = {kSide, kSide};

  zv_mask_tile(zv_holder_cache& cache, float constant);
  /// With uninitialised pixels.
  explicit zv_mask_tile(zv_holder_cache& cache);

  bool IsConstant() const { return !fPixels; }
  bool IsZero() const { return IsConstant() && fConstant == 0; }
  float Constant() const { return fConstant; }

  PlaneView<float> Pixels() { return {fPixels->Buffer<float>(), kSide}; }
  PlaneView<const float> Pixels() const { return {fPixels->Buffer<float>(), kSide}; }

  /// Writes the part of the tile that begins at `offset`.
  void CopyTo(PlaneView<float> dst, dng_point offset = {}, AreaSize size = kSize) const;

 private:
  float fConstant = 0;
  zv_counted_bytes fBookkeeping;
  std::unique_ptr<dng_memory_block> fPixels;
  std::optional<zv_counted_bytes> fPixelBytes;
};

using zv_mask_tile_ref = std::shared_ptr<const zv_mask_tile>;

/// One plane, without bounds. Made by a cache, which must outlive it.
class zv_mask_cache_image_holder {
 public:
  explicit zv_mask_cache_image_holder(zv_holder_cache& cache);

 private:
  friend class zv_holder_cache;

  /// Whoever holds the claim computes the tile, and the others wait for it.
  struct Cell {
    explicit Cell(zv_holder_cache& cache);

    zv_counted_bytes fBookkeeping;
    std::mutex fClaim;
    zv_mask_tile_ref fTile;
  };

  zv_counted_bytes fBookkeeping;

  // All but the claims is guarded by the cache's mutex.
  std::map<std::pair<int32_t, int32_t>, std::shared_ptr<Cell>> fCells;
  std::list<zv_mask_cache_image_holder*>::iterator fPlaceInList;  ///< Valid while there are cells.
  /// How many computations of its tiles, and of the tiles that they are made from, are under way. Its tiles stay while
  /// there are any.
  int32_t fUses = 0;

  /// For the coverage of a brush stroke: the stroke, and the digest of all else that it depends on.
  zv_mask_ref fStroke;
  dng_fingerprint fGrid;
};

using zv_holder_ref = std::shared_ptr<zv_mask_cache_image_holder>;

/// Beyond either limit, the planes that have not been used for longest, and that no computation uses, lose their tiles.
struct zv_mask_cache_limits {
  size_t fImages = 1024;  ///< Planes that have tiles.
  /// What the cache's planes, cells and tiles take in memory, their pixels and the records that keep them alike.
  uint64_t fBytes = uint64_t{512} << 20;
};

class zv_holder_cache : dng_uncopyable {
 public:
  explicit zv_holder_cache(zv_mask_cache_limits limits = {}) : fLimits(limits) {}

  /// A stroke, with the digest of the grid that it is drawn on, lets longer strokes find this one.
  zv_holder_ref FindOrAdd(const dng_fingerprint& digest, const zv_mask_ref& stroke = {},
                          const dng_fingerprint& grid = {});

  /// Of the shorter strokes on the same grid with which the holder's stroke begins, the longest that has tiles.
  struct Donor {
    zv_holder_ref fHolder;  ///< Null when there is none.
    size_t fDabs = 0;
  };
  Donor FindDonor(const zv_mask_cache_image_holder& holder) const;

  /// The tile with that top-left corner, or null.
  zv_mask_tile_ref Find(zv_mask_cache_image_holder& holder, dng_point corner);

  /// Computes a missing tile, once however many threads ask. `compute` may obtain the tiles that it is made from; if
  /// it raises, the tile stays missing. While it runs, the holder is in use and keeps its tiles.
  zv_mask_tile_ref Obtain(zv_mask_cache_image_holder& holder, dng_point corner,
                          const std::function<zv_mask_tile_ref()>& compute);

  /// Forgets the planes that have no tiles and that nobody refers to.
  void PurgeOrphans();

  /// What the tiles' pixels take.
  uint64_t PixelBytes() const { return fPixelBytes; }
  /// What the planes, cells and tiles take beside the pixels.
  uint64_t BookkeepingBytes() const { return fBookkeepingBytes; }
  /// The planes that have tiles.
  size_t ImageCount() const;

 private:
  friend class zv_mask_tile;
  friend class zv_mask_cache_image_holder;
  using Cell = zv_mask_cache_image_holder::Cell;

  /// Counts a use of the holder until it ends.
  std::shared_ptr<Cell> FindOrAddCell(zv_mask_cache_image_holder& holder, dng_point corner);
  void EndUse(zv_mask_cache_image_holder& holder);
  bool IsOverLimits() const;
  void Evict();

  const zv_mask_cache_limits fLimits;
  std::atomic<uint64_t> fPixelBytes = 0;
  std::atomic<uint64_t> fBookkeepingBytes = 0;

  mutable std::mutex fMutex;
  std::map<dng_fingerprint, zv_holder_ref> fHolders;
  std::list<zv_mask_cache_image_holder*> fWithTiles;  ///< Those with cells, the latest used last.
};
