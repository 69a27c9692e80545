// The scaled transform of Arai, Agui and Nakajima.

#include "jpeg/encode/forward_dct.h"

#include "jpeg/common/vector.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// Two blocks at a time take 256-bit vectors through the generic steps below, which only gcc's flattening inlines
// into the AVX2 run. Clang refuses to pass such a vector between functions built for different processors, so its
// builds (fuzzing, analysis) transform one block at a time, with the same results.
#if defined(__x86_64__) && !defined(__clang__)
#define ZQJPEG_TWO_BLOCKS_AT_A_TIME 1
#endif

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

/// The lanes of one block: eight of 16 bits, or four of 32 bits.
struct OneBlock {
  using Words = SignedWords;
  using Longs = Quads;

  static Words Lower(Words a, Words b) { return __builtin_shufflevector(a, b, 0, 8, 1, 9, 2, 10, 3, 11); }
  static Words Upper(Words a, Words b) { return __builtin_shufflevector(a, b, 4, 12, 5, 13, 6, 14, 7, 15); }
  static Longs MulAdd(Words pairs, Words factors) { return MulAddPairs(pairs, factors); }
  static Words Pack(Longs low, Longs high) { return Packed(low, high); }
  static Longs Repeated(const int32_t* four) { return Load<Quads>(four); }
  static Words LoadRow(Block* const* blocks, size_t row) { return Load<Words>(&(*blocks[0])[8 * row]); }
  static void StoreRow(Block* const* blocks, size_t row, Words value) { Store(&(*blocks[0])[8 * row], value); }
};

#if defined(ZQJPEG_TWO_BLOCKS_AT_A_TIME)
// The AVX2 routines, which run only where the processor has AVX2.
namespace wide {

/// The lanes of two blocks side by side, one in each half of a 256-bit vector, where every step below keeps to its
/// half.
struct TwoBlocks {
  using Words = int16_t __attribute__((vector_size(32)));
  using Longs = int32_t __attribute__((vector_size(32)));

  [[gnu::target("avx2")]] static Words Lower(Words a, Words b) {
    return Words(_mm256_unpacklo_epi16(__m256i(a), __m256i(b)));
  }
  [[gnu::target("avx2")]] static Words Upper(Words a, Words b) {
    return Words(_mm256_unpackhi_epi16(__m256i(a), __m256i(b)));
  }
  [[gnu::target("avx2")]] static Longs MulAdd(Words pairs, Words factors) {
    return Longs(_mm256_madd_epi16(__m256i(pairs), __m256i(factors)));
  }
  [[gnu::target("avx2")]] static Words Pack(Longs low, Longs high) {
    return Words(_mm256_packs_epi32(__m256i(low), __m256i(high)));
  }
  [[gnu::target("avx2")]] static Longs Repeated(const int32_t* four) {
    return Longs(_mm256_broadcastsi128_si256(Load<__m128i>(four)));
  }
  [[gnu::target("avx2")]] static Words LoadRow(Block* const* blocks, size_t row) {
    return Words(_mm256_set_m128i(Load<__m128i>(&(*blocks[1])[8 * row]), Load<__m128i>(&(*blocks[0])[8 * row])));
  }
  [[gnu::target("avx2")]] static void StoreRow(Block* const* blocks, size_t row, Words value) {
    Store(&(*blocks[0])[8 * row], _mm256_castsi256_si128(__m256i(value)));
    Store(&(*blocks[1])[8 * row], _mm256_extracti128_si256(__m256i(value), 1));
  }
};

}  // namespace wide
#endif

/// The 32-bit products of the lower and the upper pairs of two interleaved vectors.
template <class L>
struct Sums {
  typename L::Longs low, high;

  friend Sums operator+(Sums a, Sums b) { return {a.low + b.low, a.high + b.high}; }
  friend Sums operator-(Sums a, Sums b) { return {a.low - b.low, a.high - b.high}; }
  friend Sums operator+(Sums a, int32_t value) { return {a.low + value, a.high + value}; }
  friend Sums operator*(Sums a, int32_t value) { return {a.low * value, a.high * value}; }
  friend Sums operator<<(Sums a, int bits) { return {a.low << bits, a.high << bits}; }
  friend Sums operator>>(Sums a, int bits) { return {a.low >> bits, a.high >> bits}; }
};

/// The lanes of two vectors, interleaved: lanes 0 to 3 of each in `low`, 4 to 7 in `high`.
template <class L>
struct Pairs {
  using Words = typename L::Words;
  Words low, high;

  Pairs(Words a, Words b) : low(L::Lower(a, b)), high(L::Upper(a, b)) {}

  /// first * a + second * b, lane by lane.
  Sums<L> Times(int16_t first, int16_t second) const {
    Words factors;
    for (size_t i = 0; i < sizeof(Words) / sizeof(int16_t); ++i) factors[i] = i % 2 ? second : first;
    return {L::MulAdd(low, factors), L::MulAdd(high, factors)};
  }
};

