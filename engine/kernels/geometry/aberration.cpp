#include "kernels/geometry/aberration.h"

#include "kernels/support/level.h"
#include "kernels/support/loops.h"
#include "kernels/support/scalar.h"

namespace KERNEL_NAMESPACE {
namespace {

constexpr size_t kReference = 1;

/// Lane l of a row's sums takes its columns l, l + kLanes, and so on, and the lanes are added in their order at the
/// row's end: every form then gives the same sums, however wide its vectors.
constexpr Index kLanes = 8;

/// The pixels whose terms are worked out at once: two sets of lanes where the vectors hold sixteen floats. Each pixel's
/// terms are its own, so they come out the same however many are worked out together.
constexpr Index kTermLanes = KERNEL_LEVEL >= 4 ? 2 * kLanes : kLanes;

constexpr auto kLaneSteps = [] {
  std::array<float, kTermLanes> steps{};
  for (Index lane = 0; lane < kTermLanes; ++lane) steps[size_t(lane)] = static_cast<float>(lane);
  return steps;
}();

template <size_t kColors>
struct LaneSums {
  static constexpr size_t kSets = 2 * (kColors - 1);
  float fShifts[kSets][4][kLanes] = {};
  float fWeights[kSets][4][kLanes] = {};
};

/// A row is taken a chunk of pixels at a time: their products first, then the sums set by set, so that each set's
/// sums stay in registers over the whole chunk.
constexpr Index kChunkGroups = 32;
constexpr Index kChunk = kChunkGroups * kLanes;

template <size_t kColors>
struct ChunkTerms {
  static constexpr size_t kSets = 2 * (kColors - 1);
  float fContributions[kSets][kChunk];
  float fWeights[kSets][kChunk];
  float fBasis[4][kChunk];
};

/// The terms of the `count` pixels from `start` on, at most kTermLanes, at `at` in the chunk. Lanes beyond `count` add
/// -0, which leaves every sum as it is.
template <size_t kColors>
[[gnu::always_inline]] inline void TermsOfLanes(const AberrationRow<kColors>& row, const AberrationLimits& limits,
                                                Index start, Index count, ChunkTerms<kColors>& terms, Index at) {
  constexpr size_t kSets = LaneSums<kColors>::kSets;
  // The samples first, each row's in a loop of its own, so that the loop after them reads only values of its own.
  // Lanes beyond `count` take zeros: they are worked out like the others, a whole vector at once, and then dropped.
  float colors[kColors][kTermLanes], slopesX[kColors - 1][kTermLanes], slopesY[kColors - 1][kTermLanes],
      gradients[2][kTermLanes];
  const auto take = [&](const float* from, float* to) {
    INDEPENDENT_COLUMNS
    for (Index lane = 0; lane < count; ++lane) to[lane] = from[start + lane];
    for (Index lane = count; lane < kTermLanes; ++lane) to[lane] = 0;
  };
  for (size_t k = 0; k < kColors; ++k) take(row.fColors[k], colors[k]);
  for (size_t k = 0; k + 1 < kColors; ++k) {
    take(row.fGradientsX[k], slopesX[k]);
    take(row.fGradientsY[k], slopesY[k]);
  }
  for (size_t axis = 0; axis < 2; ++axis) take(row.fWeights[axis], gradients[axis]);

  const std::array<float, kColors> offsets = row.fOffsets, offsetSteps = row.fOffsetSteps;
  const std::array<float, 4> basisStart = row.fBasis, basisSteps = row.fBasisSteps;
  const float centreX = row.fX, centreY = row.fY;
  const float low = limits.fLow, high = limits.fHigh, maxShift = limits.fMaxSquaredShift;
  const float minGradient = limits.fMinGradient;
  float contributions[kSets][kTermLanes], weights[kSets][kTermLanes], basis[4][kTermLanes];
  // The columns' numbers as floats, exactly, without the conversion of 64-bit integers that vectors lack below
  // AVX-512.
  const auto first = static_cast<float>(start);
  INDEPENDENT_COLUMNS
  for (Index lane = 0; lane < kTermLanes; ++lane) {
    const float steps = first + kLaneSteps[lane];
    std::array<float, kColors> lifted;
    // 1 while every colour lies within the limits; a float, since lanes of bytes would make the loop's vectors longer
    // than its lanes.
    float usable = 1;
    Unrolled<kColors>([&](Index k) {
      lifted[k] = offsets[k] + offsetSteps[k] * steps + colors[k][lane];
      usable = lifted[k] >= low && lifted[k] <= high ? usable : 0.0f;
    });
    Unrolled<4>([&](Index k) { basis[k][lane] = basisStart[k] + basisSteps[k] * steps; });
    const float radius = std::sqrt(Square(centreX - steps) + Square(centreY));
    const std::array outward{(centreX - steps) / radius, centreY / radius};
    Unrolled<kColors - 1>([&](size_t compared) {
      const float slope = outward[0] * slopesX[compared][lane] + outward[1] * slopesY[compared][lane];
      // The slope kept at least minGradient away from 0 on its own side, a NaN taking minGradient.
      const float safeSlope = std::abs(slope) > minGradient ? slope : (slope < 0 ? -minGradient : minGradient);
      const float shift = (lifted[kReference] - lifted[compared < kReference ? compared : compared + 1]) / safeSlope;
      Unrolled<2>([&](Index axis) {
        const float component = shift * outward[axis];
        const float counts = Square(component) < maxShift ? usable : 0.0f;
        const float weight = Square(gradients[axis][lane]);
        contributions[2 * compared + axis][lane] = counts != 0 ? weight * component : 0.0f;
        weights[2 * compared + axis][lane] = counts != 0 ? weight : 0.0f;
      });
    });
  }
  for (size_t set = 0; set < kSets; ++set) {
    for (Index lane = count; lane < kTermLanes; ++lane) {
      contributions[set][lane] = -0.0f;
      weights[set][lane] = -0.0f;
    }
  }
  for (size_t k = 0; k < 4; ++k) {
    for (Index lane = count; lane < kTermLanes; ++lane) basis[k][lane] = 0.0f;
  }
  for (size_t set = 0; set < kSets; ++set) {
    for (Index lane = 0; lane < kTermLanes; ++lane) {
      terms.fContributions[set][at + lane] = contributions[set][lane];
      terms.fWeights[set][at + lane] = weights[set][lane];
    }
  }
  for (size_t k = 0; k < 4; ++k) {
    for (Index lane = 0; lane < kTermLanes; ++lane) terms.fBasis[k][at + lane] = basis[k][lane];
  }
}

/// Adds the first `groups` groups of the chunk's terms to the lanes, in the order of their columns.
template <size_t kColors>
void AddChunk(const ChunkTerms<kColors>& terms, Index groups, LaneSums<kColors>& lanes) {
  for (size_t set = 0; set < LaneSums<kColors>::kSets; ++set) {
    float shifts[4][kLanes], weights[4][kLanes];
    for (size_t k = 0; k < 4; ++k) {
      for (Index lane = 0; lane < kLanes; ++lane) {
        shifts[k][lane] = lanes.fShifts[set][k][lane];
        weights[k][lane] = lanes.fWeights[set][k][lane];
      }
    }
    for (Index group = 0; group < groups; ++group) {
      const float* const contribution = &terms.fContributions[set][group * kLanes];
      const float* const weight = &terms.fWeights[set][group * kLanes];
      for (size_t k = 0; k < 4; ++k) {
        const float* const basis = &terms.fBasis[k][group * kLanes];
        // Kept a loop, so that it becomes one vector of lanes rather than being unrolled into single floats.
        _Pragma("GCC unroll 1") for (Index lane = 0; lane < kLanes; ++lane) {
          shifts[k][lane] += contribution[lane] * basis[lane];
          weights[k][lane] += weight[lane] * basis[lane];
        }
      }
    }
    for (size_t k = 0; k < 4; ++k) {
      for (Index lane = 0; lane < kLanes; ++lane) {
        lanes.fShifts[set][k][lane] = shifts[k][lane];
        lanes.fWeights[set][k][lane] = weights[k][lane];
      }
    }
  }
}

template <size_t kColors>
void Accumulate(const AberrationRow<kColors>& row, const AberrationLimits& limits, std::span<AberrationSums> sums) {
  LaneSums<kColors> lanes;
  ChunkTerms<kColors> terms;
  const Index count = row.fCount;
  for (Index chunk = 0; chunk < count; chunk += kChunk) {
    const Index inChunk = Min(kChunk, count - chunk);
    const Index whole = inChunk - inChunk % kTermLanes;
    for (Index at = 0; at < whole; at += kTermLanes) TermsOfLanes(row, limits, chunk + at, kTermLanes, terms, at);
    if (whole < inChunk) TermsOfLanes(row, limits, chunk + whole, inChunk - whole, terms, whole);
    AddChunk(terms, (inChunk + kLanes - 1) / kLanes, lanes);
  }
  for (size_t set = 0; set < LaneSums<kColors>::kSets; ++set) {
    for (size_t k = 0; k < 4; ++k) {
      float shift = 0, weight = 0;
      for (Index lane = 0; lane < kLanes; ++lane) {
        shift += lanes.fShifts[set][k][lane];
        weight += lanes.fWeights[set][k][lane];
      }
      sums[set].fShifts[k] += shift;
      sums[set].fWeights[k] += weight;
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
  // The grid in values of the loop's own.
  const int32_t rows = grid.fRows, cols = grid.fCols;
  const auto lastRow = float(rows - 1), lastCol = float(cols - 1);
  const float firstV = grid.fFirst.fV, firstH = grid.fFirst.fH, scaleV = grid.fScaleV, scaleH = grid.fScaleH;
  const float top = grid.fTop, bottom = grid.fBottom, left = grid.fLeft, right = grid.fRight;
  const float* const shiftsV = grid.fShiftsV;
  const float* const shiftsH = grid.fShiftsH;
  // The nodes are a few hundred pixels apart, so that a row's positions come in long runs that lie in one cell between
  // four nodes. Each run reads its nodes once and interpolates between them a vector at a time; a block's positions are
  // split into runs by their cells first. Gathering the nodes position by position wherever a block met two
  // cells, a third of the blocks here, took 1.7 times as long. Blocks of 256 took a tenth less time than blocks of 64.
  constexpr Index kBlock = 256;
  float gxs[kBlock], gys[kBlock];
  int32_t cells[kBlock];
  for (Index row = 0; row < size.fRows; ++row) {
    for (Index start = 0; start < size.fCols; start += kBlock) {
      const Index count = Min(kBlock, size.fCols - start);
      float* const v = positions[0].Row(row) + start;
      float* const h = positions[1].Row(row) + start;
      ForEachColumn(count, [&](Index col) {
        const float gx = Max(Min((h[col] - firstH) * scaleH, lastCol), 0.0f);
        const float gy = Max(Min((v[col] - firstV) * scaleV, lastRow), 0.0f);
        gxs[col] = gx;
        gys[col] = gy;
        cells[col] = static_cast<int32_t>(gy) * cols + static_cast<int32_t>(gx);
      });
      for (Index first = 0, end = 0; first < count; first = end) {
        const int32_t cell = cells[first];
        end = first + 1;
        // Eight cells at a time while all are the run's: a branch a cell took a third of the routine's time.
        const auto sameEight = [&](Index from) {
          int32_t differ = 0;
          for (Index k = 0; k < 8; ++k) differ |= cells[from + k] ^ cell;
          return differ == 0;
        };
        while (end + 8 <= count && sameEight(end)) end += 8;
        while (end < count && cells[end] == cell) ++end;
        const int32_t c0 = cell % cols, r0 = cell / cols;
        const int32_t c1 = Min(c0 + 1, cols - 1), r1 = Min(r0 + 1, rows - 1);
        const int32_t upper = r0 * cols, lower = r1 * cols;
        const auto corners = [&](const float* table) {
          return std::array{table[upper + c0], table[upper + c1] - table[upper + c0], table[lower + c0],
                            table[lower + c1] - table[lower + c0]};
        };
        const std::array<float, 4> nodesH = corners(shiftsH), nodesV = corners(shiftsV);
        const auto col0 = static_cast<float>(c0), row0 = static_cast<float>(r0);
        float* const runV = v + first;
        float* const runH = h + first;
        const float* const runX = gxs + first;
        const float* const runY = gys + first;
        ForEachColumn(end - first, [&](Index col) {
          const float fx = runX[col] - col0, fy = runY[col] - row0;
          const auto at = [&](const std::array<float, 4>& nodes) {
            const float a = nodes[0] + nodes[1] * fx;
            const float b = nodes[2] + nodes[3] * fx;
            return a + (b - a) * fy;
          };
          runH[col] = Max(Min(runH[col] + at(nodesH), right), left);
          runV[col] = Max(Min(runV[col] + at(nodesV), bottom), top);
        });
      }
    }
  }
}

}  // namespace KERNEL_NAMESPACE

KERNEL_FORMS(AberrationKernels) {
  KERNEL_FORM(StudyCAAccumulate3, kAVX2, kAVX512);
  KERNEL_FORM(StudyCAAccumulate4, kAVX2);
  KERNEL_FORM(ShiftPositionsByGrid32, kAVX2);
}
