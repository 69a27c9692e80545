/*
 * Corrects a Bayer mosaic before interpolation, through stages appended to a pipe: scaling about
 * black, limiting dark areas, mending outliers, shifting blue and measuring the mean of each
 * colour. The Append functions check or convert their arguments and hand them to stage objects,
 * which then work area by area. The gain and mean stages run in place; those that read neighbours
 * write to a separate destination and declare a margin that covers their farthest read. The colour
 * of a sample follows from its row and column, so areas keep their image coordinates throughout.
 */
#include "stages/demosaic/bayer_repair.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <vector>

#include "foundation/image/image.h"
#include "foundation/math/table_1d.h"
#include "kernels/color/table.h"
#include "kernels/filter/rank.h"
#include "kernels/mosaic/bayer_repair.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"
#include "render/stages/log_curves.h"
#include "render/stages/table.h"
#include "stages/demosaic/sites.h"

namespace {

// Doubled, these offsets give a ring of eight sites with the same row and column parity as the
// centre, and so of the same colour.
constexpr std::array<dng_point, 8> kNeighbours = {
    {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}}};

// The view is centred on the site: `v(0, 0)` is the sample itself, and offsets of either sign may
// reach into the margin.
template <typename Sample>
PlaneView<Sample> ViewAt(dng_pixel_buffer& buffer, dng_point site) {
  return buffer.Stack<Sample>(site.v, site.h)[0];
}

/// The four nearest samples of the same colour, in rising order.
template <typename Sample>
std::array<Sample, 4> SortedNearest(dng_pixel_buffer& buffer, dng_point site) {
  const auto v = ViewAt<Sample>(buffer, site);
  // Greens have others of their colour on the diagonals, while red and blue repeat only every
  // second row and column. A stage that calls this needs a margin of at least 2.
  auto nearest = IsGreen(site) ? std::array{v(-1, -1), v(-1, 1), v(1, -1), v(1, 1)}
                               : std::array{v(-2, 0), v(0, -2), v(0, 2), v(2, 0)};
  std::ranges::sort(nearest);
  return nearest;
}

// Not in place, because a filter must read neighbours that it has not yet changed itself.
constexpr zv_stage_traits FloatFilter(int32_t margin) {
  return {.fPlanes = 1,
          .fSupports32 = true,
          .fRangeMode = RangeMode::kUnitToUnit,
          .fInPlace = false,
          .fMargin = {margin, margin}};
}

constexpr zv_stage_traits IntegerFilter(int32_t margin) {
  return {.fPlanes = 1, .fSupports16 = Samples16::kUnsigned, .fInPlace = false, .fMargin = {margin, margin}};
}

// A sample x becomes black + gain * (x - black), so black itself stays put: with black 0.1 and
// gain 2, 0.3 becomes 0.5. The black level is given as a fraction of full scale for both sample
// types.
class zv_stage_bayer_gain final : public zv_pipe_stage {
 public:
  zv_stage_bayer_gain(const dng_vector& gains, uint32_t planes, double blackLevel)
      : zv_pipe_stage({.fPlanes = planes,
                       .fSupports16 = Samples16::kUnsigned,
                       .fSupports32 = true,
                       .fRangeMode = RangeMode::kUnitToUnit}),
        fGains{float(gains[0]), float(gains[1]), float(gains[2])},
        fBlack(float(blackLevel)) {}

  void Process16InPlace(zv_pipe_worker& worker, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    Scale(worker, buffer.Unsigned(area), area,
          [black = Black16()](uint16_t& level, float gain) { level = GainLevel(level, gain, black); });
  }

