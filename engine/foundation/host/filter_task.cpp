/*
 * Runs a filter tile by tile between two images. Start allocates a source and a destination buffer
 * for each thread, and Process then copies source pixels in, has the subclass's ProcessArea
 * compute the result, and writes it out. Start must come first, since Process relies on its
 * buffers and on fSrcTileSize. A subclass that changes the planes or pixel types must do so before
 * Start sizes the buffers.
 */
#include "foundation/host/filter_task.h"

#include <cstring>

#include "foundation/image/image.h"

namespace {

std::vector<std::unique_ptr<dng_memory_block>> ClearedBlocks(dng_memory_allocator& allocator, uint32_t count,
                                                             uint32_t bytes) {
  std::vector<std::unique_ptr<dng_memory_block>> blocks(count);
  for (auto& block : blocks) {
    block = allocator.Allocate(bytes);
    std::memset(block->Buffer(), 0, bytes);
  }
  return blocks;
}

}  // namespace

dng_filter_task::dng_filter_task(std::string_view name, const dng_image& srcImage, dng_image& dstImage)
    : dng_area_task(name),
      fSrcImage(srcImage),
      fDstImage(dstImage),
      fSrcPlanes(srcImage.Planes()),
      fSrcPixelType(srcImage.GetPixelType()),
      fDstPlanes(dstImage.Planes()),
      fDstPixelType(dstImage.GetPixelType()) {}

void dng_filter_task::Start(uint32_t threadCount, dng_point tileSize, dng_memory_allocator& allocator,
                            dng_abort_sniffer*) {
  fSrcTileSize = SrcTileSize(tileSize);
  fSrcBuffer = ClearedBlocks(allocator, threadCount,
                             ComputeBufferSize(fSrcPixelType, fSrcTileSize, fSrcPlanes, RowPadding::kTo32Bytes));
  fDstBuffer = ClearedBlocks(allocator, threadCount,
                             ComputeBufferSize(fDstPixelType, tileSize, fDstPlanes, RowPadding::kTo32Bytes));
}

void dng_filter_task::Process(uint32_t threadIndex, const dng_rect& area, dng_abort_sniffer*) {
  const dng_rect srcArea = SrcArea(area);
  // The buffer was sized for fSrcTileSize, so a larger source area would be written past its end.
  // This catches a subclass whose SrcArea outgrows its SrcTileSize.
  if (srcArea.Size().v > fSrcTileSize.v || srcArea.Size().h > fSrcTileSize.h) {
    ThrowDngError(kErrorMemoryFull, "Area exceeds tile size.");
  }

  constexpr auto kLayout = PlanarConfiguration::kRowInterleavedPadded;
  // Indexing by thread gives each thread its own pair of buffers, so tiles in progress don't
  // overwrite each other.
  dng_pixel_buffer src(srcArea, fSrcPlane, fSrcPlanes, fSrcPixelType, kLayout, fSrcBuffer[threadIndex]->Buffer());
  dng_pixel_buffer dst(area, fDstPlane, fDstPlanes, fDstPixelType, kLayout, fDstBuffer[threadIndex]->Buffer());
  fSrcImage.Get(src, EdgeOption::kRepeat, fSrcRepeat.v, fSrcRepeat.h);
  ProcessArea(threadIndex, src, dst);
  fDstImage.Put(dst);
}
