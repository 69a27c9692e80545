/*
 * Sharpens a picture at its output size, working on gamma-encoded samples. Each tile is encoded
 * and blurred, and a kernel makes a sharpened copy from the two. That copy is blurred in turn, and
 * what sets it apart from its blur is laid over the samples, weakened toward the darkest and
 * brightest tones. Decoding comes last, so every step before it sees encoded values.
 */
#include "stages/sharpen/output_sharpen.h"

#include "kernels/detail/sharpen.h"
#include "render/pipe/pipe.h"
#include "stages/detail/area_filters.h"
#include "stages/detail/gamma18.h"

namespace {

constexpr uint32_t kLargestRadius = 60;

/// Fades in between the first two levels of the second group, and out between its last two.
LevelRamps RampsOf(const std::array<uint8_t, 8>& toneRange) {
  // Two equal levels would divide by zero; this turns their fade into a hard step.
  constexpr double kShortestFade = 1e-5;
  const auto tone = [&](size_t k) { return toneRange[4 + k] / 255.0; };
  const double rise = std::max(tone(1) - tone(0), kShortestFade), fall = std::max(tone(3) - tone(2), kShortestFade);
  // Each ramp is a slope and an offset. Levels of 10, 20, 230 and 250 give 25.5 and -1, which is 0
  // at 10 and 1 at 20, then -12.75 and 12.5, which is 1 at 230 and 0 at 250.
  return {float(1 / rise), float(-tone(0) / rise), float(-1 / fall), float(tone(3) / fall)};
}

/// An unsharp mask of the luminance, whose fine detail is then overlaid on the picture.
class zv_stage_output_sharpen final : public zv_pipe_stage {
 public:
  explicit zv_stage_output_sharpen(const zv_output_sharpen_params& params)
      : zv_pipe_stage({.fPlanes = 3, .fSupports16 = Samples16::kSigned}),
        fKernel(params.fRadius, kLargestRadius),
        fHaloKernel(params.fHaloRadius, kLargestRadius),
        fUnsharp{float(params.fAmount), float(Clamp01(params.fThreshold / 255.0)), float(Clamp01(params.fLumaMix))},
        fOverlay(float(params.fOverlay)),
        fRamps(RampsOf(params.fToneRange)) {
    // The sum, because the second blur reads what the first one has produced.
    fMargin.v = fMargin.h = fKernel.Radius() + fHaloKernel.Radius();
  }

  void Process16InPlace(zv_pipe_worker& worker, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    const dng_rect read = SrcArea(area), wide = area.Padded(fHaloKernel.Radius());
    zv_pipe_buffer_16 sharp = worker.Scratch16(wide, fPlanes, true);
    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      // Covers the full margin, since the blur on the next line reads that far.
      EncodeGamma18(buffer.Signed(read)[plane], SizeOf(read));
      SeparableBlur16(worker, buffer.Signed(wide)[plane], sharp.Signed(wide)[plane], SizeOf(wide), fKernel.fTaps16);
    }
    // Needs all three planes at once, hence the separate loops. It covers the halo's margin too,
    // which the next blur reads.
    gSharpenKernels.OutputSharpenRGB16(buffer.Signed(wide), sharp.Signed(wide), SizeOf(wide), fUnsharp);

    const PlaneView<int16_t> halo = worker.Scratch16(area, 1, true).Signed(area)[0];
    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      const PlaneView<int16_t> samples = buffer.Signed(area)[plane], sharpened = sharp.Signed(area)[plane];
      SeparableBlur16(worker, sharpened, halo, SizeOf(area), fHaloKernel.fTaps16);
      gSharpenKernels.OverlayDetail16(samples, sharpened, halo, SizeOf(area), fOverlay, fRamps);
      DecodeGamma18(samples, SizeOf(area));
    }
  }

 private:
  zv_gaussian_kernel fKernel;
  zv_gaussian_kernel fHaloKernel;
  UnsharpParams fUnsharp;
  float fOverlay;
  LevelRamps fRamps;
};

}  // namespace

void AppendStage_OutputSharpen(zv_pipe& pipe, const zv_output_sharpen_params& params) {
  if (!params.IsOff()) pipe.Append<zv_stage_output_sharpen>(params);
}
