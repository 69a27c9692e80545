#pragma once

#include <cstdint>

#include "jpeg/common/frame.h"

namespace ZQJPEG::Impl {

/// Turns the caller's pixels into blocks of samples, in sixteenths of a level around 128: RGB becomes YCbCr, CMYK
/// becomes YCCK, and anything else stays as it is. Below the picture its last line repeats; to its right, in an MCU
/// that it ends within, the last column, or, where an MCU holds two blocks across, the last block as read, last column
/// repeated, for the walk of the sampled statistics and for CMYK and three or four native channels. Halved chrominance
/// is the mean of each two by two cell, rounded up from a half, but truncated in CMYK and in the sampled statistics of
/// RGB. Any number of threads may convert at once.
class ColorConverter {
 public:
  /// Whether the blocks are to be coded, or counted for sampled statistics.
  enum class Pass { kBand, kSampled };

  /// The frame has full resolution throughout, or components 1 and 2 halved both ways.
  ColorConverter(const Frame& frame, int32_t colorSpace) : fFrame(frame), fColorSpace(colorSpace) {}

  /// Fills some MCUs of a row; `content` starts at column 0 of the row's first line.
  void ConvertBand(const ZQJPEGImageContent& content, uint32_t mcuRow, McuRange columns, BlockStore& store,
                   Pass pass = Pass::kBand) const;

 private:
  Frame fFrame;
  int32_t fColorSpace;
};

}  // namespace ZQJPEG::Impl
