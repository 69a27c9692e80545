#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "foundation/core/memory.h"
#include "foundation/host/host.h"
#include "foundation/image/pixel_buffer.h"

/// Memory that serves one tile after another, and only ever grows. Growing drops the contents.
class ReusedBlock {
 public:
  template <class T = uint8_t>
  std::span<T> Reserve(dng_host& host, uint64_t count) {
    const uint32_t bytes = SafeUnsignedMult(count, sizeof(T));
    if (!fBlock || fBlock->LogicalSize() < bytes) {
      fBlock.reset();
      fBlock = host.Allocate(bytes);
    }
    return fBlock->Span<T>().first(count);
  }

  /// Room for pixels, without padding between the rows.
  dng_pixel_buffer Pixels(dng_host& host, const dng_rect& area, uint32_t plane, uint32_t planes, PixelType type,
                          PlanarConfiguration layout = PlanarConfiguration::kInterleaved) {
    const auto bytes = Reserve(host, SafeUnsignedMult(area.PixelCount(), planes, PixelSize(type)));
    return {area, plane, planes, type, layout, bytes.data()};
  }

 private:
  std::unique_ptr<dng_memory_block> fBlock;
};

/// What one thread needs to read or write tiles.
struct TileBuffers {
  ReusedBlock fCompressed;
  ReusedBlock fPixels;
  ReusedBlock fScratch;
};

/// All samples of pixels whose rows are not padded, as numbers of any width.
template <class T>
std::span<T> SamplesOf(const dng_pixel_buffer& pixels) {
  return {static_cast<T*>(pixels.fData), pixels.fArea.PixelCount() * pixels.fPlanes * pixels.PixelSize() / sizeof(T)};
}
