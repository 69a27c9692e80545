/*
 * Warping takes two steps: the coordinate functions fill or transform a pair of planes with source
 * positions, row first and column second, and `WarpResample` reads the source at those positions.
 * `RadialWarp` joins both steps, computing positions from a table of ratios as it goes. Both
 * resample through `WindowResampler`, which must place the windows of a run before it sums them,
 * and can then reuse the places for several planes. Positions are clamped so that a window never
 * leaves the source bounds.
 */
#include "kernels/geometry/warp.h"

#include "foundation/core/errors.h"
#include "kernels/support/curve.h"
#include "kernels/support/dot_product.h"
#include "kernels/support/level.h"

#if KERNEL_LEVEL >= 3
#include <immintrin.h>
#endif

namespace KERNEL_NAMESPACE {
namespace {

/// Replaces each position by `map(y, x)`, held within the bounds; a position that is not a number becomes the upper
/// bound.
template <typename Map>
void MapPositions(PlaneSet<float, 2> positions, AreaSize size, WarpBounds bounds, Map map) {
  // Both coordinates are read before either is stored, so the planes can be overwritten in place.
  // Plane 0 holds rows and plane 1 columns.
  ForEachPixel(size, [=](Index y, Index x) {
    const WarpPoint mapped = map(positions[0](y, x), positions[1](y, x));
    positions.Store(y, x,
                    {ClampNanHigh(mapped.fY, bounds.fMin.fY, bounds.fMax.fY),
                     ClampNanHigh(mapped.fX, bounds.fMin.fX, bounds.fMax.fX)});
  });
}

/// Finds, along one axis, the first tap and the phase of a window that lies inside the source; a position that is not
/// a number takes the last window, as the coordinate maps send it to their upper bounds.
class WindowAxis {
 public:
  /// A window at the last place keeps its phase only with `keepsLastPhase`.
  WindowAxis(int32_t first, int32_t end, uint32_t taps, uint32_t phases, int32_t tapOffset, bool keepsLastPhase)
      : fFirst(first - tapOffset),
        fLastIndex(end - first - static_cast<int32_t>(taps)),
        fLow(static_cast<float>(fFirst)),
        fHigh(static_cast<float>(fFirst + fLastIndex)),
        fPhases(static_cast<int32_t>(phases)) {
    Require(fLastIndex >= 0, "Warp source is smaller than its window");
    // The largest float below the next whole number still rounds down to the last index, yet
    // leaves the fraction alone. In the example above, 7.6 stays 7.6, where it would otherwise
    // become 7 with phase 0.
    if (keepsLastPhase) fHigh = std::nextafter(fHigh + 1, fLow);
  }

  struct Place {
    int32_t fIndex;
    int32_t fPhase;
  };

  // With the same axis and 32 phases, 3.25 has whole part 3, so the window starts at index 2 and
  // covers samples 2 to 5, with phase 0.25 * 32 = 8. The index counts from the start of the source
  // bounds, not from coordinate 0.
  Place Locate(float position) const {
    const float inside = ClampNanHigh(position, fLow, fHigh);
    const int32_t whole = FloorToInt(inside);
    // The integer clamp matters for large coordinates: above 16777216 a float cannot hold every
    // whole number, so the float limits may themselves be rounded.
    return {Clamp(whole - fFirst, 0, fLastIndex),
            TableIndex((inside - static_cast<float>(whole)) * fPhases, fPhases - 1)};
  }

