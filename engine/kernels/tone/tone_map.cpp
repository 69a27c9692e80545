#include "kernels/tone/tone_map.h"

#include <cmath>
#include <limits>
#include <type_traits>

#include "kernels/support/float4.h"
#include "kernels/support/level.h"
#include "kernels/support/limit.h"
#include "kernels/support/logarithm.h"
#include "kernels/support/loops.h"
#include "kernels/support/packed_runs.h"

#if KERNEL_LEVEL >= 3
#include <immintrin.h>
#endif

namespace KERNEL_NAMESPACE {
namespace {

constexpr float kMaxLog = 120;

/// The constant bounds of the maps' loops, each `Unseen` so that it is one maximum or minimum a vector.
struct Bounds {
  float fZero = Unseen(0.0f);
  float fOne = Unseen(1.0f);
  float fLowestLog = Unseen(-kMaxLog);
  float fHighestLog = Unseen(kMaxLog);
  float fBrightest = Unseen(WholePowerOfTwo(kMaxLog));
  float fLeastNormal = Unseen(std::numeric_limits<float>::min());
};

float Luminance(const Rgb& color) { return 0.3f * color[0] + 0.59f * color[1] + 0.110000014f * color[2]; }

float Evaluate(ToneMapLines lines, float level, float mid) {
  const float below = level * lines.fBelow.fSlope + lines.fBelow.fIntercept;
  const float above = level * lines.fAbove.fSlope + lines.fAbove.fIntercept;
  return level > mid ? above : below;
}

struct Amounts {
  float fA;
  float fB;
  float fStrength;
};

/// How the amount of one end enters a level's change. An amount of 0 (with a finite lift) leaves only its share of the
/// offset, which is a zero, or NaN where the offset is infinite toward that end; an end whose fade has no weight fades
/// by a factor of exactly 1. Either adds or multiplies by what changes nothing, so the terms left out give the very
/// same change.
enum class EndTerm { kOffsetOnly, kPlain, kFaded };

/// The detail adds two zeros, whatever the level and the offset, while the strength is not above 0.
template <EndTerm kLow = EndTerm::kFaded, EndTerm kHigh = EndTerm::kFaded, bool kDetail = true>
struct ChangeTerms {};

/// The weights of the fades, which are 0 or positive.
float LowFadeWeight(const Amounts& amounts) { return amounts.fA > 0 ? 0.5f : 0.0f; }
float HighFadeWeight(const ToneMapParams& params, const Amounts& amounts) {
  return amounts.fB < 0 ? 0.5f * Max(params.fFade, 0.0f) : 0;
}
float Lift(const ToneMapParams& params, const Amounts& amounts) {
  const auto [a, b, strength] = amounts;
  return (a + b) / Max(std::abs(a), std::abs(b), params.fFloor) * params.fLift;
}

/// In stops. Without terms, all of them.
template <EndTerm kLow = EndTerm::kFaded, EndTerm kHigh = EndTerm::kFaded, bool kDetail = true>
float LevelChange(const ToneMapParams& params, const Amounts& amounts, float level, float offset, const Bounds& bounds,
                  ChangeTerms<kLow, kHigh, kDetail> = {}) {
  const auto [a, b, strength] = amounts;
  const float contrast = Clamp((a - b) * 0.5f * params.fContrastSlope + params.fContrastOffset, 1, 2);
  const float detail = (level + offset - Evaluate(params.fBase, level, params.fMid)) * (contrast * Max(strength, 0.0f));
  const float lift = Lift(params, amounts);

  const float high = Clamp(Evaluate(params.fPosition, level, params.fMid), bounds.fZero, bounds.fOne);
  const float low = 1 - high;
  const float awayFromBlack = 1 - Power<8>(low);
  const float awayFromWhite = 1 - Power<8>(high);
  const float lowFade = 1 + LowFadeWeight(amounts) * (awayFromBlack - 1);
  const float highFade = 1 + HighFadeWeight(params, amounts) * (awayFromWhite - 1);

  const float lowOffset = Max(offset, bounds.fZero) * Clamp(a, -1, 1);
  const float highOffset = Min(offset, bounds.fZero) * Clamp(-b, -1, 1);
  const auto term = [](auto kind, float end, float amount, float shift, float fade) {
    if constexpr (kind == EndTerm::kOffsetOnly) return shift;
    const float plain = end * amount + shift;
    if constexpr (kind == EndTerm::kPlain) return plain;
    return plain * fade;
  };
  const float ends = term(std::integral_constant<EndTerm, kLow>(), low, lift * std::abs(a), lowOffset, lowFade) +
                     term(std::integral_constant<EndTerm, kHigh>(), high, lift * std::abs(b), highOffset, highFade);
  if constexpr (!kDetail) return ends;
  return ends + awayFromWhite * Min(detail, bounds.fZero) + awayFromBlack * Max(detail, bounds.fZero);
}

/// Hands `body` the fewest terms that give the change of every pixel under these amounts.
template <typename Body>
[[gnu::always_inline]] inline void WithChangeTerms(const ToneMapParams& params, const Amounts& amounts, Body body) {
  const bool finiteLift = std::isfinite(Lift(params, amounts));
  const auto end = [&](float amount, float fadeWeight) {
    if (amount == 0 && finiteLift) return EndTerm::kOffsetOnly;
    return fadeWeight != 0 ? EndTerm::kFaded : EndTerm::kPlain;
  };
  const EndTerm low = end(amounts.fA, LowFadeWeight(amounts));
  const EndTerm high = end(amounts.fB, HighFadeWeight(params, amounts));
  const auto withHigh = [&](auto lowTerm, auto detail) {
    switch (high) {
      case EndTerm::kOffsetOnly: return body(ChangeTerms<lowTerm, EndTerm::kOffsetOnly, detail>());
      case EndTerm::kPlain: return body(ChangeTerms<lowTerm, EndTerm::kPlain, detail>());
      case EndTerm::kFaded: return body(ChangeTerms<lowTerm, EndTerm::kFaded, detail>());
    }
  };
  WithConstant(Max(amounts.fStrength, 0.0f) > 0, [&](auto detail) {
    switch (low) {
      case EndTerm::kOffsetOnly: return withHigh(std::integral_constant<EndTerm, EndTerm::kOffsetOnly>(), detail);
      case EndTerm::kPlain: return withHigh(std::integral_constant<EndTerm, EndTerm::kPlain>(), detail);
      case EndTerm::kFaded: return withHigh(std::integral_constant<EndTerm, EndTerm::kFaded>(), detail);
    }
  });
}

/// Weakens a change that would take the level more than half way to white or black.
float FadeNearEnds(float change, float level, float blackLog, const Bounds& bounds) {
  const float end = change > 0 ? 0 : blackLog;
  const float nearness = Clamp((level - end + 2 * change) / (2 * change), bounds.fZero, bounds.fOne);
  return change - Square(nearness) * change;
}

/// Works through a run in three short loops, which keep more of the processor busy than one long chain would.
/// `store(x, color, luminance, gain)` writes a pixel, given its new luminance and the gain that leads to it. `given`
/// holds the pixels' levels, or is null.
template <typename AmountsAt, typename Store, typename Terms = ChangeTerms<>>
void MapRun(PlaneSet<const float, 3> pixels, const float* offsets, const float* given, Index count,
            ToneMapParams params, AmountsAt amountsAt, Store store, Terms terms = {}) {
  const Bounds bounds;
  // The last loop divides by each pixel's luminance, which the first finds for the level anyway.
  Run<float> levels, divisors;
  if (given) {
    ForEachColumn(count, [=, &levels, &divisors](Index x) {
      levels[x] = given[x];
      divisors[x] = Max(Luminance(pixels.Load(0, x)), params.fFloor);
    });
  } else {
    ForEachColumn(count, [=, &levels, &divisors](Index x) {
      const float luminance = Luminance(pixels.Load(0, x));
      divisors[x] = Max(luminance, params.fFloor);
      levels[x] = Log2(Clamp(luminance, bounds.fZero, bounds.fBrightest) + params.fLogOffset, bounds.fLeastNormal);
    });
  }
  ForEachColumn(count, [=, &levels](Index x) {
    const float change = LevelChange(params, amountsAt(x), levels[x], offsets[x], bounds, terms);
    levels[x] = Clamp(FadeNearEnds(change, levels[x], params.fBlackLog, bounds) + levels[x], bounds.fLowestLog,
                      bounds.fHighestLog);
  });
  ForEachColumn(count, [=, &levels, &divisors](Index x) {
    // The levels are held within +-kMaxLog, inside the power's range.
    const float luminance = Max(Exp2Within(levels[x]) - params.fLogOffset, bounds.fZero);
    store(x, pixels.Load(0, x), luminance, luminance / divisors[x]);
  });
}

struct ReducedPlace {
  Index fFirstTap;
  Index fPhase;
};

ReducedPlace Locate(const ReducedAxis& axis, Index index, int32_t subdivisions) {
  const float position =
      Clamp(static_cast<float>(axis.fFirst + index) * axis.fScale + axis.fOffset, axis.fMin, axis.fMax);
  const int32_t whole = FloorToInt(position);
  return {whole - 1, TableIndex((position - static_cast<float>(whole)) * subdivisions, subdivisions - 1)};
}

// Where vectors hold 8 floats, one holds the taps of two rows of the reduced planes, each row 4 wide. The AVX2 build
// lays its vectors across pixels instead.
#if KERNEL_LEVEL == 2
constexpr Index kTapRowsPerVector = 2;
using TapRows [[gnu::vector_size(2 * sizeof(Float4))]] = float;

TapRows LoadTapRows(const float* first, ptrdiff_t rowStep) {
  return __builtin_shufflevector(LoadFloat4(first), LoadFloat4(first + rowStep), 0, 1, 2, 3, 4, 5, 6, 7);
}

/// The sum of the products over the sum of the weights, each added up row after row from 0 and then as `SumOfLanes`
/// adds lanes; the products sit in the lower half of one vector and the weights in the upper.
float WeightedMean(const std::array<TapRows, 2>& products, const std::array<TapRows, 2>& weights) {
  const auto row = [&](Index r) {
    const TapRows& p = products[r / 2];
    const TapRows& w = weights[r / 2];
    return r % 2 == 0 ? __builtin_shufflevector(p, w, 0, 1, 2, 3, 8, 9, 10, 11)
                      : __builtin_shufflevector(p, w, 4, 5, 6, 7, 12, 13, 14, 15);
  };
  const TapRows both = (((TapRows{} + row(0)) + row(1)) + row(2)) + row(3);
  const TapRows pairs = both + __builtin_shufflevector(both, both, 2, 3, 0, 1, 6, 7, 4, 5);
  const TapRows sums = pairs + __builtin_shufflevector(pairs, pairs, 1, 0, 3, 2, 5, 4, 7, 6);
  return sums[0] / sums[4];
}
#elif KERNEL_LEVEL < 2
constexpr Index kTapRowsPerVector = 1;
using TapRows = Float4;

TapRows LoadTapRows(const float* first, ptrdiff_t) { return LoadFloat4(first); }

float WeightedMean(const std::array<TapRows, 4>& products, const std::array<TapRows, 4>& weights) {
  Float4 sums{}, total{};
  Unrolled<4>([&](Index i) {
    sums += products[i];
    total += weights[i];
  });
  return SumOfLanes(sums) / SumOfLanes(total);
}
#endif

constexpr float kRangeFalloff = 0.05f;
constexpr Index kTaps = 4;

/// How much a tap's likeness to the centre counts, before its spatial weight.
template <typename T>
T Likeness(T difference) {
  return Power<4>(Max(1 - kRangeFalloff * Square(difference), T{}));
}

#if KERNEL_LEVEL >= 3
/// The spatial weights of the 16 taps for every column of a run at one row phase, each tap's in a row of its own.
struct ColumnWeights {
  std::array<Run<float>, kTaps * kTaps> fTaps;

