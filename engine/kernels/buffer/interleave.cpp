#include "kernels/buffer/interleave.h"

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

}  // namespace KERNEL_NAMESPACE

// Only the AVX builds: they take the byte shuffles that the baseline lacks, and measure faster than the AVX2 ones.
KERNEL_FORMS(InterleaveKernels) {
  KERNEL_FORM(Interleave3x8, kAVX);
  KERNEL_FORM(Interleave3x16, kAVX);
  KERNEL_FORM(Deinterleave3x8, kAVX);
  KERNEL_FORM(Deinterleave3x16, kAVX);
}
