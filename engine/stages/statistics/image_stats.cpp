#include "stages/statistics/image_stats.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <numeric>
#include <span>
#include <utility>

#include "foundation/core/memory.h"
#include "foundation/core/scalar.h"
#include "foundation/image/image.h"
#include "foundation/threads/fork_join.h"
#include "stages/statistics/histogram.h"
#include "stages/tone/curves.h"

namespace {

using Values = std::span<const float>;

/// Below this many values, the measures that follow the sort are not worth waking other threads for.
constexpr size_t kValuesWorthThreads = 16384;

/// A radix sort, since these pictures are measured again whenever a slider moves. The result is in one of the two.
std::span<float> Sort(std::span<float> values, std::span<float> spare) {
  constexpr uint32_t kBits = 11;
  constexpr uint32_t kDigits = 1 << kBits;
  constexpr uint32_t kPasses = (32 + kBits - 1) / kBits;
  // Ordered as the floats are.
  const auto key = [](float value) {
    const auto bits = std::bit_cast<int32_t>(value);
    return static_cast<uint32_t>(bits) ^ static_cast<uint32_t>((bits >> 31) | INT32_MIN);
  };
  // How many values have each digit does not depend on the order that the passes before leave them in, so one reading
  // counts the digits of every pass.
  std::array<std::array<uint32_t, kDigits>, kPasses> starts{};
  for (const float value : values) {
    const uint32_t ordered = key(value);
    for (uint32_t pass = 0; pass < kPasses; ++pass) ++starts[pass][(ordered >> (pass * kBits)) % kDigits];
  }
  for (uint32_t pass = 0; pass < kPasses; ++pass) {
    std::array<uint32_t, kDigits>& next = starts[pass];
    std::exclusive_scan(next.begin(), next.end(), next.begin(), 0U);
    for (const float value : values) spare[next[(key(value) >> (pass * kBits)) % kDigits]++] = value;
    std::swap(values, spare);
  }
  return values;
}

/// Calls `visit(value, count)` for each run of equal values, which spares most of the costly functions.
template <class Visit>
void ForEachRun(Values sorted, Visit visit) {
  for (size_t start = 0, end = 0; start < sorted.size(); start = end) {
    while (end < sorted.size() && sorted[end] == sorted[start]) ++end;
    visit(double{sorted[start]}, static_cast<uint32_t>(end - start));
  }
}

template <class Function>
double MeanOf(Values sorted, Function function) {
  double sum = 0;
  ForEachRun(sorted, [&](double value, uint32_t count) { sum += function(value) * count; });
  return sum / static_cast<double>(sorted.size());
}

double Linear(double value, double floor) { return std::max(std::exp2(Clamp(value, -120, 120)) - floor, 0.0); }

/// All but the means, which `KeepRange` sums.
void MeasureAll(zv_image_stats& stats, Values sorted) {
  const size_t last = sorted.size() - 1;
  const auto lower = [&](double share) { return sorted[FloorTo<size_t>(static_cast<double>(last) * share)]; };
  const auto upper = [&](double share) { return sorted[CeilTo<size_t>(static_cast<double>(last) * share)]; };
  stats.fMin = sorted.front();
  stats.fP0_01 = lower(0.0001);
  stats.fP0_5 = lower(0.005);
  stats.fP1 = lower(0.01);
  stats.fMedian = sorted[std::min(last, (sorted.size() + 1) / 2)];
  stats.fP99 = upper(0.99);
  stats.fP99_5 = upper(0.995);
  stats.fP99_99 = upper(0.9999);
  stats.fMax = sorted.back();
}

/// Drops what lies within a stop of the floor, and all but the first of each run of equal highlights. On the way it
/// takes the means of all values and of those kept, each summed in order. Each sum waits for the add before it, so in
/// one loop the three take little more time than one of them alone: in three, the 24000 values that a move of the white
/// balance measures took 56 in place of 34 microseconds.
Values KeepRange(zv_image_stats& stats, Values sorted, double floor, std::span<float> kept) {
  const double black = std::log2(floor);
  const double highlights = std::max(stats.fP99 - 0.5, (stats.fP1 + stats.fP99) / 2);
  size_t count = 0;
  double previous = black, sum = 0, negativeSum = 0, keptSum = 0;
  for (const float value : sorted) {
    sum += value;
    negativeSum += std::min(value, 0.0f);
    if (value >= black + 1 && (value != previous || value < highlights)) {
      kept[count++] = value;
      keptSum += value;
    }
    previous = value;
  }
  stats.fMean = sum / static_cast<double>(sorted.size());
  stats.fNegativeMean = negativeSum / static_cast<double>(sorted.size());
  if (count == 0) {
    kept[count++] = static_cast<float>(black);
    keptSum = kept[0];
  }
  stats.fRangeMean = keptSum / static_cast<double>(count);
  return kept.first(count);
}

size_t RangeIndex(Values kept, double share) {
  return std::min(static_cast<size_t>(static_cast<double>(kept.size()) * share), kept.size() - 1);
}

/// All but the mean, which `KeepRange` sums.
void MeasureRange(zv_image_stats& stats, Values kept) {
  const auto at = [&](double share) { return kept[RangeIndex(kept, share)]; };
  stats.fRangeMin = kept.front();
  stats.fRangeP0_01 = at(0.0001);
  stats.fRangeP0_1 = at(0.001);
  stats.fRangeP0_5 = at(0.005);
  stats.fRangeP1 = at(0.01);
  stats.fRangeP99 = at(0.99);
  stats.fRangeP99_5 = at(0.995);
  stats.fRangeP99_9 = at(0.999);
  stats.fRangeP99_99 = at(0.9999);
  stats.fRangeMax = kept.back();
  stats.fRangeMedian = (double{kept[(kept.size() - 1) / 2]} + kept[kept.size() / 2]) / 2;

  const auto count = static_cast<double>(kept.size());
  if (kept.front() == kept.back()) return;
  double squares = 0, cubes = 0, fourths = 0;
  for (const float value : kept) {
    const double distance = value - stats.fRangeMean;
    squares += Square(distance);
    cubes += Square(distance) * distance;
    fourths += Square(Square(distance));
  }
  stats.fRangeVariance = squares / count;
  stats.fRangeStdDev = std::sqrt(stats.fRangeVariance);
  stats.fRangeSkewness = cubes / count / (stats.fRangeVariance * stats.fRangeStdDev);
  stats.fRangeKurtosis = fourths / count / Square(stats.fRangeVariance) - 3;
}

double KeyOf(Values kept, double floor) {
  const size_t first = RangeIndex(kept, 0.0001);
  const Values inner = kept.subspan(first, RangeIndex(kept, 0.9999) - first + 1);
  const double low = Linear(inner.front(), floor);
  const double span = Linear(inner.back(), floor) - low;
  if (span == 0) return std::log2(floor + low);
  const double mean = MeanOf(inner, [&](double x) { return EncodeSRGB(Clamp01((Linear(x, floor) - low) / span)); });
  return std::log2(floor + low + DecodeSRGB(mean) * span);
}

/// Of a picture that is all pure black and white, everything lies at the ends.
double EndWeightOf(std::span<const uint32_t> histogram) {
  constexpr uint32_t kPeakRadius = 7;
  const std::vector<uint32_t> counts = FlattenHistogramPeaks(histogram, kPeakRadius);
  const size_t last = counts.size() - 1;
  double atEnds = 0, total = 0;
  for (size_t bin = 1; bin < last; ++bin) {
    atEnds += (1 - std::sin(std::numbers::pi * static_cast<double>(bin) / static_cast<double>(last))) * counts[bin];
    total += counts[bin];
  }
  return total > 0 ? atEnds / total : 1;
}

void MeasureShape(zv_image_stats& stats, Values sorted, double floor) {
  std::array<uint32_t, 256> histogram{};
  ForEachRun(sorted, [&](double value, uint32_t count) {
    const double encoded = EncodeGamma22(Clamp01(Linear(value, floor)));
    histogram[RoundTo<uint8_t>(255 * encoded)] += count;
    stats.fGammaMean += encoded * count;
  });
  stats.fGammaMean /= static_cast<double>(sorted.size());
  stats.fEndWeight = EndWeightOf(histogram);
  stats.fSpread = 1 - MeanOf(sorted, [&](double value) { return std::exp(-Square(value - stats.fMean) / 4); });
}

/// Toward an exponent of 0, where the formula breaks down, it blends into the geometric mean.
double PowerMeanOf(Values kept, double floor, const zv_image_stats_options& options) {
  constexpr double kSmallestPower = 0.125;
  const double magnitude = std::max(std::abs(options.fPower), kSmallestPower);
  const double power = options.fPower < 0 ? -magnitude : magnitude;
  const auto last = static_cast<double>(std::max<size_t>(kept.size() - 1, 1));

  double weights = 0, powers = 0, logarithms = 0;
  for (size_t i = 0; i < kept.size(); ++i) {
    const double place = static_cast<double>(i) / last;
    const double weight = options.fCenterWeighted ? (1 - place) * place + 0.25 : 1;
    weights += weight;
    powers += weight * std::exp2(power * kept[i]);
    logarithms += weight * kept[i];
  }
  const double powerMean = std::max(std::pow(powers / weights, 1 / power) - floor, 0.0);
  return Lerp(powerMean, Linear(logarithms / weights, floor), 1 - std::abs(options.fPower) / magnitude);
}

}  // namespace

