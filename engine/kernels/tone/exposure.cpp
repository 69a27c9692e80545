#include "kernels/tone/exposure.h"

#include <array>
#include <cstring>
#include <type_traits>
#include <utility>

#include "foundation/core/errors.h"
#include "kernels/exp2.h"
#include "kernels/support/curve.h"
#include "kernels/support/level.h"
#include "kernels/support/levels.h"
#include "kernels/support/limit.h"
#include "kernels/support/loops.h"

#if KERNEL_LEVEL >= 3
#include <immintrin.h>
#endif

namespace KERNEL_NAMESPACE {
namespace {

/// `mapRun(from, to, count)` for a function of one value.
template <typename Function>
auto Mapping(Function function) {
  return [function](const float* from, float* to, Index count) {
    ForEachColumn(count, [=](Index x) { to[x] = function(from[x]); });
  };
}

/// Gives the levels the run of floats that the steps below have worked on in place.
void Deliver(PlaneSet<float, 3>, PlaneSet<float, 3>, Index) {}
void Deliver(PlaneSet<float, 3> work, const LevelsOut& to, Index count) {
  ForEachColumn(count, [=](Index x) { to.Store(0, x, work.Load(0, x)); });
}

/// Compresses the highlights.
[[gnu::always_inline]] inline void CompressEnds(SortedPixel& pixel, const ExposureParams& params) {
  pixel.MoveEnds([knee = params.fKnee,
                  slope = params.fKnee / params.fShoulder](float v) { return v * (v * slope + 1) / (v * knee + 1); },
                 [](float) { return true; }, params.fMinSpan);
}

/// Limits the span to 1, which a loop passes `Unseen`: against the constant the limit compared and blended each end.
[[gnu::always_inline]] inline void LimitEnds(SortedPixel& pixel, float one, float minSpan) {
  pixel.MoveEnds([one](float v) { return Min(v, one); }, [one](float high) { return high > one; }, minSpan);
}

/// Compresses the highlights, then limits the span to 1.
[[gnu::always_inline]] inline void Compress(SortedPixel& pixel, const ExposureParams& params, float one) {
  CompressEnds(pixel, params);
  LimitEnds(pixel, one, params.fMinSpan);
}

/// A run of pixels with their channels in order of size.
class SortedRun {
 public:
  SortedRun(const SortedRun&) = delete;
  SortedRun& operator=(const SortedRun&) = delete;

  /// Scales the pixels by `gainAt(x)` and compresses their highlights, in one pass. Without compression, only a run
  /// with values above 1 takes a second pass, to limit them.
  /// The pixels come from `from`, which may be `pixels`.
  template <typename From, typename GainAt>
  SortedRun(const From& from, PlaneSet<float, 3> pixels, Index count, const ExposureParams& params, GainAt gainAt)
      : fPixels(pixels), fCount(count), fMinSpan(params.fMinSpan) {
    int32_t overexposed = 0;
    WithConstant(params.fShoulder < 1, [&](auto compresses) {
      ForEachColumn(count, [=, this, &overexposed, low = fLow, middle = fMiddle.data(), high = fHigh,
                            one = Unseen(1.0f)](Index x) {
        const auto [r, g, b] = EachChannel(from.Load(0, x), [gain = gainAt(x)](float v) { return gain * v; });
        pixels.Store(0, x, {r, g, b});
        SortedPixel pixel{Min(r, g, b), Max(Min(r, g), Min(Max(r, g), b)), Max(r, g, b)};
        overexposed += pixel.fHigh > 1;
        if constexpr (compresses()) Compress(pixel, params, one);
        low[x] = pixel.fLow;
        middle[x] = pixel.fMiddle;
        high[x] = pixel.fHigh;
      });
      fChanged = compresses();
    });
    if (!fChanged && overexposed > 0) MoveEnds(Mapping(kToOne), kAboveOne);
  }

  template <typename Function>
  void Reshape(Function function) {
    MoveEnds(Mapping(function), [](float) { return true; });
  }

  void Reshape(const Curve& curve) {
    MoveEnds([curve](const float* from, float* to, Index count) { curve.MapRun(from, to, count); },
             [](float) { return true; });
  }

  /// Gives each channel the new value of its rank, in the run's pixels or, where nothing follows, in the results.
  template <typename To>
  void Store(const To& to) const {
    if (!fChanged) return Deliver(fPixels, to, fCount);
    ForEachColumn(fCount, [this, to, pixels = fPixels, lows = fLow, middles = fMiddle.data(), highs = fHigh](Index x) {
      const Rgb old = pixels.Load(0, x);
      const float oldLow = Min(old[0], old[1], old[2]);
      const float oldHigh = Max(old[0], old[1], old[2]);
      const float low = lows[x], middle = middles[x], high = highs[x];
      to.Store(0, x, EachChannel(old, [=](float v) { return Ranked(v, oldLow, oldHigh, low, middle, high); }));
    });
  }

 private:
  /// The ends take their new values first, in a loop of their own, which lets a curve fetch its entries apart. They
  /// go to the spare runs, which then change places with the old ends rather than be copied.
  template <typename MapRun, typename Applies>
  void MoveEnds(MapRun mapRun, Applies applies) {
    mapRun(fLow, fSpareLow, fCount);
    mapRun(fHigh, fSpareHigh, fCount);
    ForEachColumn(fCount, [lows = fLow, middles = fMiddle.data(), highs = fHigh, newLows = fSpareLow,
                           newHighs = fSpareHigh, minSpan = fMinSpan, applies](Index x) {
      const float low = lows[x], middle = middles[x], high = highs[x];
      const float moved = Lerp(newLows[x], newHighs[x], (middle - low) / Max(high - low, minSpan));
      middles[x] = applies(high) ? moved : middle;
    });
    std::swap(fLow, fSpareLow);
    std::swap(fHigh, fSpareHigh);
    fChanged = true;
  }