  void Fill(const JointUpsampleParams& params, Index rowPhase, const Run<ReducedPlace>& cols, Index count) {
    const float* const phase = params.fWeights + rowPhase * params.fRowPhaseStep;
    for (Index tap = 0; tap < kTaps * kTaps; ++tap) {
      for (Index x = 0; x < count; ++x) fTaps[tap][x] = phase[cols[x].fPhase * params.fColPhaseStep + tap];
    }
  }
};

/// One pixel, summed in the order of the portable routine: each column of taps row after row from 0, then the columns
/// as `SumOfLanes` adds lanes.
float UpsamplePixel(float centre, PlaneView<const float> guides, PlaneView<const float> data,
                    const ColumnWeights& spatial, Index x, float minWeight) {
  std::array<float, kTaps> sums{}, totals{};
  for (Index ty = 0; ty < kTaps; ++ty) {
    for (Index tx = 0; tx < kTaps; ++tx) {
      const float weight = Max(Likeness(guides(ty, tx) - centre), minWeight) * spatial.fTaps[ty * kTaps + tx][x];
      sums[tx] += weight * data(ty, tx);
      totals[tx] += weight;
    }
  }
  return ((sums[0] + sums[2]) + (sums[1] + sums[3])) / ((totals[0] + totals[2]) + (totals[1] + totals[3]));
}

constexpr Index kLanes = 8;

/// The taps of the groups of eight pixels of a run, which are the same in every row: in their rows of taps, the
/// first column that any pixel of a group reads, or -1 where the group's taps begin more than five columns apart and
/// its pixels are taken one at a time, each pixel's first column from that one, and the columns that the group reads.
struct TapGroups {
  static constexpr Index kGroups = kRunLength / kLanes + 1;

