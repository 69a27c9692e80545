/*
 * Smooths colour moiré by averaging the red-green and blue-green differences in a box around each
 * pixel that a local correction selects, while green keeps its detail. The stage works on
 * logarithmic values, white balanced if the camera has three colours, and the steps before it are
 * undone in reverse order after it. Within an area the weighted differences are computed once, and
 * then each radius in use gets its own box sums and replaces the pixels that belong to it.
 */
#include "stages/color/moire.h"

#include <algorithm>

#include "kernels/filter/box.h"
#include "negative/engine_negative.h"
#include "negative/profiles/color_spec.h"
#include "render/context/render_context.h"
#include "render/pipe/pipe.h"
#include "render/stages/functions.h"
#include "render/stages/log_curves.h"
#include "render/stages/matrix.h"
#include "render/stages/table.h"
#include "settings/params.h"
#include "stages/masks/local_stage.h"

namespace {

/// A quarter of the slider brings the effect to full strength; from there on only its radius grows.
float WeightOf(float amount) { return Clamp01(4 * amount); }

class zv_stage_moire final : public zv_stage_local_correction {
 public:
  // Both radii shrink with the pixel scale but stay at least 1. A scale of 0.5 gives 3 and 25, a
  // scale of 0.01 gives 1 and 1.
  explicit zv_stage_moire(const zv_render_pipe_context& context)
      : zv_stage_local_correction(context, {.fPlanes = 3, .fSupports32 = true}, {LocalValue::kMoire}),
        fSmallestRadius(std::max(1, CeilTo<int32_t>(5 * context.fLevel.PixelScale()))),
        fLargestRadius(std::max(1, CeilTo<int32_t>(50 * context.fLevel.PixelScale()))) {
    // A pixel at the edge of an area may need the widest box, so the margin follows the largest
    // radius.
    fMargin = {fLargestRadius, fLargestRadius};
  }

  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    const dng_rect srcArea = SrcArea(area);
    zv_pipe_buffer_32 mask = worker.Scratch32(srcArea, 1);
    // The mask covers the margin too, because neighbours outside the area enter the averages with
    // their own weights.
    if (!ComputeMaskPlane(worker, mask, 0, srcArea, LocalValue::kMoire)) return;

    zv_pipe_buffer_32 differences = worker.Scratch32(srcArea, 3);
    const StackView<float> source = buffer.Samples(srcArea), weighted = differences.Samples(srcArea);
    // A neighbour that no correction covers gets weight 0 and so adds nothing to an average. The
    // third plane keeps the weights, whose sum later serves as the divisor.
    const auto weigh = [](float r, float g, float b, float amount, float& red, float& blue, float& weight) {
      weight = WeightOf(amount);
      red = (r - g) * weight;
      blue = (b - g) * weight;
    };
    ForEachPixel(SizeOf(srcArea), weigh, source[0], source[1], source[2], mask.Samples(srcArea)[0], weighted[0],
                 weighted[1], weighted[2]);

    const std::vector<dng_rect> extents = ExtentsByRadius(mask.Samples(area)[0], area);
    // The order of the radii does not matter: the differences were taken before red or blue
    // changed, and each pixel belongs to a single radius. Index 0, the untouched pixels, is never
    // visited.
    for (int32_t radius = fSmallestRadius; radius <= fLargestRadius; ++radius) {
      if (extents[radius].NotEmpty()) Average(worker, buffer, differences, mask, extents[radius], radius);
    }
  }

 private:
  /// 0 where the stage does not act.
  int32_t RadiusFor(float amount) const {
    // Written as a negation so that NaN gives 0 as well, instead of reaching the rounding and
    // becoming an index.
    if (!(amount > 0)) return 0;
    // With radii from 5 to 50, an amount of 0.2 gives 5 + 9 = 14. Clamping keeps the result within
    // the extents.
    return fSmallestRadius + RoundTo<int32_t>(Clamp01(amount) * static_cast<float>(fLargestRadius - fSmallestRadius));
  }

