/*
 * Sends the pixels of a row through a multi-dimensional table and leaves the outputs in the row's
 * first channels. Cells finds the table cell of each pixel and the position within it; RunGrid
 * then picks an interpolation by sample type, number of inputs and colour space, and ForEachOutput
 * applies it to one or four outputs at a time. Outputs overwrite inputs, so whatever the
 * interpolation needs must be in Cells before the first output is stored.
 */
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "color/routines/step_routines.h"
#include "foundation/core/scalar.h"

namespace {

constexpr uint32_t kPixels = HuxRowBuffer::kPixels;
constexpr float kFromSample16 = 1.0f / 65535;

/// Interpolates one output at a time.
struct OneOutput {
  static constexpr uint32_t kLanes = 1;
  using Value = float;

  template <class Sample>
  static float Load(const Sample* node) {
    return *node;
  }
};

/// Interpolates four adjacent outputs at once.
struct FourOutputs {
  // Outputs are taken in groups of four. With three of them the fourth lane reads one sample past
  // the node and writes channel 3, so table and row need room up to the next multiple of four.
  static constexpr uint32_t kLanes = 4;
  using Value [[gnu::vector_size(16)]] = float;

  static Value Load(const uint16_t* node) {
    using Halves [[gnu::vector_size(16)]] = uint64_t;
    using Words [[gnu::vector_size(16)]] = uint16_t;
    using Integers [[gnu::vector_size(16)]] = int32_t;
    const auto words = std::bit_cast<Words>(Halves{LoadLittleEndian<uint64_t>(node), 0});
    // Pairs each 16-bit sample with a zero word above it, which makes four non-negative 32-bit
    // integers that the conversion to float can take.
    const Words widened = __builtin_shufflevector(words, Words{}, 0, 8, 1, 9, 2, 10, 3, 11);
    return __builtin_convertvector(std::bit_cast<Integers>(widened), Value);
  }
  static Value Load(const float* node) { return LoadLittleEndian<Value>(node); }
};

/// The cell of each pixel, and where in it the pixel lies.
struct Cells {
  // Strides grow from the last input to the first, so the last input varies fastest in the table.
  // With 3 outputs and 17 points along each of three inputs they are 3 for input 2, 51 for input 1
  // and 867 for input 0.
  Cells(const HuxRowBuffer& row, uint32_t count, const HuxGridBlock& grid) {
    const bool clamp = grid.fClampInputs;
    std::fill_n(fBases, count, 0);
    uint32_t stride = grid.fShape.fOutputs;
    for (uint32_t input = grid.fShape.fInputs; input-- > 0;) {
      const auto intervals = static_cast<float>(grid.fShape.fPoints[input] - 1);
      for (size_t i = 0; i < count; ++i) {
        const float position = intervals * (clamp ? Clamp01(row[input][i]) : row[input][i]);
        // The cell stops one short of the last point so that it has an upper corner: with 17
        // points, an input of 1 gives cell 15 and fraction 1. Where inputs are not clamped, 1.25
        // gives position 20, cell 15 and fraction 5, which extends the last cell in a straight
        // line.
        const auto cell = static_cast<int32_t>(Clamp(position, 0, intervals - 1));
        fFractions[input][i] = position - static_cast<float>(cell);
        fBases[i] += static_cast<uint32_t>(cell) * stride;
      }
      fStrides[input] = stride;
      stride *= grid.fShape.fPoints[input];
    }
  }

  // Both count samples.
  uint32_t fStrides[kHuxMaxChannels];
  uint32_t fBases[kPixels];
  float fFractions[kHuxMaxChannels][kPixels];
};

/// Sets the outputs to `scale * interpolate(first node of the cell, pixel)`.
template <class Lanes, class Sample, class Interpolate>
void ForEachOutput(HuxRowBuffer& row, uint32_t count, const Sample* table, uint32_t outputs, const Cells& cells,
                   Interpolate interpolate) {
  // Integer samples are interpolated in their own units, and the result is brought to 0..1 once at
  // the end.
  constexpr float kScale = std::is_same_v<Sample, float> ? 1 : kFromSample16;
  float results[kPixels][Lanes::kLanes];
  for (uint32_t output = 0; output < outputs; output += Lanes::kLanes) {
    for (size_t i = 0; i < count; ++i) {
      const typename Lanes::Value value = interpolate(table + cells.fBases[i] + output, i) * kScale;
      std::memcpy(results[i], &value, sizeof value);
    }
    // Results are gathered pixel by pixel and then spread over the channels, which the row stores
    // one after another.
    auto* channels = &row.fSamples[output];
    for (size_t i = 0; i < count; ++i) {
      for (size_t lane = 0; lane < Lanes::kLanes; ++lane) channels[lane][i] = results[i][lane];
    }
  }
}

// Each level of the recursion halves the cell along one input, so three inputs load 8 nodes and
// four load 16.
template <class Lanes, uint32_t kInputs, uint32_t kInput = 0>
[[gnu::always_inline]] inline typename Lanes::Value Multilinear(const uint16_t* node, const Cells& cells, size_t i) {
  if constexpr (kInput == kInputs) {
    return Lanes::Load(node);
  } else {
    const auto low = Multilinear<Lanes, kInputs, kInput + 1>(node, cells, i);
    const auto high = Multilinear<Lanes, kInputs, kInput + 1>(node + cells.fStrides[kInput], cells, i);
    return low + (high - low) * cells.fFractions[kInput][i];
  }
}

/// The path through a cube from its first corner to its last that takes the inputs in order of falling fractions.
struct Tetrahedra {
  Tetrahedra(const Cells& cells, uint32_t count) : fLast(cells.fStrides[0] + cells.fStrides[1] + cells.fStrides[2]) {
    const uint32_t s0 = cells.fStrides[0], s1 = cells.fStrides[1], s2 = cells.fStrides[2], last = fLast;
    // Sorting the fractions gives the path. For 0.2, 0.7 and 0.5 it steps along input 1, then 2,
    // then 0; the corners are 0, s1, s1 + s2 and the last, with weights 0.3, 0.2, 0.3 and 0.2. The
    // weights add up to 1, so a table of equal nodes gives that same value back.
    for (size_t i = 0; i < count; ++i) {
      const float a = cells.fFractions[0][i], b = cells.fFractions[1][i], c = cells.fFractions[2][i];
      const float high = b >= a ? b : a, low = b >= a ? a : b;
      const uint32_t highStride = b >= a ? s1 : s0, lowStride = b >= a ? s0 : s1;
      const float first = c >= high ? c : high, third = c >= low ? low : c;
      const float second = c >= high ? high : c >= low ? c : low;
      fCorners[0][i] = c >= high ? s2 : highStride;
      // The third corner is the last one less the step of the smallest fraction, which saves
      // finding the middle stride.
      fCorners[1][i] = last - (c >= low ? lowStride : s2);
      fWeights[i][0] = 1 - first;
      fWeights[i][1] = first - second;
      fWeights[i][2] = second - third;
      fWeights[i][3] = third;
    }
  }