  PlaneSet<float, 3> fPixels;
  Index fCount;
  float fMinSpan;
  bool fChanged = false;
  Run<float> fMiddle;
  std::array<Run<float>, 4> fEnds;
  float* fLow = fEnds[0].data();
  float* fHigh = fEnds[1].data();
  float* fSpareLow = fEnds[2].data();
  float* fSpareHigh = fEnds[3].data();
};

#if KERNEL_LEVEL == 3
/// Sixteen floats, eight from each vector, as `LevelsOut` stores them, before the flip. The compiler's loops clamped
/// each vector with a comparison and a blend at either end; the maximum gives its second operand for NaN, as the clamp
/// gives the lower bound.
[[gnu::always_inline]] inline __m256i LevelsOfSixteen(__m256 first, __m256 second) {
  const __m256 top = _mm256_set1_ps(float{kMaxLevel});
  const __m256 half = _mm256_set1_ps(0.5f);
  const auto eight = [&](__m256 values) {
    const __m256 scaled = _mm256_add_ps(_mm256_mul_ps(values, top), half);
    return _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(scaled, _mm256_setzero_ps()), top));
  };
  return _mm256_permute4x64_epi64(_mm256_packus_epi32(eight(first), eight(second)), 0xd8);
}
#endif

/// The middles of a run as `Lerp` of its ends by each pixel's share of the span, made as they are delivered rather than
/// in a loop of their own.
struct SharedMiddles {
  const float* fLows;
  const float* fHighs;
  const float* fShares;
};

inline float MiddleAt(const float* middles, Index x) { return middles[x]; }
inline float MiddleAt(const SharedMiddles& middles, Index x) {
  return Lerp(middles.fLows[x], middles.fHighs[x], middles.fShares[x]);
}

#if KERNEL_LEVEL == 3
[[gnu::always_inline]] inline __m256 MiddlesAt(const float* middles, Index x) { return _mm256_loadu_ps(middles + x); }
[[gnu::always_inline]] inline __m256 MiddlesAt(const SharedMiddles& middles, Index x) {
  const __m256 low = _mm256_loadu_ps(middles.fLows + x);
  const __m256 high = _mm256_loadu_ps(middles.fHighs + x);
  return _mm256_add_ps(low, _mm256_mul_ps(_mm256_loadu_ps(middles.fShares + x), _mm256_sub_ps(high, low)));
}
#endif

/// A run of pixels read as levels, where the gain is at most 1 and no less than `kLeastLevelGain`. Such a gain keeps
/// the levels' order and tells distinct ones apart, so the ends and the middle of a gained pixel are the gained ends
/// and middle of its levels, and a channel's rank is found by comparing levels, sixteen at a time: only the new values
/// need floats, and each of a pixel's three is converted to a level once.
class RankedLevels {
 public:
  RankedLevels() = default;
  RankedLevels(const RankedLevels&) = delete;
  RankedLevels& operator=(const RankedLevels&) = delete;

  /// Keeps the run's levels, and gives `step(x, pixel)` each pixel's ends and middle, gained.
  template <typename Step>
  void Read(const LevelsIn& from, Index count, float gain, Step step) {
    // A gain of 1 leaves the samples as they are, and its products go.
    WithConstant(gain == 1, [&](auto unit) {
      ForEachColumn(count, [=, kept = fKept.Planes(), lows = fLowLevels.data(), highs = fHighLevels.data()](Index x) {
        const auto level = [&](size_t k) { return static_cast<uint16_t>(from.fPlanes[k](0, x) ^ from.fFlip); };
        const uint16_t r = level(0), g = level(1), b = level(2);
        kept.Store(0, x, {r, g, b});
        const uint16_t low = Min(r, g, b), middle = Max(Min(r, g), Min(Max(r, g), b)), high = Max(r, g, b);
        lows[x] = low;
        highs[x] = high;
        const auto gained = [=](uint16_t v) {
          const float sample = static_cast<float>(v) * LevelsIn::kScale;
          return unit() ? sample : gain * sample;
        };
        step(x, SortedPixel{gained(low), gained(middle), gained(high)});
      });
    });
  }

  const uint16_t* LowLevels() const { return fLowLevels.data(); }
  const uint16_t* HighLevels() const { return fHighLevels.data(); }

  /// Gives each channel the level of its rank's new value, from the new values of the ends and the middle, which are
  /// floats or `SharedMiddles`.
  template <typename Middles>
  void Deliver(const LevelsOut& to, Index count, const float* lows, const Middles& middles, const float* highs) {
    Index x = 0;
#if KERNEL_LEVEL == 3
    x = DeliverBySixteen(to, count, lows, middles, highs);
#endif
    Run<uint16_t> newLows, newMiddles, newHighs;
    const Index rest = count - x;
    ForEachColumn(rest, [=, &newLows, &newMiddles, &newHighs, flip = to.fFlip](Index i) {
      newLows[i] = static_cast<uint16_t>(to.Level(lows[x + i]) ^ flip);
      newMiddles[i] = static_cast<uint16_t>(to.Level(MiddleAt(middles, x + i)) ^ flip);
      newHighs[i] = static_cast<uint16_t>(to.Level(highs[x + i]) ^ flip);
    });
    ForEachColumn(rest,
                  [=, kept = fKept.Planes().At(0, x), lowLevels = fLowLevels.data() + x,
                   highLevels = fHighLevels.data() + x, to = to.At(0, x), &newLows, &newMiddles, &newHighs](Index i) {
                    const uint16_t lowLevel = lowLevels[i], highLevel = highLevels[i];
                    const uint16_t low = newLows[i], middle = newMiddles[i], high = newHighs[i];
                    const auto ranked = [=](uint16_t v) {
                      const uint16_t lowOrMiddle = v == lowLevel ? low : middle;
                      return v == highLevel ? high : lowOrMiddle;
                    };
                    to.fPlanes.Store(0, i, EachChannel(kept.Load(0, i), ranked));
                  });
  }

