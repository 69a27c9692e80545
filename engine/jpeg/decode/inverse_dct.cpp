// The scaled inverse transform of Arai, Agui and Nakajima.

#include "jpeg/decode/inverse_dct.h"

#include <algorithm>

#include "jpeg/common/vector.h"

namespace ZQJPEG::Impl {
namespace {

/// The first 3 zigzag positions lie in the block's 2 x 2 corner, and the first 10 in its 4 x 4 corner.
constexpr uint32_t kCountOf2x2 = 3;
constexpr uint32_t kCountOf4x4 = 10;

/// The butterfly's constants as sums of shifts, for 32-bit values or lanes. The grouping is part of the result.
struct ShiftProducts {
  static auto Times0_414(auto t) { return Sar(t, 2) + Sar(t, 3) + Sar(t + Sar(t, 2), 5); }
  static auto Times1_082(auto t) { return t + Sar(t, 4) + Sar(t, 6) + Sar(t, 13) + Sar(t + Sar(t, 4), 8); }
  static auto Times1_848(auto t) {
    // m is 7/256 of t, so the result is 2 - 1/8 - 7/256 + 7/65536, about 1.84776 times t.
    const auto m = Sar(t, 5) - Sar(t, 8);
    return t + t - Sar(t, 3) - m + Sar(m, 8);
  }
  static auto Times2_613(auto t) {
    const auto m = Sar(t, 1) + Sar(t, 8);
    return t + t + Sar(t, 3) + m - Sar(m, 5) - Sar(t, 15);
  }
};

/// The same constants for 16-bit lanes.
struct WordProducts {
  // Factors are in units of 1/65536, so 27146 stands for 0.41422. A signed 16-bit factor stays
  // below one half, which is why the larger constants add whole multiples of t: 1.848 is 2 -
  // 9977/65536 and 2.613 is 3 - 25354/65536.
  static Words Times0_414(Words t) { return MulHigh(t, 27146); }
  static Words Times1_082(Words t) { return t + MulHigh(t, 5400); }
  static Words Times1_848(Words t) { return t + t + MulHigh(t, -9977); }
  static Words Times2_613(Words t) { return t + t + t - MulHigh(t, 25354); }
};

template <class T>
Eight<T> Combine(const std::array<T, 4>& even, const std::array<T, 4>& odd) {
  // Outputs k and 7 - k are the sum and the difference of the same even and odd terms.
  return {even[0] + odd[0], even[1] + odd[1], even[2] + odd[2], even[3] + odd[3],
          even[3] - odd[3], even[2] - odd[2], even[1] - odd[1], even[0] - odd[0]};
}

template <class Products, class T>
Eight<T> Butterfly(const Eight<T>& x) {
  const T t10 = x[0] + x[4];
  const T t11 = x[0] - x[4];
  const T t13 = x[2] + x[6];
  // Equal to 1.414 * (x[2] - x[6]) - t13, rearranged so that only the fraction 0.414 needs a
  // product.
  const T t12 = Products::Times0_414(x[2] - x[6]) - x[6] - x[6];

  const T z13 = x[5] + x[3];
  const T z10 = x[5] - x[3];
  const T z11 = x[1] + x[7];
  const T z12 = x[1] - x[7];
  const T z5 = Products::Times1_848(z10 + z12);
  // The odd terms build on each other and must be computed in this order: t6 needs t7, t5 needs
  // t6, and t4 needs t5.
  const T t7 = z11 + z13;
  const T t6 = z5 - Products::Times2_613(z10) - t7;
  const T t5 = z11 - z13 + Products::Times0_414(z11 - z13) - t6;
  const T t4 = z5 - Products::Times1_082(z12) - t5;
  return Combine<T>({t10 + t13, t11 + t12, t11 - t12, t10 - t13}, {t7, t6, t5, t4});
}

// Butterfly for inputs whose last four are 0. There z10 becomes -y[3] and z12 becomes y[1], so the
// 2.613 term is added here instead of subtracted.
Eight<Words> ButterflyOfFour(const Eight<Words>& y) {
  const Words t12 = WordProducts::Times0_414(y[2]);
  const Words difference = y[1] - y[3];
  const Words z5 = WordProducts::Times1_848(difference);
  const Words t7 = y[1] + y[3];
  const Words t6 = z5 + WordProducts::Times2_613(y[3]) - t7;
  const Words t5 = difference + WordProducts::Times0_414(difference) - t6;
  const Words t4 = z5 - WordProducts::Times1_082(y[1]) - t5;
  return Combine<Words>({y[0] + y[2], y[0] + t12, y[0] - t12, y[0] - y[2]}, {t7, t6, t5, t4});
}

// Butterfly for inputs of which only the first two can differ from 0: y[0] alone makes up the even
// half, and y[1] times 1, 0.848, 0.566 and 0.199 the odd half.
Eight<Words> ButterflyOfTwo(const Eight<Words>& y) {
  // cos(3, 5 and 7 pi/16) over cos(pi/16).
  return Combine<Words>({y[0], y[0], y[0], y[0]},
                        {y[1], y[1] + MulHigh(y[1], -9977), y[1] + MulHigh(y[1], -28413), MulHigh(y[1], 13036)});
}

/// Drops 16 fraction bits; halves round down.
auto Descale(auto value) { return Sar(value + 32767u, 16); }

int16_t ToSample(uint32_t value) { return std::clamp(int16_t(Descale(value)), kLowestSample, kHighestSample); }

void StoreSamples(int16_t* samples, ptrdiff_t rowStep, const Eight<Words>& rows) {
  constexpr SignedWords kLowest = SignedWords{} + kLowestSample;
  constexpr SignedWords kHighest = SignedWords{} + kHighestSample;
  for (const Words row : rows) {
    // The lanes are compared as signed numbers, so that a result below 0 does not pass for a large
    // positive one.
    const SignedWords raised = SignedWords(row) > kLowest ? SignedWords(row) : kLowest;
    Store(samples, raised < kHighest ? raised : kHighest);
    samples += rowStep;
  }
}

void StoreFlat(int16_t* samples, ptrdiff_t rowStep, int16_t sample) {
  for (uint32_t row = 0; row < kBlockSide; ++row) Store(samples + row * rowStep, SignedWords{} + sample);
}

/// The first pass on eight lines at once; only the first `kUsed` inputs of each can differ from 0.
template <int kUsed>
Eight<Longs> DequantizeAndTransform(const Eight<Words>& inputs, const uint32_t* multipliers) {
  // Input i of all eight lines takes its multipliers from entries 8 * i onwards, so the table must
  // be laid out like the inputs: byRow for the rows of a block, byColumn for its columns. Unused
  // inputs become constant zeros, whatever the block holds there.
  return Butterfly<ShiftProducts>(
      MakeEight([&](int i) { return i < kUsed ? Widen(inputs[i]) * Load<Longs>(multipliers + 8 * i) : Longs{}; }));
}

template <int kUsed>
void VectorPath(int16_t* samples, const Block& block, ptrdiff_t rowStep, const DecoderQuantTable& table) {
  // The columns are transformed first and then the rows, as in IDCTScalar, with the 16 fraction
  // bits kept until the end. The second pass yields columns of samples, hence the last
  // transposition.
  const Eight<Longs> halfway = Transposed(DequantizeAndTransform<kUsed>(LoadRows(block.data()), table.byRow.data()));
  const Eight<Longs> columns = Butterfly<ShiftProducts>(halfway);
  StoreSamples(samples, rowStep, Transposed(MakeEight([&](int i) { return Narrow(Descale(columns[i])); })));
}

template <int kUsed, auto kColumnPass>
void FastPath(int16_t* samples, const Block& block, ptrdiff_t rowStep, const DecoderQuantTable& table) {
  // The rows are transformed first here. The fraction is then cut off so that the second pass can
  // work in 16-bit lanes, which costs some precision. That pass runs down the columns and yields
  // whole rows of samples, so nothing is transposed before storing. Only the first kUsed rows of
  // `halfway` can differ from 0, which is what lets kColumnPass be one of the shorter butterflies.
  const Eight<Longs> columns = DequantizeAndTransform<kUsed>(Transposed(LoadRows(block.data())), table.byColumn.data());
  const Eight<Words> halfway = Transposed(MakeEight([&](int i) { return Narrow(columns[i] >> 16); }));
  StoreSamples(samples, rowStep, kColumnPass(halfway));
}

}  // namespace

DecoderQuantTable::DecoderQuantTable(const QuantValues& values) {
  for (uint32_t place = 0; place < kBlockSize; ++place) {
    // The scale factors that the butterflies leave out are folded into the quantiser, and the
    // product is rounded to 16 fraction bits: 1.5 is kept as 98304.
    const float multiplier = float(values[place]) * float(TransformScale(place));
    // 16-bit quantisers exceed 32 bits here, and wrap like the products they go into.
    byRow[place] = uint32_t(int64_t(multiplier * 65536.0f + 0.5f));
    // The same table transposed: place 10, in row 1 and column 2, goes to 2 * 8 + 1 = 17.
    byColumn[place % kBlockSide * kBlockSide + place / kBlockSide] = byRow[place];
  }
}

// With only the first coefficient set, both passes copy it unchanged to every output, so one
// product gives the whole block. A coefficient of 10 with a multiplier of 32768, which is 0.5,
// gives 5.
int16_t MeanSample(const Block& block, const DecoderQuantTable& table) {
  return ToSample(uint32_t(block[0]) * table.byRow[0]);
}

void IDCTScalar(int16_t* samples, const Block& block, ptrdiff_t rowStep, const DecoderQuantTable& table,
                uint32_t count) {
  if (count <= 1) return StoreFlat(samples, rowStep, MeanSample(block, table));

  // The products and sums are unsigned, so negative coefficients and overflow wrap modulo 2^32 as
  // they do in the vector lanes.
  const auto columns = MakeEight([&](int x) {
    return Butterfly<ShiftProducts>(
        MakeEight([&](int y) { return uint32_t(block[8 * y + x]) * table.byRow[8 * y + x]; }));
  });
  for (uint32_t y = 0; y < kBlockSide; ++y) {
    const auto row = Butterfly<ShiftProducts>(MakeEight([&](int x) { return columns[x][y]; }));
    std::ranges::transform(row, samples + y * rowStep, ToSample);
  }
}

void IDCTVector(int16_t* samples, const Block& block, ptrdiff_t rowStep, const DecoderQuantTable& table,
                uint32_t count) {
  if (count <= 1) return StoreFlat(samples, rowStep, MeanSample(block, table));
  // `count` is in zigzag order and must reach past the last coefficient that is not 0: up to 3
  // only rows 0 and 1 are read, up to 10 only rows 0 to 3, and what lies beyond is ignored.
  if (count <= kCountOf2x2) return Widest<VectorPath<2>>::Run(samples, block, rowStep, table);
  if (count <= kCountOf4x4) return Widest<VectorPath<4>>::Run(samples, block, rowStep, table);
  Widest<VectorPath<8>>::Run(samples, block, rowStep, table);
}

void IDCTVectorFast(int16_t* samples, const Block& block, ptrdiff_t rowStep, const DecoderQuantTable& table,
                    uint32_t count) {
  if (count <= 1) return StoreFlat(samples, rowStep, MeanSample(block, table));
  // The limits are those of IDCTVector, but here they bound the rows as well as the columns: the
  // short forms use just the 2 x 2 or 4 x 4 corner.
  if (count <= kCountOf2x2) return Widest<FastPath<2, ButterflyOfTwo>>::Run(samples, block, rowStep, table);
  if (count <= kCountOf4x4) return Widest<FastPath<4, ButterflyOfFour>>::Run(samples, block, rowStep, table);
  Widest<FastPath<8, Butterfly<WordProducts, Words>>>::Run(samples, block, rowStep, table);
}

InverseTransform* SelectInverseTransform(bool useVector, bool useFastTransform) {
  // Without vectors the fast transform is not available, and useFastTransform has no effect.
  if (!useVector) return IDCTScalar;
  return useFastTransform ? IDCTVectorFast : IDCTVector;
}

}  // namespace ZQJPEG::Impl
