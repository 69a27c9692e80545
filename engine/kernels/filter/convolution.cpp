#include "kernels/filter/convolution.h"

#include "kernels/support/level.h"
#include "kernels/support/loops.h"
#include "kernels/support/scalar.h"

#if KERNEL_LEVEL == 3
#include <immintrin.h>
#endif

namespace KERNEL_NAMESPACE {
namespace {

/// Adds the pairs of 16-bit samples at `kTaps` distances to the sums of the first columns, 16 at a time, with one
/// multiply-add for the two samples of a pair, and answers how many columns it did. The sums are those of the
/// portable loop, exactly.
template <Index kTaps, bool kStarts>
Index AddTapPairs([[maybe_unused]] const int16_t* centre, [[maybe_unused]] Index step, [[maybe_unused]] Index count,
                  [[maybe_unused]] const int16_t* allTaps, [[maybe_unused]] Index first,
                  [[maybe_unused]] int32_t* sums) {
#if KERNEL_LEVEL == 3
  constexpr Index kWidth = 16;
  const auto pair = [](int16_t low, int16_t high) {
    return _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint16_t>(low) | static_cast<uint32_t>(high) << 16));
  };
  const auto load = [](const void* from) { return _mm256_loadu_si256(static_cast<const __m256i*>(from)); };
  __m256i taps[kTaps];  // A plain array: std::array would drop the vector type's alignment attribute.
  Unrolled<kTaps>([&](Index k) { taps[k] = pair(allTaps[first + k], allTaps[first + k]); });
  const __m256i centreTap = pair(allTaps[0], 0);
  Index x = 0;
  for (; x + kWidth <= count; x += kWidth) {
    // Unpacking works within each half of a vector: `low` holds columns 0-3 and 8-11, `high` 4-7 and 12-15.
    __m256i low, high;
    if constexpr (kStarts) {
      const __m256i samples = load(centre + x);
      low = _mm256_madd_epi16(_mm256_unpacklo_epi16(samples, _mm256_setzero_si256()), centreTap);
      high = _mm256_madd_epi16(_mm256_unpackhi_epi16(samples, _mm256_setzero_si256()), centreTap);
    } else {
      const __m256i left = load(sums + x), right = load(sums + x + 8);
      low = _mm256_permute2x128_si256(left, right, 0x20);
      high = _mm256_permute2x128_si256(left, right, 0x31);
    }
    Unrolled<kTaps>([&](Index k) {
      const Index distance = (first + k) * step;
      const __m256i before = load(centre + x - distance), after = load(centre + x + distance);
      low = _mm256_add_epi32(low, _mm256_madd_epi16(_mm256_unpacklo_epi16(before, after), taps[k]));
      high = _mm256_add_epi32(high, _mm256_madd_epi16(_mm256_unpackhi_epi16(before, after), taps[k]));
    });
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + x), _mm256_permute2x128_si256(low, high, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + x + 8), _mm256_permute2x128_si256(low, high, 0x31));
  }
  return x;
#else
  return 0;
#endif
}

/// Adds the pairs of samples at `kTaps` distances in one pass; the pass that begins at distance 1 starts the sums.
template <Index kTaps, bool kStarts, typename T>
void AddTaps(const T* centre, Index step, Index count, const T* allTaps, Index first, SumOf<T>* sums) {
  Index done = 0;
  if constexpr (std::is_integral_v<T>) done = AddTapPairs<kTaps, kStarts>(centre, step, count, allTaps, first, sums);
  const T centreTap = allTaps[0];
  std::array<T, kTaps> taps;
  Unrolled<kTaps>([&](Index k) { taps[k] = allTaps[first + k]; });
  ForEachColumn(count - done, [=, centre = centre + done, sums = sums + done](Index x) {
    SumOf<T> sum = kStarts ? centreTap * centre[x] : sums[x];
    Unrolled<kTaps>([&](Index k) {
      const Index distance = (first + k) * step;
      if constexpr (std::is_integral_v<T>) {
        // Two 16-bit products are much cheaper than one of the 17-bit sum.
        sum += taps[k] * centre[x - distance];
        sum += taps[k] * centre[x + distance];
      } else {
        sum += taps[k] * (centre[x - distance] + centre[x + distance]);
      }
    });
    sums[x] = sum;
  });
}

