/*
 * Counts grey levels as a stage of a pipe, and evens out the peaks of a finished histogram. The
 * two parts are independent: the stage adds to the caller's counts in place, while the flattening
 * returns a copy.
 */
#include "stages/statistics/histogram.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <numeric>

#include "foundation/core/scalar.h"
#include "kernels/buffer/statistics.h"
#include "render/pipe/pipe.h"

namespace {

class zv_stage_gray_histogram final : public zv_pipe_stage {
 public:
  explicit zv_stage_gray_histogram(std::span<uint32_t, 65536> histogram)
      : zv_pipe_stage({.fPlanes = 1, .fSupports16 = Samples16::kUnsigned}),
        fCounts(reinterpret_cast<int32_t*>(histogram.data()), histogram.size()) {}

  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    // Tiles share one set of counts, so they are added one at a time.
    const std::lock_guard lock(fMutex);
    gStatisticsKernels.Histogram16(buffer.Unsigned(area)[0], SizeOf(area), fCounts);
  }

 private:
  std::span<int32_t, 65536> fCounts;
  std::mutex fMutex;
};

double Sum(std::span<const uint32_t> counts) { return std::accumulate(counts.begin(), counts.end(), 0.0); }

}  // namespace

void AppendGrayHistogramStage(zv_pipe& pipe, std::span<uint32_t, 65536> histogram) {
  std::fill(histogram.begin(), histogram.end(), 0);
  pipe.Append<zv_stage_gray_histogram>(histogram);
}

std::vector<uint32_t> FlattenHistogramPeaks(std::span<const uint32_t> histogram, uint32_t radius) {
  std::vector<uint32_t> flattened(histogram.begin(), histogram.end());
  const size_t bins = histogram.size();
  // A single bin would make the place below 0 / 0.
  if (bins < 2) return flattened;

  const double flatLevel = Sum(histogram) / static_cast<double>(bins);
  for (size_t bin = 0; bin < bins; ++bin) {
    // Subtracting the smaller of the two keeps the unsigned index from wrapping below zero.
    const size_t first = bin - std::min<size_t>(bin, radius);
    const auto window = histogram.subspan(first, std::min(bins, bin + radius + 1) - first);
    const double level = Sum(window) / static_cast<double>(window.size());
    // What passes is above zero, so the division below is sound.
    if (level <= flatLevel) continue;
    const double place = static_cast<double>(bin) / static_cast<double>(bins - 1);
    // 1 at both ends and 0 in the middle. A stretch four times as high as the flat level is scaled
    // by 0.25 at the ends; a sixth of the way in, the weight is 0.25 and the scale 0.8125.
    const double weight = Square(1 - std::sin(std::numbers::pi * place));
    flattened[bin] = RoundTo<uint32_t>(Lerp(1.0, flatLevel / level, weight) * histogram[bin]);
  }
  return flattened;
}
