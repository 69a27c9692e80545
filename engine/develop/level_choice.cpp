/*
 * Picks the level of the negative that a render reads and divides the way from there to the final
 * picture into transforms. SetupLevelGeometry builds a complete geometry for one level after
 * another, and goes on to the next smaller one while the reduction would be too strong.
 * SetTransforms lays out the steps for a level, and MoveResamplingToSource may then shift the
 * resampling ahead of the stages. The view options in the params change on the way, and later
 * passes of the loop see those changes.
 */
#include "develop/level_choice.h"

#include <cmath>

#include "negative/engine_negative.h"
#include "render/context/render.h"
#include "settings/params.h"
#include "stages/detail/legacy_detail.h"
#include "stages/sharpen/output_sharpen.h"

namespace {

/// A render leaves a level that it would have to reduce by more than this.
constexpr double kSmallestScale = 0.25;
/// Nor does it resample by more than this, if it can help it.
constexpr double kSmallestResampleScale = 1.0 / 64;
/// What the filters of later stages may read beyond the output, on the grid of a kept source.
constexpr int32_t kSourceMargin = 64;

bool CountsAsFullSize(const zv_negative& negative, const zv_params& params, uint32_t level) {
  return level == 0 && params.fView.fAllowOutputSharpening && !negative.Facts().fReducedResolution;
}

zv_output_sharpen_params OutputSharpening(const zv_negative& negative, const zv_params& params, uint32_t level) {
  if (!CountsAsFullSize(negative, params, level) || params.fView.fFastRender) return {};
  if (!params.fOutputSharpen.fEnabled) return params.fView.fOutputSharpen;

  // The resolution is handed over per inch: 100 per centimetre becomes 254.
  constexpr double kCentimetersPerInch = 2.54;
  const bool isMetric = params.fOutputSize.fResolutionUnit == OutputResolutionUnit::kPerCentimeter;
  return MakeOutputSharpenParams(params.fOutputSharpen.fMedia, params.fOutputSharpen.fLevel,
                                 params.fOutputSize.fResolution * (isMetric ? kCentimetersPerInch : 1));
}

/// The oldest noise reduction and sharpening do nothing to a smaller picture.
bool NeedsEveryPixel(const zv_level_geometry& level, const zv_params& params) {
  const zv_negative& negative = *level.fNegative;
  const bool reducesNoise =
      params[Setting::kLuminanceSmoothing] != 0 || (params[Setting::kColorNoiseReduction] != 0 && negative.IsColor());
  return LegacySharpeningApplies(level.fFullSize, params) ||
         (LegacyNoiseReductionApplies(level.fFullSize, negative, params) && reducesNoise && !params.fView.fFastRender);
}

/// Rounding must not make a render at the level's own size resample it.
void SnapToWholeNumbers(dng_matrix& matrix) {
  constexpr double kRoundingError = 1e-9;
  // The bottom row is left out, since perspective terms there can be tiny and still matter over
  // thousands of pixels.
  for (uint32_t row = 0; row < 2; ++row) {
    for (double& entry : std::span(matrix[row], 3)) {
      // Adding 0.0 turns a negative zero, as rounding -1e-12 gives, into a plain zero.
      if (std::abs(entry - std::round(entry)) < kRoundingError) entry = std::round(entry) + 0.0;
    }
  }
}

void SetTransforms(zv_level_geometry& level, const zv_render_request& request) {
  const dng_rect picture = level.fNegative->LevelBounds(0);
  const double step = 1 << level.fLevel;
  const double rowStep = step / picture.H();
  const double colStep = step / picture.W();
  // Takes row and column on this level to fractions of the full picture, counted from the crop's
  // corner. On level 1 of a picture 4000 high, rowStep is 2 / 4000, so 1000 rows below the top of
  // the crop gives 0.5.
  const dng_matrix_3by3 toUnitSquare(rowStep, 0, -level.fCropArea.t * rowStep,  //
                                     0, colStep, -level.fCropArea.l * colStep,  //
                                     0, 0, 1);
  const dng_point output = request.fOutputSize;
  level.fOutputSize = output;
  level.fFinalSize = request.fFinalSize;
  level.fCropApplied = request.fCropApplied;
  level.fRenderTransform = dng_matrix_3by3(output.v, output.h, 1) * request.fTransform * toUnitSquare;

  const dng_matrix_3by3 toFinal(static_cast<double>(level.fFinalSize.v) / output.v,
                                static_cast<double>(level.fFinalSize.h) / output.h, 1);
  // An enlargement waits until after the stages. A reduction is merged into the render transform
  // to resample only once, unless output sharpening is on: that must see the output size, so the
  // reduction follows it. A final size that grows in one direction and shrinks in the other counts
  // as a reduction.
  if (toFinal[0][0] >= 1 && toFinal[1][1] >= 1) {
    level.fEnlargeTransform = toFinal;
  } else if (level.fOutputSharpen.IsOff()) {
    level.fRenderTransform = toFinal * level.fRenderTransform;
  } else {
    level.fReduceTransform = toFinal;
  }
  SnapToWholeNumbers(level.fRenderTransform);
}

/// Resamples before the stages instead of after them, so that they have fewer pixels to work on and the result of the
/// resampling can be kept.
void MoveResamplingToSource(zv_level_geometry& level) {
  constexpr double kSameSize = 0.05;
  const dng_matrix render = level.fRenderTransform;
  const double scale = TransformScale(render);
  const bool rotates = std::abs(render[1][0]) + std::abs(render[0][1]) > scale * 1e-6;
  // Enlargements of 5% or more stay after the stages, and so does a near match in size without
  // rotation.
  if (scale >= 1 + kSameSize || (scale >= 1 - kSameSize && !rotates)) return;

  // Keeps the source from being reduced below a quarter. For a scale of 0.1 this is ceil(2.5) = 3,
  // so the source is reduced to 0.3 and the remaining third follows later. From 0.25 upwards it is
  // 1 and the render transform becomes an identity.
  const double excess = std::ceil(kSmallestScale / scale);
  level.fSourceTransform = dng_matrix_3by3(excess, excess, 1) * render;
  level.fRenderTransform = dng_matrix_3by3(1 / excess, 1 / excess, 1);

  const dng_matrix toFinal = level.fEnlargeTransform * level.fReduceTransform * level.fRenderTransform;
  // The final picture is traced back to the grid of the kept source, and the margin is added
  // there.
  const dng_rect shown = MapRectBounds(Invert(toFinal), dng_rect(level.fFinalSize)).Padded(kSourceMargin);
  const dng_rect covered = shown & MapRectBounds(level.fSourceTransform, level.fLevelBounds);
  level.fSourceArea = covered.IsEmpty() ? shown : covered;
}

}  // namespace