/// Filters `count` adjacent samples with the neighbours that lie `step` apart.
template <typename T>
void Convolve(const T* centre, Index step, Index count, std::span<const T> taps, SumOf<T>* sums) {
  constexpr Index kTapsPerPass = 4;
  const Index radius = std::ssize(taps) - 1;
  const Index leading = radius == 0 ? 0 : (radius - 1) % kTapsPerPass + 1;
  switch (leading) {
    case 0: AddTaps<0, true>(centre, step, count, taps.data(), 1, sums); break;
    case 1: AddTaps<1, true>(centre, step, count, taps.data(), 1, sums); break;
    case 2: AddTaps<2, true>(centre, step, count, taps.data(), 1, sums); break;
    case 3: AddTaps<3, true>(centre, step, count, taps.data(), 1, sums); break;
    default: AddTaps<kTapsPerPass, true>(centre, step, count, taps.data(), 1, sums);
  }
  for (Index first = leading + 1; first <= radius; first += kTapsPerPass) {
    AddTaps<kTapsPerPass, false>(centre, step, count, taps.data(), first, sums);
  }
}

#if KERNEL_LEVEL == 3
/// The rounded sums of sixteen columns, each with its neighbours at `kRadius` distances `step` apart, from registers
/// alone: the sums of the portable loop, exactly, and its casts to 16 bits.
template <Index kRadius>
[[gnu::always_inline]] inline __m256i ConvolvedColumns16(const int16_t* centre, Index step, const __m256i* taps,
                                                         __m256i centreTap) {
  const auto load = [](const void* from) { return _mm256_loadu_si256(static_cast<const __m256i*>(from)); };
  const __m256i zero = _mm256_setzero_si256();
  // Unpacking works within each half of a vector: `low` holds columns 0-3 and 8-11, `high` 4-7 and 12-15, and
  // packing puts them back in order.
  const __m256i samples = load(centre);
  __m256i low = _mm256_madd_epi16(_mm256_unpacklo_epi16(samples, zero), centreTap);
  __m256i high = _mm256_madd_epi16(_mm256_unpackhi_epi16(samples, zero), centreTap);
  Unrolled<kRadius>([&](Index k) {
    const Index distance = (k + 1) * step;
    const __m256i before = load(centre - distance), after = load(centre + distance);
    low = _mm256_add_epi32(low, _mm256_madd_epi16(_mm256_unpacklo_epi16(before, after), taps[k]));
    high = _mm256_add_epi32(high, _mm256_madd_epi16(_mm256_unpackhi_epi16(before, after), taps[k]));
  });
  const __m256i half = _mm256_set1_epi32(1 << (kWeightBits - 1));
  const __m256i lowBits = _mm256_set1_epi32(0xFFFF);
  const auto rounded = [&](__m256i sums) {
    return _mm256_and_si256(_mm256_srai_epi32(_mm256_add_epi32(sums, half), kWeightBits), lowBits);
  };
  return _mm256_packus_epi32(rounded(low), rounded(high));
}

