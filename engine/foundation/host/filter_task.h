#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "foundation/core/memory.h"
#include "foundation/host/area_task.h"
#include "foundation/image/pixel_type.h"

class dng_image;
class dng_pixel_buffer;

/// An area task that computes one image from another, through buffers whose planes are row-interleaved and padded.
/// The source's edge is repeated where a tile needs pixels beyond it.
class dng_filter_task : public dng_area_task {
 public:
  dng_filter_task(std::string_view name, const dng_image& srcImage, dng_image& dstImage);

  /// The source pixels that an area of the destination depends on.
  virtual dng_rect SrcArea(const dng_rect& dstArea) { return dstArea; }
  /// The largest source area that a tile of this size can need.
  virtual dng_point SrcTileSize(dng_point dstTileSize) { return SrcArea(dng_rect(dstTileSize)).Size(); }
  virtual void ProcessArea(uint32_t threadIndex, dng_pixel_buffer& srcBuffer, dng_pixel_buffer& dstBuffer) = 0;

  void Start(uint32_t threadCount, dng_point tileSize, dng_memory_allocator& allocator,
             dng_abort_sniffer* sniffer) override;
  void Process(uint32_t threadIndex, const dng_rect& area, dng_abort_sniffer* sniffer) override;

 protected:
  const dng_image& fSrcImage;
  dng_image& fDstImage;

  // What the two buffers hold: at first all planes of their image, in its own pixel type.
  uint32_t fSrcPlane = 0;
  uint32_t fSrcPlanes;
  PixelType fSrcPixelType;
  uint32_t fDstPlane = 0;
  uint32_t fDstPlanes;
  PixelType fDstPixelType;

  dng_point fSrcRepeat{1, 1};  ///< The period with which the source's edge is repeated.
  dng_point fSrcTileSize;

 private:
  std::vector<std::unique_ptr<dng_memory_block>> fSrcBuffer;
  std::vector<std::unique_ptr<dng_memory_block>> fDstBuffer;
};
