#include "kernels/buffer/interleave.h"

#include <bit>
#include <cstring>

#include "kernels/support/level.h"
#include "kernels/support/loops.h"

#if KERNEL_LEVEL == 3
#include <immintrin.h>
#endif

namespace KERNEL_NAMESPACE {
namespace {

template <typename T, size_t kPlanes>
void Interleave(std::array<const T*, kPlanes> planes, T* pixels, Index count) {
  ForEachColumn(count, [=](Index x) { Unrolled<kPlanes>([=](Index k) { pixels[x * kPlanes + k] = planes[k][x]; }); });
}

template <typename T, size_t kPlanes>
void Deinterleave(const T* pixels, std::array<T*, kPlanes> planes, Index count) {
  ForEachColumn(count, [=](Index x) { Unrolled<kPlanes>([=](Index k) { planes[k][x] = pixels[x * kPlanes + k]; }); });
}

#if KERNEL_LEVEL == 3
/// Four pixels of `PackMapped` from column `x` on. Each byte is inserted from the table straight into its lane, in two
/// chains of inserts that wait for half as many each: about two thirds of the instructions of building the words.
template <typename T>
[[gnu::always_inline]] inline __m128i MappedPixels4(std::array<const T*, 3> rgb, const uint8_t* bytes, Index x) {
  const auto [red, green, blue] = rgb;
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000));
  __m128i first = opaque, second = opaque;
  first = _mm_insert_epi8(first, bytes[blue[x]], 0);
  second = _mm_insert_epi8(second, bytes[blue[x + 2]], 8);
  first = _mm_insert_epi8(first, bytes[green[x]], 1);
  second = _mm_insert_epi8(second, bytes[green[x + 2]], 9);
  first = _mm_insert_epi8(first, bytes[red[x]], 2);
  second = _mm_insert_epi8(second, bytes[red[x + 2]], 10);
  first = _mm_insert_epi8(first, bytes[blue[x + 1]], 4);
  second = _mm_insert_epi8(second, bytes[blue[x + 3]], 12);
  first = _mm_insert_epi8(first, bytes[green[x + 1]], 5);
  second = _mm_insert_epi8(second, bytes[green[x + 3]], 13);
  first = _mm_insert_epi8(first, bytes[red[x + 1]], 6);
  second = _mm_insert_epi8(second, bytes[red[x + 3]], 14);
  return _mm_blend_epi32(first, second, 0b1100);
}
#endif

/// The pixels of `PackBGRA16Mapped`, with `bytes` indexed by the samples themselves.
template <typename T>
void PackMapped(std::array<const T*, 3> rgb, const uint8_t* bytes, uint8_t* pixels, Index count) {
  constexpr uint32_t kOpaque = 0xFF000000;
  const auto [red, green, blue] = rgb;
  const auto pixel = [=](Index x) {
    return bytes[blue[x]] | uint32_t{bytes[green[x]]} << 8 | uint32_t{bytes[red[x]]} << 16 | kOpaque;
  };
  Index x = 0;
#if KERNEL_LEVEL == 3
  for (; x + 8 <= count; x += 8) {
    const __m256i block = _mm256_set_m128i(MappedPixels4(rgb, bytes, x + 4), MappedPixels4(rgb, bytes, x));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + 4 * x), block);
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    // The lookups are scalar and bound by the instructions around them, which two pixels to a store spare the most of:
    // more than taking several samples in one load, or the words of a block back into vectors.
    for (; x + 2 <= count; x += 2) {
      const uint64_t pair = pixel(x) | uint64_t{pixel(x + 1)} << 32;
      std::memcpy(pixels + 4 * x, &pair, sizeof pair);
    }
  }
  for (; x < count; ++x) {
    const uint32_t value = pixel(x);
    for (Index k = 0; k < 4; ++k) pixels[4 * x + k] = static_cast<uint8_t>(value >> (8 * k));
  }
}

}  // namespace

void Interleave3x8(std::array<const uint8_t*, 3> planes, uint8_t* pixels, uint32_t count) {
  Interleave(planes, pixels, count);
}

void Interleave3x16(std::array<const uint16_t*, 3> planes, uint16_t* pixels, uint32_t count) {
  Interleave(planes, pixels, count);
}

void Interleave4x16(std::array<const uint16_t*, 4> planes, uint16_t* pixels, uint32_t count) {
  Interleave(planes, pixels, count);
}

void Deinterleave3x8(const uint8_t* pixels, std::array<uint8_t*, 3> planes, uint32_t count) {
  Deinterleave(pixels, planes, count);
}

void Deinterleave3x16(const uint16_t* pixels, std::array<uint16_t*, 3> planes, uint32_t count) {
  Deinterleave(pixels, planes, count);
}

void PackBGRA16(const std::array<const uint16_t*, 3>& rgb, uint16_t flip, uint8_t* pixels, uint32_t count) {
  constexpr uint32_t kOpaque = 0xFF000000;
  const auto [red, green, blue] = rgb;
  const auto pack = [=](Index x) {
    const uint32_t r = red[x] ^ flip, g = green[x] ^ flip, b = blue[x] ^ flip;
    return b >> 8 | (g & 0xFF00) | (r >> 8) << 16 | kOpaque;
  };
  if constexpr (std::endian::native != std::endian::little) {
    for (Index x = 0; x < count; ++x) {
      const uint32_t pixel = pack(x);
      for (Index k = 0; k < 4; ++k) pixels[4 * x + k] = static_cast<uint8_t>(pixel >> (8 * k));
    }
    return;
  }
  // Whole pixels as words, a block at a time: stored one by one, the words would leave the vectors again.
  constexpr Index kBlock = 16;
  Index x = 0;
  for (; x + kBlock <= count; x += kBlock) {
    uint32_t block[kBlock];
    for (Index k = 0; k < kBlock; ++k) block[k] = pack(x + k);
    std::memcpy(pixels + 4 * x, block, sizeof block);
  }
  for (; x < count; ++x) {
    const uint32_t pixel = pack(x);
    std::memcpy(pixels + 4 * x, &pixel, sizeof pixel);
  }
}

void PackBGRA16Mapped(const std::array<const uint16_t*, 3>& rgb, uint16_t flip, const uint8_t* bytes, uint8_t* pixels,
                      uint32_t count) {
  if (flip == 0) return PackMapped(rgb, bytes, pixels, count);
  // A signed sample is its level less 32768.
  const auto asSigned = [](const uint16_t* plane) { return reinterpret_cast<const int16_t*>(plane); };
  PackMapped<int16_t>({asSigned(rgb[0]), asSigned(rgb[1]), asSigned(rgb[2])}, bytes + 32768, pixels, count);
}

}  // namespace KERNEL_NAMESPACE

// Only the AVX builds: they take the byte shuffles that the baseline lacks, and measure faster than the AVX2 ones.
KERNEL_FORMS(InterleaveKernels) {
  KERNEL_FORM(Interleave3x8, kAVX);
  KERNEL_FORM(Interleave3x16, kAVX);
  KERNEL_FORM(Deinterleave3x8, kAVX);
  KERNEL_FORM(Deinterleave3x16, kAVX);
  KERNEL_FORM(PackBGRA16, kAVX2);
  KERNEL_FORM(PackBGRA16Mapped, kAVX2);
}
