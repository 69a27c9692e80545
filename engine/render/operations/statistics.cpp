/*
 * Measures images in three ways: integer maxima by kernels over parallel tiles, float ranges by a
 * pipe stage, and means and histogram-based levels by plain walks over one plane. The parallel
 * measurements give each thread slots of its own and join them after the run, so they need no
 * locks. The sequential ones visit samples in one order and divide by the number of pixels that
 * lie inside the image, not by the size of the requested area.
 */
#include "render/operations/statistics.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "foundation/core/scalar.h"
#include "foundation/host/host.h"
#include "foundation/host/parallel_for.h"
#include "foundation/image/histogram.h"
#include "foundation/image/image.h"
#include "foundation/image/loop_order.h"
#include "kernels/buffer/statistics.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"

namespace {

// Describes the tile to the kernel as three nested loops, each with a count and a step. A maximum
// does not depend on the order of visits, so `OptimizeOrder` is free to rearrange rows, columns
// and planes.
template <typename Sample>
uint32_t LargestSample(uint32_t (*kernel)(const Sample*, const StridedBlock&), const dng_pixel_buffer& tile) {
  SampleArea<const Sample> samples{static_cast<const Sample*>(tile.fData),
                                   {tile.fRowStep, tile.fColStep, tile.fPlaneStep}};
  AreaCounts counts{tile.fArea.H(), tile.fArea.W(), tile.fPlanes};
  OptimizeOrder(samples, counts);
  StridedBlock block;
  for (size_t loop = 0; loop < counts.size(); ++loop) {
    block.fCounts[loop] = static_cast<uint32_t>(counts[loop]);
    block.fSteps[loop] = static_cast<int32_t>(samples.fSteps[loop]);
  }
  return kernel(samples.fData, block);
}

uint32_t LargestSample(const dng_pixel_buffer& tile) {
  switch (tile.fPixelType) {
    case PixelType::kUint8: return LargestSample(gStatisticsKernels.MaxValue8, tile);
    case PixelType::kUint16: return LargestSample(gStatisticsKernels.MaxValue16, tile);
    case PixelType::kUint32: return LargestSample(gStatisticsKernels.MaxValue32, tile);
    default: return 0;
  }
}

// The neutral element of `Joined`: joined with {0.3, 0.3} it gives {0.3, 0.3}. A plane without
// samples keeps it, and its minimum then lies above its maximum.
constexpr zv_sample_range kNoSamples{std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest()};

// The order of arguments matters for NaN. `std::min` and `std::max` return their first argument
// when a comparison fails, so a NaN in `b` leaves `a` standing, while a NaN in `a` would be
// returned.
zv_sample_range Joined(zv_sample_range a, zv_sample_range b) {
  return {std::min(a.fMin, b.fMin), std::max(a.fMax, b.fMax)};
}

// Gathers a range per worker and plane without changing the samples that pass through. A worker
// touches only its own `fPlanes` entries, and these carry over from tile to tile.
class zv_stage_min_max final : public zv_pipe_stage {
 public:
  explicit zv_stage_min_max(uint32_t planes)
      : zv_pipe_stage({.fPlanes = planes, .fSupports32 = true, .fRangeMode = RangeMode::kPreserving}),
        fRanges(kMaxThreads * planes, kNoSamples) {}

  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      // Worked on as a local copy and stored once per plane, not once per pixel.
      zv_sample_range range = fRanges[worker.Index() * fPlanes + plane];
      ForEachPixel(SizeOf(area), [&range](float x) { range = Joined(range, {x, x}); }, buffer.Samples(area)[plane]);
      fRanges[worker.Index() * fPlanes + plane] = range;
    }
  }

  std::vector<zv_sample_range> GetResult() const {
    std::vector<zv_sample_range> result(fPlanes, kNoSamples);
    // The remainder recovers the plane: with 3 planes, entry 7 belongs to thread 2, plane 1.
    // Threads that got no tile contribute `kNoSamples`, which changes nothing.
    for (size_t i = 0; i < fRanges.size(); ++i) result[i % fPlanes] = Joined(result[i % fPlanes], fRanges[i]);
    return result;
  }

 private:
  std::vector<zv_sample_range> fRanges;  ///< By thread, then by plane.
};