  TapGroups(const Run<int32_t>& firstTaps, Index count) {
    constexpr int32_t kMostApart = kLanes - kTaps;
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const auto find = [&](Index group, Index x) {
      const int32_t first = firstTaps[x];
      int32_t lowest = first, highest = first;
      for (Index lane = 1; lane < kLanes; ++lane) {
        lowest = Min(lowest, firstTaps[x + lane]);
        highest = Max(highest, firstTaps[x + lane]);
      }
      fFirst[group] = lowest != first || highest - first > kMostApart ? -1 : first;
      fOffsets[group] = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(&firstTaps[x])),
                                         _mm256_set1_epi32(first));
      // Only the columns that some pixel uses are read.
      fNeeded[group] = _mm256_cmpgt_epi32(_mm256_set1_epi32(highest - first + kTaps), lanes);
    };
    Index x = 0, group = 0;
    for (; x + kLanes <= count; x += kLanes) find(group++, x);
    if (x < count && count >= kLanes) find(group, count - kLanes);
  }

  // Plain arrays: std::array would drop the vector type's alignment attribute.
  int32_t fFirst[kGroups];
  __m256i fOffsets[kGroups];
  __m256i fNeeded[kGroups];
};

/// One row of a run, eight pixels at a time where their taps begin within five columns of each other: each row of taps
/// is then loaded once, eight wide, and every pixel's taps are permuted out of it. The sums are those of
/// `UpsamplePixel`.
void UpsampleRow(const float* centres, PlaneView<const float> guides, PlaneView<const float> data,
                 const Run<int32_t>& firstTaps, const TapGroups& groups, const ColumnWeights& spatial, float* to,
                 Index count, float minWeight) {
  const __m256 one = _mm256_set1_ps(1), falloff = _mm256_set1_ps(kRangeFalloff), zero = _mm256_setzero_ps();
  const __m256 least = _mm256_set1_ps(minWeight);
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  // The pixels from `x` on, the group's, of which those before `from` are not stored: `centres` may be `to`, so those
  // may hold results already.
  const auto group = [&](Index index, Index x, Index from) {
    const int32_t first = groups.fFirst[index];
    if (first < 0) {
      for (Index at = from; at < x + kLanes; ++at) {
        to[at] =
            UpsamplePixel(centres[at], guides.At(0, firstTaps[at]), data.At(0, firstTaps[at]), spatial, at, minWeight);
      }
      return;
    }
    const __m256i offsets = groups.fOffsets[index];
    const __m256i needed = groups.fNeeded[index];
    const __m256 centre = _mm256_loadu_ps(centres + x);
    // One column of taps at a time, its rows loaded again for each: the sums of all four columns would not leave the
    // vectors enough registers. The columns' sums meet as the portable routine adds them up.
    struct Sums {
      __m256 fSum, fTotal;
    };
    const auto column = [&](Index tx) {
      __m256 sum = zero, total = zero;
      const __m256i tap = _mm256_add_epi32(offsets, _mm256_set1_epi32(static_cast<int32_t>(tx)));
      for (Index ty = 0; ty < kTaps; ++ty) {
        const __m256 guideRow = _mm256_maskload_ps(&guides(ty, first), needed);
        const __m256 dataRow = _mm256_maskload_ps(&data(ty, first), needed);
        const __m256 difference = _mm256_sub_ps(_mm256_permutevar8x32_ps(guideRow, tap), centre);
        const __m256 base =
            _mm256_max_ps(_mm256_sub_ps(one, _mm256_mul_ps(falloff, _mm256_mul_ps(difference, difference))), zero);
        const __m256 square = _mm256_mul_ps(base, base);
        const __m256 weight = _mm256_mul_ps(_mm256_max_ps(_mm256_mul_ps(square, square), least),
                                            _mm256_loadu_ps(&spatial.fTaps[ty * kTaps + tx][x]));
        sum = _mm256_add_ps(sum, _mm256_mul_ps(weight, _mm256_permutevar8x32_ps(dataRow, tap)));
        total = _mm256_add_ps(total, weight);
      }
      return Sums{sum, total};
    };
    const auto columns = [&](Index left) {
      const Sums a = column(left), b = column(left + 2);
      return Sums{_mm256_add_ps(a.fSum, b.fSum), _mm256_add_ps(a.fTotal, b.fTotal)};
    };
    const Sums even = columns(0), odd = columns(1);
    const __m256 result = _mm256_div_ps(_mm256_add_ps(even.fSum, odd.fSum), _mm256_add_ps(even.fTotal, odd.fTotal));
    if (from == x) return _mm256_storeu_ps(to + x, result);
    _mm256_maskstore_ps(to + x, _mm256_cmpgt_epi32(lanes, _mm256_set1_epi32(static_cast<int32_t>(from - x - 1))),
                        result);
  };
  Index x = 0, index = 0;
  for (; x + kLanes <= count; x += kLanes) group(index++, x, x);
  // The last few pixels as the last eight, of which the others are done.
  if (x < count && count >= kLanes) return group(index, count - kLanes, x);
  for (; x < count; ++x)
    to[x] = UpsamplePixel(centres[x], guides.At(0, firstTaps[x]), data.At(0, firstTaps[x]), spatial, x, minWeight);
}
#endif