/// `Convolve16` for a short filter in one pass over each row, sixteen columns at a time, without the sums of a run
/// held in memory. A row's last columns are the last sixteen, some of them done twice, since the destination is never
/// the source. Rows narrower than sixteen take the loop of the runs.
template <Index kRadius>
void ConvolveShort16(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size, std::span<const int16_t> taps,
                     Index step) {
  constexpr Index kWidth = 16;
  const auto pair = [](int16_t low, int16_t high) {
    return _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint16_t>(low) | static_cast<uint32_t>(high) << 16));
  };
  __m256i pairs[kRadius];  // A plain array: std::array would drop the vector type's alignment attribute.
  Unrolled<kRadius>([&](Index k) { pairs[k] = pair(taps[k + 1], taps[k + 1]); });
  const __m256i centreTap = pair(taps[0], 0);
  const Index cols = size.fCols;
  for (Index y = 0; y < size.fRows; ++y) {
    const int16_t* centre = src.Row(y);
    int16_t* to = dst.Row(y);
    const auto columns = [&](Index x) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + x),
                          ConvolvedColumns16<kRadius>(centre + x, step, pairs, centreTap));
    };
    Index x = 0;
    for (; x + kWidth <= cols; x += kWidth) columns(x);
    if (x < cols && cols >= kWidth) columns(cols - kWidth);
    if (cols >= kWidth) continue;
    Run<int32_t> sums;
    Convolve(centre, step, cols, taps, sums.data());
    ForEachColumn(cols, [&](Index c) { to[c] = static_cast<int16_t>(RoundShift(sums[c], kWeightBits)); });
  }
}
#endif

void Convolve16(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size, std::span<const int16_t> taps,
                Index step) {
#if KERNEL_LEVEL == 3
  switch (std::ssize(taps) - 1) {
    case 1: return ConvolveShort16<1>(src, dst, size, taps, step);
    case 2: return ConvolveShort16<2>(src, dst, size, taps, step);
    case 3: return ConvolveShort16<3>(src, dst, size, taps, step);
    case 4: return ConvolveShort16<4>(src, dst, size, taps, step);
    case 5: return ConvolveShort16<5>(src, dst, size, taps, step);
    case 6: return ConvolveShort16<6>(src, dst, size, taps, step);
    default: break;
  }
#endif
  ForEachRun(size, [&](Index y, Index left, Index count) {
    Run<int32_t> sums;
    Convolve(&src(y, left), step, count, taps, sums.data());
    ForEachColumn(count, [&sums, to = &dst(y, left)](Index x) {
      to[x] = static_cast<int16_t>(RoundShift(sums[x], kWeightBits));
    });
  });
}

void Convolve32(PlaneView<const float> src, PlaneView<float> dst, AreaSize size, std::span<const float> taps,
                Index step) {
  for (Index y = 0; y < size.fRows; ++y) Convolve(src.Row(y), step, size.fCols, taps, dst.Row(y));
}

/// The float nearest to 0.001 lies just above it.
bool IsMasked(float mask) { return mask >= 0.001f; }

/// Where the mask is set the destination becomes `blend(filtered, old, mask)`, elsewhere the sample of `fallback`.
template <typename Blend>
void ConvolveMasked(PlaneView<const float> src, PlaneView<float> dst, AreaSize size, std::span<const float> taps,
                    Index step, PlaneView<const float> mask, PlaneView<const float> fallback, Blend blend) {
  ForEachRun(size, [&](Index y, Index left, Index count) {
    const float* amounts = &mask(y, left);
    const float* unfiltered = &fallback(y, left);
    float* to = &dst(y, left);
    int32_t masked = 0;
    ForEachColumn(count, [&](Index x) { masked += IsMasked(amounts[x]); });
    if (masked == 0) {
      ForEachColumn(count, [=](Index x) { to[x] = unfiltered[x]; });
      return;
    }
    Run<float> filtered;
    Convolve(&src(y, left), step, count, taps, filtered.data());
    ForEachColumn(count, [&](Index x) {
      const float old = unfiltered[x];
      const float blended = blend(filtered[x], old, amounts[x]);
      to[x] = IsMasked(amounts[x]) ? blended : old;
    });
  });
}

void Smooth3(const float* src, Index step, float* dst, Index count, float w) {
  const float taps[] = {1 - 2 * w, w};
  Convolve<float>(src, step, count, taps, dst);
}