zv_level_geometry SetupLevelGeometry(const zv_negative& negative, zv_params& params, const zv_render_request& request) {
  Require(dng_rect(request.fOutputSize).NotEmpty() && dng_rect(request.fFinalSize).NotEmpty(), "Empty render size");
  zv_view_options& view = params.fView;
  // Worked out once from the requested level, so moving to a smaller one does not turn the
  // sharpening off.
  const zv_output_sharpen_params outputSharpen = OutputSharpening(negative, params, request.fLevel);

  // Each pass returns, moves to a smaller level or turns on fast rendering; with the last level
  // and fast rendering both reached, the next pass must return.
  for (uint32_t index = request.fLevel;;) {
    zv_level_geometry level(negative, index);
    level.fFullSize = CountsAsFullSize(negative, params, index);
    level.fOutputSharpen = outputSharpen;
    SetTransforms(level, request);
    const double scale = TransformScale(level.fRenderTransform);
    Require(scale > 0 && std::isfinite(scale), "Bad render transform");

    const bool hasSmallerLevel = negative.HasLevel(index + 1);
    if (!NeedsEveryPixel(level, params)) {
      if (hasSmallerLevel && scale < kSmallestScale) {
        // The smaller level will not count as full size, so an automatic quality is fixed here
        // while that is still known.
        if (level.fFullSize && view.fQualityLevel == RenderQuality::kAutomatic)
          view.fQualityLevel = RenderQuality::kFull;
        ++index;
        continue;
      }
      if (view.UsesCaches()) MoveResamplingToSource(level);
    }

    if (level.ResampleScale() >= kSmallestResampleScale || (!hasSmallerLevel && view.fFastRender)) return level;
    if (hasSmallerLevel) {
      ++index;
    } else {
      // The same level is tried again. Noise reduction no longer asks for every pixel in a fast
      // render, so the resampling may now be able to move to the source.
      view.fFastRender = true;
    }
  }
}
