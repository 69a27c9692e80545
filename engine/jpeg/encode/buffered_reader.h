#pragma once

#include <cstdint>
#include <optional>

#include "jpeg/common/frame.h"

namespace ZQJPEG::Impl {

/// Turns the strips that a caller pushes into the bands that the encoder asks for.
class JPEGBufferedContentReader {
 public:
  JPEGBufferedContentReader(const Frame& frame, uint32_t bandHeight);

  /// How many lines of the picture have been pushed.
  uint32_t LinesReceived() const { return fLinesReceived; }

  /// The strip's pixels are read until GetRows gives nothing.
  void SetStrip(const ZQJPEGImageContent& content, uint32_t height);

  /// The next `count` lines. Gives nothing, and keeps the rest of the strip, if they have not all been pushed.
  std::optional<ZQJPEGImageContent> GetRows(uint32_t count);

 private:
  ZQJPEGImageContent TakeFromStrip(uint32_t count);

  uint32_t fWidth;
  uint32_t fChannelCount;
  Buffer<uint8_t> fBytes;
  ZQJPEGImageContent fBand;
  uint32_t fLinesHeld = 0;

  ZQJPEGImageContent fStrip{};
  uint32_t fStripLinesLeft = 0;
  uint32_t fLinesReceived = 0;
};

}  // namespace ZQJPEG::Impl
