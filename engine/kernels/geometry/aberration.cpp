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

void ShiftPositionsByGrid32(PlaneSet<float, 2> positions, AreaSize size, const ShiftGrid& grid) {
  const auto lastRow = float(grid.fRows - 1), lastCol = float(grid.fCols - 1);
  for (Index row = 0; row < size.fRows; ++row) {
    float* v = positions[0].Row(row);
    float* h = positions[1].Row(row);
    for (Index col = 0; col < size.fCols; ++col) {
      const float gx = Max(Min((h[col] - grid.fFirst.fH) * grid.fScaleH, lastCol), 0.0f);
      const float gy = Max(Min((v[col] - grid.fFirst.fV) * grid.fScaleV, lastRow), 0.0f);
      const auto c0 = static_cast<int32_t>(gx), r0 = static_cast<int32_t>(gy);
      const int32_t c1 = std::min(c0 + 1, grid.fCols - 1), r1 = std::min(r0 + 1, grid.fRows - 1);
      const float fx = gx - static_cast<float>(c0), fy = gy - static_cast<float>(r0);
      const auto at = [&](const float* table) {
        const float* upper = table + r0 * grid.fCols;
        const float* lower = table + r1 * grid.fCols;
        const float a = upper[c0] + (upper[c1] - upper[c0]) * fx;
        const float b = lower[c0] + (lower[c1] - lower[c0]) * fx;
        return a + (b - a) * fy;
      };
      h[col] = Max(Min(h[col] + at(grid.fShiftsH), grid.fRight), grid.fLeft);
      v[col] = Max(Min(v[col] + at(grid.fShiftsV), grid.fBottom), grid.fTop);
    }
  }
}

}  // namespace KERNEL_NAMESPACE
