#include "stages/effects/lens_vignette.h"

#include <cmath>

#include "foundation/core/scalar.h"
#include "foundation/host/engine_host.h"
#include "foundation/math/table_1d.h"
#include "geometry/warp/warp_transform.h"
#include "kernels/tone/vignette.h"
#include "negative/engine_negative.h"
#include "render/context/render_context.h"
#include "render/pipe/pipe.h"
#include "render/pipe/sample_loops.h"
#include "render/stages/table.h"
#include "settings/params.h"
#include "stages/effects/picture_frame.h"
#include "stages/effects/vignette_falloff.h"

namespace {

/// The gain of the two sliders, over the pixels of the picture.
class zv_vignette_calculator {
 public:
  zv_vignette_calculator(zv_host& host, const zv_negative& negative, const zv_params& params) {
    constexpr double kFullStops = 2;
    const zv_vignette_function gain(kFullStops * Clamp(params[Setting::kVignetteAmount] * 0.01, -1, 1),
                                    Clamp01(params.fAdjust.ValueOrNeutral(Setting::kVignetteMidpoint) * 0.01));
    fTable.Initialize(host.Allocator(), gain, params.fView.fFastRender);

    const dng_rect picture = negative.DefaultCropArea();
    const double aspect = negative.PixelAspectRatio(), radius = std::hypot(picture.H(), aspect * picture.W()) / 2;
    fRows = {static_cast<float>(picture.H() - 1) / 2, static_cast<float>(1 / radius)};
    fCols = {static_cast<float>(picture.W() - 1) / 2, static_cast<float>(aspect / radius)};
  }

  /// From the planes of rows and columns; the gains take the place of the rows.
  void Calculate(StackView<float> positions, AreaSize size) const {
    MapPixels<2>(positions, size, [rows = fRows, cols = fCols](float& v, float h) {
      v = Square((v - rows.fCenter) * rows.fScale) + Square((h - cols.fCenter) * cols.fScale);
    });
    for (uint32_t row = 0; row < size.fRows; ++row) InterpolateRow(fTable, {positions[0].Row(row), size.fCols});
  }

 private:
  struct Axis {
    float fCenter;
    float fScale;
  };

  dng_1d_table fTable;
  Axis fRows, fCols;
};

class zv_stage_warp_aware_vignette final : public zv_pipe_stage {
 public:
  explicit zv_stage_warp_aware_vignette(const zv_render_pipe_context& context)
      : zv_pipe_stage({.fPlanes = 3, .fSupports32 = true, .fRangeMode = RangeMode::kPreserving}),
        fCalculator(context.fHost, context.fNegative, context.fParams),
        fToFullSize(GridToFullSize(context.fLevel)),
        fWarp(context.fNegative.MakeWarpTransform(context.fParams, /*suppressAutoLateralCA=*/true)) {
    if (!fWarp) return;
    const dng_rect picture(context.fNegative.DefaultCropArea().Size());
    fWarp->PreparePixelMapping(context.fHost, {.fSrcClamp = picture,
                                               .fMidClamp = GrowRectByHalf(picture),
                                               .fDstArea = picture,
                                               .fSrcBounds = picture,
                                               .fDstBounds = picture});
  }

  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    const AreaSize size = SizeOf(area);
    const StackView<float> positions = worker.Scratch32(area, 2).Samples(area);
    for (int32_t row = area.t; row < area.b; ++row) {
      for (int32_t col = area.l; col < area.r; ++col) {
        const dng_point_real64 center = MapAffine(fToFullSize, {row + 0.5, col + 0.5});
        positions[0](row - area.t, col - area.l) = static_cast<float>(center.v - 0.5);
        positions[1](row - area.t, col - area.l) = static_cast<float>(center.h - 0.5);
      }
    }
    if (fWarp) fWarp->MapPixelCoordinates(positions, size, zv_warp_transform::kAllPlanes);
    fCalculator.Calculate(positions, size);
    gVignetteKernels.ApplyGainAroundLevel32(buffer.Samples(area), positions[0], size, /*level=*/0, /*clamp=*/true);
  }

 private:
  zv_vignette_calculator fCalculator;
  dng_matrix fToFullSize;
  std::unique_ptr<zv_warp_transform> fWarp;  ///< May be null.
};

}  // namespace

void AppendStage_LensVignette(const zv_render_pipe_context& context) {
  if (context.fParams.fAdjust.ValueOrNeutral(Setting::kVignetteAmount) == 0) return;
  context.fPipe.Append<zv_stage_warp_aware_vignette>(context);
}
