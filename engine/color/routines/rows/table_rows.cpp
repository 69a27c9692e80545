/*
 * Takes pixels through an 8-bit lookup table of three or four inputs by multilinear or simplex
 * interpolation. ConvertRow turns each source pixel into positions, with the node number above 15
 * bits of fraction; the Interpolator blends the nodes around it, and the `finish` callback shapes
 * the blended values into a destination pixel, whose type decides what ConvertEachRun stores.
 * 16-bit XYZ sources pass through Lab first, and for XYZ destinations the table's values are
 * treated as 8-bit Lab.
 */
#include "color/routines/rows/table_rows.h"

#include "color/routines/rows/lab_tables.h"
#include "color/routines/rows/simplex.h"

namespace {

constexpr uint32_t kFractionBits = 15, kWhole = 1 << kFractionBits, kHalf = kWhole / 2;

template <size_t kAxes, size_t kOutputs>
class Interpolator {
 public:
  using Positions = std::array<uint32_t, kAxes>;
  using Values = std::array<int32_t, kOutputs>;

  explicit Interpolator(const HuxTableRecord& table) : fSlices(table.fSlices.data()), fSimplex(table.fSimplex) {
    // The last axis varies fastest. With three axes, three outputs and 17 points, the strides
    // become 3 for the last axis and 51 for the middle one; the first axis is reached by choosing
    // a slice instead.
    for (uint32_t axis = kAxes - 1, stride = kOutputs; axis > 0; --axis, stride *= table.fPoints)
      fStrides[axis] = stride;
  }

  Values operator()(const Positions& positions) const {
    size_t offset = 0;
    Positions fractions;
    for (size_t axis = 0; axis < kAxes; ++axis) {
      offset += (positions[axis] >> kFractionBits) * fStrides[axis];
      fractions[axis] = positions[axis] % kWhole;
    }
    const uint8_t* const* slice = fSlices + (positions[0] >> kFractionBits);
    if (fSimplex) return WithinSimplex(slice, offset, fractions);
    // An axis whose fraction is 0 may be at its last node, and is not stepped along.
    return Mix(Along<1>(slice[0] + offset, fractions), Along<1>(slice[fractions[0] != 0] + offset, fractions),
               fractions[0]);
  }

 private:
  static Values Mix(Values low, const Values& high, int32_t fraction) {
    // A byte difference times a 15-bit fraction stays below 2^23, so 32 bits are enough. Adding
    // half rounds at each axis, not just at the end.
    for (size_t c = 0; c < kOutputs; ++c) low[c] += ((high[c] - low[c]) * fraction + int32_t{kHalf}) >> kFractionBits;
    return low;
  }

  template <size_t kAxis>
  [[gnu::always_inline]] Values Along(const uint8_t* node, const Positions& fractions) const {
    if constexpr (kAxis == kAxes) {
      Values values;
      for (size_t c = 0; c < kOutputs; ++c) values[c] = node[c];
      return values;
    } else {
      // With a fraction of 0 both reads fall on the same node, so the blend returns it unchanged.
      const uint8_t* next = node + (fractions[kAxis] != 0 ? fStrides[kAxis] : 0);
      return Mix(Along<kAxis + 1>(node, fractions), Along<kAxis + 1>(next, fractions), fractions[kAxis]);
    }
  }

  Values WithinSimplex(const uint8_t* const* slice, size_t offset, const Positions& fractions) const {
    // Each fraction carries its axis in the two lowest bits.
    Positions order;
    // Packing both into one integer lets the sort move fraction and axis together; two bits are
    // enough for up to four axes.
    for (uint32_t axis = 0; axis < kAxes; ++axis) order[axis] = fractions[axis] << 2 | axis;
    SortFalling(order);

    Values sums;
    sums.fill(kHalf);
    const auto addNode = [&](int32_t weight) {
      for (size_t c = 0; c < kOutputs; ++c) sums[c] += (*slice)[offset + c] * weight;
    };
    uint32_t rest = kWhole;
    for (const uint32_t step : order) {
      const uint32_t fraction = step >> 2, axis = step & 3;
      // Fractions of 24576, 16384 and 8192 give four weights of 8192. The weights add up to 32768,
      // so the final shift brings the sums back to the scale of a byte.
      addNode(rest - fraction);
      rest = fraction;
      slice += axis == 0;
      offset += fStrides[axis];
    }
    addNode(rest);
    for (int32_t& sum : sums) sum >>= kFractionBits;
    return sums;
  }

  const uint8_t* const* fSlices;
  bool fSimplex;
  /// Within a slice, so 0 for the first axis.
  Positions fStrides{};
};

template <size_t kOutputs, class Finish>
void ConvertRow(const void* src, void* dst, size_t count, const HuxTableRecord& table, Finish finish) {
  const auto& at = table.fPositions;
  if (table.fSrcLayout == HuxLayout::kCMYK8) {
    const Interpolator<4, kOutputs> grid(table);
    return ConvertEachRun<HuxPixel8>(src, dst, count, [&](HuxPixel8 p) {
      return finish(grid({at[0][p[0]], at[1][p[1]], at[2][p[2]], at[3][p[3]]}));
    });
  }
  const Interpolator<3, kOutputs> grid(table);
  if (table.fSrcLayout == HuxLayout::kXYZ16) {
    const HuxLabTables& tables = HuxLabTables::Get();
    return ConvertEachRun<HuxPixel16>(src, dst, count, [&](HuxPixel16 xyz) {
      const HuxPixel16 lab = tables.ToLab(xyz);
      return finish(grid({table.PositionOf(lab[1], 3), table.PositionOf(lab[2], 3), table.PositionOf(lab[3], 3)}));
    });
  }
  // Three-channel bytes have their padding in `p[0]`, so the channels start at `p[1]`, whereas
  // CMYK above uses all four.
  ConvertEachRun<HuxPixel8>(src, dst, count,
                            [&](HuxPixel8 p) { return finish(grid({at[0][p[1]], at[1][p[2]], at[2][p[3]]})); });
}

template <class... Value>
HuxPixel8 PixelOf(Value... values) {
  return {static_cast<uint8_t>(values)...};
}

}  // namespace

void HuxRowThroughTable(const void* src, void* dst, size_t count, const HuxTableRecord& table) {
  switch (table.fDstLayout) {
    case HuxLayout::kGray8: return HuxRowGamut(src, dst, count, table, false);
    case HuxLayout::kCMYK8:
      return ConvertRow<4>(src, dst, count, table, [](const auto& v) { return PixelOf(v[0], v[1], v[2], v[3]); });
    case HuxLayout::kXYZ16:
      return ConvertRow<3>(src, dst, count, table, [&tables = HuxLabTables::Get()](const auto& v) {
        return tables.ToXYZ(PixelOf(0, v[0], v[1], v[2]));
      });
    default:
      // Of the cases here, this one alone applies the output curve, indexed by the rounded table
      // value.
      return ConvertRow<3>(src, dst, count, table, [&curve = table.fOutputCurve](const auto& v) {
        return PixelOf(0, curve[v[0]], curve[v[1]], curve[v[2]]);
      });
  }
}

// Reads a table with a single output and writes one byte for each pixel; with `twoLevel`, 127
// becomes 0 and 128 becomes 255.
void HuxRowGamut(const void* src, void* dst, size_t count, const HuxTableRecord& table, bool twoLevel) {
  ConvertRow<1>(src, dst, count, table, [=](const auto& v) -> uint8_t {
    return !twoLevel ? v[0] : v[0] >= 128 ? UINT8_MAX : 0;
  });
}