void ThreeTaps(const float* src, Index step, float* dst, Index count, std::array<float, 3> taps) {
  ForEachColumn(count, [=](Index x) { dst[x] = taps[0] * src[x - step] + taps[1] * src[x] + taps[2] * src[x + step]; });
}

}  // namespace

void ConvolveRowsSymmetric16(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size,
                             std::span<const int16_t> taps) {
  Convolve16(src, dst, size, taps, 1);
}

void ConvolveColumnsSymmetric16(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size,
                                std::span<const int16_t> taps) {
  Convolve16(src, dst, size, taps, src.fRowStep);
}

void ConvolveRowsSymmetric32(PlaneView<const float> src, PlaneView<float> dst, AreaSize size,
                             std::span<const float> taps, PlaneView<const float> mask) {
  if (!mask) return Convolve32(src, dst, size, taps, 1);
  ConvolveMasked(src, dst, size, taps, 1, mask, src, [](float filtered, float, float) { return filtered; });
}

void ConvolveColumnsSymmetric32(PlaneView<const float> src, PlaneView<float> dst, AreaSize size,
                                std::span<const float> taps, PlaneView<const float> mask) {
  if (!mask) return Convolve32(src, dst, size, taps, src.fRowStep);
  ConvolveMasked(src, dst, size, taps, src.fRowStep, mask, dst, [](float filtered, float old, float amount) {
    const float share = Min(amount, 1.0f);
    return share * filtered + (1 - share) * old;
  });
}

void ConvolvePlanesSymmetricClamped32(StackView<const float> src, StackView<float> dst, AreaSize size, uint32_t planes,
                                      std::span<const float> taps) {
  const Index last = Index{planes} - 1;
  for (Index y = 0; y < size.fRows; ++y) {
    for (Index plane = 0; plane <= last; ++plane) {
      float* to = dst[plane].Row(y);
      ForEachColumn(size.fCols, [to, tap = taps[0], centre = src[plane].Row(y)](Index x) { to[x] = tap * centre[x]; });
      for (Index k = 1; k < std::ssize(taps); ++k) {
        const float* above = src[Min(plane + k, last)].Row(y);
        const float* below = src[Max<Index>(plane - k, 0)].Row(y);
        ForEachColumn(size.fCols, [=, tap = taps[k]](Index x) { to[x] += tap * (above[x] + below[x]); });
      }
    }
  }
}

void Smooth3Row32(const float* src, float* dst, uint32_t count, float w) { Smooth3(src, 1, dst, count, w); }

void Smooth3Column32(PlaneView<const float> src, float* dst, uint32_t count, float w) {
  Smooth3(src.fData, src.fRowStep, dst, count, w);
}

void ThreeTapRow32(const float* src, float* dst, uint32_t count, std::array<float, 3> taps) {
  ThreeTaps(src, 1, dst, count, taps);
}

void ThreeTapColumn32(PlaneView<const float> src, float* dst, uint32_t count, std::array<float, 3> taps) {
  ThreeTaps(src.fData, src.fRowStep, dst, count, taps);
}

}  // namespace KERNEL_NAMESPACE

KERNEL_FORMS(ConvolutionKernels) {
  KERNEL_FORM(ConvolveRowsSymmetric16, kAVX2);
  KERNEL_FORM(ConvolveColumnsSymmetric16, kAVX, kAVX2);
  KERNEL_FORM(ConvolveRowsSymmetric32, kAVX, kAVX2);
  KERNEL_FORM(ConvolveColumnsSymmetric32, kAVX, kAVX2);
  KERNEL_FORM(ConvolvePlanesSymmetricClamped32, kAVX, kAVX2);
  KERNEL_FORM(Smooth3Row32, kAVX, kAVX2);
  KERNEL_FORM(Smooth3Column32, kAVX, kAVX2);
  KERNEL_FORM(ThreeTapRow32, kAVX, kAVX2);
  KERNEL_FORM(ThreeTapColumn32, kAVX, kAVX2);
}
