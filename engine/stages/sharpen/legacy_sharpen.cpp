/*
 * Sharpens luma for process versions before 57, or shows in grey what one slider does. The append
 * function decides whether there is anything to do. The stage then derives its kernels, constants
 * and optional mask once, when it is built. For each tile it gathers a fine blur with its
 * envelope, a coarse blur and the mask, and one kernel combines them and overwrites luma.
 */
#include <optional>

#include "kernels/detail/sharpen.h"
#include "render/pipe/pipe.h"
#include "settings/params.h"
#include "stages/sharpen/capture_sharpen.h"
#include "stages/sharpen/edge_mask.h"
#include "stages/sharpen/sharpen_settings.h"

namespace {

constexpr uint32_t kLargestRadius = 31;

/// How far the kernel smears a step: the area between the step and its blurred form, on one side.
double StepSpread(const zv_gaussian_kernel& kernel) {
  // A tap at distance d carries its weight across d samples beyond the step, so it counts d times.
  // A centre of 0.5 with 0.25 on either side gives 0.25.
  double sum = 0;
  for (int32_t distance = 1; distance <= kernel.Radius(); ++distance)
    sum += distance * double{kernel.fTaps32[distance]};
  return sum;
}

// Keeps 0 and 1 in place and lifts what lies between. Applied four times, it takes 0.1 to about
// 0.81.
double EaseOut(double x) { return (2 - x) * x; }

SharpenKernelParams KernelParams(const zv_sharpen_settings& settings, const zv_gaussian_kernel& fine,
                                 const zv_gaussian_kernel& coarse, double baselineSharpness) {
  // Radii below one pixel blend toward the finer kernel, and amounts above 1 relax the limits on halos.
  const double blend = 2 * std::max(1 - settings.fRadius, 0.0);
  const double excess = std::max(settings.fAmount - 1, 0.0);
  // Stays 0 up to an amount of 1, is 0.25 at 1.25 and reaches 1 at 1.5.
  const double relaxed = std::min(1.0, 4 * Square(excess));

  // A separable blur weighs the sample itself by the square of its centre tap.
  const double fineCentre = Square<double>(fine.fTaps32[0]), coarseCentre = Square<double>(coarse.fTaps32[0]);
  // Mixing this share of the unblurred sample into the coarse blur gives it the centre weight of
  // the fine one. With 0.6 and 0.2 the share is 0.4 / 0.8 = 0.5, and 0.5 * 0.2 + 0.5 is 0.6 again.
  const double edgeMix = (fineCentre - coarseCentre) / (1 - coarseCentre);
  const double spread = StepSpread(coarse) - StepSpread(fine);
  const double stepRatio = spread / ((1 - edgeMix) * StepSpread(coarse) - StepSpread(fine));
  // At least 0.125, so the response gain below can divide by it.
  const double contrast = (0.5 * Square(settings.fDetail) + 0.5) * (relaxed * 0.28125 + 0.25);
  const double easedDetail = EaseOut(EaseOut(EaseOut(EaseOut(settings.fDetail))));

  // The coarse kernel stops shrinking at a radius of 1. Below that, the blend carries the slider
  // on: it is 0.5 at a radius of 0.75 and 1 at 0.5.
  return {.fMaskBlend = float(settings.fDetail),
          .fClipFraction = float(edgeMix),
          .fAmount = float(stepRatio * 6 * settings.fAmount),
          .fEnvelopeGain = float((1 / fine.CentrePair() - 1) * (excess + 1)),
          .fContrastAmount = float(contrast * std::min(settings.fAmount, 1.0) * easedDetail),
          .fResponseGain = float(baselineSharpness * 4 * 0.1774 / Lerp(spread, 0.08, blend) * (excess + 1) / contrast),
          .fDetailMix = float(blend),
          .fToneFloor = float(relaxed * 0.5),
          .fContrastShape = float(relaxed * 0.46875 + 0.03125),
          .fEnvelopeFloor = float(relaxed),
          .fPreviewGain = float(1 / (1 - Lerp(coarse.CentrePair(), fine.CentrePair(), blend)))};
}

class zv_stage_sharpen_2 final : public zv_pipe_stage {
 public:
  zv_stage_sharpen_2(const zv_sharpen_settings& settings, double baselineSharpness)
      : zv_pipe_stage({.fPlanes = 3, .fSupports16 = Samples16::kSigned}),
        fMode(settings.fMode),
        fFine(0.5, kLargestRadius),
        fCoarse(std::max(settings.fRadius, 1.0), kLargestRadius),
        fParams(KernelParams(settings, fFine, fCoarse, baselineSharpness)) {
    if (settings.fMasking > 0 && fMode != SharpenMode::kShowRadius && fMode != SharpenMode::kShowDetail) {
      const double square = Square(settings.fRadius);
      // The mask widens with the radius but levels off: 2.5 pixels at a radius of 0.5, 5 at 1, and
      // about 8.9 at 3.
      fMask.emplace(settings.fMasking, 9 * square / (square + 1.25) + 1, zv_edge_mask::Encoding::kLinear);
      fParams.fUseMask = true;
      fParams.fMaskFloor = fMask->Floor();
    }
    // The largest and not the sum, since the mask and both blurs each read the untouched luma. The
    // fine blur needs one pixel more for its envelope.
    fMargin.v = fMargin.h = std::max({fMask ? fMask->Margin() : 0, fFine.Radius() + 1, fCoarse.Radius()});
  }

  void Process16InPlace(zv_pipe_worker& worker, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    const zv_tile_plane<int16_t> luma(buffer, 0), coarse(worker, area);
    const PlaneView<int16_t> mask = fMask ? fMask->Render(worker, luma, area)(area) : PlaneView<int16_t>();
    const zv_blur_envelope fine(worker, luma, area, fFine);
    SeparableBlur16(worker, luma(area), coarse(area), SizeOf(area), fCoarse.fTaps16);
    // Overwrites luma, so whatever reads its neighbourhood must be finished by now.
    gSharpenKernels.SharpenDetail16(
        {luma(area), fine.fBlurred(area), coarse(area), fine.fLower(area), fine.fUpper(area), mask}, luma(area),
        SizeOf(area), fParams, fMode);
    // A view is grey, so it must not keep the picture's chroma.
    if (fMode != SharpenMode::kNormal) buffer.SetConstant(area, 1, 2, 0);
  }

 private:
  SharpenMode fMode;
  // Both kernels must stay declared before the parameters, whose initialiser reads them.
  zv_gaussian_kernel fFine;
  zv_gaussian_kernel fCoarse;
  SharpenKernelParams fParams;
  std::optional<zv_edge_mask> fMask;
};

}  // namespace

void AppendStage_Sharpen2(zv_pipe& pipe, const zv_params& params, double baselineSharpness) {
  if (!IsBeforeProcessVersion57(params.fAdjust.fProcessVersion)) return;
  zv_sharpen_settings settings(params);
  // A view is still drawn at an amount of 0; only the normal picture can do without the stage.
  if (settings.fMode == SharpenMode::kNormal && settings.fAmount == 0) return;
  // Otherwise the detail view would fade out with the amount slider.
  if (settings.fMode == SharpenMode::kShowDetail) settings.fAmount = std::max(settings.fAmount, 1.0);
  pipe.Append<zv_stage_sharpen_2>(settings, baselineSharpness);
}
