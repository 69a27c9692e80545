#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "jpeg/common/frame.h"

namespace ZQJPEG::Impl {

/// The quantiser values with the transform's scale factors folded in, with 16 fraction bits.
struct DecoderQuantTable {
  DecoderQuantTable() = default;
  explicit DecoderQuantTable(const QuantValues& values);

  std::array<uint32_t, kBlockSize> byRow{};
  std::array<uint32_t, kBlockSize> byColumn{};
};

/// Decoded samples are eighths of a level, before the shift by 128.
inline constexpr int16_t kLowestSample = -1024;
inline constexpr int16_t kHighestSample = 1016;

/// Writes the 8 x 8 samples of a block whose zigzag positions from `count` on are 0.
using InverseTransform = void(int16_t* samples, const Block& block, ptrdiff_t rowStep, const DecoderQuantTable& table,
                              uint32_t count);

InverseTransform IDCTScalar;
/// Gives the same samples as IDCTScalar.
InverseTransform IDCTVector;
/// Less exact: its second pass has 16 bits.
InverseTransform IDCTVectorFast;

InverseTransform* SelectInverseTransform(bool useVector, bool useFastTransform);

/// The mean of the block's samples.
int16_t MeanSample(const Block& block, const DecoderQuantTable& table);

}  // namespace ZQJPEG::Impl
