#pragma once

#include "kernels/slot.h"

using ThreeRows = RowWindow<uint16_t, 3>;
using FiveRows = RowWindow<uint16_t, 5>;

// The row steps of the interpolator for sensors whose odd columns lie half a row lower, in the order of its pipeline.
// Rows start at an even column and need a margin of 4 samples on the left and 5 on the right. No destination may
// overlap a source.
namespace portable {

/// Copies a row, replacing hot and dead samples. Writes whole pairs of columns.
void StaggeredDefectRepair16(FiveRows src, uint16_t* dst, uint32_t count);

/// Copies a row twice, estimating the even columns along the falling and along the rising diagonal.
void StaggeredDiagonalEstimates16(ThreeRows src, std::array<uint16_t*, 2> dst, uint32_t count);

/// Copies a row, smoothing even columns along the row or the column where that is flatter by more than the threshold.
void StaggeredDirectionalRefine16(FiveRows src, uint16_t* dst, uint32_t count, int32_t threshold);

/// From the sensor's samples and the two estimates, one colour for each estimate and then the other colour for each.
/// `firstColorLeads` tells whether the first column senses the first of the two.
void StaggeredColorEstimates16(const std::array<ThreeRows, 3>& src, std::array<uint16_t*, 4> dst, uint32_t count,
                               bool firstColorLeads);

/// (r + 2g + b) / 4, and half of r - g and of b - g around 32768.
void RGBToLumaChroma16(std::array<const uint16_t*, 3> rgb, std::array<uint16_t*, 3> dst, uint32_t count);

/// From luma and chroma of the first candidate and then of the second: 0 to 8, higher where the first is more even.
void StaggeredDirectionVotes16(const std::array<ThreeRows, 6>& src, uint16_t* votes, uint32_t count);

/// Takes the first candidate where the votes around a sample average 5 or more, the second at 3 or less.
void StaggeredVoteBlend16(std::array<const uint16_t*, 3> first, std::array<const uint16_t*, 3> second, ThreeRows votes,
                          std::array<uint16_t*, 3> dst, uint32_t count);

/// Makes an upper and a lower row out of one, within 0..`maximum`. Writes whole pairs of columns.
void StaggeredRowSplit16(ThreeRows src, std::array<uint16_t*, 2> dst, uint32_t count, int32_t maximum);

void Binomial3x3Smooth16(ThreeRows src, uint16_t* dst, uint32_t count);
void LaplacianSharpen16(ThreeRows src, uint16_t* dst, uint32_t count, int32_t maximum);

}  // namespace portable

struct StaggeredMosaicKernels {
  KERNEL_SLOT(3, RGBToLumaChroma16);
  KERNEL_SLOT(16, StaggeredDefectRepair16);
  KERNEL_SLOT(17, StaggeredDiagonalEstimates16);
  KERNEL_SLOT(18, StaggeredDirectionalRefine16);
  KERNEL_SLOT(19, StaggeredColorEstimates16);
  KERNEL_SLOT(20, StaggeredDirectionVotes16);
  KERNEL_SLOT(21, StaggeredVoteBlend16);
  KERNEL_SLOT(22, StaggeredRowSplit16);
  KERNEL_SLOT(23, Binomial3x3Smooth16);
  KERNEL_SLOT(24, LaplacianSharpen16);
};

extern const StaggeredMosaicKernels& gStaggeredMosaicKernels;
