/*
 * Turns three colour planes into one of grey and one plane back into three. The weighted stage
 * takes its weights from the caller and handles 16-bit and float samples, while the one for
 * analysis images has fixed weights and float samples only. Both write the sum over the first
 * plane and declare a single plane as their result. The opposite stage copies plane 0 into each
 * plane of a separate buffer.
 */
#include "render/stages/gray.h"

#include "foundation/core/scalar.h"
#include "foundation/math/matrix.h"
#include "kernels/color/matrix.h"
#include "render/pipe/pipe.h"
#include "render/stages/range.h"

namespace {

class zv_stage_rgb_gray final : public zv_pipe_stage {
 public:
  explicit zv_stage_rgb_gray(dng_matrix weights)
      : zv_pipe_stage({.fPlanes = 1, .fSupports16 = Samples16::kSigned, .fSupports32 = true}) {
    // The weights become multiples of 1/16384, so 0.3 is held as 4915. The matrix is a copy, so
    // rounding it leaves the caller's alone.
    weights.Round(kOne);
    for (uint32_t plane = 0; plane < 3; ++plane) fWeights[plane] = RoundTo<uint16_t>(weights[0][plane] * kOne);
  }

  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    gMatrixKernels.RGBToGray16(buffer.Signed(area), SizeOf(area), fWeights);
  }

  void Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    // Goes back from the rounded integers instead of the given weights, so that float and 16-bit
    // renders weigh the planes alike: 4915 / 16384 is 0.29999.
    const auto weight = [&](size_t plane) { return static_cast<float>(fWeights[plane]) / kOne; };
    MapPixels<3>(
        buffer.Samples(area), SizeOf(area),
        [wr = weight(0), wg = weight(1), wb = weight(2)](float& r, float g, float b) { r = wr * r + wg * g + wb * b; });
  }

 private:
  static constexpr float kOne = 1 << 14;

  std::array<uint32_t, 3> fWeights{};
};

class zv_stage_RGBToGray final : public zv_pipe_stage {
 public:
  zv_stage_RGBToGray() : zv_pipe_stage({.fPlanes = 1, .fSupports32 = true, .fRangeMode = RangeMode::kPreserving}) {}

  void Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    static constexpr float kRed = 0.3f;
    static constexpr float kGreen = 0.59f;
    // Takes the rest, about 0.11, so that the weights add up to 1 and a neutral pixel keeps its
    // value.
    static constexpr float kBlue = 1.0f - kRed - kGreen;
    // Only the lower end is cut off; a sum above 1 passes through.
    MapPixels<3>(buffer.Samples(area), SizeOf(area),
                 [](float& r, float g, float b) { r = std::max(0.0f, kRed * r + kGreen * g + kBlue * b); });
  }
};

class zv_stage_gray_rgb final : public zv_pipe_stage {
 public:
  // One plane comes in and three go out, so the stage asks for a destination of its own instead of
  // working in place.
  zv_stage_gray_rgb()
      : zv_pipe_stage({.fPlanes = 3,
                       .fSupports16 = Samples16::kEither,
                       .fSupports32 = true,
                       .fRangeMode = RangeMode::kPreserving,
                       .fInPlace = false}) {}

  void Process16(zv_pipe_worker&, zv_pipe_buffer_16& src, zv_pipe_buffer_16& dst) override { Repeat(src, dst); }
  void Process32(zv_pipe_worker&, zv_pipe_buffer_32& src, zv_pipe_buffer_32& dst) override { Repeat(src, dst); }

 private:
  void Repeat(const zv_pipe_buffer& src, zv_pipe_buffer& dst) const {
    for (uint32_t plane = 0; plane < fPlanes; ++plane) dst.CopyArea(src, dst.Area(), 0, plane, 1);
  }
};

}  // namespace

void AppendStage_RGBGray(zv_pipe& pipe, const dng_matrix& weights) { pipe.Append<zv_stage_rgb_gray>(weights); }

void AppendStage_RGBGray(zv_pipe& pipe, double redWeight, double greenWeight) {
  AppendStage_RGBGray(pipe, dng_matrix(1, 3, {redWeight, greenWeight, 1 - redWeight - greenWeight}));
}

void AppendStage_RGBToGray(zv_pipe& pipe, double extraExposure) {
  pipe.Append<zv_stage_RGBToGray>();
  // Exposure comes second, where it has just the grey plane to work on. At 0 stops no stage is
  // added.
  if (extraExposure != 0) AppendStage_SimpleExposure(pipe, 1, extraExposure);
}

void AppendStage_GrayRGB(zv_pipe& pipe) { pipe.Append<zv_stage_gray_rgb>(); }
