/*
 * Filters a picture along one axis, at fixed-point source positions that may also shift from line
 * to line. MakeSkewStage picks the horizontal or the vertical pass; both take their weights, areas
 * and edge limits from a shared base. Its constructor folds all constant offsets into the origin,
 * so that Position gives the first tap directly, and the area methods and the filters all build on
 * that. The vertical pass weights whole rows when there is no shear, and otherwise transposes
 * narrow strips so that it can use the horizontal kernel.
 */
#include "render/resample/skew.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/core/tile_iterator.h"
#include "foundation/resample/weights.h"
#include "kernels/geometry/resample.h"
#include "render/pipe/stage.h"
#include "render/resample/kernels.h"

namespace {

constexpr int kPhaseBits = PolyphaseWeights<float>::kPhaseBits;
// The distance between two neighbouring phases. Dividing the fraction of a position by it gives
// the row of weights to use.
constexpr int64_t kPhaseStep = kFixedOne >> kPhaseBits;

/// The kernels for one type of sample, whose weights have the same type.
template <typename Sample>
struct Routines;

// The entries are pointers to members, so that one Filter template can serve both sample types.
template <>
struct Routines<int16_t> {
  static constexpr auto kRows = &ResampleKernels::ResampleRows16;
  static constexpr auto kPlanes = &ResampleKernels::ResamplePlanes16;
  static constexpr auto kColumns = &ResampleKernels::FilterColumns16;
  static constexpr auto kTranspose = &ResampleKernels::Transpose16;
  static constexpr auto kWeights = &dng_resample_weights::Weights16;
};

template <>
struct Routines<float> {
  static constexpr auto kRows = &ResampleKernels::ResampleRows32;
  static constexpr auto kPlanes = &ResampleKernels::ResamplePlanes32;
  static constexpr auto kColumns = &ResampleKernels::FilterColumns32;
  static constexpr auto kTranspose = &ResampleKernels::Transpose32;
  static constexpr auto kWeights = &dng_resample_weights::Weights32;
};

dng_resample_weights MakeWeights(int64_t step, const dng_resample_function* kernel) {
  // Checked before the division. The area methods also rely on positions growing with the index.
  Require(step > 0, "A mirrored or degenerate transform");
  // The scale is the inverse of the step: a step of 2 source pixels is a scale of 0.5.
  const double scale = static_cast<double>(kFixedOne) / static_cast<double>(step);
  const auto cubic = MakeBicubicKernelForScale(scale);
  dng_resample_weights weights;
  weights.Initialize(scale, kernel ? *kernel : cubic);
  return weights;
}

/// What the two passes share. Its geometry is written as for the horizontal one.
class zv_stage_skew : public zv_pipe_stage {
 public:
  zv_stage_skew(const zv_skew_map& map, const dng_rect& srcRect, uint32_t planes, const dng_resample_function* kernel)
      : zv_pipe_stage({.fPlanes = planes, .fSupports16 = Samples16::kSigned, .fSupports32 = true, .fInPlace = false}),
        fMap(map),
        fWeights(MakeWeights(map.fStep, kernel)),
        fTaps(static_cast<int32_t>(fWeights.Width())) {
    // From the corner of a pixel to its centre, on to the first tap, and half a phase more so that phases are rounded.
    const int32_t radius = fTaps / 2;
    // For example, a step of 1 without shear and with four taps gives pixel 0 the offset 0.5 + 0.5
    // - 2 = -1, plus the half phase. Its taps are then -1 to 2 at phase 0, and the second one is
    // the pixel itself.
    fMap.fOrigin += (map.fStep >> 1) + (map.fShear >> 1) + kFixedOne / 2 - radius * kFixedOne + kPhaseStep / 2;
    const dng_rect source = AsAcross(map.fAxis, srcRect);
    // At the lower limit, tap number radius - 1 lies on the first source pixel, and at the upper
    // limit on the last. The taps around it still reach up to a radius beyond `srcRect`, so
    // SrcArea can ask for pixels outside it.
    fLowerLimit = (int64_t{source.l} - radius + 1) * kFixedOne;
    // An empty source would put the upper limit below the lower one, and the clamp needs them in
    // order.
    fUpperLimit = std::max(fLowerLimit, (int64_t{source.r} - radius) * kFixedOne);
  }

  dng_rect SrcArea(const dng_rect& dstArea) const override {
    // An empty area has no last line or pixel to measure from.
    if (dstArea.IsEmpty()) return {};
    const dng_rect area = AsAcross(fMap.fAxis, dstArea);
    // The step is positive, so the extremes lie at the two ends of a line. The shear can have
    // either sign, so both the first and the last line must be tried.
    const int64_t first = std::min(Position(area.t, area.l), Position(area.b - 1, area.l));
    const int64_t last = std::max(Position(area.t, area.r - 1), Position(area.b - 1, area.r - 1));
    return AsAcross(fMap.fAxis, dng_rect(area.t, WholePart(Limited(first)), area.b, WholePart(Limited(last)) + fTaps));
  }

