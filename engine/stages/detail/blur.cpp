/*
 * Wraps the separable blur and the minimum filter as pipe stages that work in place on signed
 * 16-bit or float tiles. Each stage states its reach as a margin, which the area filters then read
 * around the tile. Planes are filtered one by one and never mix.
 */
#include "stages/detail/blur.h"

#include <algorithm>

#include "render/pipe/pipe.h"
#include "stages/detail/area_filters.h"

namespace {

constexpr uint32_t kMaxBlurRadius = 256;

zv_stage_traits FilterTraits(size_t planes, uint32_t radius) {
  return {.fPlanes = static_cast<uint32_t>(planes),
          .fSupports16 = Samples16::kSigned,
          .fSupports32 = true,
          .fMargin = {static_cast<int32_t>(radius), static_cast<int32_t>(radius)}};
}

class zv_stage_blur final : public zv_pipe_stage {
 public:
  explicit zv_stage_blur(std::span<const double> widths) : zv_pipe_stage(FilterTraits(widths.size(), 0)) {
    for (const double width : widths) {
      // The margin starts at 0 and grows to the widest kernel, as the planes share one buffer:
      // radii of 2, 7 and 0 give a margin of 7. Kernels are stored in plane order, which the
      // passes below rely on.
      fMargin.v = fMargin.h = std::max(fMargin.h, fKernels.emplace_back(width, kMaxBlurRadius).Radius());
    }
  }

  void Process16InPlace(zv_pipe_worker& worker, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      const PlaneView<int16_t> samples = buffer.Signed(area)[plane];
      // A radius of 0 leaves the centre tap alone, so the plane stays as it is.
      if (fKernels[plane].Radius() > 0)
        SeparableBlur16(worker, samples, samples, SizeOf(area), fKernels[plane].fTaps16);
    }
  }

  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      const PlaneView<float> samples = buffer.Samples(area)[plane];
      if (fKernels[plane].Radius() > 0)
        SeparableBlur32(worker, samples, samples, SizeOf(area), fKernels[plane].fTaps32);
    }
  }

 private:
  std::vector<zv_gaussian_kernel> fKernels;
};

class zv_stage_min_filter final : public zv_pipe_stage {
 public:
  zv_stage_min_filter(uint32_t planes, uint32_t radius) : zv_pipe_stage(FilterTraits(planes, radius)), fRadius(radius) {
    // A radius of 0 would make the filter a costly copy, so it counts as a caller's mistake.
    Require(radius > 0, "Invalid radius for zv_stage_min_filter");
    Require(planes > 0, "Invalid planes for zv_stage_min_filter");
  }

  void Process16InPlace(zv_pipe_worker& worker, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    const StackView<int16_t> image = buffer.Signed(area);
    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      // Source and destination may be one plane because the row pass ends in scratch before the
      // column pass writes.
      MinFilter16(worker, image[plane], image[plane], SizeOf(area), fRadius);
    }
  }

  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    const StackView<float> image = buffer.Samples(area);
    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      MinFilter32(worker, image[plane], image[plane], SizeOf(area), fRadius);
    }
  }

 private:
  uint32_t fRadius;
};

}  // namespace

void AppendStage_Blur(zv_pipe& pipe, std::span<const double> widths) { pipe.Append<zv_stage_blur>(widths); }

void AppendStage_MinFilter(zv_pipe& pipe, uint32_t planes, uint32_t radius) {
  pipe.Append<zv_stage_min_filter>(planes, radius);
}