 private:
  // The constructor computes `fLow` and `fHigh` from the two integers, and members are initialised
  // in order of declaration, so the integers must stay first.
  int32_t fFirst, fLastIndex;
  float fLow, fHigh;
  int32_t fPhases;
};

#if KERNEL_LEVEL >= 3
/// The 16-bit results of four-tap windows, eight at a time: a window's sixteen products in one multiply-and-add, and
/// the sums of eight windows gathered by three rounds of pairwise additions, where a window at a time ended in a
/// reduction of its own. The sums are of integers, so their order leaves them as they are.
void SumUsualWindows16(PlaneView<const int16_t> src, const int32_t* starts, const int32_t* blocks,
                       const int16_t* weights, Index count, int16_t* dst) {
  // Gives eight 32-bit sums, each of two neighbouring products: the first four from rows 0 and 1,
  // the others from rows 2 and 3.
  const auto products = [=](Index x) {
    const int16_t* const first = src.fData + starts[x];
    const auto rowPair = [&](Index row) {
      // Loads just four samples, so nothing is read beyond the window's right edge.
      const __m128i upper = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(first + row * src.fRowStep));
      const __m128i lower = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(first + (row + 1) * src.fRowStep));
      return _mm_unpacklo_epi64(upper, lower);
    };
    // The second argument fills the lower half, which puts the samples in row order to match the
    // sixteen weights.
    const __m256i samples = _mm256_set_m128i(rowPair(2), rowPair(0));
    return _mm256_madd_epi16(samples, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + blocks[x])));
  };
  // The four sums of four windows, each window's eight partial sums split between the halves of the vectors.
  const auto sumsOfFour = [&](Index x) {
    const __m256i pairs01 = _mm256_hadd_epi32(products(x), products(x + 1));
    const __m256i pairs23 = _mm256_hadd_epi32(products(x + 2), products(x + 3));
    // These additions stay within each 128-bit half. Both halves now hold windows x to x + 3 in
    // order, the lower from rows 0 and 1 and the upper from rows 2 and 3, so adding the halves
    // completes each sum.
    const __m256i halves = _mm256_hadd_epi32(pairs01, pairs23);
    return _mm_add_epi32(_mm256_castsi256_si128(halves), _mm256_extracti128_si256(halves, 1));
  };
  // Half of one unit, added before the shift so that halves round up. With 14 weight bits, 1.5 is
  // 24576 and becomes (24576 + 8192) >> 14 = 2, while -1.5 becomes -1.
  const __m128i half = _mm_set1_epi32((1 << kWeightBits) >> 1);
  const auto rounded = [&](__m128i sums) { return _mm_srai_epi32(_mm_add_epi32(sums, half), kWeightBits); };
  Index x = 0;
  for (; x + 8 <= count; x += 8) {
    // Packing saturates as `FromWeightedSum` does.
    const __m128i results = _mm_packs_epi32(rounded(sumsOfFour(x)), rounded(sumsOfFour(x + 4)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), results);
  }
  // The last windows, fewer than eight, are folded one by one from eight partial sums to four, two
  // and one, so no window past `count` is read and no sample past it is written.
  for (; x < count; ++x) {
    const __m256i sums = products(x);
    const __m128i four = _mm_add_epi32(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    const __m128i two = _mm_add_epi32(four, _mm_srli_si128(four, 8));
    dst[x] = FromWeightedSum(_mm_cvtsi128_si32(_mm_add_epi32(two, _mm_srli_si128(two, 4))));
  }
}
#endif

// Splits the work in two so that planes sharing positions share the placing: `Place` records where
// each window of a run starts and which weights it uses, and `Resample` applies them to one plane.
// The record covers a single run and is overwritten by the next call to `Place`.
template <typename T>
class WindowResampler {
 public:
  // Both axes use the same taps, phases and offset. The sample views must begin at the top left
  // corner of `fBounds`, since window indices count from there.
  WindowResampler(const WarpSource<T>& src, const WindowWeights<T>& weights, int32_t tapOffset, bool keepsLastPhase)
      : fSamples(src.fSamples),
        fWeights(weights),
        fRowAxis(src.fBounds.t, src.fBounds.b, weights.fTaps, weights.fPhases, tapOffset, keepsLastPhase),
        fColAxis(src.fBounds.l, src.fBounds.r, weights.fTaps, weights.fPhases, tapOffset, keepsLastPhase),
        fRowStep(static_cast<int32_t>(src.fSamples.fRowStep)) {
    // A window's start is a 32-bit offset, which a vector holds eight of.
    Require(src.fSamples.fRowStep >= 0 && static_cast<int64_t>(src.fBounds.H()) * src.fSamples.fRowStep <= INT32_MAX,
            "Warp source is too large");
  }