float Guide(float luminance, float offset, const Bounds& bounds) {
  return Log2(Clamp(luminance, bounds.fZero, bounds.fBrightest) + offset, bounds.fLeastNormal);
}

/// The mean luminance of each block of a run of blocks of one row, its samples summed row after row, from the left.
template <Index kScale>
void BlockMeans(PlaneSet<const float, 3> rgb, float* to, Index count, Index scale) {
  const Index side = kScale > 0 ? kScale : scale;
  const float weight = 1.0f / static_cast<float>(side * side);
  Run<float> sums{};
  for (Index y = 0; y < side; ++y) {
    const PlaneSet<const float, 3> row = rgb.At(y, 0);
    for (Index x = 0; x < side; ++x) {
      ForEachColumn(count, [&](Index b) {
        const Index at = b * side + x;
        sums[b] += Luminance({row[0](0, at), row[1](0, at), row[2](0, at)});
      });
    }
  }
  ForEachColumn(count, [&](Index b) { to[b] = sums[b] * weight; });
}

}  // namespace

void ToneGuides32(PlaneSet<const float, 3> rgb, PlaneView<float> fine, AreaSize fineSize,
                  PlaneSet<const float, 3> blocks, PlaneView<float> coarse, AreaSize coarseSize,
                  const ToneGuideParams& params) {
  const float offset = params.fOffset;
  const auto scale = static_cast<Index>(params.fScale);
  const Bounds bounds;
  ForEachRun(coarseSize, [&](Index y, Index left, Index count) {
    const PlaneSet<const float, 3> first = blocks.At(y * scale, left * scale);
    float* const to = &coarse(y, left);
    switch (scale) {
      case 2: BlockMeans<2>(first, to, count, scale); break;
      case 4: BlockMeans<4>(first, to, count, scale); break;
      default: BlockMeans<0>(first, to, count, scale); break;
    }
    ForEachColumn(count, [=](Index x) { to[x] = Guide(to[x], offset, bounds); });
  });
  ForEachRun(fineSize, [&](Index y, Index left, Index count) {
    const PlaneSet<const float, 3> pixels = rgb.At(y, left);
    float* const to = &fine(y, left);
    ForEachColumn(count, [=](Index x) { to[x] = Guide(Luminance(pixels.Load(0, x)), offset, bounds); });
  });
}

