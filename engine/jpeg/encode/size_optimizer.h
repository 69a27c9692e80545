#pragma once

#include <array>
#include <cstdint>

#include "jpeg/common/frame.h"

namespace ZQJPEG::Impl {

/// Chooses how coarse a picture's quantisation may be: each block votes for the table whose band averages are
/// nearest to its own.
class JPEGLilliput {
 public:
  /// `quality` is one of the adaptive ones; a `capLevel` of 0 to 12 limits how fine the choice can be.
  JPEGLilliput(const Frame& frame, int32_t quality, uint32_t capLevel);

  /// Takes a transformed block that is not yet quantised.
  void AddBlock(const Block& block, uint32_t component);

  /// The index, for SizeOptimizerTable, of the best luminance (0) or chrominance (1) table.
  uint32_t ChooseTable(uint32_t tableClass);

  using Features = std::array<double, 3>;

 private:
  Frame fFrame;
  uint32_t fFirstCandidate;
  double fLuminancePercentile;
  uint32_t fCapLevel;
  std::array<Buffer<Features>, 2> fBlocks;
};

}  // namespace ZQJPEG::Impl