  /// For each radius, the bounds of the pixels that have it.
  std::vector<dng_rect> ExtentsByRadius(PlaneView<const float> mask, const dng_rect& area) const {
    std::vector<dng_rect> extents(fLargestRadius + 1);
    for (int32_t row = area.t; row < area.b; ++row) {
      for (int32_t col = area.l; col < area.r; ++col) {
        dng_rect& extent = extents[RadiusFor(mask(row - area.t, col - area.l))];
        if (!extent.Contains(dng_point(row, col))) extent = extent | dng_rect(row, col, row + 1, col + 1);
      }
    }
    return extents;
  }

  /// Treats the pixels of the area that have this radius.
  void Average(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, zv_pipe_buffer_32& differences,
               zv_pipe_buffer_32& mask, const dng_rect& area, int32_t radius) const {
    const zv_pipe_scratch_mark mark(worker);
    // The column sums reach up and down by the radius, so the row sums must exist for that many
    // extra rows.
    const dng_rect tall = area.Padded(radius, 0);
    zv_pipe_buffer_32 rows = worker.Scratch32(tall, 3);
    const StackView<float> sums = worker.Scratch32(area, 3).Samples(area), image = buffer.Samples(area);
    gBoxKernels.BoxSumRows3Planes32(differences.Samples(tall), rows.Samples(tall), SizeOf(tall), radius);
    gBoxKernels.BoxSumColumns3Planes32(rows.Samples(area), sums, SizeOf(area), radius);

    const auto replace = [&](float& r, float g, float& b, float amount, float red, float blue, float weight) {
      // The bounds of one radius can also enclose pixels of another, which are left to their own
      // pass. The weight test prevents a division by zero.
      if (RadiusFor(amount) != radius || !(weight > 0)) return;
      // Dividing by the summed weights makes the box size cancel out. Differences of 0.2 at weight
      // 1 and 0.4 at weight 0.5 average to 0.4 / 1.5, about 0.27.
      r = Lerp(r, g + red / weight, WeightOf(amount));
      b = Lerp(b, g + blue / weight, WeightOf(amount));
    };
    ForEachPixel(SizeOf(area), replace, image[0], image[1], image[2], mask.Samples(area)[0], sums[0], sums[1], sums[2]);
  }

  int32_t fSmallestRadius;
  int32_t fLargestRadius;
};

/// The white balance, with 1 as its largest multiplier.
dng_matrix BalanceMatrix(const zv_render_pipe_context& context) {
  const dng_vector white = context.fNegative.ColorSpecForParams(context.fHost, context.fParams.fAdjust)->CameraWhite();
  const double least = std::min({white[0], white[1], white[2]});
  // A white of (0.5, 1, 0.8) gives 1, 0.5 and 0.625, which brings its three channels to 0.5, so
  // that neutral areas have no colour difference.
  return dng_matrix_3by3(least / white[0], least / white[1], least / white[2]);
}

}  // namespace

void AppendStage_Moire(const zv_render_pipe_context& context) {
  const zv_negative& negative = context.fNegative;
  if (negative.Facts().fNotchFilterSkipped || negative.ColorChannels() < 3) return;
  if (!context.fParams.LocalCorrections().UsesValue(LocalValue::kMoire)) return;

  zv_pipe& pipe = context.fPipe;
  const bool inCameraColors = negative.ColorChannels() == 3;
  const dng_matrix balance = inCameraColors ? BalanceMatrix(context) : dng_matrix();
  if (inCameraColors) AppendStage_Matrix3by3(pipe, balance);
  // In logarithmic form a difference stands for a ratio of channels, which depends little on how
  // bright the spot is.
  AppendStage_1dFunction(pipe, zv_function_log_encode(0, LogEncodeOffset(0)), 3);
  pipe.Append<zv_stage_moire>(context);
  AppendStage_1dFunction(pipe, zv_function_log_decode(LogEncodeOffset(0), 0), 3);
  if (inCameraColors) AppendStage_Matrix3by3(pipe, Invert(balance));
}