 private:
#if KERNEL_LEVEL == 3
  /// `Deliver` for the whole blocks of sixteen columns, with the levels of the new values kept in registers rather than
  /// stored to be read back. The columns done.
  template <typename Middles>
  Index DeliverBySixteen(const LevelsOut& to, Index count, const float* lows, const Middles& middles,
                         const float* highs) {
    const __m256i flip = _mm256_set1_epi16(static_cast<int16_t>(to.fFlip));
    const auto levels = [&](const float* values) {
      return _mm256_xor_si256(LevelsOfSixteen(_mm256_loadu_ps(values), _mm256_loadu_ps(values + 8)), flip);
    };
    const auto middleLevels = [&](Index x) {
      return _mm256_xor_si256(LevelsOfSixteen(MiddlesAt(middles, x), MiddlesAt(middles, x + 8)), flip);
    };
    const auto load = [](const uint16_t* from) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)); };
    const PlaneSet<const uint16_t, 3> kept = fKept.Planes();
    Index x = 0;
    for (; x + 16 <= count; x += 16) {
      const __m256i low = levels(lows + x), middle = middleLevels(x), high = levels(highs + x);
      const __m256i lowLevel = load(fLowLevels.data() + x), highLevel = load(fHighLevels.data() + x);
      for (size_t k = 0; k < 3; ++k) {
        const __m256i v = load(kept[k].fData + x);
        const __m256i lowOrMiddle = _mm256_blendv_epi8(middle, low, _mm256_cmpeq_epi16(v, lowLevel));
        const __m256i ranked = _mm256_blendv_epi8(lowOrMiddle, high, _mm256_cmpeq_epi16(v, highLevel));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to.fPlanes[k].fData + x), ranked);
      }
    }
    return x;
  }
#endif

  RunPlanes<uint16_t, 3> fKept;
  Run<uint16_t> fLowLevels, fHighLevels;
};

#if KERNEL_LEVEL == 4
// Levels sixteen pixels at a time, each pixel's way from its levels to its new ones in registers: with twice the lanes
// and registers of AVX2, the loops that the other forms split a run into become one where no table is read. The last
// columns of a run are read and written under a mask. Each step is the scalar step in the same order, and the minima,
// maxima and comparisons give what the scalar `a < b ? a : b` and comparisons give.

/// The first `count` of sixteen lanes, or all.
[[gnu::always_inline]] inline __mmask16 FirstLanes(Index count) {
  return count >= 16 ? __mmask16(0xffff) : static_cast<__mmask16>((1u << count) - 1);
}

/// A pixel's levels, after the flip.
struct ChannelLanes {
  __m256i fChannels[3];
};

/// And their ends and middle.
struct LevelLanes : ChannelLanes {
  __m256i fLow, fMiddle, fHigh;
};

[[gnu::always_inline]] inline ChannelLanes LoadLevelLanes(const LevelsIn& from, Index x, __mmask16 lanes) {
  const __m256i flip = _mm256_set1_epi16(static_cast<int16_t>(from.fFlip));
  ChannelLanes levels;
  for (size_t k = 0; k < 3; ++k)
    levels.fChannels[k] = _mm256_xor_si256(_mm256_maskz_loadu_epi16(lanes, from.fPlanes[k].fData + x), flip);
  return levels;
}

[[gnu::always_inline]] inline LevelLanes LoadSortedLevelLanes(const LevelsIn& from, Index x, __mmask16 lanes) {
  const ChannelLanes levels = LoadLevelLanes(from, x, lanes);
  const __m256i r = levels.fChannels[0], g = levels.fChannels[1], b = levels.fChannels[2];
  const __m256i smaller = _mm256_min_epu16(r, g), larger = _mm256_max_epu16(r, g);
  return {levels, _mm256_min_epu16(smaller, b), _mm256_max_epu16(smaller, _mm256_min_epu16(larger, b)),
          _mm256_max_epu16(larger, b)};
}

[[gnu::always_inline]] inline __m512i Widened(__m256i levels) { return _mm512_cvtepu16_epi32(levels); }

/// The samples of levels, as `LevelsIn` reads them.
[[gnu::always_inline]] inline __m512 SampleLanes(__m256i levels) {
  return _mm512_mul_ps(_mm512_cvtepi32_ps(Widened(levels)), _mm512_set1_ps(LevelsIn::kScale));
}

/// The levels of floats, as `LevelsOut` writes them before the flip; the maximum gives its second operand for NaN, as
/// the clamp gives the lower bound.
[[gnu::always_inline]] inline __m256i LevelLanesOf(__m512 values) {
  const __m512 top = _mm512_set1_ps(float{kMaxLevel});
  const __m512 scaled = _mm512_add_ps(_mm512_mul_ps(values, top), _mm512_set1_ps(0.5f));
  return _mm512_cvtepi32_epi16(_mm512_cvttps_epi32(_mm512_min_ps(_mm512_max_ps(scaled, _mm512_setzero_ps()), top)));
}

/// `a + t (b - a)`.
[[gnu::always_inline]] inline __m512 LerpLanes(__m512 a, __m512 b, __m512 t) {
  return _mm512_add_ps(a, _mm512_mul_ps(t, _mm512_sub_ps(b, a)));
}

/// The middle's share of the span.
[[gnu::always_inline]] inline __m512 ShareLanes(__m512 low, __m512 middle, __m512 high, __m512 minSpan) {
  return _mm512_div_ps(_mm512_sub_ps(middle, low), _mm512_max_ps(_mm512_sub_ps(high, low), minSpan));
}

