/*
 * Builds the pipe stages that change a picture's size: a whole-number box mean where allowed, then
 * an affine filter for the rest. Each axis is planned by itself, so a picture can be reduced along
 * one and enlarged along the other. ResampleImage wraps these stages in a complete pipe from one
 * image to another, and the rectangle variants go straight to the affine filter with a Gaussian.
 */
#include "render/resample/resize.h"

#include <algorithm>

#include "foundation/core/scalar.h"
#include "foundation/host/engine_host.h"
#include "foundation/image/image.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"
#include "render/resample/affine.h"
#include "render/resample/box_reduce.h"
#include "render/resample/kernels.h"
#include "render/stages/offset.h"
#include "render/stages/table.h"

namespace {

/// The box leaves about this much of the reduction to the filter, which then hides the box's aliasing.
constexpr double kFilteredReduction = 1.8;
constexpr int32_t kLargestBoxFactor = 64;

/// How the size changes along one axis.
struct AxisPlan {
  int32_t fBoxFactor;
  int32_t fReducedSize;
  double fScale;
};

AxisPlan PlanAxis(int32_t srcSize, int32_t dstSize, BoxReduction box) {
  // Both sizes are divisors below.
  if (srcSize < 1 || dstSize < 1) ThrowDngError(kErrorMatrixMath);
  const int32_t largest = box == BoxReduction::kAllowed ? kLargestBoxFactor : 1;
  // Going from 1000 to 100 gives 1000 / 180 = 5.6, so a factor of 6 and a reduced size of 167. An
  // enlargement gives less than 1 and is clamped to 1.
  const int32_t factor = Clamp(RoundTo<int32_t>(srcSize / (dstSize * kFilteredReduction)), 1, largest);
  // The scale comes from the true sizes, here 0.1 * 6 = 0.6 and not 100 / 167, so rounding the
  // reduced size does not stretch the picture.
  return {factor, std::max((srcSize + factor / 2) / factor, 1), static_cast<double>(dstSize) / srcSize * factor};
}

}  // namespace

void AppendResampleStages(zv_pipe& pipe, dng_point srcSize, dng_point dstSize, uint32_t planes, BoxReduction box) {
  if (srcSize == dstSize) return;
  const AxisPlan v = PlanAxis(srcSize.v, dstSize.v, box);
  const AxisPlan h = PlanAxis(srcSize.h, dstSize.h, box);
  AppendStage_BoxReduce(pipe, {v.fBoxFactor, h.fBoxFactor}, planes);
  const dng_point reduced(v.fReducedSize, h.fReducedSize);
  if (reduced != dstSize) AppendStage_Affine(pipe, dng_matrix_3by3(v.fScale, h.fScale, 1), dng_rect(reduced), planes);
}

void AppendRectResampleStages(zv_pipe& pipe, const dng_rect& srcRect, const dng_rect& dstRect, uint32_t planes) {
  // The kernel is gone once this returns, so the stages may use it only while they are being
  // built.
  const dng_resample_gaussian kernel;
  AppendStage_Affine(pipe, RectToRectMatrix(srcRect, dstRect), srcRect, planes, &kernel);
}

zv_skew_stages MakeRectResampleStages(const dng_rect& srcRect, const dng_rect& dstRect, uint32_t planes) {
  Require(srcRect.TL() == dstRect.TL(), "Resampled rectangles must share their corner");
  const dng_resample_gaussian kernel;
  return MakeAffineStages(RectToRectMatrix(srcRect, dstRect), srcRect, planes, &kernel);
}

void ResampleImage(dng_host& host, const dng_image& src, dng_image& dst, BoxReduction box,
                   const dng_1d_function* encoding) {
  const uint32_t planes = std::min(src.Planes(), dst.Planes());
  zv_pipe pipe("ResampleImage");
  AppendStage_GetImage(pipe, src, planes);
  // The resampling stages expect a picture that starts at (0, 0), so the source's corner is moved
  // there first and the destination's is added at the end.
  AppendStage_Offset(pipe, -src.Bounds().TL(), planes);
  if (encoding) AppendStage_InverseFunction(pipe, *encoding, planes);
  AppendResampleStages(pipe, src.Size(), dst.Size(), planes, box);
  if (encoding) AppendStage_1dFunction(pipe, *encoding, planes);
  AppendStage_Offset(pipe, dst.Bounds().TL(), planes);
  AppendStage_PutImage(pipe, dst);
  pipe.PrepareAndRun(host, dst.Bounds(), PipeBufferType(dst));
}

void zv_host::ResampleImage(const dng_image& srcImage, dng_image& dstImage) {
  ::ResampleImage(*this, srcImage, dstImage);
}
