#pragma once

// The orders other than row by row in which DNG may store pixels.

#include <algorithm>
#include <cstdint>

#include "foundation/image/image.h"
#include "negative/codecs/tile_buffers.h"

class dng_ifd;

bool HasInterleavedRows(const dng_ifd& ifd);

/// Shows another image with its rows grouped by phase: 0, 2, 4, 1, 3 for five rows and a factor of 2.
class dng_row_interleaved_image final : public dng_image {
 public:
  dng_row_interleaved_image(dng_image& image, uint32_t factor);
  /// Cannot be written to.
  dng_row_interleaved_image(const dng_image& image, uint32_t factor);

 protected:
  void DoGet(dng_pixel_buffer& buffer) const override;
  void DoPut(const dng_pixel_buffer& buffer) override;

 private:
  /// One row of the buffer, moved to its place in the other image.
  dng_pixel_buffer RowInImage(const dng_pixel_buffer& buffer, int32_t row) const;

  const dng_image& fImage;
  dng_image* fWritableImage = nullptr;
  uint32_t fFactor;
};

/// Between rows and the directory's blocks, each of which is stored whole. Pixels outside whole blocks stay as they
/// are.
void ReorderSubTileBlocks(dng_host& host, const dng_ifd& ifd, dng_pixel_buffer& pixels, ReusedBlock& scratch);
void UnpackSubTileBlocks(dng_host& host, const dng_ifd& ifd, dng_pixel_buffer& pixels, ReusedBlock& scratch);

/// How many rows of a tile to handle at a time: whole blocks, and few enough to stay in the cache.
uint32_t RowsPerBand(const dng_ifd& ifd, const dng_rect& tile, uint32_t bytesPerPixel);

/// Calls visit(band) from the top. The last band may have fewer rows.
void ForEachBand(const dng_rect& area, uint32_t rows, auto&& visit) {
  for (int64_t top = area.t; top < area.b; top += rows) {
    visit(dng_rect(static_cast<int32_t>(top), area.l, static_cast<int32_t>(std::min<int64_t>(top + rows, area.b)),
                   area.r));
  }
}
