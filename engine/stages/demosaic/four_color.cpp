/*
 * Builds images of four planes from mosaics of four colours, through two pipes that share their
 * last steps. InterpolateSquare starts from the mosaic itself and runs three row kernels over it,
 * each on the rows that the one before produced. SmoothGeneric starts from an image that already
 * has all four planes, and refines the estimated ones in repeated passes while the measured
 * samples stay as they are. Both work on log-encoded samples. FinishAndRun then decodes them,
 * smooths and runs the pipe, so nothing can be appended after it.
 */
#include "stages/demosaic/four_color.h"

#include <algorithm>
#include <array>

#include "foundation/core/scalar.h"
#include "foundation/image/image.h"
#include "kernels/mosaic/square.h"
#include "negative/sensor/mosaic_info.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"
#include "render/stages/log_curves.h"
#include "render/stages/table.h"
#include "stages/demosaic/sites.h"

namespace {

constexpr uint32_t kColors = 4;
// On the 16-bit scale of the decoded samples, since the smoothing comes after the decoding. It
// rounds to 2048 at a noise level of 1, and to 16384 at the upper limit of 8.
constexpr double kSmoothingThreshold = 65535.0 / 32;

using OutputRows = std::array<uint16_t*, kColors>;

// These stages read neighbours of the sample that they write, so they can't work in place.
constexpr zv_stage_traits FourColorFilter(int32_t margin) {
  return {.fPlanes = kColors, .fSupports16 = Samples16::kUnsigned, .fInPlace = false, .fMargin = {margin, margin}};
}

/// Takes a log-encoded mosaic.
class zv_square_interpolator final : public zv_pipe_stage {
 public:
  // The margin is the sum of what the steps use up: two for each of the filtered buffers, and one
  // for the diagonal rows directly above and below the output row.
  zv_square_interpolator() : zv_pipe_stage(FourColorFilter(5)) {}

  void Process16(zv_pipe_worker& worker, zv_pipe_buffer_16& src, zv_pipe_buffer_16& dst) override {
    const dng_rect& area = dst.Area();
    zv_pipe_buffer_16 cleaned = Filtered(worker, src, gSquareMosaicKernels.MosaicOutlierRow16);
    zv_pipe_buffer_16 diagonals = Filtered(worker, cleaned, gSquareMosaicKernels.MosaicDiagonalRow16);

    for (int32_t row = area.t; row < area.b; ++row) {
      const auto own = cleaned.Stack<uint16_t>(row, area.l)[0];
      const auto diagonal = diagonals.Stack<uint16_t>(row, area.l)[0];
      // The kernel gives first the colour beside the row's first sample, then that sample's own.
      const uint32_t besideFirst = uint32_t(2 * (row & 1) + (area.l & 1)) ^ 1;
      OutputRows rows;
      // Flipping bit 0 of a plane number gives the colour beside it in the cell, and flipping bit
      // 1 the one in the cell's other row. With an odd row and an even left edge, the first sample
      // is of plane 2, so besideFirst is 3 and the outputs go to planes 3, 2, 1 and 0.
      for (uint32_t k = 0; k < kColors; ++k) rows[k] = dst.Pixel<uint16_t>(row, area.l, besideFirst ^ k);
      gSquareMosaicKernels.MosaicCrossRows16({.fUp2 = own.Row(-2),
                                              .fCentre = own.Row(0),
                                              .fDown2 = own.Row(2),
                                              .fUp1b = diagonal.Row(-1),
                                              .fDown1b = diagonal.Row(1),
                                              .fSecond = diagonal.Row(0),
                                              .fUp1 = own.Row(-1),
                                              .fDown1 = own.Row(1)},
                                             rows, area.W());
    }
  }

 private:
  // The window spans two rows either way, so the result is smaller than its source by two on each
  // side. The second call therefore has to take the result of the first, not the stage's source.
  static zv_pipe_buffer_16 Filtered(zv_pipe_worker& worker, zv_pipe_buffer_16& src, auto filterRow) {
    const dng_rect area = src.Area().Padded(-2);
    zv_pipe_buffer_16 result = worker.Scratch16(area, 1, /*isSigned=*/false);
    for (int32_t row = area.t; row < area.b; ++row) {
      filterRow(RowWindow<uint16_t, 5>::Around(src.Stack<uint16_t>(row, area.l)[0]),
                result.Pixel<uint16_t>(row, area.l), area.W());
    }
    return result;
  }
};

/// Gives each estimated colour the difference to the pixel's measured one that it has where it was itself measured.
class zv_smooth_generic final : public zv_pipe_stage {
 public:
  explicit zv_smooth_generic(const dng_mosaic_info& mosaic) : zv_pipe_stage(FourColorFilter(1)) {
    const auto colors = mosaic.PlaneColors();
    ForEachSite(dng_rect(dng_point(kPeriod, kPeriod)), [&](dng_point site) {
      const uint8_t color = mosaic.fCFAPattern[site.v % mosaic.fCFAPatternSize.v][site.h % mosaic.fCFAPatternSize.h];
      // The remainder keeps the index within the table's four planes even for a colour that the
      // search doesn't find.
      fMeasuredPlanes[site.v][site.h] = uint32_t(std::ranges::find(colors, color) - colors.begin()) % kColors;
    });
  }

