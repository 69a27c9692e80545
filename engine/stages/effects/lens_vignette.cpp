/*
 * Applies brightness falloff around the lens with one stage that multiplies the picture by up to
 * two gains, the manual sliders' and the lens profile's. For each pixel the stage finds its
 * full-size position, sends that through the picture's warp when there is one, and has the
 * calculators turn the result into a gain. Calculators and warp are built with the stage, before
 * it processes anything. Positions are full-size pixels counted from the default crop's top left,
 * whole numbers being pixel centres.
 */
#include "stages/effects/lens_vignette.h"

#include <cmath>

#include "foundation/core/scalar.h"
#include "foundation/host/engine_host.h"
#include "geometry/warp/warp_transform.h"
#include "kernels/buffer/arithmetic.h"
#include "kernels/tone/vignette.h"
#include "negative/engine_negative.h"
#include "render/context/render_context.h"
#include "render/pipe/pipe.h"
#include "settings/params.h"
#include "stages/effects/picture_frame.h"
#include "stages/effects/vignette_calculator.h"
#include "stages/effects/vignette_falloff.h"

namespace {

/// The gain of the two sliders, 1 at the centre of the default crop and reaching its full value at the corners.
std::unique_ptr<zv_vignette_calculator> MakeManualCalculator(zv_host& host, const zv_negative& negative,
                                                             const zv_params& params) {
  constexpr double kFullStops = 2;
  // The sliders run in hundredths: an amount of 50 makes 2 * 0.5 = 1 stop, and one beyond 100
  // either way is held at 2.
  const zv_vignette_function gain(kFullStops * Clamp(params[Setting::kVignetteAmount] * 0.01, -1, 1),
                                  Clamp01(params.fAdjust.ValueOrNeutral(Setting::kVignetteMidpoint) * 0.01));
  const dng_rect picture = negative.DefaultCropArea();
  // Half the diagonal, with columns weighted by the pixel aspect so that the falloff stays round
  // on pixels that are not square. With square pixels, 3000 rows and 4000 columns it is 2500, and
  // the outer corner gives 0.6^2 + 0.8^2 = 1 as the squared radius.
  const double aspect = negative.PixelAspectRatio(), radius = std::hypot(picture.H(), aspect * picture.W()) / 2;
  return std::make_unique<zv_vignette_calculator>(
      host, gain, params.fView.fFastRender,
      zv_vignette_calculator::Axis{static_cast<float>(picture.H() - 1) / 2, static_cast<float>(1 / radius)},
      zv_vignette_calculator::Axis{static_cast<float>(picture.W() - 1) / 2, static_cast<float>(aspect / radius)});
}

class zv_stage_warp_aware_vignette final : public zv_pipe_stage {
 public:
  zv_stage_warp_aware_vignette(const zv_render_pipe_context& context, std::unique_ptr<zv_vignette_calculator> first,
                               std::unique_ptr<zv_vignette_calculator> second)
      : zv_pipe_stage({.fPlanes = 3, .fSupports32 = true, .fRangeMode = RangeMode::kPreserving}),
        fFirst(std::move(first)),
        fSecond(std::move(second)),
        fToFullSize(GridToFullSize(context.fLevel)),
        fWarp(context.fNegative.MakeWarpTransform(context.fParams, /*suppressAutoLateralCA=*/true)) {
    if (!fWarp) return;
    // As the picture's own warp maps it: the lens lies on the whole image, of which the default crop is the picture.
    // The stage's positions are full-size pixels from the crop's top left.
    const dng_rect crop = context.fNegative.DefaultCropArea();
    const dng_rect picture(crop.Size()), whole = context.fNegative.GetLevelBounds(0) - crop.TL();
    fWarp->PreparePixelMapping(context.fHost, {.fSrcClamp = whole,
                                               .fMidClamp = GrowRectByHalf(picture),
                                               .fDstArea = whole,
                                               .fModelArea = whole,
                                               .fSrcBounds = picture,
                                               .fDstBounds = picture});
  }

  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    const AreaSize size = SizeOf(area);
    const StackView<float> scratch = worker.Scratch32(area, fSecond ? 4 : 3).Samples(area);
    // Planes 0 and 1 carry the positions, 2 the gain, and 3 the second gain, so a fourth is asked
    // for only with two calculators.
    const PlaneSet<float, 2> positions = {{scratch[0].Row(0), scratch[1].Row(0)}, scratch.fRowStep};
    for (int32_t row = area.t; row < area.b; ++row) {
      for (int32_t col = area.l; col < area.r; ++col) {
        // The map works on pixel edges, so half a pixel is added before it and taken off after. At
        // level 1, with no transform or offset, column 0 becomes 0.5 * 2 - 0.5 = 0.5, midway
        // between the two full-size columns it covers.
        const dng_point_real64 center = MapAffine(fToFullSize, {row + 0.5, col + 0.5});
        positions[0](row - area.t, col - area.l) = static_cast<float>(center.v - 0.5);
        positions[1](row - area.t, col - area.l) = static_cast<float>(center.h - 0.5);
      }
    }
    // Overwrites the positions, so it has to come before either calculator reads them.
    if (fWarp) fWarp->MapPixelCoordinates(positions, size, zv_warp_transform::kAllPlanes);
    fFirst->Calculate(positions, scratch[2], size);
    if (fSecond) {
      fSecond->Calculate(positions, scratch[3], size);
      gArithmeticKernels.MultiplyPlane32(scratch[3], scratch[2], size, /*clamp=*/false);
    }
    gVignetteKernels.ApplyGainAroundLevel32(buffer.Samples(area), scratch[2], size, /*level=*/0, /*clamp=*/true);
  }

 private:
  std::unique_ptr<zv_vignette_calculator> fFirst;
  std::unique_ptr<zv_vignette_calculator> fSecond;  ///< May be null.
  dng_matrix fToFullSize;
  std::unique_ptr<zv_warp_transform> fWarp;  ///< May be null.
};

}  // namespace

void AppendStage_LensVignette(const zv_render_pipe_context& context) {
  std::unique_ptr<zv_vignette_calculator> manual, profile;
  if (context.fParams.fAdjust.ValueOrNeutral(Setting::kVignetteAmount) != 0) {
    manual = MakeManualCalculator(context.fHost, context.fNegative, context.fParams);
  }
  if (context.fParams.fAdjust.ValueOrNeutral(Setting::kLensProfileEnable) != 0) {
    profile = MakeVignetteProfileCalculator(context.fHost, context.fNegative, context.fParams);
  }
  if (!manual && !profile) return;
  // The stage calls its first calculator without a test, so a lone profile moves into that place;
  // the move leaves `profile` null, and the second stays empty.
  if (!manual) manual = std::move(profile);
  context.fPipe.Append<zv_stage_warp_aware_vignette>(context, std::move(manual), std::move(profile));
}