/// Gives each channel the level of its rank's new value, as `RankedLevels::Deliver` does.
[[gnu::always_inline]] inline void StoreRankedLanes(const LevelsOut& to, Index x, __mmask16 lanes,
                                                    const LevelLanes& old, __m512 low, __m512 middle, __m512 high) {
  const __m256i flip = _mm256_set1_epi16(static_cast<int16_t>(to.fFlip));
  const __m256i newLow = _mm256_xor_si256(LevelLanesOf(low), flip);
  const __m256i newMiddle = _mm256_xor_si256(LevelLanesOf(middle), flip);
  const __m256i newHigh = _mm256_xor_si256(LevelLanesOf(high), flip);
  for (size_t k = 0; k < 3; ++k) {
    const __m256i v = old.fChannels[k];
    const __m256i lowOrMiddle = _mm256_mask_blend_epi16(_mm256_cmpeq_epi16_mask(v, old.fLow), newMiddle, newLow);
    const __m256i ranked = _mm256_mask_blend_epi16(_mm256_cmpeq_epi16_mask(v, old.fHigh), lowOrMiddle, newHigh);
    _mm256_mask_storeu_epi16(to.fPlanes[k].fData + x, lanes, ranked);
  }
}

/// Calls `body(x, lanes)` for each vector of a run's `count` columns.
template <typename Body>
[[gnu::always_inline]] inline void ForEachLane(Index count, Body body) {
  for (Index x = 0; x < count; x += 16) body(x, FirstLanes(count - x));
}
#endif

template <typename To>
void Reshape(SortedRun& run, const ExposureParams& params, const To& to) {
  if (const Curve rolloff(params.fRolloff); rolloff) run.Reshape(rolloff);
  if (params.fLift > 1) {
    run.Reshape([lift = params.fLift](float v) { return std::sqrt(v * v * lift / ((lift - 1) * v * v + 1)); });
  }
  run.Store(to);
}

void ApplyCurveToMean(PlaneSet<float, 3> pixels, Index count, Curve curve, float minMean, float ceiling) {
  Run<float> means, curved;
  ForEachColumn(count, [=, &means](Index x) {
    const Rgb color = pixels.Load(0, x);
    means[x] = (color[0] + 2 * color[1] + color[2]) * 0.25f;
  });
  curve.MapRun(means.data(), curved.data(), count);
  ForEachColumn(count, [=, &means, &curved](Index x) {
    const float scale = curved[x] / Max(means[x], minMean);
    pixels.Store(0, x, EachChannel(pixels.Load(0, x), [=](float v) { return Min(v * scale, ceiling); }));
  });
}

void ApplyExposureCurves(PlaneSet<float, 3> pixels, Index count, const ExposureCurves& curves, float minMean) {
  if (const Curve whites(curves.fWhites); whites) ApplyCurveToMean(pixels, count, whites, minMean, INFINITY);
  const auto channels = EachChannel(curves.fChannels, [](const dng_1d_table* table) { return Curve(table); });
  if (channels[0] && channels[1] && channels[2]) ApplyCurves(pixels, count, channels);
  if (const Curve lift(curves.fBlackLift); lift) ApplyCurveToMean(pixels, count, lift, minMean, 1);
}

// Most runs need less than `SortedRun`: without compression or lift, the gain, the limit and at most one curve take
// the shorter ways below, which give the very samples that it and `Reshape` give.

/// Scales the pixels of `from` by `gainAt(x)` into `pixels`; whether any channel has come above 1.
template <typename From, typename GainAt>
bool GainRun(const From& from, PlaneSet<float, 3> pixels, Index count, GainAt gainAt) {
  int32_t overexposed = 0;
  ForEachColumn(count, [=, &overexposed](Index x) {
    const auto [r, g, b] = EachChannel(from.Load(0, x), [gain = gainAt(x)](float v) { return gain * v; });
    pixels.Store(0, x, {r, g, b});
    overexposed += Max(r, g, b) > 1;
  });
  return overexposed > 0;
}

/// Whether the curves are those of the mean alone, which `GainAndCurveMeansRun` takes.
bool OnlyCurvesOfMean(const ExposureCurves& curves) {
  const bool channels = curves.fChannels[0] && curves.fChannels[1] && curves.fChannels[2];
  return !channels && (curves.fWhites || curves.fBlackLift);
}

#if KERNEL_LEVEL == 3
/// The last loop of `GainAndCurveMeansRun` into levels, for the whole blocks of sixteen columns, with the levels kept
/// in registers until they are stored. The columns done.
Index ScaleByCurveToLevels(const LevelsOut& to, PlaneSet<float, 3> pixels, Index count,
                           const std::array<float, 2>* entries, const float* fractions, const float* means,
                           float minMean, float ceiling) {
  const __m256i flip = _mm256_set1_epi16(static_cast<int16_t>(to.fFlip));
  const __m256 leastMean = _mm256_set1_ps(minMean);
  const __m256 top = _mm256_set1_ps(ceiling);
  // Each pair of entries as the curve's value at the mean, then the scale, eight columns at a time.
  const auto scales = [&](Index x) {
    const __m256 pairs = _mm256_loadu_ps(entries[x].data()), morePairs = _mm256_loadu_ps(entries[x + 4].data());
    const auto inOrder = [](__m256 v) { return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(v), 0xd8)); };
    const __m256 below = inOrder(_mm256_shuffle_ps(pairs, morePairs, 0x88));
    const __m256 above = inOrder(_mm256_shuffle_ps(pairs, morePairs, 0xdd));
    const __m256 curved =
        _mm256_add_ps(below, _mm256_mul_ps(_mm256_loadu_ps(fractions + x), _mm256_sub_ps(above, below)));
    return _mm256_div_ps(curved, _mm256_max_ps(_mm256_loadu_ps(means + x), leastMean));
  };
  Index x = 0;
  for (; x + 16 <= count; x += 16) {
    const __m256 scale = scales(x), nextScale = scales(x + 8);
    for (size_t k = 0; k < 3; ++k) {
      const float* const plane = pixels[k].fData + x;
      const __m256 first = _mm256_min_ps(_mm256_mul_ps(_mm256_loadu_ps(plane), scale), top);
      const __m256 second = _mm256_min_ps(_mm256_mul_ps(_mm256_loadu_ps(plane + 8), nextScale), top);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(to.fPlanes[k].fData + x),
                          _mm256_xor_si256(LevelsOfSixteen(first, second), flip));
    }
  }
  return x;
}
#endif

