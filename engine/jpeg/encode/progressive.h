#pragma once

#include <cstdint>

#include "jpeg/common/frame.h"

namespace ZQJPEG::Impl {

class JPEGOutputStream;

constexpr bool IsProgressiveMode(int32_t scanMode) {
  return scanMode >= eZQJPEGScanProgressive && scanMode <= eZQJPEGScanProgressiveRefinedTwice;
}

/// Writes optimal Huffman tables and then every scan of the mode's script, from a whole picture's quantised blocks.
void EncodeProgressive(const Frame& frame, const BlockStore& store, int32_t scanMode, JPEGOutputStream& stream);

}  // namespace ZQJPEG::Impl
