#pragma once

#include <algorithm>

#include "color/routines/buffer_desc.h"
#include "color/routines/layout_conversion.h"

/// A part of a conversion whose pixels fit a stack buffer.
struct HuxChunk {
  HuxBufferDesc fSrc;
  HuxBufferDesc fScratch;
  HuxBufferDesc fDst;
  uint32_t fRows;
  uint32_t fCols;

  size_t Pixels() const { return size_t{fRows} * fCols; }
};

/// See `ForEachChunk`.
template <class Visit>
[[gnu::noinline]] void CutIntoChunks(const HuxBufferDesc& src, HuxLayout scratchLayout, const HuxBufferDesc& dst,
                                     uint32_t rows, uint32_t cols, Visit& visit) {
  HuxStackBuffer scratch;
  const uint32_t capacity = kHuxStackBufferBytes / std::max(HuxBytesPerPixel(scratchLayout), 1u);
  const uint32_t maxCols = std::clamp(cols, 1u, capacity), maxRows = capacity / maxCols;
  for (uint32_t row = 0, chunkRows = 0; row < rows; row += chunkRows) {
    chunkRows = std::min(rows - row, maxRows);
    for (uint32_t col = 0, chunkCols = 0; col < cols; col += chunkCols) {
      chunkCols = std::min(cols - col, maxCols);
      visit(HuxChunk{src.SubBuffer(row, col, cols), HuxBufferDesc::Packed(scratchLayout, scratch.fBytes),
                     dst.SubBuffer(row, col, cols), chunkRows, chunkCols});
    }
  }
}

/// Cuts a rectangle into whole rows or pieces of one row, so that the packed pixels of a chunk are always adjacent.
/// Raises "stkF" where the context's worker has too little stack left for the chunks' buffer.
template <class Visit>
void ForEachChunk(const HuxConvertContext& context, const HuxBufferDesc& src, HuxLayout scratchLayout,
                  const HuxBufferDesc& dst, uint32_t rows, uint32_t cols, Visit visit) {
  CheckStackSpace(context.fStack);
  CutIntoChunks(src, scratchLayout, dst, rows, cols, visit);
}
