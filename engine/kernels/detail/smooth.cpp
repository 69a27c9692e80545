/*
 * Smooths float planes with means whose weights fall as a neighbour differs from the centre, so
 * that edges survive. One family runs along lines: PairMeans gathers weighted sums for a run of
 * samples, one offset at a time, and divides at the end, smoothing planes 1 and 2 with plane 0 as
 * a guide. The other works on the eight neighbours of a sample: they are loaded, optionally freed
 * of their slope, and averaged by WeightedMean. Both read beyond the area being smoothed, so the
 * source needs valid samples around it.
 */
#include "kernels/detail/smooth.h"

#include "kernels/support/level.h"
#include "kernels/support/loops.h"
#include "kernels/support/range_weight.h"

namespace KERNEL_NAMESPACE {
namespace {

/// The weighted means of two planes along a run, to which neighbours are added one offset at a time.
class PairMeans {
 public:
  /// The samples themselves start with the given weight.
  PairMeans(PlaneSet<const float, 3> run, Index count, float centreWeight) : fRun(run), fCount(count) {
    // Sets just the first `count` places of the sums, so the count must not exceed the length of a
    // Run. The centre weight keeps the later division away from 0.
    ForEachColumn(count, [=, this](Index x) {
      Unrolled<2>([&](Index k) {
        fSums[k][x] = centreWeight * run[k + 1](0, x);
        fWeights[k][x] = centreWeight;
      });
    });
  }

  /// Adds the neighbours `offset` samples away on both sides. `weigh(squared differences)` gives one weight, or two.
  /// A neighbour without weight adds nothing, so that one that is infinite spoils no other place.
  template <typename Weigh>
  void AddPair(Index offset, Weigh weigh) {
    // Reads from `offset` before the run to `offset` past its end. An offset built from the row
    // step reaches other rows with the same code.
    ForEachColumn(fCount, [=, this, run = fRun](Index x) {
      const Rgb centre = run.Load(0, x);
      Unrolled<2>([&](Index side) {
        const Rgb other = run.Load(0, side ? x + offset : x - offset);
        const auto weights =
            weigh(Rgb{Square(other[0] - centre[0]), Square(other[1] - centre[1]), Square(other[2] - centre[2])});
        // With a single weight, front and back are the same element, and it serves both planes.
        fSums[0][x] += weights.front() > 0 ? weights.front() * other[1] : 0.0f;
        fSums[1][x] += weights.back() > 0 ? weights.back() * other[2] : 0.0f;
        // A single weight is added to the first total alone; the second then stays at the centre
        // weight and must not be used as a divisor.
        Unrolled<weights.size()>([&](Index k) { fWeights[k][x] += weights[k]; });
      });
    });
  }

  /// Stores `divide(sum, weight)`; `kWeights` tells how many weights `AddPair` was given.
  template <Index kWeights, typename Divide>
  void Store(PlaneSet<float, 2> dst, Divide divide) const {
    ForEachColumn(fCount, [=, this](Index x) {
      // Picks the total for the second plane: the shared one for kWeights 1, its own for 2. Giving
      // 2 after single weights would divide by the centre weight alone.
      dst.Store(0, x, {divide(fSums[0][x], fWeights[0][x]), divide(fSums[1][x], fWeights[kWeights - 1][x])});
    });
  }

