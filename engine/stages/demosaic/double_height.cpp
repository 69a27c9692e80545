/*
 * Doubles the height of an image by making each output row from four source rows with fixed cubic
 * weights. A pipe stage maps areas between the two sizes and filters 16-bit or float rows, with
 * weights that depend only on whether the output row is even or odd. Doubling the width reuses
 * this by giving both images a quarter turn, so that columns become rows.
 */
#include "stages/demosaic/double_height.h"

#include <algorithm>
#include <array>
#include <memory>

#include "foundation/core/scalar.h"
#include "foundation/host/host.h"
#include "foundation/scratch/tiled_image.h"
#include "kernels/mosaic/square.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"

namespace {

/// Cubic convolution with a = -0.75 at a quarter and at three quarters between the middle two of four rows, in 2.14.
constexpr std::array<int32_t, 4> kNearFirst = {-1728, 14400, 4288, -576};
constexpr std::array<int32_t, 4> kNearSecond = {-576, 4288, 14400, -1728};
// Each set of weights adds up to this, so flat areas keep their value.
constexpr float kUnit = 16384;

class zv_double_height_task final : public zv_pipe_stage {
 public:
  explicit zv_double_height_task(uint32_t planes)
      : zv_pipe_stage(
            {.fPlanes = planes, .fSupports16 = Samples16::kUnsigned, .fSupports32 = true, .fInPlace = false}) {}

  /// Destination row j comes from the source rows around j / 2.
  dng_rect SrcArea(const dng_rect& dstArea) const override {
    // Row j reads the source from floor(j / 2) - 1 to floor(j / 2) + 2, and the bottom edge is one
    // past the last row read. Destination rows 10 to 19 thus need source rows 4 to 11.
    return {FloorDivide(dstArea.t, 2) - 1, dstArea.l, FloorDivide(dstArea.b - 1, 2) + 3, dstArea.r};
  }
  dng_point SrcTileSize(dng_point dstTileSize, const dng_rect&) const override {
    // Four more than half also covers a tile that starts on an odd row: ten rows from row 1 read
    // source rows -1 to 7, which is nine.
    return {dstTileSize.v / 2 + 4, dstTileSize.h};
  }
  dng_rect DirtyArea(const dng_rect& srcArea) const override {
    // The inverse of `SrcArea`: a change in source row 5 alone reaches destination rows 6 to 13.
    return {2 * (srcArea.t - 2), srcArea.l, 2 * (srcArea.b + 1), srcArea.r};
  }

  void Process16(zv_pipe_worker&, zv_pipe_buffer_16& src, zv_pipe_buffer_16& dst) override {
    ForEachRow(dst, [&](int32_t row, uint32_t plane, const std::array<int32_t, 4>& weights) {
      const dng_rect& area = dst.Area();
      const int32_t first = FloorDivide(row, 2) - 1;
      std::array<const uint16_t*, 4> rows;
      for (int32_t k = 0; k < 4; ++k) rows[size_t(k)] = src.Pixel<uint16_t>(first + k, area.l, plane);
      gSquareMosaicKernels.FourTapRowInterpolate16(rows, dst.Pixel<uint16_t>(row, area.l, plane), area.W(), weights);
    });
  }

  void Process32(zv_pipe_worker&, zv_pipe_buffer_32& src, zv_pipe_buffer_32& dst) override {
    ForEachRow(dst, [&](int32_t row, uint32_t plane, const std::array<int32_t, 4>& weights) {
      const dng_rect& area = dst.Area();
      const int32_t first = FloorDivide(row, 2) - 1;
      const float* a = src.Pixel<float>(first, area.l, plane);
      const float* b = src.Pixel<float>(first + 1, area.l, plane);
      const float* c = src.Pixel<float>(first + 2, area.l, plane);
      const float* d = src.Pixel<float>(first + 3, area.l, plane);
      float* to = dst.Pixel<float>(row, area.l, plane);
      for (uint32_t col = 0; col < area.W(); ++col) {
        const float sum =
            (weights[0] * a[col] + weights[1] * b[col] + weights[2] * c[col] + weights[3] * d[col]) / kUnit;
        // The negative outer weights can overshoot: a row of 1 followed by three rows of 0 gives
        // about -0.105 next to the second row, which the clamp brings back to 0.
        to[col] = std::clamp(sum, std::min(b[col], c[col]), std::max(b[col], c[col]));
      }
    });
  }

 private:
  void ForEachRow(const zv_pipe_buffer& dst, auto body) const {
    const dng_rect& area = dst.Area();
    for (int32_t row = area.t; row < area.b; ++row) {
      // Rows 10 and 11 both lie between source rows 5 and 6; the even one leans towards 5, the odd
      // one towards 6. `FloorModulo` keeps this true for negative rows.
      const auto& weights = FloorModulo(row, 2) == 0 ? kNearFirst : kNearSecond;
      for (uint32_t plane = 0; plane < fPlanes; ++plane) body(row, plane, weights);
    }
  }
};

}  // namespace

void DoubleHeightStage3(dng_host& host, const dng_image& src, dng_image& dst) {
  zv_pipe pipe("zv_double_height_task");
  AppendStage_GetImage(pipe, src);
  pipe.Append<zv_double_height_task>(src.Planes());
  AppendStage_PutImage(pipe, dst, Dither::kOff);
  pipe.PrepareAndRun(host, dst.Bounds(), PipeBufferType(dst));
}

void DoubleWidthStage3(dng_host& host, const dng_image& src, dng_image& dst) {
  const dng_orientation quarterTurn(dng_orientation::kRotate90CW);
  const auto* const tiledSrc = dynamic_cast<const zv_image*>(&src);
  auto* const tiledDst = dynamic_cast<zv_image*>(&dst);
  if (tiledSrc && tiledDst) {
    // Turned views of the same pixels.
    zv_image turnedSrc(*tiledSrc);
    // Results written through this view land in `dst`, so nothing has to be copied back.
    zv_image turnedDst(*tiledDst);
    turnedSrc.Rotate(quarterTurn);
    turnedDst.Rotate(quarterTurn);
    return DoubleHeightStage3(host, turnedSrc, turnedDst);
  }
  // Images of a plain host are turned as copies, and the result turned back into place.
  const std::unique_ptr<dng_image> turnedSrc = src.Clone();
  const std::unique_ptr<dng_image> turnedDst = MakeImageLike(host, dst);
  turnedSrc->Rotate(quarterTurn);
  turnedDst->Rotate(quarterTurn);
  DoubleHeightStage3(host, *turnedSrc, *turnedDst);
  // Has to be turned back before the copy, so that its bounds match those of `dst` again.
  turnedDst->Rotate(quarterTurn.Inverse());
  dst.CopyArea(*turnedDst, dst.Bounds(), 0, dst.Planes());
}