  /// What `Process16InPlace` makes of a level of the colour or plane.
  uint16_t Level16(uint16_t level, uint32_t color) const {
    // `Scale` skips a plane whose gain is exactly 1, and this shortcut follows it, so that a table
    // built from here matches the stage level for level.
    if (fPlanes > 1 && fGains[color] == 1) return level;
    return GainLevel(level, fGains[color], Black16());
  }

  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    Scale(worker, buffer.Samples(area), area,
          [black = fBlack](float& x, float gain) { x = Clamp01(black + gain * (x - black)); });
  }

 private:
  // Runs `apply(sample, gain)` over the area. Separate planes have one gain each; in a mosaic the
  // gain changes from sample to sample, so the gains are laid out as a small image of their own.
  template <typename Sample>
  void Scale(zv_pipe_worker& worker, StackView<Sample> planes, const dng_rect& area, auto apply) const {
    if (fPlanes > 1) {
      for (uint32_t plane = 0; plane < fPlanes; ++plane) {
        const float gain = fGains[plane];
        if (gain != 1) ForEachPixel(SizeOf(area), [=](Sample& x) { apply(x, gain); }, planes[plane]);
      }
      return;
    }
    // Two rows of gains are enough, as the colours repeat every two rows. They begin at column
    // `area.l`, so an odd left edge still starts with the right colour.
    zv_pipe_buffer_32 gains = worker.Scratch32({0, area.l, 2, area.r}, 1);
    ForEachSite(gains.Area(), [&](dng_point site) { *gains.Pixel<float>(site.v, site.h) = fGains[ColorAt(site)]; });
    for (int32_t row = area.t; row < area.b; ++row)
      ForEachPixel({1, area.W()}, apply, planes[0].At(row - area.t, 0), ViewAt<float>(gains, {row & 1, area.l}));
  }

  static uint16_t GainLevel(uint16_t level, float gain, float black) {
    // The added half rounds to nearest, and the clamp catches both ends: with black 1000 and gain
    // 2, level 1500 gives 2000, and level 400 gives -199 and thus 0.
    return uint16_t(std::clamp(int32_t(black + gain * (level - black) + 0.5f), 0, 65535));
  }

  float Black16() const { return fBlack * 65535; }

  std::array<float, 3> fGains;
  float fBlack;
};

/// The gain and a curve next to it, in either order. In 16 bits the two become one table for each colour, which gives
/// the very levels that the two stages give one after the other.
class zv_stage_bayer_gain_table final : public zv_stage_1d_table {
 public:
  zv_stage_bayer_gain_table(const dng_vector& gains, uint32_t planes, double blackLevel,
                            const dng_1d_function& function, bool curveFirst)
      : zv_stage_1d_table(function, planes), fGain(gains, planes, blackLevel), fCurveFirst(curveFirst) {
    fSupports16 = Samples16::kUnsigned;
  }

  void Prepare(const zv_stage_setup& setup) override {
    zv_stage_1d_table::Prepare(setup);
    // Only 16-bit buffers use the combined tables, since the 32-bit path runs the two steps in
    // turn. Tables that are already filled are kept.
    if (setup.fBufferType != BufferType::k16 || !fLevels[0].empty()) return;
    const std::vector<uint16_t>& curve = *fTable16;
    for (uint32_t color = 0; color < fLevels.size(); ++color) {
      fLevels[color].resize(curve.size());
      for (size_t level = 0; level < curve.size(); ++level) {
        // Each entry is the full result for its level. With black 1000 and gain 2, entry 1500
        // holds `curve[2000]` if the gain comes first, and the gained value of `curve[1500]` if
        // the curve does.
        fLevels[color][level] = fCurveFirst ? fGain.Level16(curve[level], color)
                                            : curve[fGain.Level16(static_cast<uint16_t>(level), color)];
      }
    }
  }

  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    const uint32_t width = area.W();
    for (int32_t row = area.t; row < area.b; ++row) {
      if (fPlanes > 1) {
        for (uint32_t plane = 0; plane < fPlanes; ++plane) {
          uint16_t* samples = buffer.Pixel<uint16_t>(row, area.l, plane);
          gTableKernels.MapTable16(samples, samples, width, fLevels[plane].data());
        }
        continue;
      }
      uint16_t* samples = buffer.Pixel<uint16_t>(row, area.l, 0);
      // A row of the mosaic alternates between two colours, so the tables of its first two sites
      // serve all of it. Looking them up at image coordinates keeps them right for an odd row or
      // left edge.
      gTableKernels.MapTablePairs16(samples, samples, width, fLevels[ColorAt({row, area.l})].data(),
                                    fLevels[ColorAt({row, area.l + 1})].data());
    }
  }

  // The order must agree with the one used for the tables in `Prepare`, as a curve and a clamped
  // gain do not in general commute.
  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    if (fCurveFirst) zv_stage_1d_table::Process32InPlace(worker, buffer, area);
    fGain.Process32InPlace(worker, buffer, area);
    if (!fCurveFirst) zv_stage_1d_table::Process32InPlace(worker, buffer, area);
  }

 private:
  // Not appended to a pipe itself; it lends its arithmetic, for single levels in `Prepare` and for
  // whole areas in 32 bits.
  zv_stage_bayer_gain fGain;
  bool fCurveFirst;
  /// By colour, or by plane.
  std::array<std::vector<uint16_t>, 3> fLevels;
};