 private:
  // Starts at the first sample of the run, so column 0 here is the run's left end.
  PlaneSet<const float, 3> fRun;
  Index fCount;
  std::array<Run<float>, 2> fSums, fWeights;
};

// Needs no test for 0, since the centre starts with weight 1 and the weights added are not
// negative.
constexpr auto kDivide = [](float sum, float weight) { return sum / weight; };

// The scaled squares of all three planes are added to 1 before clamping, so a difference in one
// plane lowers the weight for both outputs. A scaled sum of -0.5 gives 0.5 cubed, 0.125, and -1 or
// less gives nothing.
auto SharedWeight(const Rgb& coefficients, float tightening) {
  const Rgb scaled = EachChannel(coefficients, [=](float c) { return c * tightening * kRangeFalloff; });
  return [=](const Rgb& squares) {
    return std::array{
        Power<3>(Clamp01NanHigh(squares[2] * scaled[2] + squares[1] * scaled[1] + squares[0] * scaled[0] + 1))};
  };
}

void GuidedBilateral(PlaneSet<const float, 3> src, PlaneSet<float, 2> dst, AreaSize size,
                     const RangeSmoothParams& params, float spatialCoefficient, Index step) {
  // The same curve serves for distance and for differences: it is 1 at a square of 0 and is cut
  // off at 0.
  const auto weight = [](float coefficient, float square) {
    return Power<3>(Max(1 + kRangeFalloff * coefficient * square, 0.0f));
  };
  ForEachRun(size, [&](Index y, Index left, Index count) {
    PairMeans means(src.At(y, left), count, 1);
    for (Index distance = 1; distance <= params.fRadius; ++distance) {
      const float spatial = weight(spatialCoefficient, static_cast<float>(distance * distance));
      // The curve that has reached 0 stays there for larger distances, so the rest of the radius
      // can add nothing.
      if (spatial == 0) break;
      means.AddPair(distance * step, [=, c = params.fCoefficients](const Rgb& squares) {
        // The guide and the distance act on both planes, but each plane adds a weight for its own
        // difference. An edge in one therefore doesn't stop the smoothing of the other.
        const float shared = weight(c[0], squares[0]) * spatial;
        return std::array{weight(c[1], squares[1]) * shared, weight(c[2], squares[2]) * shared};
      });
    }
    means.Store<2>(dst.At(y, left), kDivide);
  });
}

void RangeWeightedSmooth(PlaneSet<const float, 3> src, PlaneSet<float, 2> dst, AreaSize size,
                         const RangeSmoothParams& params, SpatialTightening spatial, Index step) {
  ForEachRun(size, [&](Index y, Index left, Index count) {
    PairMeans means(src.At(y, left), count, 1);
    for (Index distance = 1; distance <= params.fRadius; ++distance) {
      // Distance has no weight of its own here; it changes how strictly differences are judged. A
      // base of 0.5 and a slope of 0.1 give 0.55 at distance 1 and 0.7 at distance 2.
      const float tightening = Lerp(spatial.fBase, 1, static_cast<float>(distance * distance) * spatial.fSlope);
      means.AddPair(distance * step, SharedWeight(params.fCoefficients, tightening));
    }
    means.Store<1>(dst.At(y, left), kDivide);
  });
}

// Falls from 1 at no difference to 0 where the difference times the scale reaches 1. At a scale of
// 10, a difference of 0.05 gives 0.75 cubed, 0.42. A scale of 0 weighs everything equally.
float Biweight(float difference, float scale) { return Power<3>(Max(1 - Square(difference * scale), 0.0f)); }

/// Eight estimates of a sample, from the places of `kEightNeighbours`.
using Neighbours = std::array<float, 8>;

/// `place(offset)` tells where in the plane a neighbour of the 3 x 3 block lies.
template <typename Place>
Neighbours LoadNeighbours(PlaneView<const float> centre, Place place) {
  // The view must start at the sample itself, because the offsets go to negative rows and columns
  // too.
  Neighbours values;
  Unrolled<8>([&](Index k) {
    const Offset at = place(kEightNeighbours[k]);
    values[k] = centre(at.fRow, at.fCol);
  });
  return values;
}

constexpr auto kAdjacent = [](Offset at) { return at; };

// Fits a slope in each direction from the two opposite sides, three differences over two steps
// each, hence the sixth, and moves the neighbours to the level they would have at the centre. A
// ramp of -1, 0, 1 becomes 0 throughout, so an even gradient isn't mistaken for an edge.
Neighbours WithoutSlope(Neighbours n) {
  const float upward = (n[1] + n[0] + n[2] - (n[6] + n[5] + n[7])) * (1.0f / 6);
  const float leftward = (n[3] + n[0] + n[5] - (n[4] + n[2] + n[7])) * (1.0f / 6);
  Unrolled<8>([&](Index k) {
    const Offset at = kEightNeighbours[k];
    // The tests matter when a slope is infinite: 0 times infinity would turn the places it doesn't
    // concern into NaN.
    if (at.fRow != 0) n[k] += at.fRow * upward;
    if (at.fCol != 0) n[k] += at.fCol * leftward;
  });
  return n;
}

/// The centre has weight 1, and the neighbour k `weightOf(k)`. A neighbour without weight adds nothing, so that one
/// that is infinite or not a number spoils only its own place.
template <typename WeightOf>
float WeightedMean(float centre, const Neighbours& neighbours, WeightOf weightOf) {
  float sum = centre;
  // Starting at 1 means that when no neighbour gets weight, the centre comes back unchanged.
  float total = 1;
  Unrolled<8>([&](Index k) {
    const float weight = weightOf(k);
    sum += weight > 0 ? weight * neighbours[k] : 0.0f;
    total += weight;
  });
  return sum / total;
}

float Smooth(float centre, const Neighbours& neighbours, BiweightParams params) {
  // Compares the estimates as passed in, so where the slope was removed, the weights see what is
  // left after that.
  const auto weightOf = [&](Index k) { return Biweight(neighbours[k] - centre, params.fScale); };
  return Lerp(centre, WeightedMean(centre, neighbours, weightOf), params.fStrength);
}

}  // namespace

void GuidedBilateralRows32(PlaneSet<const float, 3> src, PlaneSet<float, 2> dst, AreaSize size,
                           const RangeSmoothParams& params, float spatialCoefficient) {
  GuidedBilateral(src, dst, size, params, spatialCoefficient, 1);
}

void GuidedBilateralColumns32(PlaneSet<const float, 3> src, PlaneSet<float, 2> dst, AreaSize size,
                              const RangeSmoothParams& params, float spatialCoefficient) {
  // Stepping by a whole row turns the same loop into the vertical pass.
  GuidedBilateral(src, dst, size, params, spatialCoefficient, src.fRowStep);
}

void RangeWeightedSmoothRows32(PlaneSet<const float, 3> src, PlaneSet<float, 2> dst, AreaSize size,
                               const RangeSmoothParams& params, SpatialTightening spatial) {
  RangeWeightedSmooth(src, dst, size, params, spatial, 1);
}

void RangeWeightedSmoothColumns32(PlaneSet<const float, 3> src, PlaneSet<float, 2> dst, AreaSize size,
                                  const RangeSmoothParams& params, SpatialTightening spatial) {
  RangeWeightedSmooth(src, dst, size, params, spatial, src.fRowStep);
}

void StarRangeSmooth32(PlaneSet<const float, 3> src, PlaneSet<float, 2> dst, AreaSize size,
                       const RangeSmoothParams& params) {
  constexpr float kBias = 1.0f / 32768;
  // Right, down and the two diagonals; AddPair takes both sides of a line, which makes eight
  // directions. A radius of 2 reads 16 neighbours.
  const std::array<Index, 4> lines{1, src.fRowStep, src.fRowStep + 1, src.fRowStep - 1};
  ForEachRun(size, [&](Index y, Index left, Index count) {
    // The centre counts once for each line, with weight 4 in all.
    PairMeans means(src.At(y, left), count, lines.size());
    for (const Index step : lines) {
      for (Index distance = 1; distance <= params.fRadius; ++distance) {
        // A tightening of 1 at all distances: near and far neighbours are judged alike.
        means.AddPair(distance * step, SharedWeight(params.fCoefficients, 1));
      }
    }
    // The bias on both sums pulls the mean very slightly toward 1: a sum of 0 over a weight of 4
    // gives about 0.000008.
    means.Store<1>(dst.At(y, left),
                   [](float sum, float weight) { return Clamp01NanHigh((sum + kBias) / (weight + kBias)); });
  });
}

void BiweightSmooth32(PlaneView<const float> src, float* dst, uint32_t count, BiweightParams params) {
  // Later columns still read their left neighbours from the source, so `dst` must not be the row
  // being read.
  ForEachColumn(count, [=](Index x) { dst[x] = Smooth(src(0, x), LoadNeighbours(src.At(0, x), kAdjacent), params); });
}

void GuidedBiweightChroma32(PlaneSet<const float, 3> src, std::array<float*, 2> dst, uint32_t count,
                            std::array<float, 3> scales) {
  ForEachColumn(count, [=](Index x) {
    const Rgb centre = src.Load(0, x);
    const Neighbours guide = LoadNeighbours(src[0].At(0, x), kAdjacent);
    const auto smooth = [&](Index plane) {
      const Neighbours own = LoadNeighbours(src[plane].At(0, x), kAdjacent);
      return WeightedMean(centre[plane], own, [&](Index k) {
        // A neighbour must resemble the centre in the guide and in its own plane; either factor at
        // 0 excludes it.
        return Biweight(guide[k] - centre[0], scales[0]) * Biweight(own[k] - centre[plane], scales[plane]);
      });
    };
    const float first = smooth(1), second = smooth(2);
    dst[0][x] = first;
    dst[1][x] = second;
  });
}

void PlaneFitRangeFilter32(PlaneView<const float> src, float* dst, uint32_t count, BiweightParams params) {
  ForEachColumn(count, [=](Index x) {
    // Removing the slope first lets the smoothing act on a gradient without taking its steps for
    // detail. The centre takes no part in the fit.
    dst[x] = Smooth(src(0, x), WithoutSlope(LoadNeighbours(src.At(0, x), kAdjacent)), params);
  });
}

void PlaneFitRangeFilterMosaic32(PlaneView<const float> src, float* dst, uint32_t count, BiweightParams params,
                                 bool firstIsGreen) {
  // Runs over every second column from `first`. The slope is still fitted on the 3 x 3 positions,
  // since `place` changes where a sample is read and not its role in the block.
  const auto filter = [=](Index first, auto place) {
    ForEverySecondColumn(count, first, [=](Index x) {
      // Clamped to 0 to 1, unlike the filter for full planes above.
      dst[x] = Clamp01NanHigh(Smooth(src(0, x), WithoutSlope(LoadNeighbours(src.At(0, x), place)), params));
    });
  };
  // Green samples form the block turned by 45 degrees, the others one of twice the size.
  filter(!firstIsGreen, [](Offset at) { return Offset{at.fRow - at.fCol, at.fRow + at.fCol}; });
  // Doubled offsets land on samples of the same colour, two rows or columns away, so this needs a
  // margin of two samples on every side. The turned block reaches as far: its corner (-1, 1) is
  // read at (-2, 0).
  filter(firstIsGreen, [](Offset at) { return Offset{2 * at.fRow, 2 * at.fCol}; });
}

}  // namespace KERNEL_NAMESPACE

KERNEL_FORMS(SmoothKernels) {
  KERNEL_FORM(BiweightSmooth32, kAVX, kAVX2);
  KERNEL_FORM(GuidedBiweightChroma32, kAVX, kAVX2);
  KERNEL_FORM(PlaneFitRangeFilter32, kAVX, kAVX2);
  KERNEL_FORM(PlaneFitRangeFilterMosaic32, kAVX, kAVX2);
  KERNEL_FORM(GuidedBilateralRows32, kAVX, kAVX2);
  KERNEL_FORM(GuidedBilateralColumns32, kAVX, kAVX2);
  KERNEL_FORM(RangeWeightedSmoothRows32, kAVX, kAVX2);
  KERNEL_FORM(RangeWeightedSmoothColumns32, kAVX, kAVX2);
  KERNEL_FORM(StarRangeSmooth32, kAVX, kAVX2);
}
