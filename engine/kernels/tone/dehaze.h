#pragma once

#include "kernels/levels.h"
#include "kernels/slot.h"

struct DehazeParams {
  std::array<float, 3> fAirlight{};
  /// Positive removes haze, negative adds it.
  float fAmount = 0;
  /// How far removing haze may take a pixel from its saturation toward full saturation.
  float fSaturationHeadroom = 0.6f;
  /// From 5 on, haze is added only where it brightens, and without a power of the transmission.
  uint32_t fMethod = 1;
};

/// Stands in for (transmission - `fOffset`) to the power 1 - 4 x amount.
struct HazePolynomial {
  float fOffset = 0;
  /// Of the first to the fifth power.
  std::array<float, 5> fCoefficients{};
};

// The transmission is above 0 and at most 1. Results below 0, and NaN, are stored as 0.
namespace portable {

void DehazeNegative32(PlaneSet<float, 3> image, PlaneView<const float> transmission, AreaSize size,
                      const DehazeParams& params, const HazePolynomial& polynomial);

void DehazePositive32(PlaneSet<float, 3> image, PlaneView<const float> transmission, AreaSize size,
                      const DehazeParams& params);

/// The two above on levels, each pixel then limited to 1 as an exposure that does nothing else limits it, with
/// `minSpan` the exposure's: the very samples of converting, both steps and converting back.
void DehazeNegativeLimited16(const Levels16& levels, PlaneView<const float> transmission, AreaSize size,
                             const DehazeParams& params, const HazePolynomial& polynomial, float minSpan);
void DehazePositiveLimited16(const Levels16& levels, PlaneView<const float> transmission, AreaSize size,
                             const DehazeParams& params, float minSpan);

/// The sign of the global plus the local amount decides for each pixel.
void DehazeLocal32(PlaneSet<float, 3> image, PlaneView<const float> transmission, PlaneView<const float> localAmount,
                   AreaSize size, const DehazeParams& params);

}  // namespace portable

struct DehazeKernels {
  KERNEL_SLOT(256, DehazeNegative32);
  KERNEL_SLOT(257, DehazePositive32);
  KERNEL_SLOT(258, DehazeLocal32);
  KERNEL_SLOT(361, DehazeNegativeLimited16);
  KERNEL_SLOT(362, DehazePositiveLimited16);
};

extern const DehazeKernels& gDehazeKernels;
