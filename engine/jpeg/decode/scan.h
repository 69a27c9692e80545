#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "jpeg/common/frame.h"

namespace ZQJPEG::Impl {

class HuffmanDecodeTable;

/// What one scan carries, and how.
struct Scan {
  enum class Kind { kSequential, kDCFirst, kDCRefine, kACFirst, kACRefine };

  struct Member {
    uint32_t component = 0;
    uint32_t h = 1;  ///< Blocks in one of this scan's MCUs; 1 x 1 unless the scan is interleaved.
    uint32_t v = 1;
    const HuffmanDecodeTable* dc = nullptr;
    const HuffmanDecodeTable* ac = nullptr;
  };

  Kind kind = Kind::kSequential;
  uint32_t memberCount = 0;
  std::array<Member, kMaxComponents> members;
  uint32_t firstPosition = 0;  ///< The zigzag positions of the scan, both included.
  uint32_t lastPosition = kBlockSize - 1;
  uint32_t pointTransform = 0;  ///< The lowest bit that the scan gives.

  uint32_t mcuColumns = 0;
  uint32_t mcuRows = 0;
  uint32_t restartInterval = 0;  ///< In MCUs; 0 for none.
};

/// What carries over from one MCU to the next, until a restart.
struct IntervalState {
  size_t bitPosition = 0;
  std::array<int16_t, kMaxComponents> predictors{};
  uint32_t endOfBandRun = 0;
};

/// Decodes MCUs of a row from a segment buffer's readable `data`, but starts none beyond the bit `lastStart`. Returns
/// the first column that is left. The first scan of a block sets all of it.
uint32_t DecodeMcus(const Scan& scan, std::span<const uint8_t> data, size_t lastStart, IntervalState& state,
                    BlockStore& store, uint32_t mcuRow, McuRange columns);

}  // namespace ZQJPEG::Impl
