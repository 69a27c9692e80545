/*
 * Quantises by multiplying with fixed-point reciprocals instead of dividing. The constructor
 * prepares reciprocals, rounding terms and dead-zone thresholds, and a transposed copy for the
 * fused TransformAndQuantize. Quantize clears the tail first, if asked to, because the thresholds
 * apply to coefficients that are not yet divided, and then runs Divide over the whole block.
 */
#include "jpeg/encode/quant_table.h"

#include <cstdlib>
#include <utility>

#include "jpeg/common/vector.h"

namespace ZQJPEG::Impl {
namespace {

constexpr uint32_t kLast = kBlockSize - 1;
/// The tail never reaches the positions up to this one.
constexpr uint32_t kAlwaysExamined = 6;

}  // namespace

JPEGQuantTable::JPEGQuantTable(const QuantValues& values, const QuantValues& deadZones, DeadZone deadZone,
                               bool isFastTransform)
    : fValues(values),
      fShift(isFastTransform ? 17 : 16),
      fDropsTail(deadZone == DeadZone::kWithTail),
      fIsFast(isFastTransform) {
  for (uint32_t place = 0; place < kBlockSize; ++place) {
    const auto scale = float(TransformScale(place) * 8.0);
    // Quantiser values must not be 0. With scale 8 and value 16 the reciprocal is 512; at shift
    // 16, coefficient 192, or 1.5 steps, gives (98304 + 32767) >> 16 = 1.
    fReciprocals[place] = int32_t(double(65536.0f / (scale * values[place])) + 0.5);
    // Halves round down, except in the fast form, where only the last coefficient's do.
    fRounding[place] = (1 << (fShift - 1)) - (isFastTransform && place != kLast ? 0 : 1);

    if (deadZone == DeadZone::kOff) continue;
    const float width = scale * deadZones[place];
    // A width of 51 gives 25 in the normal form, 50 in the fast form and 51 in the fast form with
    // a tail.
    fThresholds[place] = isFastTransform && fDropsTail ? int32_t(width) : int32_t(width / 2) << (fShift - 16);
  }
  if (!isFastTransform || fDropsTail) fThresholds[0] = 0;
  // Taken out before the copy below, so that Divide sees threshold 0 for the last coefficient.
  fLastThreshold = std::exchange(fThresholds[kLast], 0);

  fTransposed.shift = fShift;
  fTransposed.hasThresholds = deadZone != DeadZone::kOff;
  for (uint32_t place = 0; place < kBlockSize; ++place) {
    // Swaps row and column: place 10, row 1 and column 2, moves to 17.
    const uint32_t transposed = place % kBlockSide * kBlockSide + place / kBlockSide;
    fTransposed.reciprocals[transposed] = fReciprocals[place];
    fTransposed.rounding[transposed] = fRounding[place];
    fTransposed.thresholds[transposed] = fThresholds[place];
  }
}

uint32_t JPEGQuantTable::LastSignificantPosition(const Block& block) const {
  for (uint32_t position = kLast; position > kAlwaysExamined; --position) {
    const int32_t coefficient = block[kZigzag[position]];
    const int32_t threshold = position == kLast ? fLastThreshold : fThresholds[kZigzag[position]];
    if (coefficient >= threshold || coefficient < -threshold) return position;
  }
  return kAlwaysExamined;
}

void JPEGQuantTable::Divide(const JPEGQuantTable& table, Block& block) {
  for (uint32_t place = 0; place < kBlockSize; ++place) {
    const int32_t coefficient = block[place];
    const int32_t quotient = (coefficient * table.fReciprocals[place] + table.fRounding[place]) >> table.fShift;
    // The comparison becomes a mask of all ones or zeros, which avoids a branch per coefficient.
    block[place] = int16_t(quotient & -int32_t(std::abs(coefficient) >= table.fThresholds[place]));
  }
}

void JPEGQuantTable::Quantize(Block& block) const {
  if (fDropsTail) {
    for (uint32_t position = LastSignificantPosition(block) + 1; position < kBlockSize; ++position) {
      block[kZigzag[position]] = 0;
    }
  }
  Widest<Divide>::Run(*this, block);
}

}  // namespace ZQJPEG::Impl