/// Transposed, with the lanes' own interleaving.
template <class L>
Eight<typename L::Words> TransposedRows(Eight<typename L::Words> rows) {
  for (int round = 0; round < 3; ++round) {
    const Eight<typename L::Words> old = rows;
    for (size_t i = 0; i < 4; ++i) {
      rows[2 * i] = L::Lower(old[i], old[i + 4]);
      rows[2 * i + 1] = L::Upper(old[i], old[i + 4]);
    }
  }
  return rows;
}

/// AccuratePass's constants; 1 in its 13 fraction bits.
constexpr int16_t kOne = 1 << 13;

/// AccuratePass down the columns, in 16-bit lanes. Where AccuratePass adds d0 to a descaled sum, or takes one from
/// it, d0 goes into the sum as d0 times kOne: a whole number survives the shift, and the rounding of a sum that is
/// taken away becomes 4096 in place of 4095. Every output fits 16 bits for samples in sixteenths of a level.
template <class L>
Eight<typename L::Words> ColumnPass(const Eight<typename L::Words>& x) {
  using Words = typename L::Words;
  const Words s0 = x[0] + x[7], s1 = x[1] + x[6], s2 = x[2] + x[5], s3 = x[3] + x[4];
  const Words d0 = x[0] - x[7], d1 = x[1] - x[6], d2 = x[2] - x[5], d3 = x[3] - x[4];
  const auto descaled = [](Sums<L> sums, int32_t rounding) {
    sums = (sums + rounding) >> 13;
    return L::Pack(sums.low, sums.high);
  };
  const Pairs<L> even(s0 - s3, s0 - s3 + s1 - s2), odd01(d0, d1), odd23(d2, d3);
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
template <class L>
Eight<Sums<L>> RowPass(const Eight<typename L::Words>& x) {
  const Pairs<L> p0(x[0], x[7]), p1(x[1], x[6]), p2(x[2], x[5]), p3(x[3], x[4]);
  const Sums<L> s0 = p0.Times(1, 1), s1 = p1.Times(1, 1), s2 = p2.Times(1, 1), s3 = p3.Times(1, 1);
  const Sums<L> c = s0 - s3, t = s0 - s3 + s1 - s2;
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

template <class L>
typename L::Longs Quantized(typename L::Longs coefficients, const TransposedQuantiser& quantiser, size_t at) {
  const typename L::Longs quotients =
      (coefficients * L::Repeated(&quantiser.reciprocals[at]) + L::Repeated(&quantiser.rounding[at])) >>
      quantiser.shift;
  if (!quantiser.hasThresholds) return quotients;
  const typename L::Longs magnitudes = coefficients < 0 ? -coefficients : coefficients;
  return quotients & (magnitudes >= L::Repeated(&quantiser.thresholds[at]));
}

/// AccurateVector and the quantiser's division of Divide, for the blocks that the lanes hold.
template <class L>
void AccurateQuantized(Block* const* blocks, const TransposedQuantiser& quantiser) {
  const auto rows = MakeEight([&](int row) { return L::LoadRow(blocks, row); });
  const Eight<Sums<L>> columns = RowPass<L>(TransposedRows<L>(ColumnPass<L>(rows)));
  const auto quotients = MakeEight([&](int x) {
    return L::Pack(Quantized<L>(columns[x].low, quantiser, 8 * x), Quantized<L>(columns[x].high, quantiser, 8 * x + 4));
  });
  const auto transposed = TransposedRows<L>(quotients);
  for (size_t row = 0; row < kBlockSide; ++row) L::StoreRow(blocks, row, transposed[row]);
}

void QuantizedRun(Block* blocks, size_t count, const TransposedQuantiser& quantiser) {
  for (size_t i = 0; i < count; ++i) {
    Block* const one[] = {&blocks[i]};
    AccurateQuantized<OneBlock>(one, quantiser);
  }
}

#if defined(ZQJPEG_TWO_BLOCKS_AT_A_TIME)
namespace wide {

[[gnu::target("avx2,bmi,bmi2"), gnu::flatten]] void QuantizedRun(Block* blocks, size_t count,
                                                                 const TransposedQuantiser& quantiser) {
  size_t i = 0;
  for (; i + 1 < count; i += 2) {
    Block* const two[] = {&blocks[i], &blocks[i + 1]};
    AccurateQuantized<TwoBlocks>(two, quantiser);
  }
  Impl::QuantizedRun(blocks + i, count - i, quantiser);
}

}  // namespace wide
#endif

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

void ForwardDCTQuantized(std::span<Block> blocks, const TransposedQuantiser& quantiser) {
#if defined(ZQJPEG_TWO_BLOCKS_AT_A_TIME)
  if (CanRunWide()) return wide::QuantizedRun(blocks.data(), blocks.size(), quantiser);
#endif
  QuantizedRun(blocks.data(), blocks.size(), quantiser);
}

}  // namespace ZQJPEG::Impl
