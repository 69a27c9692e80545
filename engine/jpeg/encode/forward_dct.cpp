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

/// Both halves of eight 32-bit lanes.
struct Sums {
  Quads low, high;

  friend Sums operator+(Sums a, Sums b) { return {a.low + b.low, a.high + b.high}; }
  friend Sums operator-(Sums a, Sums b) { return {a.low - b.low, a.high - b.high}; }
  friend Sums operator+(Sums a, int32_t value) { return {a.low + value, a.high + value}; }
  friend Sums operator*(Sums a, int32_t value) { return {a.low * value, a.high * value}; }
  friend Sums operator<<(Sums a, int bits) { return {a.low << bits, a.high << bits}; }
  friend Sums operator>>(Sums a, int bits) { return {a.low >> bits, a.high >> bits}; }
};

/// The lanes of two vectors, interleaved: lanes 0 to 3 of each in `low`, 4 to 7 in `high`.
struct Pairs {
  SignedWords low, high;

  Pairs(SignedWords a, SignedWords b)
      : low(__builtin_shufflevector(a, b, 0, 8, 1, 9, 2, 10, 3, 11)),
        high(__builtin_shufflevector(a, b, 4, 12, 5, 13, 6, 14, 7, 15)) {}

  /// first * a + second * b, lane by lane.
  Sums Times(int16_t first, int16_t second) const {
    const SignedWords factors = {first, second, first, second, first, second, first, second};
    return {MulAddPairs(low, factors), MulAddPairs(high, factors)};
  }
};

/// AccuratePass's constants; 1 in its 13 fraction bits.
constexpr int16_t kOne = 1 << 13;

/// AccuratePass down the columns, in 16-bit lanes. Where AccuratePass adds d0 to a descaled sum, or takes one from
/// it, d0 goes into the sum as d0 times kOne: a whole number survives the shift, and the rounding of a sum that is
/// taken away becomes 4096 in place of 4095. Every output fits 16 bits for samples in sixteenths of a level.
Eight<SignedWords> ColumnPass(const Eight<SignedWords>& x) {
  const SignedWords s0 = x[0] + x[7], s1 = x[1] + x[6], s2 = x[2] + x[5], s3 = x[3] + x[4];
  const SignedWords d0 = x[0] - x[7], d1 = x[1] - x[6], d2 = x[2] - x[5], d3 = x[3] - x[4];
  const auto descaled = [](Sums sums, int32_t rounding) {
    sums = (sums + rounding) >> 13;
    return Packed(sums.low, sums.high);
  };
  const Pairs even(s0 - s3, s0 - s3 + s1 - s2), odd01(d0, d1), odd23(d2, d3);
  return {s0 + s1 + s2 + s3,
          descaled(odd01.Times(kOne + 7568, 13361) + odd23.Times(8928, 3135), 4095),
          descaled(even.Times(kOne, 5793), 4095),
          descaled(odd01.Times(kOne + 3135, -2658) + odd23.Times(-13361, -7568), 4096),
          s0 + s3 - s1 - s2,
          descaled(odd01.Times(kOne - 3135, -8928) + odd23.Times(1775, 7568), 4095),
          descaled(even.Times(kOne, -5793), 4096),
          descaled(odd01.Times(kOne - 7568, -1775) + odd23.Times(2658, -3135), 4095)};
}

/// AccuratePass along the rows of the transposed block, then DropSampleFraction, in 32-bit lanes. The inputs reach
/// beyond 16 bits once summed, so each mirrored pair is multiplied as it is; the sample fraction's rounding joins
/// the descaling's, as shifting by 13 and then by 4 is shifting by 17.
Eight<Sums> RowPass(const Eight<SignedWords>& x) {
  const Pairs p0(x[0], x[7]), p1(x[1], x[6]), p2(x[2], x[5]), p3(x[3], x[4]);
  const Sums s0 = p0.Times(1, 1), s1 = p1.Times(1, 1), s2 = p2.Times(1, 1), s3 = p3.Times(1, 1);
  const Sums c = s0 - s3, t = s0 - s3 + s1 - s2;
  constexpr int32_t kFraction = 7 << 13;
  const auto odd = [&](int16_t k0, int16_t k1, int16_t k2, int16_t k3, int32_t rounding) {
    return (p0.Times(k0, int16_t(-k0)) + p1.Times(k1, int16_t(-k1)) + p2.Times(k2, int16_t(-k2)) +
            p3.Times(k3, int16_t(-k3)) + (rounding + kFraction)) >>
           17;
  };
  return {(s0 + s1 + s2 + s3 + 7) >> 4,
          odd(kOne + 7568, 13361, 8928, 3135, 4095),
          ((c << 13) + t * 5793 + (4095 + kFraction)) >> 17,
          odd(kOne + 3135, -2658, -13361, -7568, 4096),
          (s0 + s3 - s1 - s2 + 7) >> 4,
          odd(kOne - 3135, -8928, 1775, 7568, 4095),
          ((c << 13) - t * 5793 + (4096 + kFraction)) >> 17,
          odd(kOne - 7568, -1775, 2658, -3135, 4095)};
}

Quads Quantized(Quads coefficients, const TransposedQuantiser& quantiser, size_t at) {
  const Quads quotients =
      (coefficients * Load<Quads>(&quantiser.reciprocals[at]) + Load<Quads>(&quantiser.rounding[at])) >>
      quantiser.shift;
  if (!quantiser.hasThresholds) return quotients;
  const Quads magnitudes = coefficients < 0 ? -coefficients : coefficients;
  return quotients & (magnitudes >= Load<Quads>(&quantiser.thresholds[at]));
}

void AccurateQuantized(Block& block, const TransposedQuantiser& quantiser) {
  const auto rows = MakeEight([&](int row) { return Load<SignedWords>(&block[8 * row]); });
  const Eight<Sums> columns = RowPass(Transposed(ColumnPass(rows)));
  const auto quotients = MakeEight([&](int x) {
    return Packed(Quantized(columns[x].low, quantiser, 8 * x), Quantized(columns[x].high, quantiser, 8 * x + 4));
  });
  const Eight<SignedWords> rowsOut = Transposed(quotients);
  for (size_t row = 0; row < kBlockSide; ++row) Store(&block[8 * row], rowsOut[row]);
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

void ForwardDCTQuantized(Block& block, const TransposedQuantiser& quantiser) {
  Widest<AccurateQuantized>::Run(block, quantiser);
}

}  // namespace ZQJPEG::Impl