/// `GainRun`, then `ApplyExposureCurves` with curves of the mean alone and the delivery of the results, in one loop for
/// each curve besides the fetches: the gain with the places of the means on the first curve, the scaling by each curve
/// with the places on the next or with the delivery. Whether it has done so; a run with a pixel above 1 is only gained,
/// and left for the limit and the curves to take in turn.
template <bool kStaysWithin1 = false, typename From, typename To, typename GainAt>
bool GainAndCurveMeansRun(const From& from, const To& to, PlaneSet<float, 3> pixels, Index count, GainAt gainAt,
                          const ExposureCurves& curves, float minMean) {
  const Curve whites(curves.fWhites), lift(curves.fBlackLift);
  const Curve first = whites ? whites : lift;
  Run<float> means, fractions;
  Run<int32_t> indices;
  Run<std::array<float, 2>> entries;
  int32_t overexposed = 0;
  ForEachColumn(count, [=, &overexposed, &means, &fractions, &indices](Index x) {
    const auto [r, g, b] = EachChannel(from.Load(0, x), [gain = gainAt(x)](float v) { return gain * v; });
    pixels.Store(0, x, {r, g, b});
    if constexpr (!kStaysWithin1) overexposed += Max(r, g, b) > 1;
    means[x] = (r + 2 * g + b) * 0.25f;
    const TableCell cell = first.Locate(means[x]);
    indices[x] = cell.fIndex;
    fractions[x] = cell.fFraction;
  });
  if (overexposed > 0) return false;

  for (Index x = 0; x < count; ++x) entries[x] = first.Entries(indices[x]);
  if (whites && lift) {
    ForEachColumn(count, [=, &means, &fractions, &indices, &entries](Index x) {
      const float scale = Curve::Between(entries[x], fractions[x]) / Max(means[x], minMean);
      const auto [r, g, b] = EachChannel(pixels.Load(0, x), [=](float v) { return Min(v * scale, INFINITY); });
      pixels.Store(0, x, {r, g, b});
      means[x] = (r + 2 * g + b) * 0.25f;
      const TableCell cell = lift.Locate(means[x]);
      indices[x] = cell.fIndex;
      fractions[x] = cell.fFraction;
    });
    for (Index x = 0; x < count; ++x) entries[x] = lift.Entries(indices[x]);
  }
  const float ceiling = lift ? 1 : INFINITY;
  Index done = 0;
#if KERNEL_LEVEL == 3
  if constexpr (std::is_same_v<To, LevelsOut>) {
    done = ScaleByCurveToLevels(to, pixels, count, entries.data(), fractions.data(), means.data(), minMean, ceiling);
  }
#endif
  ForEachColumn(count - done, [=, &means, &fractions, &entries, to = to.At(0, done)](Index i) {
    const Index x = done + i;
    const float scale = Curve::Between(entries[x], fractions[x]) / Max(means[x], minMean);
    to.Store(0, i, EachChannel(pixels.Load(0, x), [=](float v) { return Min(v * scale, ceiling); }));
  });
  return true;
}

/// Gains and limits the pixels, then takes their ends through a curve with the middle channel moving along, in three
/// loops: the places of the ends on the curve and the middle's share of the span, the fetches of the curve's entries,
/// and each channel given the new value of its rank.
template <typename From, typename GainAt>
void RollOffRun(const From& from, PlaneSet<float, 3> pixels, Index count, GainAt gainAt, float minSpan,
                const Curve& curve) {
  Run<int32_t> lowIndices, highIndices;
  Run<float> lowFractions, highFractions, shares;
  // Limiting leaves a pixel within 1 as it is, and its division is worth sparing: only a run that has a pixel above 1
  // takes it, in a second pass.
  const auto place = [&](auto limits) {
    int32_t overexposed = 0;
    ForEachColumn(count, [=, &overexposed, &lowIndices, &highIndices, &lowFractions, &highFractions, &shares](Index x) {
      Rgb color;
      if constexpr (limits()) {
        color = pixels.Load(0, x);
      } else {
        color = EachChannel(from.Load(0, x), [gain = gainAt(x)](float v) { return gain * v; });
        pixels.Store(0, x, color);
      }
      const auto [r, g, b] = color;
      SortedPixel pixel{Min(r, g, b), Max(Min(r, g), Min(Max(r, g), b)), Max(r, g, b)};
      overexposed += pixel.fHigh > 1;
      if constexpr (limits()) pixel.MoveEnds(kToOne, kAboveOne, minSpan);
      const TableCell low = curve.Locate(pixel.fLow), high = curve.Locate(pixel.fHigh);
      lowIndices[x] = low.fIndex;
      lowFractions[x] = low.fFraction;
      highIndices[x] = high.fIndex;
      highFractions[x] = high.fFraction;
      shares[x] = (pixel.fMiddle - pixel.fLow) / Max(pixel.fHigh - pixel.fLow, minSpan);
    });
    return overexposed > 0;
  };
  if (place(std::false_type{})) place(std::true_type{});

  Run<std::array<float, 2>> lowEntries, highEntries;
  for (Index x = 0; x < count; ++x) {
    lowEntries[x] = curve.Entries(lowIndices[x]);
    highEntries[x] = curve.Entries(highIndices[x]);
  }
  ForEachColumn(count, [=, &lowEntries, &highEntries, &lowFractions, &highFractions, &shares](Index x) {
    const float newLow = Curve::Between(lowEntries[x], lowFractions[x]);
    const float newHigh = Curve::Between(highEntries[x], highFractions[x]);
    const float middle = Lerp(newLow, newHigh, shares[x]);
    const Rgb old = pixels.Load(0, x);
    const float low = Min(old[0], old[1], old[2]), high = Max(old[0], old[1], old[2]);
    pixels.Store(0, x, EachChannel(old, [=](float v) { return Ranked(v, low, high, newLow, middle, newHigh); }));
  });
}

