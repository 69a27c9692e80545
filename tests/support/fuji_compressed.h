#pragma once

// Fujifilm's compressed coding, written for tests.

#include <cstdint>
#include <vector>

namespace test {

struct FujiCompressedFrame {
  uint32_t fWidth = 0;   ///< A multiple of 24, at least 768.
  uint32_t fHeight = 0;  ///< A multiple of 6.
  uint32_t fBits = 14;
  bool fXTrans = true;
  std::vector<uint16_t> fSamples;  ///< Row by row.
};

/// The header, the block table and the blocks.
std::vector<uint8_t> EncodeFujiCompressed(const FujiCompressedFrame& frame);

}  // namespace test
