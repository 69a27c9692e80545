// Eight-lane vectors for the block transforms. Lanes are unsigned, since the transforms rely on sums that wrap.

#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/core/scalar.h"
#include "jpeg/common/wide.h"

namespace ZQJPEG::Impl {

using Words = uint16_t __attribute__((vector_size(16)));
using SignedWords = int16_t __attribute__((vector_size(16)));
using Longs = uint32_t __attribute__((vector_size(32)));
using SignedLongs = int32_t __attribute__((vector_size(32)));
using Quads = int32_t __attribute__((vector_size(16)));

template <class T>
using Eight = std::array<T, 8>;

template <class Vector>
Vector Load(const void* source) {
  Vector vector;
  std::memcpy(&vector, source, sizeof vector);
  return vector;
}

void Store(void* target, auto vector) { std::memcpy(target, &vector, sizeof vector); }

/// Arithmetic right shifts.
inline uint32_t Sar(uint32_t value, int bits) { return uint32_t(int32_t(value) >> bits); }
inline Words Sar(Words value, int bits) { return Words(SignedWords(value) >> bits); }
inline Longs Sar(Longs value, int bits) { return Longs(SignedLongs(value) >> bits); }

inline Longs Widen(Words value) { return Longs(__builtin_convertvector(SignedWords(value), SignedLongs)); }
inline Words Narrow(Longs value) { return __builtin_convertvector(value, Words); }

/// The upper half of the signed product.
inline Words MulHigh(Words value, int16_t factor) {
#if defined(__SSE2__)
  return Words(_mm_mulhi_epi16(__m128i(value), _mm_set1_epi16(factor)));
#else
  return Narrow(Sar(Widen(value) * uint32_t(factor), 16));
#endif
}

/// The same, with halves rounded up.
inline Words MulHighRounded(Words value, int16_t factor) {
  return MulHigh(value, factor) + ((value * uint16_t(factor)) >> 15);
}

/// Multiplies lanes by factors and adds each even lane's product to the next one's.
inline Quads MulAddPairs(SignedWords pairs, SignedWords factors) {
#if defined(__SSE2__)
  return Quads(_mm_madd_epi16(__m128i(pairs), __m128i(factors)));
#else
  Quads sums;
  for (int i = 0; i < 4; ++i) {
    sums[i] = int32_t(uint32_t(pairs[2 * i] * factors[2 * i]) + uint32_t(pairs[2 * i + 1] * factors[2 * i + 1]));
  }
  return sums;
#endif
}

/// Eight lanes from two halves that fit 16 bits.
inline SignedWords Packed(Quads low, Quads high) {
#if defined(__SSE2__)
  return SignedWords(_mm_packs_epi32(__m128i(low), __m128i(high)));
#else
  return __builtin_convertvector(__builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7), SignedWords);
#endif
}

/// Stores signed lanes as bytes, held within 0 to 255.
inline void StoreSaturatedBytes(uint8_t* target, Words value) {
#if defined(__SSE2__)
  _mm_storel_epi64(reinterpret_cast<__m128i*>(target), _mm_packus_epi16(__m128i(value), __m128i(value)));
#else
  for (int i = 0; i < 8; ++i) target[i] = SaturateTo<uint8_t>(int16_t(value[i]));
#endif
}

/// Bit i tells whether lane i is not 0.
inline uint32_t NonZeroLanes(Words value) {
#if defined(__SSE2__)
  return uint32_t(_mm_movemask_epi8(_mm_packs_epi16(__m128i(value != 0), _mm_setzero_si128())));
#else
  uint32_t lanes = 0;
  for (uint32_t i = 0; i < 8; ++i) lanes |= uint32_t(value[i] != 0) << i;
  return lanes;
#endif
}

/// Three rounds of interleaving the upper rows with the lower ones transpose an 8 x 8 matrix.
template <class Vector>
Eight<Vector> Transposed(Eight<Vector> rows) {
#pragma GCC unroll 3
  for (int round = 0; round < 3; ++round) {
    const Eight<Vector> old = rows;
#pragma GCC unroll 4
    for (size_t i = 0; i < 4; ++i) {
      rows[2 * i] = __builtin_shufflevector(old[i], old[i + 4], 0, 8, 1, 9, 2, 10, 3, 11);
      rows[2 * i + 1] = __builtin_shufflevector(old[i], old[i + 4], 4, 12, 5, 13, 6, 14, 7, 15);
    }
  }
  return rows;
}

/// Applies `function` to the indices 0 to 7.
auto MakeEight(auto&& function) -> Eight<decltype(function(0))> {
  return {function(0), function(1), function(2), function(3), function(4), function(5), function(6), function(7)};
}

inline Eight<Words> LoadRows(const int16_t* block) {
  return MakeEight([&](int row) { return Load<Words>(block + 8 * row); });
}

inline void StoreRows(int16_t* block, const Eight<Words>& rows) {
  for (size_t row = 0; row < rows.size(); ++row) Store(block + 8 * row, rows[row]);
}

/// Compiles a kernel, with all it calls, a second time for processors with 256-bit integer vectors. Both forms give
/// the same results.
template <auto kKernel>
struct Widest;

#if defined(__x86_64__)
/// Whether the builds for processors with 256-bit integer vectors may run.
inline bool CanRunWide() {
  return gAllowWide.load(std::memory_order_relaxed) && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
}
#endif

template <class Result, class... Arguments, Result (*kKernel)(Arguments...)>
struct Widest<kKernel> {
  static Result Run(Arguments... arguments) {
#if defined(__x86_64__)
    if (CanRunWide()) return RunWide(arguments...);
#endif
    return kKernel(arguments...);
  }

#if defined(__x86_64__)
  [[gnu::target("avx2,bmi,bmi2"), gnu::flatten]] static Result RunWide(Arguments... arguments) {
    return kKernel(arguments...);
  }
#endif
};

}  // namespace ZQJPEG::Impl
