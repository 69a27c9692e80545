/*
 * Decides whether a render needs an alpha plane and, if so, appends the pipe stage that computes
 * it. The deciding function works out which sources of transparency apply and hands them to the
 * stage. For each tile the stage starts from full opacity and multiplies in a factor for each
 * source. Positions are found by taking output pixels back through the level's matrices.
 */
#include "geometry/valid_area/alpha_stage.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/core/scalar.h"
#include "foundation/host/engine_host.h"
#include "foundation/image/image.h"
#include "geometry/valid_area/crop_fitting.h"
#include "geometry/warp/warp_transform.h"
#include "negative/engine_negative.h"
#include "render/context/level_geometry.h"
#include "render/context/render_context.h"
#include "render/context/source_images.h"
#include "render/pipe/image_io.h"
#include "render/pipe/pipe.h"
#include "render/resample/affine.h"

namespace {

/// The edge of the picture fades over one output pixel, but over no more than this many of the level's.
constexpr double kWidestFade = 8;
/// How far outside the picture a warp's sources are followed; beyond the widest fade.
constexpr int32_t kClampMargin = 10;

/// What can leave an output pixel without picture.
struct zv_alpha_sources {
  bool fBeyondEdge = false;
  std::unique_ptr<zv_warp_transform> fWarp;
  std::shared_ptr<const dng_image> fTransparency;
};

class zv_stage_transparency_alpha final : public zv_pipe_stage {
 public:
  zv_stage_transparency_alpha(uint32_t colorPlanes, zv_alpha_sources sources, const zv_level_geometry& level,
                              bool isFloat)
      : zv_pipe_stage({.fPlanes = colorPlanes + 1,
                       .fSupports16 = isFloat ? Samples16::kNone : Samples16::kSigned,
                       .fSupports32 = isFloat}),
        fSources(std::move(sources)),
        fCropArea(level.fCropArea),
        fExtent(level.fEnlargeTransform.IsIdentity() ? level.fFinalSize : level.fOutputSize),
        fToLevel(Invert(level.fReduceTransform * level.fRenderTransform * level.fSourceTransform)) {
    // The determinant is the area of the level that one output pixel covers, and its root is the
    // side of that area. At a quarter of the size the determinant is 16, the side 4 and the rate
    // 1/4, so alpha falls from 1 to 0 over four level pixels.
    const double areaOfPixel = std::abs(fToLevel[0][0] * fToLevel[1][1] - fToLevel[0][1] * fToLevel[1][0]);
    fFadeRate = float(1 / std::min(std::sqrt(areaOfPixel), kWidestFade));
  }

  void Process16InPlace(zv_pipe_worker& worker, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    const auto convert = [](int16_t& sample, float alpha) {
      sample = ToSigned16(RoundTo<uint16_t>(alpha * UINT16_MAX));
    };
    ForEachPixel(SizeOf(area), convert, buffer.Signed(area)[fPlanes - 1], ComputeAlpha(worker, area));
  }

  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    const auto copy = [](float& sample, float alpha) { sample = alpha; };
    ForEachPixel(SizeOf(area), copy, buffer.Samples(area)[fPlanes - 1], ComputeAlpha(worker, area));
  }

 private:
  PlaneView<float> ComputeAlpha(zv_pipe_worker& worker, const dng_rect& tile) const {
    zv_pipe_buffer_32 alpha = worker.Scratch32(tile, 1);
    alpha.SetConstantFloat(tile, 0, 1, 1);
    // Pixels of the tile outside the render keep the 1 that they were just given.
    if (const dng_rect area = tile & fExtent; area.NotEmpty()) {
      if (fSources.fBeyondEdge || fSources.fWarp) MultiplyByCoverage(worker, alpha.Samples(area)[0], area);
      if (fSources.fTransparency) {
        zv_pipe_buffer_32 opacity = worker.Scratch32(area, 1);
        ReadArea32(*fSources.fTransparency, opacity);
        ForEachPixel(SizeOf(area), [](float& a, float b) { a *= b; }, alpha.Samples(area)[0], opacity.Samples(area)[0]);
      }
    }
    return alpha.Samples(tile)[0];
  }

