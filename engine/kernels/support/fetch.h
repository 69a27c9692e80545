#pragma once

#include <cstdint>
#include <type_traits>

#include "kernels/support/level.h"
#include "kernels/support/loops.h"
#include "kernels/support/scalar.h"

#if KERNEL_LEVEL >= 3
// GCC 12 takes the AVX-512 intrinsics' undefined starting values for uninitialised ones once they are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#endif

// Entries of a 16-bit table fetched straight into the lanes of a vector. Each sample is read from memory as an index,
// and each entry is inserted from memory into its lane: about 2.6 instructions an entry, where fetching into an array
// and reading it back as a vector took 5, and a plain loop 3.5. Gathers remain slower than either.
namespace KERNEL_NAMESPACE {

#if KERNEL_LEVEL >= 3

/// The entries at eight samples, those of the even lanes from `even` and of the odd ones from `odd`. A signed sample
/// indexes the entries around its table, which then points at the middle of its levels.
template <typename Sample>
[[gnu::always_inline]] inline __m128i FetchEntries8(const uint16_t* even, const uint16_t* odd, const Sample* samples) {
  static_assert(std::is_same_v<Sample, uint16_t> || std::is_same_v<Sample, int16_t>);
  const auto entry = [&](Index k) { return static_cast<int>((k % 2 == 0 ? even : odd)[samples[k]]); };
  // Two chains of inserts, so that each waits for half as many before it.
  const __m128i zero = _mm_setzero_si128();
  __m128i low = _mm_insert_epi16(zero, entry(0), 0);
  __m128i high = _mm_insert_epi16(zero, entry(4), 0);
  low = _mm_insert_epi16(low, entry(1), 1);
  high = _mm_insert_epi16(high, entry(5), 1);
  low = _mm_insert_epi16(low, entry(2), 2);
  high = _mm_insert_epi16(high, entry(6), 2);
  low = _mm_insert_epi16(low, entry(3), 3);
  high = _mm_insert_epi16(high, entry(7), 3);
  return _mm_unpacklo_epi64(low, high);
}

/// The entries of one table at eight samples.
template <typename Sample>
[[gnu::always_inline]] inline __m128i FetchEntries8(const uint16_t* table, const Sample* samples) {
  return FetchEntries8(table, table, samples);
}

/// The same for sixteen samples.
template <typename Sample>
[[gnu::always_inline]] inline __m256i FetchEntries16(const uint16_t* even, const uint16_t* odd, const Sample* samples) {
  return _mm256_set_m128i(FetchEntries8(even, odd, samples + 8), FetchEntries8(even, odd, samples));
}

/// `results[x] = table[samples[x]]` for a run, where `results` may be `samples`, with the even columns' entries from
/// `even` and the odd ones' from `odd`; each entry taken from a level to a signed sample where the results are signed.
/// A block is fetched whole before it is stored.
template <typename Sample, typename Result>
[[gnu::always_inline]] inline void FetchRun(const uint16_t* even, const uint16_t* odd, const Sample* samples,
                                            Result* results, Index count) {
  static_assert(std::is_same_v<Result, uint16_t> || std::is_same_v<Result, int16_t>);
  constexpr bool kToSigned = std::is_signed_v<Result>;
  const __m256i flip = _mm256_set1_epi16(static_cast<int16_t>(kToSigned ? 0x8000 : 0));
  Index x = 0;
  for (; x + 16 <= count; x += 16) {
    const __m256i entries = FetchEntries16(even, odd, samples + x);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(results + x), kToSigned ? _mm256_xor_si256(entries, flip) : entries);
  }
  // Tiles are often a multiple of eight columns wide but not of sixteen.
  if (x + 8 <= count) {
    const __m128i entries = FetchEntries8(even, odd, samples + x);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(results + x),
                     kToSigned ? _mm_xor_si128(entries, _mm256_castsi256_si128(flip)) : entries);
    x += 8;
  }
  for (; x < count; ++x) {
    const uint16_t entry = (x % 2 == 0 ? even : odd)[samples[x]];
    if constexpr (kToSigned) {
      results[x] = FromLevel(entry);
    } else {
      results[x] = entry;
    }
  }
}

/// The same with one table for all columns.
template <typename Sample, typename Result>
[[gnu::always_inline]] inline void FetchRun(const uint16_t* table, const Sample* samples, Result* results,
                                            Index count) {
  FetchRun(table, table, samples, results, count);
}

#endif

}  // namespace KERNEL_NAMESPACE
