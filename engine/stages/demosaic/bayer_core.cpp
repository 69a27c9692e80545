/*
 * Interpolates the missing colours of a Bayer mosaic, green first and then red and blue with its
 * help. Gradients and the local deviation of Laplacians guide the direction in which green is
 * interpolated, which also yields a weight plane. If refinement is on, a rough picture is made
 * with extra border and improved in two passes that use those weights; otherwise the first result
 * goes straight to the destination. Each step works on a smaller area than the one before, so the
 * margins and paddings have to agree.
 */
#include "stages/demosaic/bayer_core.h"

#include <algorithm>

#include "foundation/core/scalar.h"
#include "kernels/mosaic/bayer.h"
#include "render/pipe/pipe.h"
#include "stages/demosaic/sites.h"

namespace {

/// Three planes, of which the kernels want first the colour that the area's first row has.
PlaneSet<float, 3> OwnGreenOther(zv_pipe_buffer_32& rgb, const dng_rect& area) {
  PlaneSet<float, 3> planes = rgb.Samples(area);
  // Rows with an even coordinate hold red, odd ones blue. Swapping the pointers and not the
  // samples means that the kernels still write each colour to its proper plane.
  if (!IsEven(area.t)) std::swap(planes.fData[0], planes.fData[2]);
  return planes;
}

class zv_stage_bayer_core3 final : public zv_pipe_stage {
 public:
  explicit zv_stage_bayer_core3(const BayerDirectionParams& direction)
      : zv_pipe_stage({.fPlanes = 3, .fSupports32 = true, .fRangeMode = RangeMode::kUnitToUnit, .fInPlace = false}),
        fDirection(direction) {
    // The border is 8 without refinement and 12 with it.
    const int32_t border = kInterpolationMargin + (Refines() ? kRefinementMargin : 0);
    fMargin = {border, border};
  }

  void Process32(zv_pipe_worker& worker, zv_pipe_buffer_32& src, zv_pipe_buffer_32& dst) override {
    // With refinement this is the destination plus 4 pixels on each side, without it the
    // destination itself.
    const dng_rect area = src.Area().Padded(-kInterpolationMargin);
    // Red and blue are derived from neighbouring greens, hence one extra pixel all round.
    zv_pipe_buffer_32 green = worker.Scratch32(area.Padded(1), 1);
    zv_pipe_buffer_32 weight = worker.Scratch32(area.Padded(1), 1);
    InterpolateGreen(worker, src, green, weight);
    if (!Refines()) return CompleteColors(src, green, dst);

    zv_pipe_buffer_32 rough = worker.Scratch32(area, 3);
    CompleteColors(src, green, rough);
    Refine(worker, rough, weight, dst);
  }

 private:
  // InterpolateGreen's paddings take up 1 + 3 + 2 = 6 of these pixels, which leaves 2 of source
  // around its widest area.
  static constexpr int32_t kInterpolationMargin = 8;
  // Shared equally by the two passes of Refine, 2 pixels each.
  static constexpr int32_t kRefinementMargin = 4;

  bool Refines() const { return fDirection.fAmplitude != 0; }

  void InterpolateGreen(zv_pipe_worker& worker, zv_pipe_buffer_32& cfa, zv_pipe_buffer_32& green,
                        zv_pipe_buffer_32& weight) const {
    const zv_pipe_scratch_mark mark(worker);
    const dng_rect& area = green.Area();
    const dng_rect wide = area.Padded(3);
    // The deviations are needed 3 pixels beyond the greens, and the Laplacians that they are
    // computed from 2 pixels beyond that.
    const dng_rect widest = wide.Padded(2);
    zv_pipe_buffer_32 gradients = worker.Scratch32(widest, 4);
    zv_pipe_buffer_32 laplacians = worker.Scratch32(widest, 2);
    zv_pipe_buffer_32 deviations = worker.Scratch32(wide, 2);

    const auto written = gradients.Samples(widest);
    gBayerKernels.BayerGradients32(cfa.Samples(widest)[0], {written[0], written[1], written[2], written[3]},
                                   laplacians.Samples(widest), SizeOf(widest));
    gBayerKernels.LaplacianDeviation32(laplacians.Samples(wide), deviations.Samples(wide), SizeOf(wide));
    const auto read = gradients.Samples(area);
    // The kernel learns the mosaic's phase from the top left pixel, so that corner must be the one
    // at which the sample views start.
    gBayerKernels.BayerDirectionalGreen32(cfa.Samples(area)[0], {read[0], read[1], read[2], read[3]},
                                          deviations.Samples(area), green.Samples(area)[0], weight.Samples(area)[0],
                                          SizeOf(area), IsGreen(area.TL()), fDirection);
  }

  static void CompleteColors(zv_pipe_buffer_32& cfa, zv_pipe_buffer_32& green, zv_pipe_buffer_32& rgb) {
    const dng_rect& area = rgb.Area();
    const PlaneSet<float, 3> planes = OwnGreenOther(rgb, area);
    gBayerKernels.BayerRedBlueFromGreen32(cfa.Samples(area)[0], green.Samples(area)[0],
                                          {{planes.fData[0], planes.fData[2]}, planes.fRowStep}, SizeOf(area),
                                          IsGreen(area.TL()));
    // The kernel fills red and blue alone; green is already complete and is copied into the middle
    // plane.
    rgb.CopyArea(green, area, 0, 1, 1);
  }

  static void Refine(zv_pipe_worker& worker, zv_pipe_buffer_32& rough, zv_pipe_buffer_32& weight,
                     zv_pipe_buffer_32& dst) {
    const dng_rect& area = dst.Area();
    const dng_rect wide = area.Padded(kRefinementMargin / 2);
    zv_pipe_buffer_32 better = worker.Scratch32(wide, 3);
    // The sites of red and blue come first, over a wider area, because the pass at the green sites
    // reads its input from this result.
    gBayerKernels.BayerRefineAtColorSites32(OwnGreenOther(rough, wide), weight.Samples(wide)[0],
                                            OwnGreenOther(better, wide), SizeOf(wide), IsGreen(wide.TL()), {});
    gBayerKernels.BayerRefineAtGreenSites32(better.Samples(area), weight.Samples(area)[0], dst.Samples(area),
                                            SizeOf(area), IsGreen(area.TL()), {});
  }

  BayerDirectionParams fDirection;
};

}  // namespace

void AppendStage_BayerCore(zv_pipe& pipe, float noiseLevel, bool forPreview) {
  // Noise makes the direction of an edge uncertain. Refining helps against some of it, but would only chase a lot.
  const float refinement = Clamp01(std::min((noiseLevel - 1) / 5, (12 - noiseLevel) / 6));
  // Refinement is 0 at a noise level of 1, 0.5 at 3.5, full at 6, back to 0.5 at 9 and 0 from 12
  // on. An amplitude of 0, as for a preview, drops both the refining passes and their margin. The
  // middle value falls from 0.5 at level 1 through 0.3 at 3.7 to 0.1 at 6.4.
  pipe.Append<zv_stage_bayer_core3>(BayerDirectionParams{.fAmplitude = forPreview ? 0 : refinement,
                                                         .fMid = Lerp(0.5f, 0.1f, Clamp01((noiseLevel - 1) / 5.4f))});
}
