#include "stages/automatic/legacy_brightness.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "foundation/core/scalar.h"

namespace {

using std::numbers::pi;

double PixelsIn(const zv_level_counts& counts) {
  double pixels = 0;
  for (const zv_level_count& bin : counts) pixels += bin.fCount;
  return pixels;
}

// The ideal picture has the density (2 - s) s with s = sin(pi x), over its encoded levels x.

double IdealDensity(double x) { return (2 - std::sin(pi * x)) * std::sin(pi * x); }

/// The share of its pixels within `x` of either end.
double IdealShare(double x) {
  const auto integral = [](double to) {
    return (std::sin(2 * pi * to) + 8 - 8 * std::cos(pi * to)) / (4 * pi) - to / 2;
  };
  return integral(x) / integral(1);
}

double IdealShareInverse(double share) {
  double low = 0, high = 1;
  for (int step = 0; step < 6; ++step) {
    const double middle = (low + high) / 2;
    (IdealShare(middle) <= share ? low : high) = middle;
  }
  return Clamp01(Lerp(low, high, (share - IdealShare(low)) / (IdealShare(high) - IdealShare(low))));
}

/// The share, exaggerated by so much where it is small.
double Boosted(double share, double factor) { return factor * share / ((factor - 1) * share + 1); }

/// A range of tones, in stops below white.
struct Zone {
  double Weight(double stops) const {
    return Square(Clamp01(std::min((stops - fZeroBelow) / (fFullFrom - fZeroBelow),  //
                                   (fZeroAbove - stops) / (fZeroAbove - fFullTo))));
  }

  double IdealMean() const {
    constexpr int kSteps = 32768;
    double weights = 0, sum = 0;
    for (int i = 1; i <= kSteps; ++i) {
      const double x = static_cast<double>(i) / kSteps, stops = -2.5 * std::log2(x);
      const double weight = Weight(stops) * IdealDensity(x);
      weights += weight;
      sum += weight * stops;
    }
    return sum / weights;
  }

  double fZeroBelow, fFullFrom, fFullTo, fZeroAbove;
};

constexpr Zone kHighlights{0.125, 1, 2, 3};
constexpr Zone kShadows{1.5, 3, 6, 10};

struct ZoneMean {
  /// After brightening by `offset` stops. A zone with few pixels counts as dark.
  ZoneMean(const zv_level_counts& counts, const Zone& zone, double offset) : fWeight(0.01 * PixelsIn(counts)) {
    double sum = fWeight * zone.fZeroAbove;
    for (const auto [level, count] : counts) {
      if (level <= 0 || count == 0) continue;
      const double stops = -std::log2(level) - offset, weight = count * zone.Weight(stops);
      fWeight += weight;
      sum += weight * stops;
    }
    fStops = sum / fWeight;
  }

  double fWeight;
  double fStops;
};

/// By how many stops a picture is darker than the ideal.
struct ZoneOffset {
  ZoneOffset(const zv_level_counts& counts, double offset) {
    static const double kIdealHighlights = kHighlights.IdealMean(), kIdealShadows = kShadows.IdealMean();
    const ZoneMean highlights(counts, kHighlights, offset), shadows(counts, kShadows, offset);
    const double inHighlights = highlights.fStops - kIdealHighlights, inShadows = shadows.fStops - kIdealShadows;
    fOverall = std::min(inHighlights, Lerp(inHighlights, inShadows, 0.25));
    fShadowsBeyond = Clamp01(shadows.fWeight / highlights.fWeight - 0.5) * (inShadows - fOverall);
  }

  double Brightness() const { return Clamp01(fOverall * 0.44) * 2.5; }