  /// Places the windows of a run at `positionAt(x)`.
  template <typename PositionAt>
  void Place(Index count, PositionAt positionAt) {
    fCount = count;
    // The axes, weights and step are captured as copies, so the loop reads no members while it
    // fills the two arrays.
    ForEachColumn(
        count, [this, positionAt, rows = fRowAxis, cols = fColAxis, weights = fWeights, rowStep = fRowStep](Index x) {
          const WarpPoint position = positionAt(x);
          const auto row = rows.Locate(position.fY);
          const auto col = cols.Locate(position.fX);
          // Row index 3 and column index 5 with a row step of 100 start at offset 305.
          fStarts[x] = row.fIndex * rowStep + col.fIndex;
          // Each pair of a row phase and a column phase selects a ready-made block of taps x taps
          // weights, so no products of row and column weights are formed here.
          fBlocks[x] = row.fPhase * weights.fRowPhaseStep + col.fPhase * weights.fColPhaseStep;
        });
  }

  // `dst` is the first column of the placed run, and as many samples are written as were placed.
  void Resample(size_t plane, T* dst) const {
    const PlaneView<const T> src = fSamples[plane];
#if KERNEL_LEVEL >= 3
    if constexpr (std::is_same_v<T, int16_t>) {
      if (fWeights.fTaps == kUsualTaps) {
        return SumUsualWindows16(src, fStarts.data(), fBlocks.data(), fWeights.fBlocks, fCount, dst);
      }
    }
#endif
    Run<SumOf<T>> sums;
    // The tap count is the same for the whole run, so it is tested once, ahead of the loop.
    WithConstant(fWeights.fTaps == kUsualTaps, [&](auto usual) {
      for (Index x = 0; x < fCount; ++x) {
        const PlaneView<const T> window{src.fData + fStarts[x], src.fRowStep};
        const T* block = fWeights.fBlocks + fBlocks[x];
        sums[x] = usual ? SumUsualWindow(window, block) : SumWindow(window, block, fWeights.fTaps);
      }
    });
    ForEachColumn(fCount, [&](Index x) { dst[x] = FromWeightedSum(sums[x]); });
  }

 private:
  static constexpr Index kUsualTaps = 4;

  // Gathers the four rows into sixteen adjacent samples, so that a single dot product covers the
  // block instead of four short ones.
  static SumOf<T> SumUsualWindow(PlaneView<const T> window, const T* block) {
    std::array<T, kUsualTaps * kUsualTaps> samples;
    Unrolled<kUsualTaps>(
        [&](Index i) { std::memcpy(&samples[i * kUsualTaps], window.Row(i), kUsualTaps * sizeof(T)); });
    return DotProduct(samples.data(), block, samples.size());
  }

  // The weights lie row by row without gaps: with six taps, those of row 2 start at 12.
  static SumOf<T> SumWindow(PlaneView<const T> window, const T* block, Index taps) {
    SumOf<T> sum = 0;
    for (Index i = 0; i < taps; ++i) sum += DotProduct(window.Row(i), block + i * taps, taps);
    return sum;
  }

  StackView<const T> fSamples;
  WindowWeights<T> fWeights;
  WindowAxis fRowAxis, fColAxis;
  // Set by `Place`; until then it is 0 and `Resample` writes nothing.
  Index fCount = 0;
  int32_t fRowStep;
  /// Where each window starts, from the first source sample, and its weights.
  Run<int32_t> fStarts, fBlocks;
};