  dng_point SrcTileSize(dng_point dstTileSize, const dng_rect&) const override {
    const dng_point size = AsAcross(fMap.fAxis, dstTileSize);
    // The shear counts by its size, because a slant either way widens the span of source pixels.
    const int64_t reach = fMap.fStep * std::max(size.h - 1, 0) + std::abs(fMap.fShear) * std::max(size.v - 1, 0);
    // The fraction of the starting position can carry into one more pixel than the whole part of
    // the reach shows. The 2 covers that with one to spare.
    return AsAcross(fMap.fAxis, dng_point(size.v, WholePart(reach) + fTaps + 2));
  }

  dng_rect DirtyArea(const dng_rect& srcArea) const override {
    const dng_rect area = AsAcross(fMap.fAxis, srcArea);
    // Solves Position for the index: gives the first pixel of the line whose first tap is at or
    // beyond `firstTap`. A tiny step can put the result outside 32 bits, hence the saturation.
    const auto reaching = [&](int32_t line, int32_t firstTap) {
      return SaturateTo<int32_t>(CeilDivide(firstTap * kFixedOne - Position(line, 0), fMap.fStep));
    };
    // A pixel reads the area if its first tap is at least l - fTaps + 1 and less than r. In the
    // example of the constructor, a change to source pixel 10 gives 8 to 12, end excluded: pixel 8
    // reads 7 to 10, and pixel 11 reads 10 to 13.
    const int32_t start = std::min(reaching(area.t, area.l - fTaps + 1), reaching(area.b - 1, area.l - fTaps + 1));
    const int32_t end = std::max(reaching(area.t, area.r), reaching(area.b - 1, area.r));
    return AsAcross(fMap.fAxis, dng_rect(area.t, start, area.b, end));
  }

 protected:
  /// Of the first tap of the output pixel `index` along the axis, in the row or column `line`.
  int64_t Position(int32_t line, int32_t index) const { return fMap.fOrigin + index * fMap.fStep + line * fMap.fShear; }
  // Limiting moves the whole set of taps, fraction included, so every position past an edge gives
  // the same result as the edge itself.
  int64_t Limited(int64_t position) const { return Clamp(position, fLowerLimit, fUpperLimit); }

  /// The positions from that pixel on, relative to the source's `srcStart`.
  ResamplePositions Positions(int32_t line, int32_t index, int32_t srcStart) const {
    // The kernels count from the start of the buffer. The limits shift by the same amount as the
    // position, so clamping still happens at the same source pixel.
    const int64_t start = srcStart * kFixedOne;
    return {Position(line, index) - start, fMap.fStep, fLowerLimit - start, fUpperLimit - start};
  }

  template <typename Sample>
  PolyphaseWeights<Sample> Weights() const {
    return {{(fWeights.*Routines<Sample>::kWeights)().fData, fWeights.Step()}, fWeights.Width()};
  }

  bool IsSheared() const { return fMap.fShear != 0; }

 private:
  zv_skew_map fMap;
  dng_resample_weights fWeights;
  // Initialized from fWeights, so it must stay declared after it.
  int32_t fTaps;
  int64_t fLowerLimit = 0;
  int64_t fUpperLimit = 0;
};

class zv_stage_skew_h final : public zv_stage_skew {
 public:
  using zv_stage_skew::zv_stage_skew;

  void Process16(zv_pipe_worker&, zv_pipe_buffer_16& src, zv_pipe_buffer_16& dst) override {
    Filter<int16_t>(src, dst);
  }
  void Process32(zv_pipe_worker&, zv_pipe_buffer_32& src, zv_pipe_buffer_32& dst) override { Filter<float>(src, dst); }

 private:
  template <typename Sample>
  void Filter(const zv_pipe_buffer& src, zv_pipe_buffer& dst) const {
    const dng_rect& area = dst.Area();
    const int32_t srcLeft = src.Area().l;
    const auto from = src.Stack<Sample>(area.t, srcLeft);
    const auto to = dst.Stack<Sample>(area.t, area.l);
    // With shear each row starts at its own position, so the kernel gets one row at a time, with
    // all its planes.
    if (IsSheared()) {
      for (int32_t row = area.t; row < area.b; ++row) {
        (gResampleKernels.*Routines<Sample>::kPlanes)(from.At(row - area.t, 0), to.At(row - area.t, 0), area.W(),
                                                      fPlanes, Positions(row, area.l, srcLeft), Weights<Sample>());
      }
      return;
    }
    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      (gResampleKernels.*Routines<Sample>::kRows)(from[plane], to[plane], SizeOf(area), Positions(0, area.l, srcLeft),
                                                  Weights<Sample>());
    }
  }
};

