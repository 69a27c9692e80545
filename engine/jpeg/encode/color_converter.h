#pragma once

#include <cstdint>

#include "jpeg/common/frame.h"

namespace ZQJPEG::Impl {

/// Turns the caller's pixels into blocks of samples, in sixteenths of a level around 128: RGB becomes YCbCr, CMYK
/// becomes YCCK, and anything else stays as it is. Beyond the picture its last column and line repeat. Any number of
/// threads may convert at once.
class ColorConverter {
 public:
  /// The frame has full resolution throughout, or components 1 and 2 halved both ways.
  ColorConverter(const Frame& frame, int32_t colorSpace) : fFrame(frame), fColorSpace(colorSpace) {}

  /// Fills some MCUs of a row; `content` starts at column 0 of the row's first line.
  void ConvertBand(const ZQJPEGImageContent& content, uint32_t mcuRow, McuRange columns, BlockStore& store) const;

 private:
  Frame fFrame;
  int32_t fColorSpace;
};

}  // namespace ZQJPEG::Impl