void ToneMapApply32(PlaneSet<float, 3> image, PlaneView<const float> offsets, PlaneView<const float> levels,
                    AreaSize size, const ToneMapParams& params) {
  const Amounts amounts{params.fAmountA, params.fAmountB, params.fStrength};
  WithChangeTerms(params, amounts, [&](auto terms) {
    ForEachRun(size, [&](Index y, Index left, Index count) {
      PrefetchRowBelow(offsets, y, left, count);
      const PlaneSet<float, 3> pixels = image.At(y, left);
      MapRun(
          pixels, &offsets(y, left), levels ? &levels(y, left) : nullptr, count, params, [=](Index) { return amounts; },
          [=](Index x, const Rgb& color, float, float gain) {
            pixels.Store(0, x, EachChannel(color, [=](float v) { return v * gain; }));
          },
          terms);
    });
  });
}

void ToneMapApplyLimited16(const Levels16& levels, PlaneView<const float> offsets, PlaneView<const float> given,
                           AreaSize size, const ToneMapParams& params, float minSpan) {
  const LevelsIn in = SourceOf(levels);
  const LevelsOut out = DestinationOf(levels);
  const Amounts amounts{params.fAmountA, params.fAmountB, params.fStrength};
  WithChangeTerms(params, amounts, [&](auto terms) {
    ForEachPackedRun(size, [&](std::span<const RunPiece> pieces, Index count) {
      RunPlanes<float, 3> floats;
      const PlaneSet<float, 3> pixels = floats.Planes();
      Run<float> offsetRoom, levelRoom;
      // The lent samples' rows below as well, which the first loop of a later run would otherwise wait for.
      for (const RunPiece& piece : pieces) {
        PrefetchRowBelow(offsets, piece.fRow, piece.fCol, piece.fCount);
        for (size_t k = 0; k < 3; ++k) PrefetchRowBelow(levels.fSrc[k], piece.fRow, piece.fCol, piece.fCount);
      }
      LoadPackedRun(in, pieces, pixels);
      MapRun(
          pixels, GatherRun(offsets, pieces, offsetRoom.data()),
          given ? GatherRun(given, pieces, levelRoom.data()) : nullptr, count, params, [=](Index) { return amounts; },
          [=](Index x, const Rgb& color, float, float gain) {
            pixels.Store(0, x, EachChannel(color, [=](float v) { return v * gain; }));
          },
          terms);
      DeliverLimitedPacked(pixels, out, pieces, count, minSpan);
    });
  });
}

