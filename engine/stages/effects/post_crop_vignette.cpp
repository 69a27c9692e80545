/*
 * Darkens or brightens the picture toward the edges of the crop with a single stage, which both
 * entry points append with their own sliders and white level. The constructor settles what depends
 * on the settings: the outline, an ellipse or a rounded rectangle, and the falloff, sampled into a
 * table. The process methods then compute each gain from the pixel's position and apply it as an
 * inverse gain for brightening, or as a plain or highlight-protected gain for darkening. The
 * 16-bit and 32-bit paths choose alike and have to be kept in step.
 */
#include "stages/effects/post_crop_vignette.h"

#include "foundation/core/scalar.h"
#include "foundation/host/engine_host.h"
#include "foundation/math/table_1d.h"
#include "foundation/routines/reference_kernels.h"
#include "kernels/mask/ellipse.h"
#include "kernels/tone/vignette.h"
#include "negative/engine_negative.h"
#include "render/context/render.h"
#include "render/context/render_context.h"
#include "render/pipe/pipe.h"
#include "render/stages/recent.h"
#include "settings/params.h"
#include "stages/effects/picture_frame.h"
#include "stages/effects/vignette_falloff.h"

namespace {

// Handed to the kernels that apply 16-bit gains but not to those that fill the plane, so it has to
// agree with the scale they write.
constexpr uint32_t kGainBits = 15;

/// From the stages' grid to the unit square of the crop.
dng_matrix GridToCrop(const zv_render_pipe_context& context) {
  // The product reads from right to left: grid to full-size pixels, those to fractions of the
  // default crop, and those to the crop of the settings. Row 1500 of 3000 is 0.5 before the crop
  // transform.
  const dng_rect picture = context.fNegative.DefaultCropArea();
  return CropRenderTransform(context.fNegative, context.fParams.fCrop) *
         dng_matrix_3by3(1.0 / picture.H(), 1.0 / picture.W(), 1) * GridToFullSize(context.fLevel);
}

double CropAspect(const zv_render_pipe_context& context) {
  const double picture = context.fNegative.DefaultCropAspectRatio();
  return context.fParams.fCrop.IsValid() ? context.fParams.fCrop.AspectRatio(picture) : picture;
}

class zv_stage_post_crop_vignette final : public zv_pipe_stage {
 public:
  zv_stage_post_crop_vignette(const zv_render_pipe_context& context, const zv_vignette_sliders& sliders,
                              double whiteLevel)
      : zv_pipe_stage({.fPlanes = 3,
                       .fSupports16 = Samples16::kSigned,
                       .fSupports32 = true,
                       .fRangeMode = RangeMode::kUnitToUnit}),
        fToCrop(GridToCrop(context)),
        fCropAspect(CropAspect(context)),
        fRoundness(Clamp(sliders.fRoundness * 0.01, -1, 1)),
        fDarkens(sliders.fAmount < 0) {
    // From 0 up the outline is an ellipse, reduced to the five coefficients that the ellipse
    // kernels take. Below 0 fEllipse stays empty, which sends the process methods to the rounded
    // rectangle.
    if (fRoundness >= 0) {
      const auto [a, b, c, v, h] = MakeVignetteEllipse(fToCrop, fCropAspect, fRoundness).QuadraticCoefficients();
      fEllipse = {a, b, c, v, h};
    }

    const zv_params& params = context.fParams;
    const bool actsAsLight = sliders.fStyle == kVignetteHighlightPriority || sliders.fStyle == kVignetteColorPriority;
    // At full strength the slider is not divided by 100, so the clamp below makes any amount but 0
    // a whole one: -30 becomes -1 rather than -0.3.
    const double amount = params.fView.PostCropVignetteFullStrength() ? sliders.fAmount : sliders.fAmount * 0.01;
    zv_post_crop_vignette_function falloff({.fAmount = Clamp(amount, -1, 1),
                                            .fMidpoint = Clamp01(sliders.fMidpoint * 0.01),
                                            .fFeather = Clamp01(sliders.fFeather * 0.01),
                                            .fBlendPowerCurve = actsAsLight});
    // A move of the amount keeps the shape: both passes of the move, and the moves after it, take it from here. A
    // full render samples every place, so it works the shape out, on all threads since the render waits for it; a
    // coarse one samples few, and takes the shape only once it is there.
    static auto& shapes = *new zv_recent_values<zv_vignette_shape, 2>;  // Workers may outlive static objects.
    const bool coarse = params.fView.fFastRender;
    const auto shape =
        coarse ? shapes.Find(falloff.ShapeKey()) : shapes.Get(falloff.ShapeKey(), [&] { return falloff.MakeShape(); });
    // Has to precede the table, which samples the falloff. If no shape was found, a coarse render
    // goes on without one.
    if (shape) falloff.UseShape(shape);
    fGain.Initialize(context.fHost.Allocator(), falloff, coarse);
    // A contrast of 0 makes the process methods take the plain gain. The setting comes from the
    // render's parameters even for a frame, whose sliders come from the caller.
    if (actsAsLight) {
      const int32_t contrast = params.fAdjust.ValueOrNeutral(Setting::kPostCropVignetteHighlightContrast);
      fProtection = {static_cast<float>(contrast * 0.01), static_cast<float>(whiteLevel)};
    }
  }

