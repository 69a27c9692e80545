#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "foundation/core/memory.h"
#include "foundation/core/orientation.h"
#include "foundation/image/image.h"
#include "foundation/scratch/memory_usage.h"

class zv_tile_list;

/// The engine's image: a view, trimmed and turned without moving a pixel, of tiles that the scratch system keeps
/// within its memory budget. A tile takes no memory before it is first used, nor while all its samples are equal.
/// Within a tile the planes are row-interleaved, and the column step is 1 unless the image has been rotated.
class zv_image : public dng_image {
 public:
  /// Raises kErrorBadFormat for more than twice the configured number of pixels.
  zv_image(const dng_rect& bounds, uint32_t planes, PixelType pixelType,
           dng_memory_allocator& allocator = DefaultAllocator());
  /// A second view of the same pixels: what is written through either shows in both.
  explicit zv_image(const zv_image& other);
  ~zv_image() override;

  /// An independent image. A tile is copied only when one of the two writes to it.
  std::unique_ptr<dng_image> Clone() const override;

  dng_rect RepeatingTile() const override { return fRepeatingTile; }
  void Trim(const dng_rect& area) override;
  void Rotate(const dng_orientation& orientation) override;
  void SetConstant(uint32_t value, const dng_rect& area) override;
  void AcquireTileBuffer(dng_tile_buffer& buffer, const dng_rect& area, bool dirty) const override;
  void ReleaseTileBuffer(dng_tile_buffer& buffer) const override;

  /// The area grown to a grid whose cells are so many tiles down and across. It may reach beyond the bounds.
  dng_rect AlignAreaToTiles(const dng_rect& area, dng_point tilesPerCell) const;

  // The following concern every tile that meets the area, as a whole. They serve caches, whose readers are const.

  /// The bit pattern of all the samples, if the tiles are known to hold just one.
  std::optional<uint32_t> IsConstantArea(const dng_rect& area) const;
  /// Whether the tiles have been written to, and not dropped since.
  bool AreaTilesReady(const dng_rect& area) const;
  /// When memory is short, discardable tiles are dropped rather than written to disk.
  void SetDiscardable(const dng_rect& area, bool discardable) const;
  void SetAllDiscardable(bool discardable) const;
  /// Makes the tiles as if they had never been written to.
  void EmptyTiles(const dng_rect& area) const;

  zv_memory_usage MemoryStats() const;

 protected:
  void DoGet(dng_pixel_buffer& buffer) const override;

  dng_memory_allocator& Allocator() const { return fAllocator; }

 private:
  zv_image(const zv_image& view, std::shared_ptr<zv_tile_list> tiles);

  dng_point StoredSize() const;
  dng_rect Mirrored(const dng_rect& area) const;
  dng_rect ImageToStoredArea(const dng_rect& area) const;
  dng_rect StoredToImageArea(const dng_rect& area) const;
  void UpdateRepeatingTile();

  dng_memory_allocator& fAllocator;
  dng_point fOrigin;  ///< Where the view begins in the stored picture.
  dng_orientation fOrientation;
  dng_rect fRepeatingTile;
  std::shared_ptr<zv_tile_list> fTiles;
  int64_t fByteCount;
};