class zv_stage_bayer_fix_dark_current final : public zv_pipe_stage {
 public:
  explicit zv_stage_bayer_fix_dark_current(float level) : zv_pipe_stage(FloatFilter(2)), fLevel(level) {}

  void Process32(zv_pipe_worker&, zv_pipe_buffer_32& src, zv_pipe_buffer_32& dst) override {
    ForEachSite(dst.Area(), [&](dng_point site) {
      const float sample = *src.Pixel<float>(site.v, site.h);
      const auto nearest = SortedNearest<float>(src, site);
      // Clamping the sample between the middle two neighbours gives the median of all five, so a
      // single hot sample cannot make a dark place look bright. With neighbours 0.01, 0.02, 0.03
      // and 0.04, a sample of 0.09 and a level of 0.05, the median is 0.03 and the sample is
      // pulled down to 0.04.
      const float median = Clamp(sample, nearest[1], nearest[2]);
      *dst.Pixel<float>(site.v, site.h) = median < fLevel ? Clamp(sample, nearest[0], nearest[3]) : sample;
    });
  }

 private:
  float fLevel;
};

class zv_stage_bayer_hot_pixel final : public zv_pipe_stage {
 public:
  zv_stage_bayer_hot_pixel(uint16_t hotThreshold, uint16_t coldThreshold)
      : zv_pipe_stage(IntegerFilter(2)), fHotThreshold(hotThreshold), fColdThreshold(coldThreshold) {}

  void Process16(zv_pipe_worker&, zv_pipe_buffer_16& src, zv_pipe_buffer_16& dst) override {
    const dng_rect& area = dst.Area();
    for (dng_point first = area.TL(); first.v < area.b; ++first.v) {
      // The window of five rows uses up the margin of 2. The kernel is told only whether the first
      // sample is green, which changes from row to row and so is worked out for each.
      gBayerRepairKernels.BayerHotPixel16(RowWindow<uint16_t, 5>::Around(ViewAt<uint16_t>(src, first)),
                                          dst.Pixel<uint16_t>(first.v, first.h), area.W(), IsGreen(first),
                                          fHotThreshold, fColdThreshold);
    }
  }

 private:
  uint16_t fHotThreshold;
  uint16_t fColdThreshold;
};

// Works in two passes: each sample is classified first, and the map of classes then decides which
// are mended, since a pair shows only once both members are known. The margin of 5 is made up of 2
// for finding partners in the map, 1 for the adjacent samples that `Classify` judges, and 2 for
// the medians around those.
class zv_stage_bayer_hot_pixel_pair final : public zv_pipe_stage {
 public:
  explicit zv_stage_bayer_hot_pixel_pair(const dng_1d_function& threshold)
      : zv_pipe_stage(IntegerFilter(5)), fThresholds(65536) {
    dng_1d_table(threshold).Expand16(fThresholds);
  }

  void Process16(zv_pipe_worker& worker, zv_pipe_buffer_16& src, zv_pipe_buffer_16& dst) override {
    // Padded by 2 because `NeedsMending` looks that far around each destination sample.
    zv_pipe_buffer_16 defects = worker.Scratch16(dst.Area().Padded(2), 1, /*isSigned=*/false);
    ForEachSite(defects.Area(), [&](dng_point site) {
      *defects.Pixel<uint16_t>(site.v, site.h) = Classify(ViewAt<uint16_t>(src, site));
    });

    // Everything is copied first, and the loop overwrites just the defects. Repairs read from
    // `src`, so no mended value feeds into another.
    dst.CopyArea(src, dst.Area(), 0, 1);
    ForEachSite(dst.Area(), [&](dng_point site) {
      if (!NeedsMending(ViewAt<uint16_t>(defects, site))) return;
      // A hot partner among the four sorts to the end and stays out of the middle two: 100, 110,
      // 121 and 9000 give (110 + 121 + 1) / 2 = 116.
      const auto nearest = SortedNearest<uint16_t>(src, site);
      *dst.Pixel<uint16_t>(site.v, site.h) = uint16_t((nearest[1] + nearest[2] + 1) / 2);
    });
  }

 private:
  /// A hot sample may have one other like it next to it, one among the eight of its colour two samples away, or both.
  enum Defect : uint16_t { kNone, kHot, kHotWithAdjacent, kHotWithDistant, kHotWithBoth, kDead };