  void Process16InPlace(zv_pipe_worker& worker, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    const AreaSize size = SizeOf(area);
    // Brightening an ellipse needs no plane of gains: each is used where it is computed.
    if (fEllipse && !fDarkens) {
      return gEllipseKernels.EllipseInverseGain16(buffer.Signed(area), area.TL(), size, *fEllipse, fGain, kGainBits);
    }
    const PlaneView<uint16_t> gain = worker.Scratch16(area, 1, /*isSigned=*/false).Unsigned(area)[0];
    if (fEllipse) {
      // The area's corner goes along because a gain follows from the place in the whole grid, not
      // in the tile, so neighbouring tiles agree.
      gEllipseKernels.EllipseFalloff16(gain, area.TL(), size, *fEllipse, fGain);
    } else {
      gVignetteKernels.RectangularVignetteGain16(gain, area.TL(), size, RoundedRectangle());
    }

    const StackView<int16_t> image = buffer.Signed(area);
    if (!fDarkens) {
      gVignetteKernels.ApplyInverseGain16(image, gain, size, kGainBits);
    } else if (fProtection.fAmount != 0) {
      gVignetteKernels.ApplyHighlightProtectedGain16(image, gain, size, fProtection);
    } else {
      gReferenceKernels.ApplyMask16(image, gain, size, fPlanes, kGainBits);
    }
  }

  // Brightening, it may come first after the cached samples, which it then reads itself rather than a copy of them.
  bool Process16From(zv_pipe_worker&, const zv_pipe_buffer_16& src, zv_pipe_buffer_16& dst,
                     const dng_rect& area) override {
    // The same condition as the shortcut in Process16InPlace; the two belong together. False is
    // returned before `dst` is touched.
    if (!fEllipse || fDarkens) return false;
    gEllipseKernels.EllipseInverseGainLevels16(LevelsOf(src, dst, area), area.TL(), SizeOf(area), *fEllipse, fGain,
                                               kGainBits);
    return true;
  }

  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    const AreaSize size = SizeOf(area);
    // Unlike the 16-bit path, this one uses a plane of gains even to brighten an ellipse.
    const PlaneView<float> gain = worker.Scratch32(area, 1).Samples(area)[0];
    if (fEllipse) {
      gEllipseKernels.EllipticalVignetteGain32(gain, area.TL(), size, *fEllipse, fGain);
    } else {
      gVignetteKernels.RectangularVignetteGain32(gain, area.TL(), size, RoundedRectangle());
    }

    const StackView<float> image = buffer.Samples(area);
    if (!fDarkens) {
      gVignetteKernels.ApplyInverseGain32(image, gain, size);
    } else if (fProtection.fAmount != 0) {
      gVignetteKernels.ApplyHighlightProtectedGain32(image, gain, size, fProtection);
    } else {
      gVignetteKernels.ApplyGainAroundLevel32(image, gain, size, /*level=*/0, /*clamp=*/true);
    }
  }

 private:
  RectangularVignette RoundedRectangle() const { return {fToCrop, fCropAspect, fRoundness, fGain}; }

  dng_matrix fToCrop;
  double fCropAspect;
  double fRoundness;
  // An amount of 0 counts as brightening.
  bool fDarkens;
  std::optional<QuadraticForm> fEllipse;  ///< Unless the roundness is negative.
  dng_1d_table fGain;
  HighlightProtection fProtection;
};

}  // namespace

void AppendStage_PostCropVignette(const zv_render_pipe_context& context, double whiteLevel) {
  using enum Setting;
  const auto value = [&](Setting id) { return context.fParams.fAdjust.ValueOrNeutral(id); };
  const zv_vignette_sliders sliders{value(kPostCropVignetteStyle), value(kPostCropVignetteAmount),
                                    value(kPostCropVignetteMidpoint), value(kPostCropVignetteRoundness),
                                    value(kPostCropVignetteFeather)};
  // Appended whatever the amount, 0 included; a caller that wants no stage then has to test for
  // it.
  context.fPipe.Append<zv_stage_post_crop_vignette>(context, sliders, whiteLevel);
}

void AppendStage_FrameVignette(const zv_render_pipe_context& context, const zv_vignette_sliders& sliders) {
  context.fPipe.Append<zv_stage_post_crop_vignette>(context, sliders, 1.0);
}
