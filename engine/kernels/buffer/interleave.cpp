#include "kernels/buffer/interleave.h"

#include <bit>
#include <cstring>

#include "kernels/support/level.h"
#include "kernels/support/loops.h"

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

void PackBGRA16(std::array<const uint16_t*, 3> rgb, uint16_t flip, uint8_t* pixels, uint32_t count) {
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

void PackBGRA16Mapped(std::array<const uint16_t*, 3> rgb, uint16_t flip, const uint8_t* bytes, uint8_t* pixels,
                      uint32_t count) {
  constexpr uint32_t kOpaque = 0xFF000000;
  const auto [red, green, blue] = rgb;
  const auto pixel = [=](uint32_t r, uint32_t g, uint32_t b) {
    return bytes[uint16_t(b)] | uint32_t{bytes[uint16_t(g)]} << 8 | uint32_t{bytes[uint16_t(r)]} << 16 | kOpaque;
  };
  Index x = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // The lookups are scalar, and bound by the loads: four samples of a plane come in one load, and leave it by shifts.
    constexpr Index kGroup = 4;
    const uint64_t flips = flip * uint64_t{0x0001000100010001};
    for (; x + kGroup <= count; x += kGroup) {
      uint64_t r, g, b;
      std::memcpy(&r, red + x, sizeof r);
      std::memcpy(&g, green + x, sizeof g);
      std::memcpy(&b, blue + x, sizeof b);
      r ^= flips, g ^= flips, b ^= flips;
      uint32_t group[kGroup];
      for (Index k = 0; k < kGroup; ++k) group[k] = pixel(r >> (16 * k), g >> (16 * k), b >> (16 * k));
      std::memcpy(pixels + 4 * x, group, sizeof group);
    }
  }
  for (; x < count; ++x) {
    const uint32_t value = pixel(red[x] ^ flip, green[x] ^ flip, blue[x] ^ flip);
    for (Index k = 0; k < 4; ++k) pixels[4 * x + k] = static_cast<uint8_t>(value >> (8 * k));
  }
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