  void MultiplyByCoverage(zv_pipe_worker& worker, PlaneView<float> alpha, const dng_rect& area) const {
    const PlaneSet<float, 2> positions = worker.Scratch32(area, 2).Samples(area);
    for (int32_t row = area.t; row < area.b; ++row) {
      for (int32_t col = area.l; col < area.r; ++col) {
        // Maps the pixel's centre, then takes the half off again, so that whole numbers in the
        // stored positions are pixel centres. At half size, output row 0 goes from 0.5 to 1.0 and
        // is stored as 0.5, midway between level rows 0 and 1.
        const dng_point_real64 place = MapAffine(fToLevel, {row + 0.5, col + 0.5});
        positions.Store(row - area.t, col - area.l, {float(place.v - 0.5), float(place.h - 0.5)});
      }
    }

    // The picture's outer edges are at first - 0.5 and end - 0.5, and the fade lies wholly outside
    // them. With a rate of 1/4 and first = 0, x = -0.5 still gives 1 and x = -2.5 gives 1 - 2/4 =
    // 0.5.
    const auto cover = [crop = fCropArea, rate = fFadeRate](float& a, float v, float h) {
      const auto within = [rate](float x, float first, float end) {
        return Clamp01(1 - std::max(first - 0.5f - x, x - (end - 0.5f)) * rate);
      };
      a *= within(v, float(crop.t), float(crop.b)) * within(h, float(crop.l), float(crop.r));
    };
    // This has to come before the warp, which replaces the positions by those of its sources in
    // the same planes.
    if (fSources.fBeyondEdge) ForEachPixel(SizeOf(area), cover, alpha, positions[0], positions[1]);
    if (fSources.fWarp) {
      fSources.fWarp->MapPixelCoordinates(positions, SizeOf(area), zv_warp_transform::kAllPlanes);
      ForEachPixel(SizeOf(area), cover, alpha, positions[0], positions[1]);
    }
  }

  zv_alpha_sources fSources;
  dng_rect fCropArea;
  dng_rect fExtent;  ///< Of the render; the margins that later stages read around it are opaque.
  dng_matrix fToLevel;
  float fFadeRate;
};

/// The settings' warp, ready to map pixels, if it leaves some of the render uncovered.
std::unique_ptr<zv_warp_transform> UncoveringWarp(const zv_render_pipe_context& context, const dng_matrix& toPicture,
                                                  dng_point outSize) {
  auto warp = context.fNegative.MakeWarpTransform(context.fParams, /*suppressAutoLateralCA=*/true);
  if (!warp || !warp->MayUncover() || IsBorderInsideWarp(warp.get(), toPicture, outSize)) return nullptr;
  const dng_rect& crop = context.fLevel.fCropArea;
  // A source held at the clamp is still 9.5 pixels beyond the edge, more than the widest fade, so
  // its alpha is 0. A margin smaller than the fade would leave such pixels partly opaque.
  warp->PreparePixelMapping(context.fHost, {.fSrcClamp = crop.Padded(kClampMargin),
                                            .fMidClamp = GrowRectByHalf(crop),
                                            .fDstArea = context.fLevel.fLevelBounds,
                                            .fModelArea = context.fLevel.fLevelBounds,
                                            .fSrcBounds = crop,
                                            .fDstBounds = crop});
  return warp;
}

}  // namespace

bool AppendStage_TransparencyAlpha(const zv_render_pipe_context& context, dng_point outSize, dng_point normSize,
                                   uint32_t colorPlanes, const zv_alpha_options& options) {
  const zv_level_geometry& level = context.fLevel;
  // Read from the right, the product takes the crop area's unit square to level pixels, through
  // the four matrices and down to fractions of `normSize`; the inverse leads from the render back
  // to the picture.
  const dng_matrix toPicture =
      Invert(dng_matrix_3by3(1.0 / normSize.v, 1.0 / normSize.h, 1) * level.fEnlargeTransform * level.fReduceTransform *
             level.fRenderTransform * level.fSourceTransform * RectToRectMatrix({0, 0, 1, 1}, level.fCropArea));
  // A copy is folded because the stage still needs the separate matrices of `level`.
  zv_level_geometry folded = level;
  folded.FoldIntoSource(normSize);

  zv_alpha_sources sources = {
      .fBeyondEdge = !IsInsetSquareInside(toPicture, outSize),
      .fWarp = UncoveringWarp(context, toPicture, outSize),
      .fTransparency = GetWarpedTransparencyImage(context.fHost, context.fNegative, context.fParams, folded)};
  // With `fForce` and no source, the stage is still appended and writes 1 everywhere.
  if (!sources.fBeyondEdge && !sources.fWarp && !sources.fTransparency && !options.fForce) return false;
  context.fPipe.Append<zv_stage_transparency_alpha>(colorPlanes, std::move(sources), level, options.fFloat);
  return true;
}
