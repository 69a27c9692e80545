#include "kernels/mosaic/bayer.h"

#include <algorithm>

#include "kernels/support/level.h"
#include "kernels/support/scalar.h"
#include "kernels/support/stencil.h"

namespace KERNEL_NAMESPACE {
namespace {

/// The root of the summed squared deviations of five samples.
float Deviation(const float* centre, Index step) {
  float sum = 0;
  Unrolled<5>([&](Index k) { sum += centre[(k - 2) * step]; });
  float squares = 0;
  Unrolled<5>([&](Index k) { squares += Square(centre[(k - 2) * step] - 0.2f * sum); });
  return std::sqrt(squares);
}

/// An arctangent in degrees: 0 where only `other` varies or neither does, 90 where only `variation` does.
float EdgeAngle(float variation, float other) {
  const float larger = Max(variation, other);
  const float ratio = Min(variation, other) / larger;
  const float angle = ratio * (60.970165f - 15.970165f * ratio);
  return larger == 0 ? 0 : variation >= other ? 90 - angle : angle;
}

float AngleFromDeviations(PlaneSet<const float, 2> deviations) {
  float horizontal = 0, vertical = 0;
  Unrolled<5>([&](Index k) {
    horizontal += deviations[0](k - 2, 0);
    vertical += deviations[1](0, k - 2);
  });
  return EdgeAngle(horizontal, vertical);
}

float AngleFromGradients(const BayerGradients<const float>& g, Index y, Index x) {
  float horizontal = 0, vertical = 0;
  Unrolled<4>([&](Index k) {
    horizontal += g.fHorizontal(y + 2 * k - 3, x);
    vertical += g.fVertical(y, x + 2 * k - 3);
  });
  Unrolled<3>([&](Index k) {
    horizontal += g.fHorizontal(y + 2 * k - 2, x - 1) + g.fRight(y + 2 * k - 2, x + 1);
    vertical += g.fVertical(y - 1, x + 2 * k - 2) + g.fDown(y + 1, x + 2 * k - 2);
  });
  return EdgeAngle(horizontal, vertical);
}

/// The mean of the two adjacent greens, corrected by the curvature of the sample's own colour.
float GreenAlong(const float* c, Index step) {
  return Clamp01NanHigh(0.5f * (c[-step] + c[step] + 0.25f * (2 * c[0] - c[-2 * step] - c[2 * step])));
}

/// The share of the vertical estimate. An angle near an axis decides alone, that of the gradients first.
class VerticalShare {
 public:
  explicit VerticalShare(const BayerDirectionParams& params)
      : fThreshold(params.fThreshold),
        fScale(params.fScale),
        fSlope(params.fMid > 0 ? 0.5f / Min(params.fMid, 0.5f) : 0) {}

  float operator()(float gradientAngle, float deviationAngle) const {
    const float ramp = Clamp01NanHigh(((gradientAngle + deviationAngle) * 0.5f - fThreshold) * fScale);
    // Each end of the ramp supplies one half. Without a slope the second half is always there.
    const float blend = Min(ramp * fSlope, 0.5f) + Max(0.5f + (ramp - 1) * fSlope, 0.0f);
    return Decide(gradientAngle, Decide(deviationAngle, blend));
  }

 private:
  float Decide(float angle, float otherwise) const {
    return angle < fThreshold ? 0 : angle > 90 - fThreshold ? 1 : otherwise;
  }

