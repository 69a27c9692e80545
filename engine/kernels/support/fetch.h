#pragma once

#include <cstdint>
#include <type_traits>

#include "kernels/support/level.h"
#include "kernels/support/loops.h"
#include "kernels/support/scalar.h"

#if KERNEL_LEVEL == 3
#include <immintrin.h>
#endif

// Entries of a 16-bit table fetched straight into the lanes of a vector. Each sample is read from memory as an index,
// and each entry is inserted from memory into its lane: about 2.6 instructions an entry, where fetching into an array
// and reading it back as a vector took 5, and a plain loop 3.5. Gathers remain slower than either.
namespace KERNEL_NAMESPACE {

#if KERNEL_LEVEL == 3

/// The entries of `table` at eight samples. A signed sample indexes the entries around `table`, which then points at
/// the middle of its levels.
template <typename Sample>
[[gnu::always_inline]] inline __m128i FetchEntries8(const uint16_t* table, const Sample* samples) {
  static_assert(std::is_same_v<Sample, uint16_t> || std::is_same_v<Sample, int16_t>);
  const auto entry = [&](Index k) { return static_cast<int>(table[samples[k]]); };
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

/// The same for sixteen samples.
template <typename Sample>
[[gnu::always_inline]] inline __m256i FetchEntries16(const uint16_t* table, const Sample* samples) {
  return _mm256_set_m128i(FetchEntries8(table, samples + 8), FetchEntries8(table, samples));
}

/// `results[x] = table[samples[x]]` for a run, where `results` may be `samples`, each entry taken from a level to a
/// signed sample where the results are signed. A block is fetched whole before it is stored.
template <typename Sample, typename Result>
[[gnu::always_inline]] inline void FetchRun(const uint16_t* table, const Sample* samples, Result* results,
                                            Index count) {
  static_assert(std::is_same_v<Result, uint16_t> || std::is_same_v<Result, int16_t>);
  constexpr bool kToSigned = std::is_signed_v<Result>;
  const __m256i flip = _mm256_set1_epi16(static_cast<int16_t>(kToSigned ? 0x8000 : 0));
  Index x = 0;
  for (; x + 16 <= count; x += 16) {
    const __m256i entries = FetchEntries16(table, samples + x);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(results + x), kToSigned ? _mm256_xor_si256(entries, flip) : entries);
  }
  for (; x < count; ++x) {
    const uint16_t entry = table[samples[x]];
    if constexpr (kToSigned) {
      results[x] = FromLevel(entry);
    } else {
      results[x] = entry;
    }
  }
}

#endif

}  // namespace KERNEL_NAMESPACE