/// Calls `visit(row, column, sample)` in a fixed order, so that sums do not vary from run to run.
template <typename Sample, typename Visit>
void ForEachSample(dng_host& host, const dng_image& image, const dng_rect& area, uint32_t plane, Visit visit) {
  // The pointer below is read as `Sample`, so the size of the image's pixels has to match it.
  Require(image.PixelSize() == sizeof(Sample) && plane < image.Planes(), "Unsuitable image");
  for (const dng_rect& piece : dng_tile_iterator(image, area)) {
    host.SniffForAbort();
    const dng_const_tile_buffer tile(image, piece);
    for (int32_t row = piece.t; row < piece.b; ++row) {
      const Sample* samples = tile.ConstPixel<Sample>(row, piece.l, plane);
      for (int32_t col = piece.l; col < piece.r; ++col)
        visit(row, col, samples[ptrdiff_t{col - piece.l} * tile.fColStep]);
    }
  }
}

// An empty area has a count of 0 and yields 0 here instead of a division by zero.
double Mean(double sum, uint64_t count) { return count ? sum / static_cast<double>(count) : 0.0; }

std::vector<uint32_t> Histogram(const dng_image& image, const dng_rect& area, uint32_t maximumLevel) {
  // Capping before adding 1 keeps the sum from wrapping at the largest `uint32_t` and the table at
  // 65536 entries at most. A maximum of 1023 gives 1024 entries.
  std::vector<uint32_t> counts(std::min<uint32_t>(maximumLevel, UINT16_MAX) + 1);
  HistogramArea(image, area, 0, counts);
  return counts;
}

// The result has an entry for each row of `area`, even where the area leaves the image. The
// divisor is the width after cutting: columns -10 to 90 of an image that starts at 0 are divided
// by 90.
std::vector<double> RowMeansWithin(dng_host& host, const dng_image& image, const dng_rect& area, uint32_t low,
                                   uint32_t high) {
  std::vector<double> means(area.H());
  ForEachSample<uint16_t>(host, image, area, 0,
                          [&](int32_t row, int32_t, uint32_t x) { means[row - area.t] += Clamp(x, low, high); });
  for (double& mean : means) mean = Mean(mean, (area & image.Bounds()).W());
  return means;
}

}  // namespace

uint32_t FindMaxValue(dng_host& host, const dng_image& image, const dng_rect& area, uint32_t plane, uint32_t planes) {
  // Added in 64 bits, so that a huge `plane` cannot wrap round and pass the test.
  Require(planes > 0 && uint64_t{plane} + planes <= image.Planes(), "Bad plane");
  std::array<uint32_t, kMaxThreads> maxima{};
  ParallelForTiles(host, area & image.Bounds(), image.RepeatingTile(), [&](const dng_rect& piece, uint32_t thread) {
    const dng_const_tile_buffer tile(image, piece);
    maxima[thread] = std::max(maxima[thread], LargestSample(tile.View(piece, plane, planes)));
  });
  return *std::max_element(maxima.begin(), maxima.end());
}

std::function<std::vector<zv_sample_range>()> AppendStage_MinMax32(zv_pipe& pipe, uint32_t planes) {
  const auto& stage = pipe.Append<zv_stage_min_max>(planes);
  return [&stage] { return stage.GetResult(); };
}

// The ranges have to be fetched after the run and before `pipe` goes out of scope, since `result`
// refers to a stage inside it.
std::vector<zv_sample_range> GetMinMax32(dng_host& host, const dng_image& image) {
  zv_pipe pipe("GetMinMax32");
  AppendStage_GetImage(pipe, image);
  const auto result = AppendStage_MinMax32(pipe, image.Planes());
  pipe.PrepareAndRun(host, image.Bounds(), BufferType::k32);
  return result();
}

float MaxValueReal32(dng_host& host, const dng_image& image) {
  // Starting from 0 also absorbs the lowest float that a plane without samples reports as its
  // maximum.
  float largest = 0;
  for (const zv_sample_range& range : GetMinMax32(host, image)) largest = std::max(largest, range.fMax);
  return largest;
}

