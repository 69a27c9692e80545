#include "kernels/buffer/area_copies.h"

#include <array>
#include <cstring>
#include <type_traits>
#include <utility>

#include "foundation/image/pixel_type.h"
#include "kernels/buffer/interleave.h"

namespace {

template <typename T>
constinit AreaKernels::Convert<T, T> gStridedCopy = nullptr;

/// The dimensions of an area as one copy sees them: `unit` holds the planes of a pixel, `run` the pixels of a row.
struct Layout {
  size_t unit;
  size_t run;
};

/// Interleaved rows of `kPlanes` planes are split into plane rows, or merged from them, a row at a time when the plane
/// rows lie whole vectors apart (`kSpacing` samples). Reports whether it copied.
template <size_t kPlanes, typename T, typename Interleave, typename Deinterleave>
bool CopyRowsOfPlanes(SampleArea<const T> src, SampleArea<T> dst, const AreaCounts& counts, Layout layout,
                      Interleave interleave, Deinterleave deinterleave) {
  constexpr ptrdiff_t kSpacing = 16 / sizeof(T);
  constexpr auto kPixels = static_cast<ptrdiff_t>(kPlanes);
  const ptrdiff_t srcUnit = src.fSteps[layout.unit], srcRun = src.fSteps[layout.run];
  const ptrdiff_t dstUnit = dst.fSteps[layout.unit], dstRun = dst.fSteps[layout.run];
  const auto count = static_cast<uint32_t>(counts[layout.run]);
  const bool splits = srcUnit == 1 && srcRun == kPixels && dstRun == 1 && dstUnit % kSpacing == 0;
  const bool merges = dstUnit == 1 && dstRun == kPixels && srcRun == 1 && srcUnit % kSpacing == 0;
  if (!(merges || (splits && !std::is_same_v<Deinterleave, std::nullptr_t>))) return false;
  for (size_t row = 0; row < counts[0]; ++row) {
    const T* from = src.fData + static_cast<ptrdiff_t>(row) * src.fSteps[0];
    T* to = dst.fData + static_cast<ptrdiff_t>(row) * dst.fSteps[0];
    if (merges) {
      std::array<const T*, kPlanes> planes;
      for (size_t k = 0; k < kPlanes; ++k) planes[k] = from + static_cast<ptrdiff_t>(k) * srcUnit;
      interleave(planes, to, count);
    } else if constexpr (!std::is_same_v<Deinterleave, std::nullptr_t>) {
      std::array<T*, kPlanes> planes;
      for (size_t k = 0; k < kPlanes; ++k) planes[k] = to + static_cast<ptrdiff_t>(k) * dstUnit;
      deinterleave(from, planes, count);
    }
  }
  return true;
}

/// Whether the interleave kernels take the copy, with the planes along the last dimension or the middle one.
template <typename T>
bool CopyThroughInterleave(SampleArea<const T> src, SampleArea<T> dst, const AreaCounts& counts) {
  constexpr size_t kLeast = 16 / sizeof(T);
  for (const Layout layout : {Layout{2, 1}, Layout{1, 2}}) {
    if (counts[layout.run] < kLeast) continue;
    if constexpr (sizeof(T) == 1) {
      if (counts[layout.unit] == 3)
        return CopyRowsOfPlanes<3>(src, dst, counts, layout, gInterleaveKernels.Interleave3x8,
                                   gInterleaveKernels.Deinterleave3x8);
    } else if constexpr (sizeof(T) == 2) {
      if (counts[layout.unit] == 3)
        return CopyRowsOfPlanes<3>(src, dst, counts, layout, gInterleaveKernels.Interleave3x16,
                                   gInterleaveKernels.Deinterleave3x16);
      if (counts[layout.unit] == 4)
        return CopyRowsOfPlanes<4>(src, dst, counts, layout, gInterleaveKernels.Interleave4x16, nullptr);
    }
  }
  return false;
}

template <typename T>
void CopyPixels(SampleArea<const T> src, SampleArea<T> dst, const AreaCounts& counts) {
  const auto [rows, cols, planes] = counts;
  if (rows == 0 || cols == 0 || planes == 0) return;
  if (src.fSteps[2] == 1 && dst.fSteps[2] == 1) {
    // Interleaved pixels: whole rows at once where the pixels also follow each other on both sides.
    const auto pixel = static_cast<ptrdiff_t>(planes);
    const bool rowsAreWhole = src.fSteps[1] == pixel && dst.fSteps[1] == pixel;
    for (size_t y = 0; y < rows; ++y) {
      const T* from = src.fData + static_cast<ptrdiff_t>(y) * src.fSteps[0];
      T* to = dst.fData + static_cast<ptrdiff_t>(y) * dst.fSteps[0];
      if (rowsAreWhole) {
        std::memcpy(to, from, cols * planes * sizeof(T));
        continue;
      }
      for (size_t x = 0; x < cols; ++x)
        std::memcpy(to + static_cast<ptrdiff_t>(x) * dst.fSteps[1], from + static_cast<ptrdiff_t>(x) * src.fSteps[1],
                    planes * sizeof(T));
    }
    return;
  }
  if constexpr (sizeof(T) < 4) {
    if (CopyThroughInterleave(src, dst, counts)) return;
  }
  gStridedCopy<T>(src, dst, counts);
}

/// Flips the sign bit of every sample of an area, along runs of adjacent samples where the area has them.
void FlipSignBits(SampleArea<uint16_t> area, const AreaCounts& counts) {
  auto [rows, cols, planes] = counts;
  auto [rowStep, colStep, planeStep] = area.fSteps;
  if ((planeStep == 1 && colStep == static_cast<ptrdiff_t>(planes)) ||
      (colStep == 1 && planeStep == static_cast<ptrdiff_t>(cols))) {
    // The pixels of a row, and their planes, follow each other: one run.
    planes *= cols;
    cols = 1;
    planeStep = 1;
  } else if (colStep == 1) {
    std::swap(cols, planes);
    std::swap(colStep, planeStep);
  }
  for (size_t y = 0; y < rows; ++y) {
    for (size_t x = 0; x < cols; ++x) {
      uint16_t* const run = area.fData + static_cast<ptrdiff_t>(y) * rowStep + static_cast<ptrdiff_t>(x) * colStep;
      if (planeStep == 1) {
        for (size_t k = 0; k < planes; ++k) run[k] ^= kSignBit16;
      } else {
        for (size_t k = 0; k < planes; ++k) run[static_cast<ptrdiff_t>(k) * planeStep] ^= kSignBit16;
      }
    }
  }
}

/// Between signed and unsigned samples. Where the samples of a loop follow each other on both sides, as those of a row
/// of a plane do in tiles and pipe buffers, each such run is flipped as it is copied, in one pass; otherwise the copy,
/// whose layouts the vector forms know, then the sign bits flipped along the rows of the destination, which costs less
/// than a copy that flips as it goes, sample by sample. The buffers' copies order the loops by their steps, so that a
/// row's columns come last.
void FlipSignPixels(SampleArea<const uint16_t> src, SampleArea<uint16_t> dst, const AreaCounts& counts) {
  // Shorter runs, such as the planes of an interleaved pixel, go faster through the copy.
  constexpr size_t kShortestRun = 8;
  for (const size_t inner : {2, 1}) {
    if (src.fSteps[inner] != 1 || dst.fSteps[inner] != 1 || counts[inner] < kShortestRun) continue;
    const size_t middle = 3 - inner;
    for (size_t y = 0; y < counts[0]; ++y) {
      for (size_t k = 0; k < counts[middle]; ++k) {
        const auto at = [&](const auto& area) {
          return area.fData + static_cast<ptrdiff_t>(y) * area.fSteps[0] +
                 static_cast<ptrdiff_t>(k) * area.fSteps[middle];
        };
        const uint16_t* __restrict from = at(src);
        uint16_t* __restrict to = at(dst);
        for (size_t x = 0; x < counts[inner]; ++x) to[x] = from[x] ^ kSignBit16;
      }
    }
    return;
  }
  CopyPixels<uint16_t>(src, dst, counts);
  FlipSignBits(dst, counts);
}

}  // namespace

void InstallAreaCopies(AreaKernels& kernels, const AreaKernels& strided) {
  gStridedCopy<uint8_t> = strided.CopyPlanes8;
  gStridedCopy<uint16_t> = strided.CopyPlanes16;
  gStridedCopy<uint32_t> = strided.CopyPlanes32;
  kernels.CopyPlanes8 = CopyPixels<uint8_t>;
  kernels.CopyPlanes16 = CopyPixels<uint16_t>;
  kernels.CopyPlanes32 = CopyPixels<uint32_t>;
  kernels.FlipSign16 = FlipSignPixels;
}
