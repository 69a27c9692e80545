/*
 * Adds a pipe stage that shrinks a picture by whole factors. For a destination area the stage
 * works out the source area that its blocks cover, and the kernel for the sample type then writes
 * one mean per block, plane by plane.
 */
#include "render/resample/box_reduce.h"

#include "foundation/core/scalar.h"
#include "kernels/geometry/downsample.h"
#include "render/pipe/pipe.h"

namespace {

class zv_stage_pyramid final : public zv_pipe_stage {
 public:
  zv_stage_pyramid(dng_point factors, uint32_t planes)
      : zv_pipe_stage({.fPlanes = planes,
                       .fSupports16 = Samples16::kEither,
                       .fSupports32 = true,
                       .fRangeMode = RangeMode::kPreserving,
                       .fInPlace = false}),
        fFactors(factors) {}

  dng_rect SrcArea(const dng_rect& area) const override {
    // The product is formed in 64 bits, so that it cannot overflow before the cast. With a factor
    // of 3, rows 1 to 4 need source rows 3 to 12.
    const auto times = [](int64_t edge, int32_t factor) { return SafeCast<int32_t>(edge * factor); };
    return {times(area.t, fFactors.v), times(area.l, fFactors.h), times(area.b, fFactors.v), times(area.r, fFactors.h)};
  }

  dng_rect DirtyArea(const dng_rect& area) const override {
    // Rounds outward, so that a block touched only in part counts as changed: with a factor of 4,
    // source rows 3 to 9 affect rows 0 to 3.
    return {FloorDivide(area.t, fFactors.v), FloorDivide(area.l, fFactors.h), CeilDivide(area.b, fFactors.v),
            CeilDivide(area.r, fFactors.h)};
  }

  void Process16(zv_pipe_worker&, zv_pipe_buffer_16& src, zv_pipe_buffer_16& dst) override {
    if (src.IsSigned()) return Reduce<int16_t>(gDownsampleKernels.DownsampleBox16, src, dst);
    Reduce<uint16_t>(gDownsampleKernels.BoxDownsample16, src, dst);
  }

  void Process32(zv_pipe_worker&, zv_pipe_buffer_32& src, zv_pipe_buffer_32& dst) override {
    Reduce<float>(gDownsampleKernels.DownsampleBox32, src, dst);
  }

 private:
  template <typename Sample>
  void Reduce(auto kernel, const zv_pipe_buffer& src, zv_pipe_buffer& dst) const {
    const dng_rect& area = dst.Area();
    const dng_rect source = SrcArea(area);
    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      kernel(src.Stack<Sample>(source.t, source.l)[plane], dst.Stack<Sample>(area.t, area.l)[plane], SizeOf(area),
             SizeOf(dng_rect(fFactors)));
    }
  }

  dng_point fFactors;
};

}  // namespace

void AppendStage_BoxReduce(zv_pipe& pipe, dng_point factors, uint32_t planes) {
  Require(factors.v >= 1 && factors.h >= 1, "Bad reduction factors");
  // The mean of a single pixel is the pixel itself, so factors of 1 need no stage.
  if (factors != dng_point(1, 1)) pipe.Append<zv_stage_pyramid>(factors, planes);
}