template <typename T>
void WarpResample(PlaneSet<const float, 2> positions, const WarpSource<T>& src, StackView<T> dst, AreaSize size,
                  uint32_t planes, const WindowWeights<T>& weights, int32_t tapOffset) {
  // Leaves before the resampler is built, whose checks could reject a small source even though
  // there is nothing to write.
  if (size.fRows == 0 || size.fCols == 0) return;
  // Positions past the last window are held to its whole coordinate, with phase 0.
  WindowResampler resampler(src, weights, tapOffset, false);
  ForEachRun(size, [&](Index y, Index left, Index count) {
    resampler.Place(count, [run = positions.At(y, left)](Index x) { return WarpPoint{run[0](0, x), run[1](0, x)}; });
    for (uint32_t plane = 0; plane < planes; ++plane) resampler.Resample(plane, &dst[plane](y, left));
  });
}

// Each plane has its own ratios and so its own positions, which is why the planes form the outer
// loop and the windows are placed afresh for each.
template <typename T>
void RadialWarp(const WarpSource<T>& src, StackView<T> dst, const RadialWarpParams& params,
                const WindowWeights<T>& weights) {
  if (params.fArea.IsEmpty()) return;
  WindowResampler resampler(src, weights, 0, true);
  for (size_t plane = 0; plane < params.fRatios.size(); ++plane) {
    const float* ratios = params.fRatios[plane];
    // A plane without ratios is skipped, and its destination keeps what it held.
    if (!ratios) continue;
    ForEachRun({params.fArea.H(), params.fArea.W()}, [&](Index y, Index left, Index count) {
      const float row = Coordinate(params.fArea.t, y);
      resampler.Place(count, [=](Index x) {
        const float col = Coordinate(params.fArea.l, left + x);
        // The table is indexed by the squared radius, which saves a square root. With column 30,
        // row 40, an aspect of 1 and a scale of 0.01, the place is 25 before the half is added;
        // the half makes the whole part the nearest entry.
        const float place = (col * col + row * row * params.fAspect) * params.fRadiusScale + 0.5f;
        const float ratio = ratios[TableIndex(place, params.fMaxRatioIndex)];
        // The ratio scales the distance from the centre, and the offset then moves the result into
        // the source's coordinates.
        return WarpPoint{ratio * row + params.fOffset.fY, ratio * col + params.fOffset.fX};
      });
      T* to = &dst[plane](y, left);
      resampler.Resample(plane, to);
      // Weights below 0 can push a sum past the brightest input, so float results are held to 1.
      // The 16-bit results are already saturated by the conversion from the sum.
      if constexpr (std::is_floating_point_v<T>) ForEachColumn(count, [=](Index x) { to[x] = Min(to[x], 1.0f); });
    });
  }
}

}  // namespace

void FillCoordinates32(PlaneSet<float, 2> positions, AreaSize size, dng_point origin) {
  ForEachPixel(size,
               [=](Index y, Index x) { positions.Store(y, x, {Coordinate(origin.v, y), Coordinate(origin.h, x)}); });
}

void WarpCoordinatesProjective32(PlaneSet<float, 2> positions, AreaSize size, const WarpBounds& bounds,
                                 const ProjectiveMap& map) {
  MapPositions(positions, size, bounds, [=](float y, float x) {
    // The coefficients go x, y, constant, although positions are stored with y first. A row of {2,
    // 0, 5} at x = 3 gives 11.
    const auto times = [=](const std::array<float, 3>& row) { return row[0] * x + row[1] * y + row[2]; };
    // Both coordinates share one reciprocal. It stays finite as long as the limits keep the
    // denominator away from 0; a denominator that is not a number becomes the upper limit.
    const float scale = 1 / ClampNanHigh(times(map.fDenominatorRow), map.fMinDenominator, map.fMaxDenominator);
    return WarpPoint{times(map.fYRow) * scale, times(map.fXRow) * scale};
  });
}

void WarpCoordinatesRadial32(PlaneSet<float, 2> positions, AreaSize size, const WarpBounds& bounds,
                             const RadialMap& map) {
  MapPositions(positions, size, bounds, [=](float y, float x) {
    const float dy = y - map.fCentre.fY;
    const float dx = x - map.fCentre.fX;
    // The scale is linear in the squared radius and stops changing beyond the maximum. With `fK0`
    // 1, `fK1` 0.001, an aspect of 1 and offsets of 3 and 4, the squared radius is 25 and the
    // scale 1.025. The aspect affects the radius only, not the offset being scaled.
    const float scale = Min(Square(dx * map.fAspect) + Square(dy), map.fMaxRadiusSquared) * map.fK1 + map.fK0;
    return WarpPoint{scale * dy + map.fOutputCentre.fY, scale * dx + map.fOutputCentre.fX};
  });
}