/// The rolled-off value of a level once gained, as `RollOffRun` takes an end of a pixel to it, from the curve's samples
/// that begin with the one of the cell `firstCell`.
class RolledOffLevel {
 public:
  RolledOffLevel(float gain, CurveView curve, int32_t firstCell)
      : fGain(gain), fCurve(curve), fSamples(curve.fSamples), fFirstCell(firstCell) {}

  TableCell Locate(int32_t level) const {
    return fCurve.Locate(fGain * (static_cast<float>(level) * LevelsIn::kScale));
  }
  std::array<float, 2> Entries(int32_t index) const {
    std::array<float, 2> pair;
    std::memcpy(&pair, fSamples + (index - fFirstCell), sizeof pair);
    return pair;
  }

  /// The first level from `low` to `high` whose cell is `cell` or above, else `high`; the cells rise with the levels.
  int32_t FirstLevelIn(int32_t cell, int32_t low, int32_t high) const {
    while (low < high) {
      const int32_t middle = low + (high - low) / 2;
      if (Locate(middle).fIndex < cell) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    return low;
  }

 private:
  float fGain;
  Curve fCurve;
  const float* fSamples;
  int32_t fFirstCell;
};

/// The gain of 1, as a type of its own, which tells the steps that it leaves the samples as they are.
struct UnitGain {
  float operator()(Index, Index) const { return 1; }
};

/// `gainAt(y, x)` gives a pixel's gain. `in` and `out` are the float image twice, or the two sides of 16-bit levels:
/// the first step then reads the levels, the steps work on a run of floats, and a loop of its own writes the levels,
/// since each step's loops have few registers to spare for converting them.
template <typename In, typename Out, typename GainAt>
void Expose(const In& in, const Out& out, AreaSize size, const ExposureParams& params, const ExposureCurves& curves,
            GainAt gainAt) {
  const Curve rolloff(params.fRolloff);
  const bool isShort = !(params.fShoulder < 1) && !(params.fLift > 1);
  const bool onlyMeans = OnlyCurvesOfMean(curves);
  const bool hasCurves = onlyMeans || (curves.fChannels[0] && curves.fChannels[1] && curves.fChannels[2]);
  ForEachRun(size, [&](Index y, Index left, Index count) {
    const In from = in.At(y, left);
    const Out to = out.At(y, left);
    RunPlanes<float, 3> floats;
    PlaneSet<float, 3> pixels = floats.Planes();
    if constexpr (std::is_same_v<Out, PlaneSet<float, 3>>) pixels = to;
    const auto gainOfRun = [=](Index x) { return gainAt(y, left + x); };
    if (!isShort) {
      SortedRun run(from, pixels, count, params, gainOfRun);
      if (!hasCurves) return Reshape(run, params, to);
      Reshape(run, params, pixels);
    } else if (rolloff) {
      RollOffRun(from, pixels, count, gainOfRun, params.fMinSpan, rolloff);
    } else if (onlyMeans) {
      // Levels at a gain of 1 stay within 1: the last level is 1 to the bit.
      constexpr bool kStaysWithin1 = std::is_same_v<In, LevelsIn> && std::is_same_v<GainAt, UnitGain>;
      if (GainAndCurveMeansRun<kStaysWithin1>(from, to, pixels, count, gainOfRun, curves, params.fMinSpan)) return;
      LimitRun(pixels, count, params.fMinSpan);
    } else if (GainRun(from, pixels, count, gainOfRun)) {
      LimitRun(pixels, count, params.fMinSpan);
    }
    ApplyExposureCurves(pixels, count, curves, params.fMinSpan);
    Deliver(pixels, to, count);
  });
}

template <typename In, typename Out>
void ExposeEvenly(const In& in, const Out& out, AreaSize size, const ExposureParams& params,
                  const ExposureCurves& curves) {
  // A gain of 1, the usual one for a finished picture, leaves the samples as they are, and its products go.
  if (params.fGain == 1) return Expose(in, out, size, params, curves, UnitGain());
  Expose(in, out, size, params, curves, [gain = params.fGain](Index, Index) { return gain; });
}

ExposureParams WithRolloffAboveKnee(ExposureParams params) {
  if (!(params.fKnee > 1)) params.fRolloff = nullptr;
  return params;
}

#if KERNEL_LEVEL == 4
/// `Expose` of levels at a gain of 1 with one curve of the mean, as a finished picture's move of the blacks takes it:
/// the places on the curve, the plain fetches of their pairs of entries, and the scaled levels, each a loop of a run.
/// Gathered in the first loop, the pairs cost the move what the vectors spared. Whether it has done so; the other
/// settings take the steps of `Expose`.
bool CurveOfMeanOfLevels(const Levels16& levels, AreaSize size, const ExposureParams& params,
                         const ExposureCurves& curves) {
  const bool single = (curves.fWhites != nullptr) != (curves.fBlackLift != nullptr);
  if (params.fGain != 1 || params.fShoulder < 1 || params.fLift > 1 || params.fRolloff || !single ||
      !OnlyCurvesOfMean(curves))
    return false;
  const dng_1d_table& table = curves.fWhites ? *curves.fWhites : *curves.fBlackLift;
  const __m512 intervals = _mm512_set1_ps(static_cast<float>(table.Count()));
  const __m512 minMean = _mm512_set1_ps(params.fMinSpan);
  const __m512 ceiling = _mm512_set1_ps(curves.fBlackLift ? 1 : INFINITY);
  const __m512 quarter = _mm512_set1_ps(0.25f), two = _mm512_set1_ps(2);
  // The pairs of entries as fetched, eight pixels to a vector, into the entries below and above the places.
  const __m512i belows = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
  const __m512i aboves = _mm512_add_epi32(belows, _mm512_set1_epi32(1));
  const LevelsIn in = SourceOf(levels);
  const LevelsOut out = DestinationOf(levels);
  ForEachRun(size, [&](Index y, Index left, Index count) {
    for (size_t k = 0; k < 3; ++k) PrefetchRowBelow(levels.fSrc[k], y, left, count);
    const LevelsIn from = in.At(y, left);
    const LevelsOut to = out.At(y, left);
    Run<int32_t> indices;
    Run<float> fractions, means;
    Run<long long> pairs;
    const auto sample = [&](const ChannelLanes& old, size_t k) { return SampleLanes(old.fChannels[k]); };
    ForEachLane(count, [&](Index x, __mmask16 lanes) {
      const ChannelLanes old = LoadLevelLanes(from, x, lanes);
      const __m512 r = sample(old, 0), g = sample(old, 1), b = sample(old, 2);
      const __m512 mean = _mm512_mul_ps(_mm512_add_ps(_mm512_add_ps(r, _mm512_mul_ps(two, g)), b), quarter);
      const __m512 inside =
          _mm512_min_ps(_mm512_max_ps(_mm512_mul_ps(mean, intervals), _mm512_setzero_ps()), intervals);
      const __m512i index = _mm512_cvttps_epi32(inside);
      _mm512_storeu_si512(indices.data() + x, index);
      _mm512_storeu_ps(fractions.data() + x, _mm512_sub_ps(inside, _mm512_cvtepi32_ps(index)));
      _mm512_storeu_ps(means.data() + x, mean);
    });
    // Plain loads, which the compiler would otherwise take into vectors an entry at a time.
    for (Index x = 0; x < count; ++x) {
      long long pair;
      std::memcpy(&pair, table.Table() + indices[x], sizeof pair);
      pairs[x] = Unseen(pair);
    }
    ForEachLane(count, [&](Index x, __mmask16 lanes) {
      const ChannelLanes old = LoadLevelLanes(from, x, lanes);
      const __m512 first = _mm512_castsi512_ps(_mm512_loadu_si512(pairs.data() + x));
      const __m512 second = _mm512_castsi512_ps(_mm512_loadu_si512(pairs.data() + x + 8));
      const __m512 below = _mm512_permutex2var_ps(first, belows, second);
      const __m512 above = _mm512_permutex2var_ps(first, aboves, second);
      const __m512 curved = LerpLanes(below, above, _mm512_loadu_ps(fractions.data() + x));
      const __m512 scale = _mm512_div_ps(curved, _mm512_max_ps(_mm512_loadu_ps(means.data() + x), minMean));
      const __m256i flip = _mm256_set1_epi16(static_cast<int16_t>(to.fFlip));
      for (size_t k = 0; k < 3; ++k) {
        const __m256i level = LevelLanesOf(_mm512_min_ps(_mm512_mul_ps(sample(old, k), scale), ceiling));
        _mm256_mask_storeu_epi16(to.fPlanes[k].fData + x, lanes, _mm256_xor_si256(level, flip));
      }
    });
  });
  return true;
}
#endif
}  // namespace

