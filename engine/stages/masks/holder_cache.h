#pragma once

// The store of the mask cache: planes that are known by a digest of what they hold, and are computed tile by tile where
// somebody asks. Any number of threads may use one store at once.

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>

#include "foundation/core/fingerprint.h"
#include "foundation/core/memory.h"
#include "foundation/core/rect.h"
#include "foundation/image/plane_view.h"
#include "settings/masks/mask_ref.h"

class zv_holder_cache;

/// A square of a plane: one value, or pixels. It does not change once it has been stored, so planes share their tiles.
class zv_mask_tile : dng_uncopyable {
 public:
  static constexpr int32_t kSide = 128;
  static constexpr AreaSize kSize = {kSide, kSide};

  explicit zv_mask_tile(float constant) : fConstant(constant) {}
  /// With uninitialised pixels, which count toward the cache's limit. The cache must outlive the tile.
  explicit zv_mask_tile(zv_holder_cache& cache);
  ~zv_mask_tile();

  bool IsConstant() const { return !fPixels; }
  bool IsZero() const { return IsConstant() && fConstant == 0; }
  float Constant() const { return fConstant; }

  PlaneView<float> Pixels() { return {fPixels->Buffer<float>(), kSide}; }
  PlaneView<const float> Pixels() const { return {fPixels->Buffer<float>(), kSide}; }

  /// Writes the part of the tile that begins at `offset`.
  void CopyTo(PlaneView<float> dst, dng_point offset = {}, AreaSize size = kSize) const;

 private:
  float fConstant = 0;
  std::unique_ptr<dng_memory_block> fPixels;
  zv_holder_cache* fCache = nullptr;
};

using zv_mask_tile_ref = std::shared_ptr<const zv_mask_tile>;

/// One plane, without bounds.
class zv_mask_cache_image_holder {
 private:
  friend class zv_holder_cache;

  /// Whoever holds the claim computes the tile, and the others wait for it.
  struct Cell {
    std::mutex fClaim;
    zv_mask_tile_ref fTile;
  };

  // All but the claims is guarded by the cache's mutex.
  std::map<std::pair<int32_t, int32_t>, std::shared_ptr<Cell>> fCells;
  std::list<zv_mask_cache_image_holder*>::iterator fPlaceInUse;  ///< Valid while there are cells.

  /// For the coverage of a brush stroke: the stroke, and the digest of all else that it depends on.
  zv_mask_ref fStroke;
  dng_fingerprint fGrid;
};

using zv_holder_ref = std::shared_ptr<zv_mask_cache_image_holder>;

/// Beyond either limit, the planes that have not been used for longest lose their tiles.
struct zv_mask_cache_limits {
  size_t fImages = 1024;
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
  /// it raises, the tile stays missing.
  zv_mask_tile_ref Obtain(zv_mask_cache_image_holder& holder, dng_point corner,
                          const std::function<zv_mask_tile_ref()>& compute);

  /// Forgets the planes that have no tiles and that nobody refers to.
  void PurgeOrphans();

  uint64_t PixelBytes() const { return fPixelBytes; }

 private:
  friend class zv_mask_tile;
  using Cell = zv_mask_cache_image_holder::Cell;

  std::shared_ptr<Cell> FindOrAddCell(zv_mask_cache_image_holder& holder, dng_point corner);
  void Evict();

  const zv_mask_cache_limits fLimits;
  std::atomic<uint64_t> fPixelBytes = 0;

  mutable std::mutex fMutex;
  std::map<dng_fingerprint, zv_holder_ref> fHolders;
  std::list<zv_mask_cache_image_holder*> fInUse;  ///< Those with cells, the latest used last.
};
