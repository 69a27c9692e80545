/*
 * Interpolates float RGB in a 32-point grid whose nodes are spaced unevenly over the inputs. Each
 * channel becomes a grid position, split into a node index and a fraction, and the surrounding
 * nodes are then blended either along the three axes in turn or within one tetrahedron, as the
 * record chooses.
 */
#include "color/routines/rows/over_range_rows.h"

#include <utility>

#include "color/routines/rows/repeated_pixels.h"
#include "color/routines/rows/simplex.h"
#include "foundation/core/scalar.h"

namespace {

using Grid = HuxOverRangeRecord;
using Node = Grid::Node;
using Index = std::array<int32_t, 3>;
using Fractions = std::array<float, 3>;

// An input of 0.5 gives t = 1.5, halfway between knots 3 and 19, so position 11. At 6, t is 7, and
// the repeated last knot keeps `knot + 1` within the array.
float PositionOf(float input) {
  const float t = Clamp(input, Grid::kLowest, Grid::kHighest) - Grid::kLowest;
  const auto knot = static_cast<int32_t>(t);
  return Lerp(Grid::kKnots[knot], Grid::kKnots[knot + 1], t - static_cast<float>(knot));
}

Node NodeAt(const Grid& grid, const Index& index) {
  Node node;
  // Slices are byte pointers with no promise of float alignment, hence the copy.
  std::memcpy(&node, grid.fSlices[index[0]] + (index[1] * Grid::kPoints + index[2]) * sizeof node, sizeof node);
  return node;
}

template <size_t kAxis = 0>
Node AlongAxes(const Grid& grid, Index index, const Fractions& fractions) {
  if constexpr (kAxis == 3) {
    return NodeAt(grid, index);
  } else {
    const Node low = AlongAxes<kAxis + 1>(grid, index, fractions);
    const float t = fractions[kAxis];
    if (t == 0) return low;
    ++index[kAxis];
    const Node high = AlongAxes<kAxis + 1>(grid, index, fractions);
    return {Lerp(low[0], high[0], t), Lerp(low[1], high[1], t), Lerp(low[2], high[2], t)};
  }
}

Node WithinSimplex(const Grid& grid, Index index, const Fractions& fractions) {
  std::array<std::pair<float, size_t>, 3> order = {{{fractions[0], 0}, {fractions[1], 1}, {fractions[2], 2}}};
  SortFalling(order);

  Node sum{};
  const auto addNode = [&](float weight) {
    const Node node = NodeAt(grid, index);
    for (size_t c = 0; c < 3; ++c) sum[c] += node[c] * weight;
  };
  float rest = 1;
  for (const auto& [fraction, axis] : order) {
    // Fractions 0.75, 0.5 and 0.25 give the weights 1 - 0.75, 0.75 - 0.5, 0.5 - 0.25 and finally
    // 0.25, which add up to 1.
    addNode(std::exchange(rest, fraction) - fraction);
    ++index[axis];
  }
  addNode(rest);
  return sum;
}

}  // namespace

void HuxRowRGBtoRGBOverRange(const void* src, void* dst, size_t count, const HuxOverRangeRecord& grid) {
  ConvertEachRun<HuxPixelFloat>(src, dst, count, [&](const HuxPixelFloat& rgb) {
    Index index;
    Fractions fractions;
    for (size_t axis = 0; axis < 3; ++axis) {
      const float position = PositionOf(rgb[axis + 1]);
      // The limit is 30, not 31, because WithinSimplex also reads the node one above on each axis.
      index[axis] = TableIndex(position, Grid::kPoints - 2);
      fractions[axis] = position - static_cast<float>(index[axis]);
    }
    const Node node = grid.fSimplex ? WithinSimplex(grid, index, fractions) : AlongAxes(grid, index, fractions);
    return HuxPixelFloat{0, node[0], node[1], node[2]};
  });
}