double ImagePlaneMean(dng_host& host, const dng_image& image, const dng_rect& area, uint32_t plane) {
  double sum = 0;
  const auto add = [&sum](int32_t, int32_t, double x) { sum += x; };
  if (image.GetPixelType() == PixelType::kFloat) {
    ForEachSample<float>(host, image, area, plane, add);
  } else {
    ForEachSample<uint16_t>(host, image, area, plane, add);
  }
  return Mean(sum, (area & image.Bounds()).PixelCount());
}

// Walks down from the highest occupied level, adding up pixels until more than the threshold are
// reached. With 10000 pixels and a fraction of 0.001 the threshold is 10; counts of 3, 5 and 40 at
// levels 1000, 999 and 998 add up to 3, 8 and 48, so the answer is 998.
uint32_t EstimateWhiteLevel(dng_host& host, const dng_image& image, const dng_rect& area,
                            const zv_white_level_search& search) {
  host.SniffForAbort();
  const std::vector<uint32_t> counts = Histogram(image, area, search.fMaximum);
  auto top = static_cast<uint32_t>(counts.size() - 1);
  while (top > 0 && counts[top] == 0) --top;

  const auto threshold =
      RoundTo<uint64_t>(static_cast<double>((area & image.Bounds()).PixelCount()) * search.fFraction);
  uint64_t reached = 0;
  for (uint32_t level = top; level > search.fMinimum; --level) {
    reached += counts[level];
    // The second test ends the walk `fMaximumDrop` levels below the top, however few pixels were
    // reached; a drop of 0 returns the top itself.
    if (reached > threshold || top - level == search.fMaximumDrop) return level;
  }
  // Reached when nothing above the minimum qualified, as when all counted samples lie at or below
  // it.
  return search.fMinimum;
}

std::array<double, 4> BayerPhaseMeans(dng_host& host, const dng_image& image, const dng_rect& area) {
  std::array<uint64_t, 4> sums{};
  std::array<uint64_t, 4> counts{};
  ForEachSample<uint16_t>(host, image, area, 0, [&](int32_t row, int32_t col, uint16_t x) {
    // Taken from image coordinates, not from the area's corner, so a phase means the same sites
    // whichever area is measured: row 5, column 2 is phase 2. Phases are counted one by one
    // because they can differ, as in a 3 x 3 area from the origin with 4, 2, 2 and 1 pixels.
    const int32_t phase = 2 * (row & 1) + (col & 1);
    sums[phase] += x;
    ++counts[phase];
  });
  std::array<double, 4> means{};
  std::transform(sums.begin(), sums.end(), counts.begin(), means.begin(), Mean);
  return means;
}

std::vector<double> RowMeans(dng_host& host, const dng_image& image, const dng_rect& area) {
  // The full 16-bit range makes the clamping do nothing.
  return RowMeansWithin(host, image, area, 0, UINT16_MAX);
}

std::vector<double> ClippedRowMeans(dng_host& host, const dng_image& image, const dng_rect& area, uint32_t maximumLevel,
                                    uint32_t halfWindow, double spread) {
  const std::vector<uint32_t> counts = Histogram(image, area, maximumLevel);
  const uint64_t half = ((area & image.Bounds()).PixelCount() + 1) / 2;
  uint32_t median = 0;
  // Steps up until half of the pixels, rounded up, are reached: counts of 1, 1 and 3 need 3 and
  // stop at level 2. The bound on `median` is needed because samples above `maximumLevel` are
  // missing from the counts, so half may never be reached.
  for (uint64_t reached = counts[0]; reached < half && median + 1 < counts.size();) reached += counts[++median];

  // Both limits are cut before subtracting or adding, so the unsigned values cannot wrap: a median
  // of 5 with a half window of 20 gives 0 to 25.
  std::vector<double> means = RowMeansWithin(host, image, area, median - std::min(median, halfWindow),
                                             median + std::min(maximumLevel - median, halfWindow));
  if (spread != 1.0) {
    const double centre = Mean(std::accumulate(means.begin(), means.end(), 0.0), means.size());
    // Row means of 10 and 14 have their centre at 12; a spread of 0.5 moves them to 11 and 13.
    for (double& mean : means) mean = (mean - centre) * spread + centre;
  }
  return means;
}
