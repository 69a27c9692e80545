#pragma once

#include "kernels/slot.h"

// Steps between the levels of a pyramid with the filter (0.05, 0.25, 0.4, 0.25, 0.05). The first sample of a coarse
// view coincides with the first sample of the fine view, and sizes are those of the fine area.
// A detail band holds half the difference between the fine level and the expanded coarse one; in 16 bits, 0 is none.
namespace portable {

/// Completes a reduction whose rows are already filtered: filters every second column at every second row.
/// Reads two rows above and below the area.
void PyramidReduceColumns16(PlaneView<const int16_t> fine, PlaneView<int16_t> coarse, AreaSize size);
void PyramidReduceColumns32(PlaneView<const float> fine, PlaneView<float> coarse, AreaSize size);

/// Fills the area less a border of two samples, in whole 2 x 2 blocks: an odd size writes one sample into the border.
void PyramidExpand16(PlaneView<const int16_t> coarse, PlaneView<int16_t> fine, AreaSize size);
void PyramidExpand32(PlaneView<const float> coarse, PlaneView<float> fine, AreaSize size);

/// Works in whole 2 x 2 blocks, so an odd size is rounded up. The coarse level needs a margin of one sample.
void PyramidDetail16(PlaneView<const int16_t> fine, PlaneView<const int16_t> coarse, PlaneView<int16_t> detail,
                     AreaSize size);
void PyramidDetail32(PlaneView<const float> fine, PlaneView<const float> coarse, PlaneView<float> detail,
                     AreaSize size);

/// Puts the coarse samples at the even positions and black between them.
void ZeroInsertUpsample16(PlaneView<const int16_t> coarse, PlaneView<int16_t> fine, AreaSize size);
void ZeroInsertUpsample32(PlaneView<const float> coarse, PlaneView<float> fine, AreaSize size);

/// The fine level from its detail band and the filtered result of the zero insertion: 2 x detail + 4 x blurred.
void PyramidReconstruct16(PlaneView<const int16_t> detail, PlaneView<const int16_t> blurred, PlaneView<int16_t> fine,
                          AreaSize size);
void PyramidReconstruct32(PlaneView<const float> detail, PlaneView<const float> blurred, PlaneView<float> fine,
                          AreaSize size);

/// The inverse of `PyramidReconstruct16`.
void PyramidDetailFromUpsampled16(PlaneView<const int16_t> fine, PlaneView<const int16_t> blurred,
                                  PlaneView<int16_t> detail, AreaSize size);

}  // namespace portable

struct PyramidKernels {
  KERNEL_SLOT(185, PyramidReconstruct16);
  KERNEL_SLOT(186, PyramidReconstruct32);
  KERNEL_SLOT(187, PyramidDetailFromUpsampled16);
  KERNEL_SLOT(188, ZeroInsertUpsample16);
  KERNEL_SLOT(189, ZeroInsertUpsample32);
  KERNEL_SLOT(190, PyramidExpand16);
  KERNEL_SLOT(191, PyramidExpand32);
  KERNEL_SLOT(212, PyramidReduceColumns16);
  KERNEL_SLOT(213, PyramidReduceColumns32);
  KERNEL_SLOT(214, PyramidDetail16);
  KERNEL_SLOT(215, PyramidDetail32);
};

extern const PyramidKernels& gPyramidKernels;
