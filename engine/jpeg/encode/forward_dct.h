#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "jpeg/common/frame.h"

namespace ZQJPEG::Impl {

/// Replaces samples, in sixteenths of a level around 128, by coefficients that carry 8 times TransformScale.
using ForwardTransform = void(Block& block);

ForwardTransform ForwardDCTScalar;
/// Gives the same coefficients as ForwardDCTScalar.
ForwardTransform ForwardDCTVector;
/// Less exact, with 16 bits throughout, and its coefficients are twice as large.
ForwardTransform ForwardDCTVectorFast;

/// A quantiser as ForwardDCTQuantized applies it. Each array is transposed: entry 8 x + y belongs to the coefficient
/// at row y and column x.
struct TransposedQuantiser {
  alignas(16) std::array<int32_t, kBlockSize> reciprocals{};
  alignas(16) std::array<int32_t, kBlockSize> rounding{};
  alignas(16) std::array<int32_t, kBlockSize> thresholds{};  ///< Magnitudes below these become 0.
  int32_t shift = 16;
  bool hasThresholds = false;
};

/// ForwardDCTVector followed by the quantiser's division, with the same results, in one pass over each block.
void ForwardDCTQuantized(std::span<Block> blocks, const TransposedQuantiser& quantiser);

}  // namespace ZQJPEG::Impl
