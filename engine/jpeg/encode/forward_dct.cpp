// The scaled transform of Arai, Agui and Nakajima.

#include "jpeg/encode/forward_dct.h"

#include "jpeg/common/vector.h"

namespace ZQJPEG::Impl {
namespace {

/// The constants have 13 fraction bits, and each output is rounded once.
template <class T>
Eight<T> AccuratePass(const Eight<T>& x) {
  const auto descale = [](T value) { return Sar(value + 4095, 13); };
  const T s0 = x[0] + x[7], s1 = x[1] + x[6], s2 = x[2] + x[5], s3 = x[3] + x[4];
  const T d0 = x[0] - x[7], d1 = x[1] - x[6], d2 = x[2] - x[5], d3 = x[3] - x[4];
  const T z1 = descale(5793 * (s0 - s3 + s1 - s2));
  return {s0 + s1 + s2 + s3, d0 + descale(7568 * d0 + 13361 * d1 + 8928 * d2 + 3135 * d3),
          s0 - s3 + z1,      d0 - descale(2658 * d1 - 3135 * d0 + 13361 * d2 + 7568 * d3),
          s0 + s3 - s1 - s2, d0 + descale(1775 * d2 - 3135 * d0 - 8928 * d1 + 7568 * d3),
          s0 - s3 - z1,      d0 + descale(2658 * d2 - 7568 * d0 - 1775 * d1 - 3135 * d3)};
}

auto DropSampleFraction(auto value) { return Sar(value + 7, 4); }

void AccurateVector(Block& block) {
  const Eight<Words> rows = LoadRows(block.data());
  const Eight<Longs> columns = AccuratePass(Transposed(AccuratePass(MakeEight([&](int i) { return Widen(rows[i]); }))));
  StoreRows(block.data(), Transposed(MakeEight([&](int i) { return Narrow(DropSampleFraction(columns[i])); })));
}

Words Times0_707(Words value) { return value - MulHighRounded(value, 19195); }

/// Outputs 0, 2, 4 and 6, from the sums of mirrored inputs.
std::array<Words, 4> FastEvenPart(Words s0, Words s1, Words s2, Words s3) {
  const Words z1 = Times0_707(s1 - s2 + s0 - s3);
  return {s0 + s1 + s2 + s3, s0 - s3 + z1, s0 + s3 - s1 - s2, s0 - s3 - z1};
}

/// The rotation of the odd part, from the summed differences of the inner and of the outer inputs.
std::array<Words, 2> FastRotation(Words inner, Words outer) {
  const Words z5 = MulHighRounded(inner - outer, 25080);
  return {z5 + inner - MulHighRounded(inner, 30068), z5 + outer + MulHighRounded(outer, 20091)};
}

Eight<Words> FastColumnPass(const Eight<Words>& x) {
  const auto quarter = [](Words value) { return Sar(value + 2, 2); };
  const Words d0 = x[0] - x[7], d1 = x[1] - x[6], d2 = x[2] - x[5], d3 = x[3] - x[4];
  const auto even = FastEvenPart(x[0] + x[7], x[1] + x[6], x[2] + x[5], x[3] + x[4]);
  const auto rotated = FastRotation(d2 + d3, d1 + d0);
  const Words m = quarter(d0), z2 = quarter(rotated[0]), z3 = quarter(Times0_707(d1 + d2)), z4 = quarter(rotated[1]);
  return {quarter(even[0]), m + z3 + z4, quarter(even[1]), m - z3 - z2,
          quarter(even[2]), m - z3 + z2, quarter(even[3]), m + z3 - z4};
}

Eight<Words> FastRowPass(const Eight<Words>& x) {
  const auto half = [](Words value) { return Sar(value, 1); };
  const Words d0 = x[0] - x[7], d1 = x[1] - x[6], d2 = x[2] - x[5], d3 = x[3] - x[4];
  const auto even = FastEvenPart(half(x[0] + x[7]), half(x[1] + x[6]), half(x[2] + x[5]), half(x[3] + x[4]));
  const auto [z2, z4] = FastRotation(half(d2 + d3), half(d1 + d0));
  const Words m = half(d0), z3 = Times0_707(half(d1 + d2));
  return {even[0], m + z3 + z4, even[1], m - z3 - z2, even[2], m - z3 + z2, even[3], m + z3 - z4};
}

void FastVector(Block& block) {
  StoreRows(block.data(), Transposed(FastRowPass(Transposed(FastColumnPass(LoadRows(block.data()))))));
}

}  // namespace

void ForwardDCTScalar(Block& block) {
  const auto columns =
      MakeEight([&](int x) { return AccuratePass(MakeEight([&](int y) { return uint32_t(block[8 * y + x]); })); });
  for (uint32_t y = 0; y < kBlockSide; ++y) {
    const auto row = AccuratePass(MakeEight([&](int x) { return columns[x][y]; }));
    for (uint32_t x = 0; x < kBlockSide; ++x) block[8 * y + x] = int16_t(DropSampleFraction(row[x]));
  }
}

void ForwardDCTVector(Block& block) { Widest<AccurateVector>::Run(block); }

void ForwardDCTVectorFast(Block& block) { Widest<FastVector>::Run(block); }

}  // namespace ZQJPEG::Impl
