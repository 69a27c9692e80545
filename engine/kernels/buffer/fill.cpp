#include "kernels/buffer/fill.h"

#include <algorithm>
#include <cstring>

#include "kernels/support/level.h"
#include "kernels/support/loops.h"

namespace KERNEL_NAMESPACE {
namespace {

/// Compares bytes, so the samples may be of any type of this size.
template <typename T>
bool IsConstant(PlaneView<const T> src, AreaSize size, T value) {
  if (size.fRows == 0 || size.fCols == 0) return true;
  const T* first = src.fData;
  const size_t rowBytes = size.fCols * sizeof(T);
  if (std::memcmp(first, &value, sizeof(T)) != 0) return false;
  // A row is constant when it equals itself moved by one sample.
  if (std::memcmp(first, first + 1, rowBytes - sizeof(T)) != 0) return false;
  for (Index y = 1; y < size.fRows; ++y) {
    if (std::memcmp(first, src.Row(y), rowBytes) != 0) return false;
  }
  return true;
}

}  // namespace

void FillBytes(std::span<uint8_t> dst, uint8_t value) { std::fill(dst.begin(), dst.end(), value); }

void Fill16(std::span<uint16_t> dst, uint16_t value) { std::fill(dst.begin(), dst.end(), value); }

void Fill32(std::span<uint32_t> dst, uint32_t value) { std::fill(dst.begin(), dst.end(), value); }

bool AreaIsConstant8(PlaneView<const uint8_t> src, AreaSize size, uint8_t value) {
  return IsConstant(src, size, value);
}

bool AllEqual16(PlaneView<const uint16_t> src, AreaSize size, uint16_t value) { return IsConstant(src, size, value); }

bool AreaIsConstant32(PlaneView<const uint32_t> src, AreaSize size, uint32_t value) {
  return IsConstant(src, size, value);
}

}  // namespace KERNEL_NAMESPACE
