#pragma once

#include "kernels/slot.h"

/// The rows that the square interpolator completes two colours from. The horizontal estimates read two samples to
/// either side of the centre row and one of the second.
struct MosaicCrossRows {
  const uint16_t* fUp2 = nullptr;
  const uint16_t* fCentre = nullptr;
  const uint16_t* fDown2 = nullptr;
  /// The adjacent rows for the centre row's missing samples.
  const uint16_t* fUp1b = nullptr;
  const uint16_t* fDown1b = nullptr;
  /// The second known row, and the adjacent rows for its missing samples.
  const uint16_t* fSecond = nullptr;
  const uint16_t* fUp1 = nullptr;
  const uint16_t* fDown1 = nullptr;
};

// Row steps of the fast interpolators for mosaics of 2 x 2 cells. Rows need a margin of 2 samples at either end.
namespace portable {

/// Copies a row, replacing hot and dead samples by the mean of the four nearest of their colour.
void MosaicOutlierRow16(RowWindow<uint16_t, 5> src, uint16_t* dst, uint32_t count);

/// The colour of each sample's diagonal neighbours, mostly along the smoother diagonal.
void MosaicDiagonalRow16(RowWindow<uint16_t, 5> src, uint16_t* dst, uint32_t count);

/// Even columns receive the centre row's estimate, its sample, the second row's sample and its estimate;
/// in odd columns the first two change places, and so do the last two.
void MosaicCrossRows16(const MosaicCrossRows& src, std::array<uint16_t*, 4> dst, uint32_t count);

/// Smooths four planes along the direction in which their sum curves less, or along both when the two curvatures
/// differ by less than the threshold.
void DirectionalSmooth4Planes16(const std::array<RowWindow<uint16_t, 3>, 4>& src, std::array<uint16_t*, 4> dst,
                                uint32_t count, uint32_t threshold);

/// A weighted sum of four rows, held between the middle two. The weights are 2.14.
void FourTapRowInterpolate16(std::array<const uint16_t*, 4> src, uint16_t* dst, uint32_t count,
                             std::array<int32_t, 4> weights);

}  // namespace portable

struct SquareMosaicKernels {
  KERNEL_SLOT(25, MosaicOutlierRow16);
  KERNEL_SLOT(26, MosaicDiagonalRow16);
  KERNEL_SLOT(27, MosaicCrossRows16);
  KERNEL_SLOT(28, DirectionalSmooth4Planes16);
  KERNEL_SLOT(29, FourTapRowInterpolate16);
};

extern const SquareMosaicKernels& gSquareMosaicKernels;
