#pragma once

#include <array>
#include <cstdint>

#include "jpeg/common/frame.h"
#include "jpeg/encode/forward_dct.h"

namespace ZQJPEG::Impl {

/// Which small coefficients are dropped although they would not round to 0.
enum class DeadZone {
  kOff,
  kEachCoefficient,
  kWithTail,  ///< Also everything after the last significant coefficient, the block's very last one included.
};

/// Divides the output of a forward transform by a table of quantiser values.
class JPEGQuantTable {
 public:
  JPEGQuantTable() = default;
  JPEGQuantTable(const QuantValues& values, const QuantValues& deadZones, DeadZone deadZone, bool isFastTransform);

  const QuantValues& Values() const { return fValues; }

  void Quantize(Block& block) const;

  /// Whether TransformAndQuantize may stand for ForwardDCTVector and Quantize.
  bool CanFuseWithTransform() const { return !fIsFast && !fDropsTail; }
  /// ForwardDCTVector and Quantize, with the same results.
  void TransformAndQuantize(std::span<Block> blocks) const { ForwardDCTQuantized(blocks, fTransposed); }

 private:
  static void Divide(const JPEGQuantTable& table, Block& block);
  uint32_t LastSignificantPosition(const Block& block) const;

  QuantValues fValues{};
  std::array<int32_t, kBlockSize> fReciprocals{};
  std::array<int32_t, kBlockSize> fRounding{};
  std::array<int32_t, kBlockSize> fThresholds{};  ///< Magnitudes below these become 0.
  int32_t fShift = 0;
  bool fDropsTail = false;
  int32_t fLastThreshold = 0;  ///< Only the search for the tail tests the last coefficient.
  bool fIsFast = false;
  TransposedQuantiser fTransposed;
};

}  // namespace ZQJPEG::Impl
