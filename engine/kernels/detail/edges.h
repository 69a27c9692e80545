#pragma once

#include "kernels/slot.h"

// The edge-aware part of noise reduction. Edge codes are 0 where flat, 3 at a weak and 4 at a strong edge; direction
// labels are 1 to 16, or 0 for none. Sources need a margin of up to 4 samples and must not overlap the destination.
// A range `coefficient` is negative: a difference d has the weight (1 + 0.2 c d^2)^3, down to 0.
namespace portable {

/// Compares each sample with a ring of eight at a distance of about 3: strong above `high`, weak above `low`.
void EdgeCodes16(PlaneView<const int16_t> src, PlaneView<int16_t> codes, AreaSize size, int16_t high, int16_t low);
void EdgeCodes32(PlaneView<const float> src, PlaneView<int16_t> codes, AreaSize size, float high, float low);

/// Removes edges with at most one neighbour, and makes gaps with more than three into weak edges.
void CleanEdgeMask16(PlaneView<const int16_t> codes, PlaneView<int16_t> dst, AreaSize size);

/// The first of the distances 2, 3 and 4 whose square ring holds no edge, else 1.
void RingClearance16(PlaneView<const int16_t> codes, PlaneView<int16_t> dst, AreaSize size);

/// Writes 0 where, for some k from 1 to 3, a code above k lies within k samples; elsewhere `dst` stays.
void ClearNearEdgeCodes16(PlaneView<const int16_t> codes, PlaneView<int16_t> dst, AreaSize size);

/// Copies the codes, a 0 next to `key` becoming `key` - 1.
void GrowEdgeCodes16(PlaneView<const int16_t> codes, PlaneView<int16_t> dst, AreaSize size, int16_t key);

/// Where the mask is set, labels the line of nine samples that differs least from the centre; the lowest on a tie.
void EstimateDirection16(PlaneView<const int16_t> src, PlaneView<const int16_t> mask, PlaneView<int16_t> labels,
                         AreaSize size);
void EstimateDirection32(PlaneView<const float> src, PlaneView<const int16_t> mask, PlaneView<int16_t> labels,
                         AreaSize size);

/// Gives a labelled sample the label that most of its neighbours have, or 0 if none has one.
void ModeFilterDirections16(PlaneView<const int16_t> labels, PlaneView<int16_t> dst, AreaSize size);

/// The range-weighted mean along each sample's line; samples without a label are copied.
void DirectionalSmooth16(PlaneView<const int16_t> src, PlaneView<const int16_t> labels, PlaneView<int16_t> dst,
                         AreaSize size, float coefficient);
void DirectionalSmooth32(PlaneView<const float> src, PlaneView<const int16_t> labels, PlaneView<float> dst,
                         AreaSize size, float coefficient);

/// Blends the range-weighted mean of 9 x 9 samples into `dst`, of which the classes 0 to 4 keep that many quarters.
void BlendWindowMean16(PlaneView<const int16_t> src, PlaneView<const int16_t> classes, PlaneView<int16_t> dst,
                       AreaSize size, float coefficient);
void BlendWindowMean32(PlaneView<const float> src, PlaneView<const int16_t> classes, PlaneView<float> dst,
                       AreaSize size, float coefficient);

}  // namespace portable

struct EdgeKernels {
  KERNEL_SLOT(197, EdgeCodes16);
  KERNEL_SLOT(198, EdgeCodes32);
  KERNEL_SLOT(199, CleanEdgeMask16);
  KERNEL_SLOT(200, RingClearance16);
  KERNEL_SLOT(201, ClearNearEdgeCodes16);
  KERNEL_SLOT(202, GrowEdgeCodes16);
  KERNEL_SLOT(203, EstimateDirection16);
  KERNEL_SLOT(204, EstimateDirection32);
  KERNEL_SLOT(207, ModeFilterDirections16);
  KERNEL_SLOT(208, DirectionalSmooth16);
  KERNEL_SLOT(209, DirectionalSmooth32);
  KERNEL_SLOT(210, BlendWindowMean16);
  KERNEL_SLOT(211, BlendWindowMean32);
};

extern const EdgeKernels& gEdgeKernels;
