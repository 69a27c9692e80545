#pragma once

#include <cstdint>
#include <memory>

#include "foundation/core/memory.h"
#include "foundation/image/image.h"

class dng_host;

/// How a camera's encoder ordered the samples of its picture. The encoder writes every row of the leftmost slice,
/// then every row of the next; the last slice takes the rest of the width. Small raws may also interleave blocks in
/// pairs of halves, or split each slice into sub-stripes that alternate between even and odd rows.
struct CanonSliceLayout {
  uint32_t fSliceWidth = 0;  ///< In pixels.
  uint32_t fSliceCount = 0;  ///< Full slices; the last one is narrower.
  uint32_t fInterleave = 0;  ///< The size of half a group of interleaved blocks; 0 for none.
  bool fSubStripes = false;
  uint32_t fSubStripeCount = 0;
  uint32_t fSubStripePeriod = 0;  ///< Of the row-pair pattern.
};

/// A write-only image that puts every sample that the image reader hands it, in raster order of the whole width, where
/// the slices say it belongs. Once the reader is done, `Staging` holds the picture, for a Put into the destination.
class CanonStripeRepacker : public dng_image {
 public:
  /// Writes to the destination's planes from `dstPlane` on. Raises kErrorProgram when that plane does not exist, or
  /// for sub-stripes with a zero count or period.
  CanonStripeRepacker(dng_host& host, const dng_image& destination, const CanonSliceLayout& layout, uint32_t dstPlane);

  const dng_pixel_buffer& Staging() const { return fStaging; }

  /// Nothing can be read from the repacker.
  void AcquireTileBuffer(dng_tile_buffer& buffer, const dng_rect& area, bool dirty) const override;
  void ReleaseTileBuffer(dng_tile_buffer&) const override {}

 protected:
  void DoGet(dng_pixel_buffer& buffer) const override;
  void DoPut(const dng_pixel_buffer& buffer) override;

 private:
  /// Where the run of samples that starts at a linear position goes: its row and column, and how long it may be.
  struct Run {
    int32_t fRow;
    int32_t fCol;
    uint32_t fLength;
  };
  Run Place(uint64_t pos, uint32_t remaining) const;
  uint64_t InterleavedPosition(uint64_t pos) const;

  CanonSliceLayout fLayout;
  uint32_t fDstPlane;
  std::unique_ptr<dng_memory_block> fMemory;
  dng_pixel_buffer fStaging;
};
