/*
 * Supplies three pipe stages on planes of 32-bit floats: a scaling that holds one level fixed, an
 * edge-aware smoothing of planes 1 and 2, and a small separable filter on plane 0. They share no
 * state and meet only through the pipe, in the order in which their append functions are called.
 * The two filters read neighbours, so they ask for a margin and write to a separate buffer, while
 * the scaling works in place.
 */
#include "stages/demosaic/xtrans_cleanup.h"

#include <array>
#include <cmath>

#include "foundation/color/nonlinear.h"
#include "kernels/buffer/arithmetic.h"
#include "kernels/detail/smooth.h"
#include "render/pipe/pipe.h"
#include "stages/detail/area_filters.h"

namespace {

constexpr uint32_t kPlanes = 3;

class zv_stage_scale final : public zv_pipe_stage {
 public:
  // The offset makes up what the scale takes from the black level: scale 0.5 and black 0.1 give
  // offset 0.05, and 0.1 maps to 0.05 + 0.05. The inverse scale 2 gives offset -0.1, which undoes
  // it.
  zv_stage_scale(double scale, double blackLevel)
      : zv_pipe_stage({.fPlanes = kPlanes, .fSupports32 = true, .fRangeMode = RangeMode::kAnyToAny}),
        fScale(static_cast<float>(scale)),
        fOffset(static_cast<float>(blackLevel == 0 ? 0 : blackLevel * (1 - scale))) {}

  void Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    gArithmeticKernels.ScaleOffsetPlanes32(buffer.Samples(area), SizeOf(area), fScale, fOffset);
  }

 private:
  float fScale;
  float fOffset;
};

class zv_smooth_color final : public zv_pipe_stage {
 public:
  zv_smooth_color()
      : zv_pipe_stage({.fPlanes = kPlanes,
                       .fSupports32 = true,
                       .fRangeMode = RangeMode::kPreserving,
                       .fInPlace = false,
                       .fMargin = {kRadius, kRadius}}) {}

  void Process32(zv_pipe_worker&, zv_pipe_buffer_32& src, zv_pipe_buffer_32& dst) override {
    const dng_rect& area = dst.Area();
    // The kernel reads plane 0 as a guide but writes planes 1 and 2 alone, so plane 0 must be
    // copied here.
    dst.CopyArea(src, area, 0, 1);
    const StackView<float> from = src.Samples(area);
    const StackView<float> to = dst.Samples(area);
    gSmoothKernels.StarRangeSmooth32(PlaneSet<const float, 3>(from),
                                     PlaneSet<float, 2>{{to[1].fData, to[2].fData}, to.fRowStep}, SizeOf(area),
                                     {.fRadius = kRadius, .fCoefficients = {kWeight, kWeight, kWeight}});
  }

 private:
  // Sets both the margin requested and the reach of the kernel, which must agree.
  static constexpr int32_t kRadius = 8;
  /// A neighbour whose squared differences add up to 1 / 51.2 takes no part.
  static constexpr float kWeight = -256;
};

/// The side taps 99, -71, 41, -17 over 908, and the centre what makes them sum to 1.
std::array<float, 5> CleanupTaps() {
  constexpr std::array<double, 4> kSides = {99, -71, 41, -17};
  const double root = std::sqrt(804.0);
  double sideSum = 0;
  for (const double side : kSides) sideSum += side / root;
  std::array<float, 5> taps{};
  float centre = 1;
  for (size_t k = 0; k < kSides.size(); ++k) {
    // The root cancels out: 99 / root / (908 / root) is about 0.109.
    taps[k + 1] = static_cast<float>(kSides[k] / root / (root + 2 * sideSum));
    // Derived from the rounded taps, so that a flat area keeps its level; the centre comes to
    // about 0.885.
    centre -= 2 * taps[k + 1];
  }
  taps[0] = centre;
  return taps;
}

class zv_stage_cleanup_ycc final : public zv_pipe_stage {
 public:
  zv_stage_cleanup_ycc()
      : zv_pipe_stage({.fPlanes = kPlanes,
                       .fSupports32 = true,
                       .fRangeMode = RangeMode::kAnyToAny,
                       .fInPlace = false,
                       .fMargin = {kBorder, kBorder}}),
        fTaps(CleanupTaps()) {}

  void Process32(zv_pipe_worker& worker, zv_pipe_buffer_32& src, zv_pipe_buffer_32& dst) override {
    const dng_rect& area = dst.Area();
    dst.CopyArea(src, area, 1, 2);
    SeparableBlur32(worker, src.Samples(area)[0], dst.Samples(area)[0], SizeOf(area), fTaps);
  }

 private:
  // One sample for each side tap, that is, the size of fTaps less the centre.
  static constexpr int32_t kBorder = 4;

  std::array<float, 5> fTaps;
};

}  // namespace

void AppendStage_ScaleAroundBlack(zv_pipe& pipe, double scale, double blackLevel) {
  pipe.Append<zv_stage_scale>(scale, blackLevel);
}

void AppendStage_SmoothColor(zv_pipe& pipe) { pipe.Append<zv_smooth_color>(); }

void AppendStage_CleanupYCC(zv_pipe& pipe) { pipe.Append<zv_stage_cleanup_ycc>(); }