  void Process16(zv_pipe_worker&, zv_pipe_buffer_16& src, zv_pipe_buffer_16& dst) override {
    ForEachSite(dst.Area(), [&](dng_point site) {
      const auto planes = src.Stack<uint16_t>(site.v, site.h);
      const uint32_t own = MeasuredPlane(site);
      std::array<int32_t, kColors> weights{};
      std::array<int32_t, kColors> differences{};
      // The centre is among the nine sites, so the pixel's own plane has a weight of at least 2.
      // Its differences are all 0, which brings the measured value out unchanged.
      ForEachSite({-1, -1, 2, 2}, [&](dng_point to) {
        const uint32_t plane = MeasuredPlane(site + to);
        const int32_t weight = to.v == 0 || to.h == 0 ? 2 : 1;
        weights[plane] += weight;
        differences[plane] += weight * (planes[plane](to.v, to.h) - planes[own](to.v, to.h));
      });
      for (uint32_t plane = 0; plane < kColors; ++plane) {
        const int32_t weight = weights[plane];
        // Adding half the weight rounds the mean. If the pixel measured 1000, and its left and
        // right neighbours show differences of 190 and 200 at weight 2 each, the level is (4000 +
        // 780 + 2) / 4 = 1195. A plane that no site in the window measured keeps its estimate.
        const int32_t level =
            weight == 0 ? planes[plane](0, 0) : (planes[own](0, 0) * weight + differences[plane] + weight / 2) / weight;
        *dst.Pixel<uint16_t>(site.v, site.h, plane) = uint16_t(Clamp(level, 0, 65535));
      }
    });
  }

 private:
  static constexpr int32_t kPeriod = 8;

  // The mask works because the period is a power of two. It also holds left of and above the
  // origin, where the margin can lead: -1 becomes 7, while a remainder would be negative.
  uint32_t MeasuredPlane(dng_point site) const {
    return fMeasuredPlanes[site.v & (kPeriod - 1)][site.h & (kPeriod - 1)];
  }

  std::array<std::array<uint32_t, kPeriod>, kPeriod> fMeasuredPlanes{};
};

class zv_stage_directional_smooth final : public zv_pipe_stage {
 public:
  explicit zv_stage_directional_smooth(uint32_t threshold) : zv_pipe_stage(FourColorFilter(1)), fThreshold(threshold) {}

  void Process16(zv_pipe_worker&, zv_pipe_buffer_16& src, zv_pipe_buffer_16& dst) override {
    const dng_rect& area = dst.Area();
    for (int32_t row = area.t; row < area.b; ++row) {
      std::array<RowWindow<uint16_t, 3>, kColors> windows;
      OutputRows rows;
      for (uint32_t plane = 0; plane < kColors; ++plane) {
        windows[plane] = RowWindow<uint16_t, 3>::Around(src.Stack<uint16_t>(row, area.l)[plane]);
        rows[plane] = dst.Pixel<uint16_t>(row, area.l, plane);
      }
      gSquareMosaicKernels.DirectionalSmooth4Planes16(windows, rows, area.W(), fThreshold);
    }
  }

 private:
  uint32_t fThreshold;
};

void FinishAndRun(dng_host& host, zv_pipe& pipe, dng_image& dst, double threshold) {
  AppendStage_1dFunction(pipe, zv_function_log_decode(0, 0), kColors);
  pipe.Append<zv_stage_directional_smooth>(RoundTo<uint32_t>(threshold));
  AppendStage_PutImage(pipe, dst);
  pipe.PrepareAndRun(host, dst.Bounds());
}

}  // namespace

void InterpolateSquare(dng_host& host, const dng_image& src, dng_image& dst, uint32_t srcPlane, double noiseLevel) {
  zv_pipe pipe("zv_square_interpolator");
  AppendStage_GetMosaic(pipe, src, srcPlane, 1, {2, 2});
  AppendStage_1dFunction(pipe, zv_function_log_encode(0, 0), 1);
  pipe.Append<zv_square_interpolator>();
  FinishAndRun(host, pipe, dst, kSmoothingThreshold * Clamp(noiseLevel, 1, 8));
}

void SmoothGeneric(dng_host& host, const dng_image& bilinear, dng_image& dst, const dng_mosaic_info& mosaic) {
  constexpr int kPasses = 3;
  zv_pipe pipe("zv_smooth_generic");
  AppendStage_GetMosaic(pipe, bilinear, 0, kColors, mosaic.fCFAPatternSize);
  AppendStage_1dFunction(pipe, zv_function_log_encode(0, 0), kColors);
  // Each pass takes its differences from the estimates of the pass before, and so carries them one
  // site further.
  for (int pass = 0; pass < kPasses; ++pass) pipe.Append<zv_smooth_generic>(mosaic);
  FinishAndRun(host, pipe, dst, kSmoothingThreshold);
}
