#pragma once

#include <cstdint>
#include <span>

#include "jpeg/decode/row_renderer.h"
#include "jpeg/encode/quant_table.h"

namespace ZQJPEG::Impl {

/// Shows a picture as it will decode, from its quantised blocks while they are being encoded.
class EncodePreviewGenerator {
 public:
  EncodePreviewGenerator(const Frame& frame, int32_t colorSpace, std::span<const JPEGQuantTable> tables,
                         const ZQJPEGEncoderLocalControl& control, uint32_t taskCount);
  EncodePreviewGenerator(const EncodePreviewGenerator&) = delete;

  /// Writes the lines of one MCU row to the top of `target`. Different tasks may do so at once.
  void FeedPreview(uint32_t task, BlockStore& store, uint32_t mcuRow, const ZQJPEGImageContent& target);

 private:
  RenderPlan fPlan;
  Buffer<RowRenderer> fRenderers;
};

}  // namespace ZQJPEG::Impl