void ExposureHighlights32(PlaneSet<float, 3> image, AreaSize size, const ExposureParams& params) {
  ExposureParams uncompressed = params;
  uncompressed.fShoulder = 1;
  ExposeEvenly(image, image, size, uncompressed, {});
}

void ExposureCurves32(PlaneSet<float, 3> image, AreaSize size, const ExposureParams& params,
                      const ExposureCurves& curves) {
  ExposeEvenly(image, image, size, WithRolloffAboveKnee(params), curves);
}

void ExposureHighlights16(const Levels16& levels, AreaSize size, const ExposureParams& params) {
  ExposureParams uncompressed = params;
  uncompressed.fShoulder = 1;
  ExposeEvenly(SourceOf(levels), DestinationOf(levels), size, uncompressed, {});
}

void ExposureCurves16(const Levels16& levels, AreaSize size, const ExposureParams& params,
                      const ExposureCurves& curves) {
#if KERNEL_LEVEL == 4
  if (CurveOfMeanOfLevels(levels, size, WithRolloffAboveKnee(params), curves)) return;
#endif
  ExposeEvenly(SourceOf(levels), DestinationOf(levels), size, WithRolloffAboveKnee(params), curves);
}

void ExpandRollOff32(float gain, CurveView curve, int32_t firstCell, int32_t endCell, float* rolledOff) {
  const RolledOffLevel level(gain, curve, firstCell);
  constexpr int32_t kLevels = UINT16_MAX + 1;
  const auto intervals = static_cast<int32_t>(curve.fIntervals);
  const int32_t first = level.FirstLevelIn(firstCell, 0, kLevels);
  const int32_t end = endCell >= intervals ? kLevels : level.FirstLevelIn(endCell, first, kLevels);
  ForEachRun(end - first, [&](Index left, Index count) {
    Run<int32_t> indices;
    Run<float> fractions;
    Run<std::array<float, 2>> entries;
    ForEachColumn(count, [&, start = first + left](Index x) {
      const TableCell cell = level.Locate(static_cast<int32_t>(start + x));
      indices[x] = cell.fIndex;
      fractions[x] = cell.fFraction;
    });
    for (Index x = 0; x < count; ++x) entries[x] = level.Entries(indices[x]);
    ForEachColumn(count,
                  [&, to = rolledOff + first + left](Index x) { to[x] = Curve::Between(entries[x], fractions[x]); });
  });
}

