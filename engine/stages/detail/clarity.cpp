/*
 * Adds or removes contrast between the picture and a blurred mask of its surroundings.
 * AppendStage_Clarity picks one of two stages: the localized one when local corrections use
 * clarity or sharpness, which then handles the slider's amount as well, or else the plain one when
 * the slider alone has work. AppendStage_LocalContrast uses the plain stage for output, between a
 * gamma encoding and its inverse. Both stages prepare a mask transform first and then render the
 * mask for each tile.
 */
#include "stages/detail/clarity.h"

#include <algorithm>

#include "foundation/color/gamma.h"
#include "foundation/image/image.h"
#include "kernels/detail/local_contrast.h"
#include "render/context/mask_transform.h"
#include "render/context/render_context.h"
#include "render/pipe/pipe.h"
#include "render/stages/table.h"
#include "settings/params.h"
#include "stages/detail/area_filters.h"
#include "stages/detail/local_contrast_mask.h"
#include "stages/masks/local_stage.h"
#include "stages/masks/zero_mask.h"

namespace {

constexpr zv_stage_traits kTraits = {.fPlanes = 3, .fSupports16 = Samples16::kSigned};

/// With a mask of one plane it changes the luminance, and with one of three each channel.
class zv_stage_local_contrast final : public zv_pipe_stage {
 public:
  zv_stage_local_contrast(double amount, const std::shared_ptr<const dng_image>& mask, const zv_level_geometry& level)
      : zv_pipe_stage(kTraits),
        fAmount(static_cast<float>(amount / 2)),
        fMaskPlanes(mask->Planes()),
        fMaskTransform(mask, fMaskPlanes, level) {}

  void Prepare(const zv_stage_setup& setup) override { fMaskTransform.Prepare(setup); }

  void Process16InPlace(zv_pipe_worker& worker, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    // Holds the mask as it falls on this tile, with as many planes as the mask has, since that
    // count also picks the kernel.
    zv_pipe_buffer_16 blurred = worker.Scratch16(area, fMaskPlanes, true);
    fMaskTransform.Process(worker, blurred);
    if (fMaskPlanes == 1) {
      gLocalContrastKernels.LocalContrastRGB16(blurred.Signed(area)[0], buffer.Signed(area), SizeOf(area), fAmount);
    } else {
      gLocalContrastKernels.LocalContrastPerChannel16(blurred.Signed(area), buffer.Signed(area), SizeOf(area), fAmount);
    }
  }

 private:
  float fAmount;
  // Must stay ahead of fMaskTransform, whose initializer reads it.
  uint32_t fMaskPlanes;
  zv_mask_transform fMaskTransform;
};

/// The two small blurs whose difference is the detail that local sharpness strengthens.
struct DetailBand {
  // The coarse blur is twice as wide as the fine one, and neither reaches further than kMaxRadius.
  explicit DetailBand(double pixelScale) : fFine(0.7 * pixelScale, kMaxRadius), fCoarse(1.4 * pixelScale, kMaxRadius) {}

  /// How far the coarse blur is moved back toward the picture, so that single pixels gain less than edges do.
  float Blend() const {
    // The square of the centre tap is the weight a pixel keeps in the two-dimensional blur. The
    // blend leaves a lone pixel a quarter of its detail: with weights of 0.5 and 0.2 it is 0.75 *
    // 0.3 / 0.8 = 0.28, which lifts 0.2 to 0.425 and cuts the difference from 0.3 to 0.075.
    const float fine = Square(fFine.fTaps32[0]), coarse = Square(fCoarse.fTaps32[0]);
    // A coarse weight of 1 means no blur at all, and the division would be 0 / 0.
    return coarse == 1 ? 0.75f : 0.75f * (fine - coarse) / (1 - coarse);
  }

  /// Gives an edge back what the blend has taken from it.
  float Gain() const {
    const float fine = EdgeResponse(fFine), coarse = EdgeResponse(fCoarse);
    // 2 is the response of the unblurred picture, toward which the coarse blur is moved.
    const float blended = fine - Lerp(coarse, 2, Blend());
    // Without any blur both responses are 2 and nothing is left to scale, so the gain is 0.
    return blended == 0 ? 0 : (fine - coarse) / blended;
  }

  /// What is left of a step of 1 in the two pixels nearest to it, together.
  static float EdgeResponse(const zv_gaussian_kernel& kernel) {
    float response = 2;
    for (int32_t tap = 1; tap < kernel.Radius(); ++tap) response -= kernel.fTaps32[tap] * (tap == 1 ? 1.0f : 2.0f);
    return response;
  }

  static constexpr uint32_t kMaxRadius = 15;

  zv_gaussian_kernel fFine;
  zv_gaussian_kernel fCoarse;
};

// Applies the slider's clarity together with locally painted clarity and sharpness in one pass.
// Sharpness works on the difference of the two blurs in DetailBand, clarity on the difference from
// the mask.
class zv_stage_localized_detail final : public zv_stage_local_correction {
 public:
  zv_stage_localized_detail(const zv_render_pipe_context& context, double amount, std::shared_ptr<const dng_image> mask,
                            LocalValue clarityValue, bool localSharpness)
      : zv_stage_local_correction(context, kTraits, {clarityValue, LocalValue::kSharpness}),
        fClarityValue(clarityValue),
        fBand(context.fLevel.PixelScale()),
        fUsesLocalSharpness(localSharpness && fBand.fCoarse.Radius() > 0),
        fParams{static_cast<float>(amount / 2), fBand.Blend(), fBand.Gain(), clarityValue == LocalValue::kClarity},
        fMaskTransform(std::move(mask), 1, context.fLevel) {
    // Just the sharpness blurs read neighbours, and the coarse one reaches furthest. Without them
    // the stage needs no margin.
    if (fUsesLocalSharpness) fMargin.v = fMargin.h = fBand.fCoarse.Radius();
  }