  /// How far a sample stands above the median of the nine of its colour around it.
  static int64_t Excess(PlaneView<uint16_t> v) {
    // Negative for a sample below its surroundings. The result has 64 bits because `Classify`
    // multiplies it by thresholds, and 65535 * 65535 already overflows a signed 32-bit integer.
    return v(0, 0) -
           Median9_16({v(-2, -2), v(-2, 0), v(-2, 2), v(0, -2), v(0, 0), v(0, 2), v(2, -2), v(2, 0), v(2, 2)});
  }

  Defect Classify(PlaneView<uint16_t> v) const {
    const int32_t level = v(0, 0);
    const int32_t threshold = fThresholds[level];
    int32_t farBelow = 0;
    int32_t farAbove = 0;
    for (const dng_point to : kNeighbours) {
      farBelow += v(2 * to.v, 2 * to.h) < level - threshold;
      farAbove += v(2 * to.v, 2 * to.h) > level + threshold;
    }
    // A hot sample may have one of the eight near its own level, which leaves room for a partner;
    // a dead one must lie far below all eight. A difference equal to the threshold does not count.
    if (farBelow < 7 && farAbove < 8) return kNone;

    // True detail shows in the other colours too.
    const int64_t excess = Excess(v) * threshold;
    // An adjacent sample is calm if it does not share the deviation. For a dead candidate with a
    // positive threshold, its excess must be below twice the neighbour's: -1000 is calm against
    // -400, but not against -600. For a hot one, thresholds weight both sides: 3000 at threshold
    // 200 gives 600000, so a neighbour with 500 at threshold 300 is calm (450000), and one with
    // 700 is not (630000).
    const auto calmNeighbours = std::ranges::count_if(kNeighbours, [&](dng_point to) {
      const int64_t theirs = Excess(v.At(to.v, to.h));
      return farAbove == 8 ? excess < 2 * threshold * theirs : 3 * theirs * fThresholds[v(to.v, to.h)] < excess;
    });
    if (farAbove == 8) return calmNeighbours == 8 ? kDead : kNone;
    if (calmNeighbours < 7) return kNone;
    // The count that falls short of eight tells where the partner is: adjacent if all distant
    // samples are far below, distant if all adjacent ones are calm, and one of each if both counts
    // are seven.
    if (farBelow == 8) return calmNeighbours == 8 ? kHot : kHotWithAdjacent;
    return calmNeighbours == 8 ? kHotWithDistant : kHotWithBoth;
  }

  /// A hot sample that is not alone is mended only if it has exactly one partner.
  static bool NeedsMending(PlaneView<uint16_t> defects) {
    const uint16_t own = defects(0, 0);
    if (own == kNone) return false;
    if (own == kHot || own == kDead) return true;

    int32_t certain = 0;
    int32_t possible = 0;
    for (const dng_point to : kNeighbours) {
      const uint16_t adjacent = defects(to.v, to.h);
      const uint16_t distant = defects(2 * to.v, 2 * to.h);
      certain += (adjacent == kHot || adjacent == kHotWithAdjacent) + (distant == kHot || distant == kHotWithDistant);
      possible += (adjacent == kHotWithBoth) + (distant == kHotWithBoth);
    }
    // One certain partner is enough, however many possible ones there are; without it, exactly one
    // possible partner is needed. So certain 1 with possible 2 is mended, while certain 0 with
    // possible 2, or certain 2, is left alone.
    return certain == 1 || certain + possible == 1;
  }

  std::vector<uint16_t> fThresholds;  ///< By level.
};

class zv_stage_bayer_resample final : public zv_pipe_stage {
 public:
  zv_stage_bayer_resample() : zv_pipe_stage(FloatFilter(2)) {}

  void Process32(zv_pipe_worker&, zv_pipe_buffer_32& src, zv_pipe_buffer_32& dst) override {
    constexpr uint32_t kBlue = 2;
    ForEachSite(dst.Area(), [&](dng_point site) {
      const auto v = ViewAt<float>(src, site);
      // Blue samples lie two apart, so a quarter of the way to the next is half a pixel. Along
      // both axes this weights the four blues 9/16, 3/16, 3/16 and 1/16, the site's own sample
      // most.
      const auto along = [&](int32_t row) { return Lerp(v(row, 0), v(row, 2), 0.25f); };
      *dst.Pixel<float>(site.v, site.h) = ColorAt(site) == kBlue ? Lerp(along(0), along(2), 0.25f) : v(0, 0);
    });
  }
};