void ExposureRolledOff16(const Levels16& levels, AreaSize size, const ExposureParams& params, const float* rolledOff) {
  // As `RollOffRun` with a gain that takes no sample above 1, but the ends' curve values are fetched by their levels.
  const LevelsIn in = SourceOf(levels);
  const LevelsOut out = DestinationOf(levels);
  ForEachRun(size, [&, gain = params.fGain, minSpan = params.fMinSpan](Index y, Index left, Index count) {
    RankedLevels ranked;
    Run<float> shares;
    ranked.Read(in.At(y, left), count, gain, [shares = shares.data(), minSpan](Index x, const SortedPixel& pixel) {
      shares[x] = (pixel.fMiddle - pixel.fLow) / Max(pixel.fHigh - pixel.fLow, minSpan);
    });
    Run<float> lows, highs;
    const uint16_t* const lowLevels = ranked.LowLevels();
    const uint16_t* const highLevels = ranked.HighLevels();
    for (Index x = 0; x < count; ++x) {
      lows[x] = rolledOff[lowLevels[x]];
      highs[x] = rolledOff[highLevels[x]];
    }
    ranked.Deliver(out.At(y, left), count, lows.data(), SharedMiddles{lows.data(), highs.data(), shares.data()},
                   highs.data());
  });
}

void ExposureCompressed16(const Levels16& levels, AreaSize size, const ExposureParams& params) {
  const LevelsIn in = SourceOf(levels);
  const LevelsOut out = DestinationOf(levels);
#if KERNEL_LEVEL == 4
  // One loop: a vector's compression, its limit and its levels all stay in registers. The limit of a pixel within 1
  // leaves it as it is, since the compression keeps the ends in order, so only the vectors with a pixel above 1 take
  // it.
  const __m512 gain = _mm512_set1_ps(params.fGain), minSpan = _mm512_set1_ps(params.fMinSpan);
  const __m512 knee = _mm512_set1_ps(params.fKnee), slope = _mm512_set1_ps(params.fKnee / params.fShoulder);
  const __m512 one = _mm512_set1_ps(1);
  const auto compressed = [&](__m512 v) {
    return _mm512_div_ps(_mm512_mul_ps(v, _mm512_add_ps(_mm512_mul_ps(v, slope), one)),
                         _mm512_add_ps(_mm512_mul_ps(v, knee), one));
  };
  WithConstant(params.fGain == 1, [&](auto unit) {
    ForEachRun(size, [&](Index y, Index left, Index count) {
      for (size_t k = 0; k < 3; ++k) PrefetchRowBelow(levels.fSrc[k], y, left, count);
      const LevelsIn from = in.At(y, left);
      const LevelsOut to = out.At(y, left);
      ForEachLane(count, [&](Index x, __mmask16 lanes) {
        const LevelLanes old = LoadSortedLevelLanes(from, x, lanes);
        const auto gained = [&](__m256i v) { return unit() ? SampleLanes(v) : _mm512_mul_ps(gain, SampleLanes(v)); };
        const __m512 oldLow = gained(old.fLow), oldHigh = gained(old.fHigh);
        __m512 low = compressed(oldLow), high = compressed(oldHigh);
        __m512 middle = LerpLanes(low, high, ShareLanes(oldLow, gained(old.fMiddle), oldHigh, minSpan));
        if (const __mmask16 above = _mm512_mask_cmp_ps_mask(lanes, high, one, _CMP_GT_OQ)) {
          const __m512 share = ShareLanes(low, middle, high, minSpan);
          low = _mm512_min_ps(low, one);
          high = _mm512_min_ps(high, one);
          middle = _mm512_mask_blend_ps(above, middle, LerpLanes(low, high, share));
        }
        StoreRankedLanes(to, x, lanes, old, low, middle, high);
      });
    });
  });
#else
  ForEachRun(size, [&](Index y, Index left, Index count) {
    RankedLevels ranked;
    Run<float> lows, middles, highs;
    // Most runs have no pixel that the compression takes above 1, and the limit's division is worth sparing: only a
    // run with one takes it, in a loop of its own.
    int32_t overexposed = 0;
    ranked.Read(in.At(y, left), count, params.fGain,
                [params, &overexposed, lows = lows.data(), middles = middles.data(), highs = highs.data(),
                 one = Unseen(1.0f)](Index x, SortedPixel pixel) {
                  CompressEnds(pixel, params);
                  overexposed += pixel.fHigh > one;
                  lows[x] = pixel.fLow;
                  middles[x] = pixel.fMiddle;
                  highs[x] = pixel.fHigh;
                });
    if (overexposed > 0) {
      ForEachColumn(count, [=, &lows, &middles, &highs, one = Unseen(1.0f)](Index x) {
        SortedPixel pixel{lows[x], middles[x], highs[x]};
        LimitEnds(pixel, one, params.fMinSpan);
        lows[x] = pixel.fLow;
        middles[x] = pixel.fMiddle;
        highs[x] = pixel.fHigh;
      });
    }
    ranked.Deliver(out.At(y, left), count, lows.data(), middles.data(), highs.data());
  });
#endif
}

void ExposureCurvesMasked32(PlaneSet<float, 3> image, PlaneView<const float> mask, AreaSize size,
                            const ExposureParams& params, const ExposureCurves& curves) {
  Require(mask.fData != nullptr, "Bad exposureMaskPtr");
  Expose(image, image, size, WithRolloffAboveKnee(params), curves,
         [=, gain = params.fGain](Index y, Index x) { return gain * FastExp2(4 * Clamp(mask(y, x), -16, 16)); });
}

}  // namespace KERNEL_NAMESPACE

KERNEL_FORMS(ExposureKernels) {
  KERNEL_FORM(ExposureHighlights32, kAVX, kAVX2);
  KERNEL_FORM(ExposureCurves32, kAVX, kAVX2);
  KERNEL_FORM(ExposureCurvesMasked32, kAVX, kAVX2);
  KERNEL_FORM(ExposureHighlights16, kAVX, kAVX2);
  KERNEL_FORM(ExposureCurves16, kAVX, kAVX2, kAVX512);
  KERNEL_FORM(ExpandRollOff32, kAVX, kAVX2);
  KERNEL_FORM(ExposureRolledOff16, kAVX, kAVX2);
  KERNEL_FORM(ExposureCompressed16, kAVX, kAVX2, kAVX512);
}