void ToneMapApplyLocal32(PlaneSet<float, 3> image, PlaneView<const float> offsets, AreaSize size,
                         const ToneMapParams& params, const LocalToneMapAmounts& local, bool maskOnly) {
  const std::array localAmounts{local.fAmountA, local.fAmountB, local.fStrength};
  const std::array globalAmounts{params.fAmountA, params.fAmountB, params.fStrength};
  RunPlanes<float, 3> scratch;
  const PlaneSet<float, 3> amounts = scratch.Planes();
  ForEachRun(size, [&](Index y, Index left, Index count) {
    for (size_t k = 0; k < 3; ++k) {
      const float* added = RunOrZeros(localAmounts[k], y, left);
      ForEachColumn(count, [=, sums = amounts.fData[k], global = globalAmounts[k]](Index x) {
        sums[x] = 2 * Exp2Rolloff(added[x]) + global;
      });
    }
    const PlaneSet<float, 3> pixels = image.At(y, left);
    const auto amountsAt = [=](Index x) { return Amounts{amounts[0](0, x), amounts[1](0, x), amounts[2](0, x)}; };
    WithConstant(maskOnly, [&](auto showsMask) {
      MapRun(pixels, &offsets(y, left), nullptr, count, params, amountsAt,
             [=](Index x, const Rgb& color, float luminance, float gain) {
               pixels.Store(0, x, EachChannel(color, [=](float v) {
                              return showsMask ? Min(luminance, 1.0f) : Max(v * gain, 0.0f);
                            }));
             });
    });
  });
}

