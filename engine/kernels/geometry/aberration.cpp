#include "kernels/geometry/aberration.h"

#include "kernels/support/float4.h"
#include "kernels/support/level.h"
#include "kernels/support/loops.h"
#include "kernels/support/scalar.h"

namespace KERNEL_NAMESPACE {
namespace {

constexpr size_t kReference = 1;

template <size_t kColors>
void Accumulate(const AberrationRow<kColors>& row, const AberrationLimits& limits, std::span<AberrationSums> sums) {
  constexpr size_t kSets = 2 * (kColors - 1);
  std::array<Float4, kSets> shifts{}, weights{};

  for (Index x = 0; x < row.fCount; ++x) {
    const auto steps = static_cast<float>(x);
    std::array<float, kColors> colors;
    bool usable = true;
    Unrolled<kColors>([&](Index k) {
      colors[k] = row.fOffsets[k] + row.fOffsetSteps[k] * steps + row.fColors[k][x];
      usable &= colors[k] >= limits.fLow && colors[k] <= limits.fHigh;
    });
    if (!usable) continue;

    const Float4 basis = LoadFloat4(row.fBasis.data()) + LoadFloat4(row.fBasisSteps.data()) * steps;
    const float radius = std::sqrt(Square(row.fX - steps) + Square(row.fY));
    const std::array outward{(row.fX - steps) / radius, row.fY / radius};
    Unrolled<kColors - 1>([&](size_t compared) {
      const float slope = outward[0] * row.fGradientsX[compared][x] + outward[1] * row.fGradientsY[compared][x];
      const float safeSlope = slope < 0 ? Min(slope, -limits.fMinGradient) : Max(slope, limits.fMinGradient);
      const float shift = (colors[kReference] - colors[compared < kReference ? compared : compared + 1]) / safeSlope;
      Unrolled<2>([&](Index axis) {
        const float component = shift * outward[axis];
        if (!(Square(component) < limits.fMaxSquaredShift)) return;
        const float weight = Square(row.fWeights[axis][x]);
        shifts[2 * compared + axis] += weight * component * basis;
        weights[2 * compared + axis] += weight * basis;
      });
    });
  }

  for (size_t set = 0; set < kSets; ++set) {
    for (size_t j = 0; j < 4; ++j) {
      sums[set].fShifts[j] += shifts[set][j];
      sums[set].fWeights[j] += weights[set][j];
    }
  }
}

}  // namespace

void StudyCAAccumulate3(const AberrationRow<3>& row, const AberrationLimits& limits,
                        std::span<AberrationSums, 4> sums) {
  Accumulate(row, limits, sums);
}

void StudyCAAccumulate4(const AberrationRow<4>& row, const AberrationLimits& limits,
                        std::span<AberrationSums, 6> sums) {
  Accumulate(row, limits, sums);
}

}  // namespace KERNEL_NAMESPACE