void RadialWarpCoordinates32(PlaneSet<float, 2> positions, AreaSize size, const WarpBounds& bounds,
                             const RadialTableMap& map) {
  // The curve is built once and captured, not rebuilt for each pixel. It is looked up by the
  // radius itself, in scaled units, hence the square root.
  MapPositions(positions, size, bounds, [=, ratios = Curve(map.fRatios)](float y, float x) {
    const float v = (y - map.fCentre.fY) * map.fScale.fY;
    const float u = (x - map.fCentre.fX) * map.fScale.fX;
    const float ratio = ratios(std::sqrt(u * u + v * v));
    // The output scale brings the scaled offsets back to pixels. When it is the reciprocal of
    // `fScale`, a ratio of 1 leaves the position in place, apart from rounding.
    return WarpPoint{ratio * v * map.fOutputScale.fY + map.fCentre.fY,
                     ratio * u * map.fOutputScale.fX + map.fCentre.fX};
  });
}

void WarpCoordinatesScale32(PlaneSet<float, 2> positions, AreaSize size, const WarpBounds& bounds, float scale,
                            WarpPoint centre, WarpPoint outputCentre) {
  // Subtracting and adding a centre could round a position, so at scale 1 both are set to 0 and
  // positions come through exactly, held only to the bounds. A difference between the two centres
  // then has no effect.
  if (scale == 1) centre = outputCentre = {};
  MapPositions(positions, size, bounds, [=](float y, float x) {
    return WarpPoint{(y - centre.fY) * scale + outputCentre.fY, (x - centre.fX) * scale + outputCentre.fX};
  });
}

void WarpResample16(PlaneSet<const float, 2> positions, const WarpSource<int16_t>& src, StackView<int16_t> dst,
                    AreaSize size, uint32_t planes, const WindowWeights<int16_t>& weights, int32_t tapOffset) {
  WarpResample(positions, src, dst, size, planes, weights, tapOffset);
}

void WarpResample32(PlaneSet<const float, 2> positions, const WarpSource<float>& src, StackView<float> dst,
                    AreaSize size, uint32_t planes, const WindowWeights<float>& weights, int32_t tapOffset) {
  WarpResample(positions, src, dst, size, planes, weights, tapOffset);
}

// The planes to write come from the list of ratios in `params`, not from a count as in
// `WarpResample16`.
void RadialWarp16(const WarpSource<int16_t>& src, StackView<int16_t> dst, const RadialWarpParams& params,
                  const WindowWeights<int16_t>& weights) {
  RadialWarp(src, dst, params, weights);
}

void RadialWarp32(const WarpSource<float>& src, StackView<float> dst, const RadialWarpParams& params,
                  const WindowWeights<float>& weights) {
  RadialWarp(src, dst, params, weights);
}

}  // namespace KERNEL_NAMESPACE

// `RadialWarp32` is not in this list.
KERNEL_FORMS(WarpKernels) {
  KERNEL_FORM(RadialWarp16, kAVX, kAVX2);
  KERNEL_FORM(FillCoordinates32, kAVX2);
  KERNEL_FORM(WarpResample16, kAVX2);
  KERNEL_FORM(WarpResample32, kAVX2);
  KERNEL_FORM(WarpCoordinatesProjective32, kAVX, kAVX2);
  KERNEL_FORM(WarpCoordinatesRadial32, kAVX, kAVX2);
  KERNEL_FORM(WarpCoordinatesScale32, kAVX, kAVX2);
  KERNEL_FORM(RadialWarpCoordinates32, kAVX, kAVX2);
}
