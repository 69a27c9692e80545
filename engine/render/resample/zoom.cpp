/*
 * Enlarges a picture by repeating its pixels, with one stage for each axis whose factor is not 1.
 * An output index becomes the position of its centre in the source, which is clamped to the source
 * rectangle and cut to a whole pixel. The vertical stage does this for each row and copies the row
 * whole, while the horizontal one passes the same step and limits to a kernel.
 */
#include "render/resample/zoom.h"

#include <algorithm>

#include "kernels/geometry/resample.h"
#include "render/pipe/pipe.h"
#include "render/resample/fixed_position.h"

namespace {

/// What the two directions share. Its geometry is written as for the horizontal one.
template <Axis kAxis>
class zv_stage_zoom : public zv_pipe_stage {
 public:
  zv_stage_zoom(double factor, const dng_rect& srcRect, uint32_t planes)
      : zv_pipe_stage({.fPlanes = planes, .fSupports16 = Samples16::kEither, .fInPlace = false}),
        fStep(ToFixedPosition(1 / factor)),
        fLowerLimit(AsAcross(kAxis, srcRect).l * kFixedOne),
        fUpperLimit(std::max(fLowerLimit, (AsAcross(kAxis, srcRect).r - 1) * kFixedOne)) {
    // Also catches a factor so large that its step rounds to 0, by which DirtyArea would divide.
    Require(fStep > 0 && fStep <= UINT16_MAX * kFixedOne, "Bad zoom factor");
  }

  dng_rect SrcArea(const dng_rect& dstArea) const override {
    const dng_rect area = AsAcross(kAxis, dstArea);
    return AsAcross(kAxis, dng_rect(area.t, SrcIndex(area.l), area.b, SrcIndex(area.r - 1) + 1));
  }

  dng_point SrcTileSize(dng_point dstTileSize, const dng_rect&) const override {
    const dng_point size = AsAcross(kAxis, dstTileSize);
    // One pixel is for the count, one for a carry from the starting fraction, and one is spare.
    return AsAcross(kAxis, dng_point(size.v, WholePart(std::max(size.h - 1, 0) * fStep) + 3));
  }

  dng_rect DirtyArea(const dng_rect& srcArea) const override {
    // Gives the first output pixel whose centre reaches the source pixel. At a factor of 4, source
    // pixel 1 gives (1 - 0.125) / 0.25 = 3.5, so 4, and pixel 2 gives 8: outputs 4 to 7 show pixel
    // 1. The clamp makes the result empty for a change wholly outside the source rectangle.
    const auto firstReader = [&](int32_t srcIndex) {
      const int64_t position = Clamp(srcIndex * kFixedOne, fLowerLimit, fUpperLimit + kFixedOne);
      return SaturateTo<int32_t>(CeilDivide(position - Position(0), fStep));
    };
    const dng_rect area = AsAcross(kAxis, srcArea);
    return AsAcross(kAxis, dng_rect(area.t, firstReader(area.l), area.b, firstReader(area.r)));
  }

 protected:
  // Half a step leads to the centre of the pixel. At a factor of 4, pixels 0 to 3 lie at 0.125 to
  // 0.875, all within source pixel 0.
  int64_t Position(int32_t index) const { return index * fStep + (fStep >> 1); }
  int32_t SrcIndex(int32_t index) const { return WholePart(Clamp(Position(index), fLowerLimit, fUpperLimit)); }

  int64_t fStep;
  int64_t fLowerLimit;
  // Initialized from fLowerLimit, so it must stay declared after it.
  int64_t fUpperLimit;
};

class zv_stage_zoom_h final : public zv_stage_zoom<Axis::kHorizontal> {
 public:
  using zv_stage_zoom::zv_stage_zoom;

  void Process16(zv_pipe_worker&, zv_pipe_buffer_16& src, zv_pipe_buffer_16& dst) override {
    const dng_rect& area = dst.Area();
    const int64_t start = src.Area().l * kFixedOne;
    // Position and limits are all made relative to the buffer's left edge, so the clamp keeps its
    // place.
    const ResamplePositions positions{Position(area.l) - start, fStep, fLowerLimit - start, fUpperLimit - start};
    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      gResampleKernels.ZoomRowsNearest16(src.Stack<int16_t>(area.t, src.Area().l)[plane], dst.Signed(area)[plane],
                                         SizeOf(area), positions);
    }
  }
};

class zv_stage_zoom_v final : public zv_stage_zoom<Axis::kVertical> {
 public:
  using zv_stage_zoom::zv_stage_zoom;

  void Process16(zv_pipe_worker&, zv_pipe_buffer_16& src, zv_pipe_buffer_16& dst) override {
    const dng_rect& area = dst.Area();
    for (int32_t row = area.t; row < area.b; ++row) {
      for (uint32_t plane = 0; plane < fPlanes; ++plane) {
        // Samples are copied bit for bit, so unsigned ones pass through int16_t unchanged.
        std::copy_n(src.Pixel<int16_t>(SrcIndex(row), area.l, plane), area.W(), dst.Pixel<int16_t>(row, area.l, plane));
      }
    }
  }
};

}  // namespace

void AppendStage_Zoom(zv_pipe& pipe, dng_point_real64 factors, const dng_rect& srcRect, uint32_t planes) {
  // Each stage takes limits for its own axis only, so the second can use the same rectangle
  // although the first has changed the width.
  if (factors.h != 1) pipe.Append<zv_stage_zoom_h>(factors.h, srcRect, planes);
  if (factors.v != 1) pipe.Append<zv_stage_zoom_v>(factors.v, srcRect, planes);
}