class zv_stage_skew_v final : public zv_stage_skew {
 public:
  using zv_stage_skew::zv_stage_skew;

  void Process16(zv_pipe_worker& worker, zv_pipe_buffer_16& src, zv_pipe_buffer_16& dst) override {
    Filter<int16_t>(worker, src, dst);
  }
  void Process32(zv_pipe_worker& worker, zv_pipe_buffer_32& src, zv_pipe_buffer_32& dst) override {
    Filter<float>(worker, src, dst);
  }

 private:
  template <typename Sample>
  void Filter(zv_pipe_worker& worker, const zv_pipe_buffer& src, zv_pipe_buffer& dst) const {
    if (!IsSheared()) return FilterRows<Sample>(src, dst);
    // A strip is 16 columns of 16-bit samples or 8 of floats, 32 bytes either way.
    constexpr int32_t kStripWidth = 32 / sizeof(Sample);
    for (const dng_rect& strip : dng_tile_iterator(dng_point(dst.Area().Size().v, kStripWidth), dst.Area())) {
      FilterStrip<Sample>(worker, src, dst, strip);
    }
  }

  /// Without shear, a whole row of the output has the same taps.
  template <typename Sample>
  void FilterRows(const zv_pipe_buffer& src, zv_pipe_buffer& dst) const {
    const dng_rect& area = dst.Area();
    const PolyphaseWeights<Sample> weights = Weights<Sample>();
    for (int32_t row = area.t; row < area.b; ++row) {
      // The column kernel takes taps but no limits, so the position has to be limited here.
      const int64_t position = Limited(Position(0, row));
      // Truncating to a phase rounds to the nearest one, because the origin already includes half
      // a phase.
      const std::span taps(weights.fPhases.Row(FloorModulo(position, kFixedOne) / kPhaseStep), weights.fTaps);
      // Starts at the row of the first tap, not at the output row.
      const auto from = src.Stack<Sample>(WholePart(position), area.l);
      for (uint32_t plane = 0; plane < fPlanes; ++plane) {
        (gResampleKernels.*Routines<Sample>::kColumns)(from[plane], dst.Pixel<Sample>(row, area.l, plane), area.W(),
                                                       taps);
      }
    }
  }

  /// With shear every column has its own, so a few columns are turned into rows, filtered, and turned back.
  template <typename Sample>
  void FilterStrip(zv_pipe_worker& worker, const zv_pipe_buffer& src, zv_pipe_buffer& dst,
                   const dng_rect& strip) const {
    const zv_pipe_scratch_mark mark(worker);
    // Lays out one line for each column of the area, with its planes one after another. An area 20
    // rows high with 3 planes gets lines of 32 samples for each plane, and successive columns lie
    // 96 samples apart.
    const auto turnedScratch = [&](const dng_rect& area) {
      const auto length = RoundUpToMultiple<ptrdiff_t>(area.H(), 16);
      return StackView<Sample>{worker.Scratch<Sample>(length * fPlanes * area.W()).data(), length * fPlanes, length};
    };
    const auto transpose = gResampleKernels.*Routines<Sample>::kTranspose;
    // Only what this strip needs. With shear that is usually less than the whole source buffer,
    // and the positions below count from its top.
    const dng_rect source = SrcArea(strip);
    const StackView<Sample> from = turnedScratch(source);
    const StackView<Sample> to = turnedScratch(strip);

    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      transpose(src.Stack<Sample>(source.t, source.l)[plane], from[plane], SizeOf(source));
    }
    // A column is now a line in memory, so it takes the place of the row in the horizontal pass,
    // and the index runs down from the strip's top.
    for (int32_t col = strip.l; col < strip.r; ++col) {
      (gResampleKernels.*Routines<Sample>::kPlanes)(from.At(col - strip.l, 0), to.At(col - strip.l, 0), strip.H(),
                                                    fPlanes, Positions(col, strip.t, source.t), Weights<Sample>());
    }
    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      // The size is that of the input, which lies turned here, so the strip's height and width
      // change places.
      transpose(to[plane], dst.Stack<Sample>(strip.t, strip.l)[plane], SizeOf(Transpose(strip)));
    }
  }
};

}  // namespace

// The weights are computed in the constructor and the kernel is not kept, so a caller may pass a
// local one. A step that is not positive fails there too.
std::unique_ptr<zv_pipe_stage> MakeSkewStage(const zv_skew_map& map, const dng_rect& srcRect, uint32_t planes,
                                             const dng_resample_function* kernel) {
  if (map.fAxis == Axis::kHorizontal) return std::make_unique<zv_stage_skew_h>(map, srcRect, planes, kernel);
  return std::make_unique<zv_stage_skew_v>(map, srcRect, planes, kernel);
}
