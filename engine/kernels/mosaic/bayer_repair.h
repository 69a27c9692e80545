#pragma once

#include "kernels/slot.h"

/// The place of an area's first sample in the Bayer pattern.
struct BayerPhase {
  bool fFirstIsGreen = false;
  /// Tells the two kinds of green apart.
  bool fFirstRowIsEven = true;
};

/// The bounds of a green sample's correction, in even and in odd rows.
struct GreenBalanceLimits {
  float fEvenLow = 0;
  float fEvenHigh = 0;
  float fOddLow = 0;
  float fOddHigh = 0;
};

/// Two gains in fixed point, with at least one fraction bit. The products must fit 32 bits.
struct GainPair {
  std::array<uint32_t, 2> fGains{};
  uint32_t fShift = 1;
  /// Without it, results keep their low 16 bits.
  bool fSaturate = true;
};

// What is done to a Bayer mosaic before it is interpolated.
namespace portable {

/// Copies a row. A sample that stands above or below all eight neighbours of its colour by more than the threshold is
/// brought into the range of the nearest four, unless the other colours around it show the same detail. Margin 2.
void BayerHotPixel16(RowWindow<uint16_t, 5> src, uint16_t* dst, uint32_t count, bool firstIsGreen,
                     uint16_t hotThreshold, uint16_t coldThreshold);

/// Scales the even and the odd samples of a row.
void CFAPairGains16(uint16_t* samples, uint32_t count, const GainPair& gains);

void ScaleTwoRows16(std::array<uint16_t*, 2> rows, uint32_t count, const GainPair& gains);

// Green balancing reads and writes green samples only.

/// By how much the greens of odd rows exceed those of even rows around each sample. Margin 1.
void GreenImbalance32(PlaneView<const float> cfa, PlaneView<float> imbalance, AreaSize size, BayerPhase phase);

/// Filters along the falling diagonal. The taps are the centre's and one for each distance, which sets the margin.
void DiagonalSymmetricFilter32(PlaneView<const float> src, PlaneView<float> dst, AreaSize size,
                               std::span<const float> taps, bool firstIsGreen);

/// Filters along the rising diagonal, and subtracts the result from `dst`.
void AntiDiagonalSymmetricFilter32(PlaneView<const float> src, PlaneView<float> dst, AreaSize size,
                                   std::span<const float> taps, bool firstIsGreen);

/// Moves each green half way to the other kind, less the part of the imbalance that is `detail`; within 0..1.
void GreenBalanceCorrect32(PlaneView<const float> cfa, PlaneView<const float> detail, PlaneView<float> dst,
                           AreaSize size, BayerPhase phase, const GreenBalanceLimits& limits);

/// Copies a row, moving each green toward its diagonal neighbours by at most `limit`, which is positive.
void SoftDiagonalSmooth32(RowWindow<float, 3> src, float* dst, uint32_t count, float limit, bool firstIsGreen);

}  // namespace portable

struct BayerRepairKernels {
  KERNEL_SLOT(2, BayerHotPixel16);
  KERNEL_SLOT(10, CFAPairGains16);
  KERNEL_SLOT(11, ScaleTwoRows16);
  KERNEL_SLOT(12, GreenImbalance32);
  KERNEL_SLOT(13, DiagonalSymmetricFilter32);
  KERNEL_SLOT(14, AntiDiagonalSymmetricFilter32);
  KERNEL_SLOT(15, GreenBalanceCorrect32);
  KERNEL_SLOT(142, SoftDiagonalSmooth32);
};

extern const BayerRepairKernels& gBayerRepairKernels;