zv_image_stats zv_image_stats::Build(const dng_image& image, double floor, const zv_image_stats_options& options) {
  const size_t count = SafeCast<uint32_t>(image.Bounds().PixelCount());
  Require(count > 0, "zv_image_stats::Build does not support empty images.");

  const auto memory = DefaultAllocator().Allocate(SafeUnsignedMult(count, 2 * sizeof(float)));
  const std::span values(memory->Buffer<float>(), count);
  const std::span spare(values.data() + count, count);
  dng_pixel_buffer buffer(image.Bounds(), options.fPlane, 1, PixelType::kFloat, PlanarConfiguration::kPlanar,
                          values.data());
  image.Get(buffer);
  constexpr float kLargestValue = 128;
  for (float& value : values) value = Clamp(value, -kLargestValue, kLargestValue);

  zv_image_stats stats;
  const Values sorted = Sort(values, spare);
  MeasureAll(stats, sorted);
  const Values kept = KeepRange(stats, sorted, floor, sorted.data() == values.data() ? spare : values);
  MeasureRange(stats, kept);
  if (options.fFastOnly) {
    stats.fFloor = floor;
    return stats;
  }
  // The three are independent of one another, and each takes a costly function of most values.
  const auto measure = [&](uint32_t which, dng_abort_sniffer*) {
    if (which == 0) {
      stats.fKey = KeyOf(kept, floor);
    } else if (which == 1) {
      MeasureShape(stats, sorted, floor);
    } else {
      stats.fPowerMean = PowerMeanOf(kept, floor, options);
    }
  };
  if (count >= kValuesWorthThreads) {
    ForkJoin(3, measure);
  } else {
    for (uint32_t which = 0; which < 3; ++which) measure(which, nullptr);
  }
  return stats;
}

void zv_image_stats::Shift(double stops) {
  for (double* value : {&fMean,      &fKey,     &fMin,      &fP0_01,      &fP0_5,       &fP1,          &fMedian,
                        &fP99,       &fP99_5,   &fP99_99,   &fMax,        &fRangeMin,   &fRangeP0_01,  &fRangeP0_1,
                        &fRangeP0_5, &fRangeP1, &fRangeP99, &fRangeP99_5, &fRangeP99_9, &fRangeP99_99, &fRangeMax}) {
    *value += stops;
  }
}

double zv_image_stats::MidGrayTarget() const {
  constexpr double kMidGray = 0.18;
  const double range = fRangeP99_99 - fRangeP0_01;
  if (range <= 0) return kMidGray;
  const double lean = (2 * fMean - fRangeP0_01 - fRangeP99_99) / range;
  return kMidGray * std::exp2(Clamp(2 * lean, -4, 4));
}