class zv_stage_bayer_mean final : public zv_pipe_stage {
 public:
  zv_stage_bayer_mean() : zv_pipe_stage({.fPlanes = 1, .fSupports16 = Samples16::kUnsigned}) {}

  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    // Summed locally first, so the shared atomics are touched once for each colour and area
    // instead of once for each sample.
    std::array<uint64_t, 3> sums{};
    std::array<uint64_t, 3> counts{};
    ForEachSite(area, [&](dng_point site) {
      sums[ColorAt(site)] += *buffer.Pixel<uint16_t>(site.v, site.h);
      ++counts[ColorAt(site)];
    });
    for (size_t color = 0; color < sums.size(); ++color) {
      fSums[color] += sums[color];
      fCounts[color] += counts[color];
    }
  }

  // To be read after the pipe has run, since a sum and its count are updated separately.
  double Mean(size_t color) const { return fCounts[color] ? double(fSums[color]) / double(fCounts[color]) : 0; }

 private:
  std::array<std::atomic<uint64_t>, 3> fSums{};
  std::array<std::atomic<uint64_t>, 3> fCounts{};
};

}  // namespace

namespace {

// Both stages hold three gains, by colour or by plane, hence the limits on `planes`. Gains must be
// above 0, which also makes the reciprocals possible. Undoing scales about the same black level,
// so 2 is undone by 0.5, except for samples that were clipped.
dng_vector CheckedGains(const dng_vector& gains, uint32_t planes, GainDirection direction) {
  constexpr double kMaxGain = 128;
  Require(planes == 1 || planes == 3, "Bad number of planes.");
  Require(gains.Count() == 3 && gains.MinEntry() > 0 && gains.MaxEntry() < kMaxGain, "Bad gain.");
  if (direction == GainDirection::kApply) return gains;
  return dng_vector_3(1 / gains[0], 1 / gains[1], 1 / gains[2]);
}

}  // namespace

void AppendStage_BayerGain(zv_pipe& pipe, const dng_vector& gains, uint32_t planes, GainDirection direction,
                           double blackLevel) {
  pipe.Append<zv_stage_bayer_gain>(CheckedGains(gains, planes, direction), planes, blackLevel);
}

void AppendStage_BayerGainThenFunction(zv_pipe& pipe, const dng_vector& gains, uint32_t planes, GainDirection direction,
                                       double blackLevel, const dng_1d_function& function) {
  pipe.Append<zv_stage_bayer_gain_table>(CheckedGains(gains, planes, direction), planes, blackLevel, function, false);
}

void AppendStage_FunctionThenBayerGain(zv_pipe& pipe, const dng_1d_function& function, const dng_vector& gains,
                                       uint32_t planes, GainDirection direction, double blackLevel) {
  pipe.Append<zv_stage_bayer_gain_table>(CheckedGains(gains, planes, direction), planes, blackLevel, function, true);
}

void AppendStage_BayerFixDarkCurrent(zv_pipe& pipe, double level) {
  pipe.Append<zv_stage_bayer_fix_dark_current>(float(level));
}

void AppendStage_BayerHotPixel(zv_pipe& pipe, uint16_t hotThreshold, uint16_t coldThreshold) {
  pipe.Append<zv_stage_bayer_hot_pixel>(hotThreshold, coldThreshold);
}

void AppendStage_BayerHotPixelPair(zv_pipe& pipe, uint16_t lowestThreshold, uint16_t highestThreshold) {
  constexpr double kRatio = 1.8;
  // The limits arrive as 16-bit levels and become fractions of full scale for the function, which
  // the stage then tabulates by level.
  pipe.Append<zv_stage_bayer_hot_pixel_pair>(
      zv_log_thresh_func(kRatio, 1 / kRatio, lowestThreshold / 65535.0, highestThreshold / 65535.0));
}

void AppendStage_BayerResample(zv_pipe& pipe) { pipe.Append<zv_stage_bayer_resample>(); }

dng_vector GetMeanBayer(dng_host& host, const dng_image& image, uint32_t plane) {
  zv_pipe pipe("GetMeanBayer");
  AppendStage_GetMosaic(pipe, image, plane, 1, {2, 2});
  // The means are read through this reference after the run has filled the sums, and while `pipe`
  // is still alive.
  const auto& stage = pipe.Append<zv_stage_bayer_mean>();
  pipe.PrepareAndRun(host, image.Bounds());
  return dng_vector_3(stage.Mean(0), stage.Mean(1), stage.Mean(2));
}