  double fOverall;
  double fShadowsBeyond;
};

/// Where a walk from one end of the histogram has passed a share of the pixels, not counting those near that end.
struct Walk {
  double fLevel;  ///< Of the bin before the last.
  double fShareNearEnd;
  double fShareCounted;
};

template <typename Iterator, typename IsNearEnd>
std::optional<Walk> WalkBins(Iterator bin, const Iterator& end, double pixels, double share, IsNearEnd isNearEnd) {
  double nearEnd = 0, counted = 0;
  for (double before = (bin++)->fLevel; bin != end; before = (bin++)->fLevel) {
    if (bin->fLevel <= 0 || bin->fLevel >= 1) continue;
    (isNearEnd(bin->fLevel) ? nearEnd : counted) += bin->fCount;
    if (counted >= std::floor(share * pixels)) return Walk{before, nearEnd / pixels, counted / pixels};
  }
  return std::nullopt;
}

double StopsUpTo(double from, double to) { return to > from ? std::log2(to / from) : 0; }

/// The stops that would take the brightest `share` of the pixels to where the ideal picture has them.
double ClippedShareStops(const zv_level_counts& counts, double margin, double share, double boost) {
  const auto walk = WalkBins(counts.rbegin(), counts.rend(), PixelsIn(counts), share,
                             [=](double level) { return level >= 1 - margin; });
  if (!walk) return 5;
  const double passed = std::min(walk->fShareNearEnd, IdealShare(1 - std::pow(1 - margin, 0.4))) + walk->fShareCounted;
  return StopsUpTo(walk->fLevel, std::pow(1 - IdealShareInverse(Boosted(passed, boost)), 2.5));
}

double HighlightHeadroom(const zv_level_counts& counts) {
  const double root = 0.4 * std::sqrt(ClippedShareStops(counts, 0.05, 0.1, 2)) +
                      0.4 * std::sqrt(ClippedShareStops(counts, 0.02, 0.25, 1.5)) +
                      0.2 * std::sqrt(ClippedShareStops(counts, 0.01, 0.45, 1.1));
  return std::min(Square(root), 2.0);
}

double ChannelBrightnessLimit(const zv_level_counts& counts) {
  const double headroom = HighlightHeadroom(counts);
  return ZoneOffset(counts, headroom).Brightness() + headroom;
}

/// The same as `ClippedShareStops` for the darkest tenth.
double DarkTenthStops(const zv_level_counts& counts) {
  constexpr double kDark = 0.01, kGamma = 1.8;
  const auto walk =
      WalkBins(counts.begin(), counts.end(), PixelsIn(counts), 0.1, [](double level) { return level <= kDark; });
  if (!walk) return 0;
  const double passed = std::min(walk->fShareNearEnd, IdealShare(std::pow(kDark, 1 / kGamma))) + walk->fShareCounted;
  return StopsUpTo(walk->fLevel, std::pow(IdealShareInverse(Boosted(passed, 1.5)), kGamma));
}

/// From 1 down toward 0 for a picture that is so dark for the most part that it must be meant to be.
double DarkGuard(const zv_level_counts& counts, double headroom) {
  const double pixels = PixelsIn(counts), gain = std::pow(1.8, headroom);
  double counted = 0;
  for (const auto [level, count] : counts) {
    counted += count;
    const double shown = std::pow(std::min(level * gain, 1.0), 0.4);
    if (counted < std::floor(0.1 * pixels) || shown < 0.1) continue;
    return 1 - Square(1 - std::min(shown * pixels / counted, 1.0));
  }
  return 1;
}

double FillFor(double stops) {
  if (stops <= 0.25) return std::max(2 * (stops - 0.125), 0.0);
  return std::min({stops, (stops + 1.5) / 2, 2.0});
}

}  // namespace

double RoughLegacyBrightness(const zv_level_counts& luminance) {
  constexpr double kDeepest = 3;
  double weights = 0.01 * PixelsIn(luminance), sum = kDeepest * weights;
  for (const auto [level, count] : luminance) {
    if (level <= 0) continue;
    const double depth = -std::log(level) * std::numbers::ln2, weight = count * Clamp01(kDeepest - depth);
    weights += weight;
    sum += weight * depth;
  }
  return 0.7 + 1.8 * Clamp01((sum / weights - 1) / 1.5);
}

zv_legacy_brightness LegacyBrightnessAndFill(const zv_level_counts& red, const zv_level_counts& green,
                                             const zv_level_counts& luminance) {
  const double headroom = HighlightHeadroom(luminance);
  const ZoneOffset offset(luminance, headroom);
  const double stops = std::min({offset.Brightness() + headroom, 2.5, DarkTenthStops(luminance),
                                 ChannelBrightnessLimit(red) + 0.5, ChannelBrightnessLimit(green) + 1});
  return {Lerp(0.25, 1, DarkGuard(luminance, headroom)) * stops, FillFor(offset.fShadowsBeyond)};
}
