/*
 * Maps pixels between plain row order and two other storage orders. MoveBlocks rearranges a buffer
 * by way of a copy in the scratch block, and its direction decides which side of the mapping is
 * written. The image class holds no pixels: it passes each row on to the image it refers to, which
 * must outlive it.
 */
#include "negative/codecs/tile_order.h"

#include <cstring>

#include "negative/tiff/ifd.h"

namespace {

enum class Direction { kToBlocks, kToRows };

void MoveBlocks(dng_host& host, const dng_ifd& ifd, dng_pixel_buffer& pixels, ReusedBlock& scratch,
                Direction direction) {
  const uint32_t blockRows = ifd.fSubTileBlockRows;
  const uint32_t blockCols = ifd.fSubTileBlockCols;
  RequireFormat(blockRows != 0 && blockCols != 0);
  const size_t pixelBytes = size_t{pixels.fPlanes} * pixels.PixelSize();
  const size_t rowBytes = pixels.fArea.W() * pixelBytes;
  const size_t runBytes = blockCols * pixelBytes;

  const auto bytes = SamplesOf<uint8_t>(pixels);
  // Reads come from this copy, since a run may land on one that is still to be moved.
  const auto copy = scratch.Reserve(host, bytes.size());
  std::ranges::copy(bytes, copy.begin());

  size_t inBlocks = 0;
  for (size_t down = 0; down < pixels.fArea.H() / blockRows; ++down) {
    for (size_t across = 0; across < pixels.fArea.W() / blockCols; ++across) {
      for (size_t row = 0; row < blockRows; ++row, inBlocks += runBytes) {
        // In a 4 by 4 tile of one-byte pixels with 2 by 2 blocks, the first block's second row is
        // at byte 4 here and at byte 2 in block order.
        const size_t inRows = (down * blockRows + row) * rowBytes + across * runBytes;
        const bool toBlocks = direction == Direction::kToBlocks;
        std::memcpy(&bytes[toBlocks ? inBlocks : inRows], &copy[toBlocks ? inRows : inBlocks], runBytes);
      }
    }
  }
}

}  // namespace

bool HasInterleavedRows(const dng_ifd& ifd) {
  // Once the factor reaches the number of rows, each phase has a single row and the order is the
  // plain one.
  return ifd.fRowInterleaveFactor > 1 && ifd.fRowInterleaveFactor < ifd.fImageLength;
}

dng_row_interleaved_image::dng_row_interleaved_image(const dng_image& image, uint32_t factor)
    : dng_image(image.Bounds(), image.Planes(), image.GetPixelType()), fImage(image), fFactor(factor) {
  Require(factor != 0);
}

dng_row_interleaved_image::dng_row_interleaved_image(dng_image& image, uint32_t factor)
    : dng_row_interleaved_image(std::as_const(image), factor) {
  fWritableImage = &image;
}

dng_pixel_buffer dng_row_interleaved_image::RowInImage(const dng_pixel_buffer& buffer, int32_t row) const {
  // The first phases have one row more than the others.
  const uint32_t shortRows = Height() / fFactor;
  const uint32_t longPhases = Height() % fFactor;
  const auto index = static_cast<uint32_t>(row - fBounds.t);
  const bool inLongPhase = index < longPhases * (shortRows + 1);
  const uint32_t phaseRows = inLongPhase ? shortRows + 1 : shortRows;
  // Taking off the extra row of each long phase lets the rest be divided as if all phases were
  // short. For five rows and a factor of 2, index 3 becomes position 2 in phases of 2 rows: phase
  // 1, row 0, so image row 1. If the factor exceeds the height, shortRows is 0, but then every row
  // is in a long phase and nothing divides by 0.
  const uint32_t position = inLongPhase ? index : index - longPhases;
  const uint32_t imageRow = position / phaseRows + fFactor * (position % phaseRows);

  dng_pixel_buffer view = buffer.View({row, buffer.fArea.l, row + 1, buffer.fArea.r});
  // Only the label changes: the view still points at the buffer's own row.
  view.fArea.t = fBounds.t + static_cast<int32_t>(imageRow);
  view.fArea.b = view.fArea.t + 1;
  return view;
}

void dng_row_interleaved_image::DoGet(dng_pixel_buffer& buffer) const {
  for (int32_t row = buffer.fArea.t; row < buffer.fArea.b; ++row) {
    dng_pixel_buffer view = RowInImage(buffer, row);
    fImage.Get(view);
  }
}

void dng_row_interleaved_image::DoPut(const dng_pixel_buffer& buffer) {
  Require(fWritableImage != nullptr);
  for (int32_t row = buffer.fArea.t; row < buffer.fArea.b; ++row) fWritableImage->Put(RowInImage(buffer, row));
}

void ReorderSubTileBlocks(dng_host& host, const dng_ifd& ifd, dng_pixel_buffer& pixels, ReusedBlock& scratch) {
  MoveBlocks(host, ifd, pixels, scratch, Direction::kToBlocks);
}

void UnpackSubTileBlocks(dng_host& host, const dng_ifd& ifd, dng_pixel_buffer& pixels, ReusedBlock& scratch) {
  MoveBlocks(host, ifd, pixels, scratch, Direction::kToRows);
}

uint32_t RowsPerBand(const dng_ifd& ifd, const dng_rect& tile, uint32_t bytesPerPixel) {
  constexpr uint32_t kBandBytes = 128 * 1024;
  const uint32_t rowBytes = SafeUnsignedMult(tile.W(), bytesPerPixel);
  const uint32_t blockRows = ifd.fSubTileBlockRows;
  RequireFormat(rowBytes != 0 && blockRows != 0);
  // At least one row of blocks, even if that exceeds the band size, because ForEachBand would
  // never end with a step of 0. Rows of 6000 bytes in a tall tile allow 21, which blocks of 8 rows
  // reduce to 16.
  return RoundDownToMultiple(std::max(std::min(kBandBytes / rowBytes, tile.H()), blockRows), blockRows);
}