  float fThreshold, fScale, fSlope;
};

/// Moves an estimate toward the known colour plus the mean difference of the four neighbours, trusting each by how
/// smooth both colours are in its direction.
float Refined(PlaneView<const float> known, PlaneView<const float> estimate, float weight, BayerRefineLimits limits) {
  static constexpr Offset kDirections[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  constexpr float kOneLevel = 1.0f / kMaxLevel;
  float sum = 0, total = 0;
  Unrolled<4>([&](Index k) {
    const auto [dy, dx] = kDirections[k];
    const float trust =
        1 / (std::abs(known(0, 0) - known(2 * dy, 2 * dx)) +
             std::abs(estimate(-std::abs(dy), -std::abs(dx)) - estimate(std::abs(dy), std::abs(dx))) + kOneLevel);
    sum += trust * (estimate(dy, dx) - known(dy, dx));
    total += trust;
  });
  const float old = estimate(0, 0);
  const float target = ClampNanHigh(known(0, 0) + sum / total, old - limits.fBelow, old + limits.fAbove);
  const float refined = Clamp01NanHigh(Lerp(old, target, weight));
  return weight != 0 ? refined : old;
}

/// Refines the last two planes of a row at every second column, guided by the first, and copies the rest. The columns
/// go in pairs of a site and its neighbour, so that a pair's loads and stores are whole vectors of adjacent samples.
template <typename WeightAt>
void RefineRow(PlaneSet<const float, 3> src, PlaneSet<float, 3> dst, Index cols, Index first, BayerRefineLimits limits,
               WeightAt weightAt) {
  std::copy_n(src.fData[0], cols, dst.fData[0]);
  int32_t weighted = 0;
  ForEverySecondColumn(cols, first, [&](Index x) { weighted += weightAt(x) != 0; });
  if (weighted == 0) {
    for (size_t k = 1; k < 3; ++k) std::copy_n(src.fData[k], cols, dst.fData[k]);
    return;
  }
  ForEverySecondColumnAndBetween(
      cols, first,
      [=](Index x) {
        const auto around = src.At(0, x);
        const float weight = weightAt(x);
        dst[1](0, x) = Refined(around[0], around[1], weight, limits);
        dst[2](0, x) = Refined(around[0], around[2], weight, limits);
      },
      [=](Index x) {
        dst[1](0, x) = src[1](0, x);
        dst[2](0, x) = src[2](0, x);
      });
}

template <typename T, size_t kPlanes>
PlaneSet<T, kPlanes> Exchanged(PlaneSet<T, kPlanes> planes, size_t a, size_t b) {
  std::swap(planes.fData[a], planes.fData[b]);
  return planes;
}

}  // namespace

void BayerGradients32(PlaneView<const float> cfa, const BayerGradients<float>& gradients, PlaneSet<float, 2> laplacians,
                      AreaSize size) {
  // Working on every sample is faster than picking out the green ones.
  ForEachPixel(size, [=](Index y, Index x) {
    const auto c = cfa.At(y, x);
    const float centre = c(0, 0);
    const float right = std::abs(centre - c(0, 2));
    const float down = std::abs(centre - c(2, 0));
    gradients.fRight(y, x) = right;
    gradients.fHorizontal(y, x) = right + std::abs(centre - c(0, -2));
    gradients.fDown(y, x) = down;
    gradients.fVertical(y, x) = down + std::abs(centre - c(-2, 0));
    laplacians.Store(y, x, {std::abs(c(0, -1) + c(0, 1) - 2 * centre), std::abs(c(-1, 0) + c(1, 0) - 2 * centre)});
  });
}

void LaplacianDeviation32(PlaneSet<const float, 2> laplacians, PlaneSet<float, 2> deviations, AreaSize size) {
  ForEachPixel(size, [=](Index y, Index x) {
    deviations.Store(y, x, {Deviation(&laplacians[0](y, x), 1), Deviation(&laplacians[1](y, x), laplacians.fRowStep)});
  });
}

void BayerDirectionalGreen32(PlaneView<const float> cfa, const BayerGradients<const float>& gradients,
                             PlaneSet<const float, 2> deviations, PlaneView<float> green, PlaneView<float> weight,
                             AreaSize size, bool firstIsGreen, const BayerDirectionParams& params) {
  const VerticalShare shareOf(params);
  const float amplitude = params.fAmplitude;
  for (Index y = 0; y < size.fRows; ++y) {
    ForEverySecondColumnAndBetween(
        size.fCols, FirstSite(y, !firstIsGreen),
        [=](Index x) {
          const float share = shareOf(AngleFromGradients(gradients, y, x), AngleFromDeviations(deviations.At(y, x)));
          green(y, x) = (1 - share) * GreenAlong(&cfa(y, x), 1) + share * GreenAlong(&cfa(y, x), cfa.fRowStep);
          weight(y, x) = Min(2 * (1 - std::abs(2 * share - 1)), 1.0f) * amplitude;
        },
        [=](Index x) {
          green(y, x) = cfa(y, x);
          weight(y, x) = 0;
        });
  }
}

void BayerRedBlueFromGreen32(PlaneView<const float> cfa, PlaneView<const float> green, PlaneSet<float, 2> dst,
                             AreaSize size, bool firstIsGreen) {
  for (Index y = 0; y < size.fRows; ++y, dst = Exchanged(dst, 0, 1)) {
    // Both kinds of site are worked out for every sample, which keeps all reads and writes contiguous.
    ForEachColumn(size.fCols, [=, greenParity = static_cast<int32_t>(FirstSite(y, firstIsGreen))](Index x) {
      const auto d = [=](Index dy, Index dx) { return cfa(y + dy, x + dx) - green(y + dy, x + dx); };
      const float sensed = cfa(y, x);
      const float horizontal = Clamp01NanHigh(green(y, x) + 0.5f * (d(0, -1) + d(0, 1)));
      const float vertical = 0.5f * (d(-1, 0) + d(1, 0));
      const float diagonal = 0.25f * SumOfDiagonals(d);
      const bool isGreen = (static_cast<int32_t>(x) & 1) == greenParity;
      dst.Store(y, x, {isGreen ? horizontal : sensed, Clamp01NanHigh(green(y, x) + (isGreen ? vertical : diagonal))});
    });
  }
}

void BayerRefineAtColorSites32(PlaneSet<const float, 3> src, PlaneView<const float> weight, PlaneSet<float, 3> dst,
                               AreaSize size, bool firstIsGreen, BayerRefineLimits limits) {
  for (Index y = 0; y < size.fRows; ++y, src = Exchanged(src, 0, 2), dst = Exchanged(dst, 0, 2)) {
    RefineRow(src.At(y, 0), dst.At(y, 0), size.fCols, FirstSite(y, !firstIsGreen), limits,
              [=](Index x) { return weight(y, x); });
  }
}

void BayerRefineAtGreenSites32(PlaneSet<const float, 3> src, PlaneView<const float> weight, PlaneSet<float, 3> dst,
                               AreaSize size, bool firstIsGreen, BayerRefineLimits limits) {
  for (Index y = 0; y < size.fRows; ++y) {
    RefineRow(Exchanged(src, 0, 1).At(y, 0), Exchanged(dst, 0, 1).At(y, 0), size.fCols, FirstSite(y, firstIsGreen),
              limits, [=](Index x) { return 0.25f * SumOfCross(weight.At(y, x)); });
  }
}

}  // namespace KERNEL_NAMESPACE

KERNEL_FORMS(BayerKernels) {
  KERNEL_FORM(BayerGradients32, kAVX, kAVX2);
  KERNEL_FORM(LaplacianDeviation32, kAVX, kAVX2);
  KERNEL_FORM(BayerDirectionalGreen32, kAVX, kAVX2);
  KERNEL_FORM(BayerRedBlueFromGreen32, kAVX2);
  KERNEL_FORM(BayerRefineAtColorSites32, kAVX, kAVX2);
  KERNEL_FORM(BayerRefineAtGreenSites32, kAVX, kAVX2);
}