  uint32_t fLast;
  uint32_t fCorners[2][kPixels];
  float fWeights[kPixels][4];
};

template <class Lanes>
typename Lanes::Value Tetrahedral(const uint16_t* node, const Tetrahedra& path, size_t i) {
  const float* weights = path.fWeights[i];
  return Lanes::Load(node + path.fCorners[0][i]) * weights[1] + Lanes::Load(node) * weights[0] +
         Lanes::Load(node + path.fCorners[1][i]) * weights[2] + Lanes::Load(node + path.fLast) * weights[3];
}

/// The same path for any number of inputs; of equal fractions the earlier counts as the larger.
template <class Lanes, class Sample>
typename Lanes::Value Simplex(const Sample* node, const Cells& cells, uint32_t inputs, size_t i) {
  auto value = Lanes::Load(node);
  for (uint32_t input = 0; input < inputs; ++input) {
    const float fraction = cells.fFractions[input][i];
    const Sample* corner = node;
    for (uint32_t other = 0; other < inputs; ++other) {
      const float rival = cells.fFractions[other][i];
      // Sums the strides of the inputs stepped before this one. Splitting the comparison at
      // `input` puts ties in one definite order; if tied inputs both counted the other as larger,
      // neither would start from a corner on the path.
      if (other < input ? rival >= fraction : rival > fraction) corner += cells.fStrides[other];
    }
    value += (Lanes::Load(corner + cells.fStrides[input]) - Lanes::Load(corner)) * fraction;
  }
  return value;
}

/// Neutral colours lie on the diagonal of these grids, where tetrahedra keep them clear of their neighbours' hues.
bool SuitsTetrahedra(const HuxGridShape& shape) {
  // A grid with just two points along some input goes to the multilinear routine instead.
  return shape.fInputs == 3 && (shape.fInputSpace == HuxSpace::kRGB || shape.fInputSpace == HuxSpace::kXYZ) &&
         std::min({shape.fPoints[0], shape.fPoints[1], shape.fPoints[2]}) > 2;
}

template <class Lanes>
void RunGrid(HuxRowBuffer& row, uint32_t count, const HuxGridBlock& grid) {
  const Cells cells(row, count, grid);
  const uint32_t inputs = grid.fShape.fInputs;
  const auto run = [&](const auto* table, auto interpolate) {
    ForEachOutput<Lanes>(row, count, table, grid.fShape.fOutputs, cells, interpolate);
  };
  const auto simplex = [&](const auto* node, size_t i) { return Simplex<Lanes>(node, cells, inputs, i); };

  if (grid.fTableFloat) {
    run(grid.fTableFloat, simplex);
  } else if (SuitsTetrahedra(grid.fShape)) {
    // The path does not depend on the output, so it is worked out once and reused for all of them.
    const Tetrahedra path(cells, count);
    run(grid.fTable16, [&](const uint16_t* node, size_t i) { return Tetrahedral<Lanes>(node, path, i); });
  } else if (inputs == 3) {
    run(grid.fTable16, [&](const uint16_t* node, size_t i) { return Multilinear<Lanes, 3>(node, cells, i); });
  } else if (inputs == 4) {
    run(grid.fTable16, [&](const uint16_t* node, size_t i) { return Multilinear<Lanes, 4>(node, cells, i); });
  } else {
    run(grid.fTable16, simplex);
  }
}

}  // namespace

void HuxRunGrid(HuxRowBuffer& row, uint32_t count, const HuxGridBlock& grid) { RunGrid<OneOutput>(row, count, grid); }

void HuxRunGridVector(HuxRowBuffer& row, uint32_t count, const HuxGridBlock& grid) {
  RunGrid<FourOutputs>(row, count, grid);
}