  void Prepare(const zv_stage_setup& setup) override { fMaskTransform.Prepare(setup); }

  void Process16InPlace(zv_pipe_worker& worker, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    const PlaneView<float> clarity = RenderMask(worker, area, fClarityValue);
    const PlaneView<float> sharpness =
        fUsesLocalSharpness ? RenderMask(worker, area, LocalValue::kSharpness) : PlaneView<float>();
    // With neither local mask on this tile and no global amount, the pixels stay as they are and
    // the mask need not be rendered.
    if (!clarity && !sharpness && fParams.fClarity == 0) return;

    zv_pipe_buffer_16 surroundings = worker.Scratch16(area, 1, true);
    fMaskTransform.Process(worker, surroundings);

    // Luminance is made for the margin too, because the blurs below read it around the tile. It
    // must be taken before the last kernel overwrites the buffer.
    const dng_rect srcArea = SrcArea(area);
    zv_pipe_buffer_16 lumaBuffer = worker.Scratch16(srcArea, 1, true);
    gLocalContrastKernels.LumaFromRGB16(buffer.Signed(srcArea), lumaBuffer.Signed(srcArea)[0], SizeOf(srcArea));
    const PlaneView<int16_t> luma = lumaBuffer.Signed(area)[0];
    const auto blurred = [&](const zv_gaussian_kernel& kernel) {
      // Without sharpness both blurs are the luminance itself, so their difference is zero.
      if (!sharpness || kernel.Radius() == 0) return luma;
      // The view is used after its buffer object is gone, which works because the samples lie in
      // the worker's scratch.
      const PlaneView<int16_t> result = worker.Scratch16(area, 1, true).Signed(area)[0];
      SeparableBlur16(worker, luma, result, SizeOf(area), kernel.fTaps16);
      return result;
    };

    // The kernel takes both masks at once, so a zero mask fills in for one that was not rendered.
    const LocalizedDetailPlanes planes = {.fLuminance = luma,
                                          .fClarityBlur = surroundings.Signed(area)[0],
                                          .fClarityMask = clarity ? clarity : ZeroMask(worker, area),
                                          .fTextureBlur1 = blurred(fBand.fFine),
                                          .fTextureBlur2 = blurred(fBand.fCoarse),
                                          .fSharpnessMask = sharpness ? sharpness : ZeroMask(worker, area)};
    gLocalContrastKernels.LocalizedDetail16(buffer.Signed(area), planes, SizeOf(area), fParams);
  }

 private:
  LocalValue fClarityValue;
  // Must stay ahead of fUsesLocalSharpness and fParams, whose initializers read it.
  DetailBand fBand;
  bool fUsesLocalSharpness;
  LocalizedDetailParams fParams;
  zv_mask_transform fMaskTransform;
};

}  // namespace

bool NeedsGlobalClarity(const zv_adjust_params& adjust) {
  // A slider at +30 needs the stage in the older processes but not from 2012 on; at -30 both need
  // it.
  return IsProcessVersion2012OrLater(adjust.fProcessVersion) ? adjust.ValueOrNeutral(Setting::kClarity2012) < 0
                                                             : adjust.ValueOrNeutral(Setting::kClarity) != 0;
}

void AppendStage_Clarity(const zv_render_pipe_context& context) {
  const zv_adjust_params& adjust = context.fParams.fAdjust;
  const zv_local_corrections& corrections = adjust.fLocalCorrections;
  const bool is2012 = IsProcessVersion2012OrLater(adjust.fProcessVersion);
  // From slider units to a fraction: -50 becomes -0.5, which either stage halves to -0.25.
  const double amount = 0.01 * adjust.ValueOrNeutral(is2012 ? Setting::kClarity2012 : Setting::kClarity);
  const LocalValue clarityValue = is2012 ? LocalValue::kClarity2012 : LocalValue::kClarity;
  const bool localSharpness =
      IsBeforeProcessVersion57(adjust.fProcessVersion) && corrections.UsesValue(LocalValue::kSharpness);

  // Fetched on demand, so a picture without clarity never asks for the mask.
  const auto mask = [&] { return GetLocalContrastMask(context.fHost, context.fNegative, context.fParams); };
  // The localized stage comes first because it also takes the global amount. Appending both would
  // apply the slider twice.
  if (localSharpness || corrections.UsesValue(clarityValue)) {
    context.fPipe.Append<zv_stage_localized_detail>(context, amount, mask(), clarityValue, localSharpness);
  } else if (NeedsGlobalClarity(adjust)) {
    context.fPipe.Append<zv_stage_local_contrast>(amount, mask(), context.fLevel);
  }
}

void AppendStage_LocalContrast(const zv_render_pipe_context& context) {
  const double amount = 0.01 * context.fParams.fView.fOutputAdjustments.fLocalContrast;
  if (amount == 0) return;
  const auto mask = GetOutputLocalContrastMask(context.fHost, context.fNegative, context.fParams);
  // The contrast works on encoded samples. The inverse after it must use the same function and
  // number of planes, or the tones would shift.
  AppendStage_1dFunction(context.fPipe, dng_function_GammaEncode_1_8::Get(), 3);
  context.fPipe.Append<zv_stage_local_contrast>(amount, mask, context.fLevel);
  AppendStage_InverseFunction(context.fPipe, dng_function_GammaEncode_1_8::Get(), 3);
}