void JointBilateralUpsample32(PlaneView<const float> guide, PlaneView<const float> reducedGuide,
                              PlaneView<const float> reducedData, PlaneView<float> dst, AreaSize size,
                              const JointUpsampleParams& params) {
#if KERNEL_LEVEL >= 3
  // Rows are taken a group at a time, and within a group by row phase, so that the spatial weights of each phase are
  // laid out for the columns once.
  constexpr Index kRowsPerGroup = kRunLength;
  // Runs of about equal length, so that no run is too short for the vectors.
  const Index cols = size.fCols, runs = (cols + kRunLength - 1) / kRunLength;
  const Index length = runs > 0 ? (cols + runs - 1) / runs : 0;
  const auto forEachRun = [&](auto body) {
    for (Index left = 0; left < cols; left += length) body(left, Min(length, cols - left));
  };
  forEachRun([&](Index left, Index count) {
    Run<ReducedPlace> cols;
    Run<int32_t> firstTaps;
    for (Index x = 0; x < count; ++x) {
      cols[x] = Locate(params.fCols, left + x, params.fSubdivisions);
      firstTaps[x] = static_cast<int32_t>(cols[x].fFirstTap);
    }
    const TapGroups groups(firstTaps, count);
    ColumnWeights spatial;
    for (Index top = 0; top < size.fRows; top += kRowsPerGroup) {
      const Index rows = Min<Index>(size.fRows - top, kRowsPerGroup);
      std::array<ReducedPlace, kRowsPerGroup> places;
      std::array<bool, kRowsPerGroup> done{};
      for (Index r = 0; r < rows; ++r) places[r] = Locate(params.fRows, top + r, params.fSubdivisions);
      for (Index r = 0; r < rows; ++r) {
        if (done[r]) continue;
        const Index phase = places[r].fPhase;
        spatial.Fill(params, phase, cols, count);
        for (Index other = r; other < rows; ++other) {
          if (done[other] || places[other].fPhase != phase) continue;
          done[other] = true;
          const Index y = top + other;
          UpsampleRow(&guide(y, left), reducedGuide.At(places[other].fFirstTap, 0),
                      reducedData.At(places[other].fFirstTap, 0), firstTaps, groups, spatial, &dst(y, left), count,
                      params.fMinWeight);
        }
      }
    }
  });
#else
  constexpr Index kPasses = kTaps / kTapRowsPerVector;
  const TapRows minWeight = TapRows{} + params.fMinWeight;
  ForEachRun(size.fCols, [&](Index left, Index count) {
    Run<ReducedPlace> cols;
    for (Index x = 0; x < count; ++x) cols[x] = Locate(params.fCols, left + x, params.fSubdivisions);
    for (Index y = 0; y < size.fRows; ++y) {
      const ReducedPlace row = Locate(params.fRows, y, params.fSubdivisions);
      for (Index x = 0; x < count; ++x) {
        const float* spatial =
            params.fWeights + row.fPhase * params.fRowPhaseStep + cols[x].fPhase * params.fColPhaseStep;
        const PlaneView<const float> guides = reducedGuide.At(row.fFirstTap, cols[x].fFirstTap);
        const PlaneView<const float> data = reducedData.At(row.fFirstTap, cols[x].fFirstTap);
        const float centre = guide(y, left + x);
        std::array<TapRows, kPasses> weights, products;
        Unrolled<kPasses>([&](Index pass) {
          const Index first = pass * kTapRowsPerVector;
          const TapRows difference = LoadTapRows(guides.Row(first), guides.fRowStep) - centre;
          weights[pass] = Max(Likeness(difference), minWeight) * LoadTapRows(spatial + kTaps * first, kTaps);
          products[pass] = weights[pass] * LoadTapRows(data.Row(first), data.fRowStep);
        });
        dst(y, left + x) = WeightedMean(products, weights);
      }
    }
  });
#endif
}

}  // namespace KERNEL_NAMESPACE

KERNEL_FORMS(ToneMapKernels) {
  KERNEL_FORM(ToneMapApply32, kAVX, kAVX2);
  KERNEL_FORM(ToneMapApplyLocal32, kAVX, kAVX2);
  KERNEL_FORM(ToneMapApplyLimited16, kAVX, kAVX2, kAVX512);
  KERNEL_FORM(JointBilateralUpsample32, kAVX, kAVX2);
  KERNEL_FORM(ToneGuides32, kAVX, kAVX2);
}
