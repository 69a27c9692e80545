#include "kernels/filter/rank.h"

#include <algorithm>

#include "kernels/support/level.h"
#include "kernels/support/loops.h"
#include "kernels/support/scalar.h"

namespace KERNEL_NAMESPACE {
namespace {

constexpr auto kSmaller = [](int16_t a, int16_t b) { return Min(a, b); };
constexpr auto kLarger = [](int16_t a, int16_t b) { return Max(a, b); };

template <typename Pick>
void ExtremeFilter(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size, Index radius, Index step,
                   Pick pick) {
  for (Index y = 0; y < size.fRows; ++y) {
    const int16_t* centre = src.Row(y);
    int16_t* to = dst.Row(y);
    if (radius == 0) {
      std::copy_n(centre, size.fCols, to);
      continue;
    }
    // The nearest pair meets the centre itself, which spares a pass that would only copy it.
    ForEachColumn(size.fCols, [=](Index x) { to[x] = pick(centre[x], pick(centre[x - step], centre[x + step])); });
    for (Index k = 2; k <= radius; ++k) {
      ForEachColumn(size.fCols,
                    [=](Index x) { to[x] = pick(to[x], pick(centre[x - k * step], centre[x + k * step])); });
    }
  }
}

/// Keeps the lower half of every window of a run in order, inserting a sample into all of them at once. That takes
/// more comparisons than a sliding window, but no branches, and they are made eight at a time.
void MedianFilter(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size, uint32_t wanted, Index step) {
  const Index radius = Min(wanted, kMaxMedianRadius);
  ForEachRun(size, [&](Index y, Index left, Index count) {
    std::array<Run<int16_t>, kMaxMedianRadius + 1> sorted;
    for (Index k = 0; k <= 2 * radius; ++k) {
      const int16_t* samples = &src(y, left) + (k - radius) * step;
      if (k <= radius) std::fill_n(sorted[k].data(), count, INT16_MAX);
      // Places further below the median than there are samples to come cannot reach it any more.
      const Index lowest = Max<Index>(k - radius, 0);
      for (Index place = Min(k, radius); place >= Max<Index>(lowest, 1); --place) {
        ForEachColumn(count, [samples, here = sorted[place].data(), below = sorted[place - 1].data()](Index x) {
          here[x] = Min(here[x], Max(below[x], samples[x]));
        });
      }
      if (lowest == 0) ForEachColumn(count, [&](Index x) { sorted[0][x] = Min(sorted[0][x], samples[x]); });
    }
    std::copy_n(sorted[radius].data(), count, &dst(y, left));
  });
}

/// The shortest sorting network for nine values. The compiler drops what the caller's ranks do not need.
template <typename T>
std::array<T, 9> Sorted(std::array<T, 9> values) {
  static constexpr int kPairs[][2] = {{0, 3}, {1, 7}, {2, 5}, {4, 8}, {0, 7}, {2, 4}, {3, 8}, {5, 6}, {0, 2},
                                      {1, 3}, {4, 5}, {7, 8}, {1, 4}, {3, 6}, {5, 7}, {0, 1}, {2, 4}, {3, 5},
                                      {6, 8}, {2, 3}, {4, 5}, {6, 7}, {1, 2}, {3, 4}, {5, 6}};
  Unrolled<std::size(kPairs)>([&](Index k) {
    const T a = values[kPairs[k][0]];
    const T b = values[kPairs[k][1]];
    values[kPairs[k][0]] = Min(a, b);
    values[kPairs[k][1]] = Max(b, a);
  });
  return values;
}

constexpr int kRankBits = 8;
constexpr int16_t kWholeRank = 1 << kRankBits;

int16_t Between(int16_t a, int16_t b, int16_t fraction) {
  return static_cast<int16_t>(RoundShift(a * static_cast<int16_t>(kWholeRank - fraction) + b * fraction, kRankBits));
}

float Between(float a, float b, int16_t fraction) {
  const float share = static_cast<float>(fraction) / kWholeRank;
  return a * (1 - share) + b * share;
}

/// Calls `body` for the columns in blocks of a fixed width, the last of which ends at the row's end and so may overlap
/// the one before it. A row's last columns then take whole vectors rather than one sample at a time, which took a
/// quarter of the filter's instructions in the tiles of a full-size picture; a column done twice comes out the same,
/// since the destination does not overlap the source.
template <typename Body>
[[gnu::always_inline]] inline void ForEachColumnInBlocks(Index count, Body body) {
  constexpr Index kBlock = 32;
  if (count < kBlock) return ForEachColumn(count, body);
  for (Index start = 0; start < count; start += kBlock) {
    const Index first = Min(start, count - kBlock);
    ForEachColumn(kBlock, [=](Index x) { body(first + x); });
  }
}

/// Clips at `fraction` of the way from the rank `kBelow` to the next, from just above 0 to all of it.
template <Index kBelow, typename T>
void ClipAboveRank(RowWindow<T, 3> src, T* dst, Index count, int16_t fraction) {
  WithConstant(fraction == kWholeRank, [&](auto whole) {
    ForEachColumnInBlocks(count, [=](Index x) {
      std::array<T, 9> block;
      Unrolled<9>([&](Index k) { block[k] = src(k / 3 - 1, x + k % 3 - 1); });
      const auto s = Sorted(block);
      const T low = whole ? s[kBelow + 1] : Between(s[kBelow], s[kBelow + 1], fraction);
      const T high = whole ? s[7 - kBelow] : Between(s[8 - kBelow], s[7 - kBelow], fraction);
      dst[x] = Max(Min(src(0, x), high), low);
    });
  });
}

template <typename T>
void RankClip(RowWindow<T, 3> src, T* dst, Index count, uint32_t rank) {
  const auto fraction = static_cast<int16_t>((rank - 1) % kWholeRank + 1);
  switch ((rank - 1) >> kRankBits) {
    case 0: return ClipAboveRank<0>(src, dst, count, fraction);
    case 1: return ClipAboveRank<1>(src, dst, count, fraction);
    case 2: return ClipAboveRank<2>(src, dst, count, fraction);
    case 3: return ClipAboveRank<3>(src, dst, count, fraction);
    default: break;  // Callers ask for ranks of 1 to 4 kWholeRank only.
  }
}

}  // namespace

void MinFilterRows16(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size, uint32_t radius) {
  ExtremeFilter(src, dst, size, radius, 1, kSmaller);
}

void MaxFilterRows16(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size, uint32_t radius) {
  ExtremeFilter(src, dst, size, radius, 1, kLarger);
}

void MinFilterColumns16(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size, uint32_t radius) {
  ExtremeFilter(src, dst, size, radius, src.fRowStep, kSmaller);
}

void MaxFilterColumns16(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size, uint32_t radius) {
  ExtremeFilter(src, dst, size, radius, src.fRowStep, kLarger);
}

void MedianFilterRows16(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size, uint32_t radius) {
  MedianFilter(src, dst, size, radius, 1);
}

void MedianFilterColumns16(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size, uint32_t radius) {
  MedianFilter(src, dst, size, radius, src.fRowStep);
}

void MinInPlace16(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size) {
  ForEachPixel(size, [=](Index y, Index x) { dst(y, x) = Min(dst(y, x), src(y, x)); });
}

void MaxInPlace16(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size) {
  ForEachPixel(size, [=](Index y, Index x) { dst(y, x) = Max(dst(y, x), src(y, x)); });
}

void LimitChange16(PlaneView<const int16_t> unfiltered, PlaneView<int16_t> filtered, AreaSize size, int32_t limit) {
  ForEachPixel(size, [=](Index y, Index x) {
    filtered(y, x) =
        static_cast<int16_t>(Clamp<int32_t>(filtered(y, x), unfiltered(y, x) - limit, unfiltered(y, x) + limit));
  });
}

void RankClip3x3Row16(RowWindow<int16_t, 3> src, int16_t* dst, uint32_t count, uint32_t rank) {
  RankClip(src, dst, count, rank);
}

void RankClip3x3Row32(RowWindow<float, 3> src, float* dst, uint32_t count, uint32_t rank) {
  RankClip(src, dst, count, rank);
}

}  // namespace KERNEL_NAMESPACE

// The single medians are ordinary functions, compiled once.
#if KERNEL_LEVEL == 0
uint16_t Median9_16(const std::array<uint16_t, 9>& levels) { return portable::Sorted(levels)[4]; }

uint16_t Median6_16(const std::array<uint16_t, 6>& levels) {
  // The three spare places stay 0, and so sort below the rest.
  std::array<uint16_t, 9> padded{};
  std::copy(levels.begin(), levels.end(), padded.begin());
  const auto sorted = portable::Sorted(padded);
  return static_cast<uint16_t>((sorted[5] + sorted[6] + 1) / 2);
}
#endif

KERNEL_FORMS(RankKernels) {
  KERNEL_FORM(MedianFilterRows16, kAVX2);
  KERNEL_FORM(MedianFilterColumns16, kAVX2);
  KERNEL_FORM(LimitChange16, kAVX, kAVX2);
  KERNEL_FORM(MinFilterRows16, kAVX2);
  KERNEL_FORM(MaxFilterRows16, kAVX2);
  KERNEL_FORM(MinFilterColumns16, kAVX2);
  KERNEL_FORM(MaxFilterColumns16, kAVX2);
  KERNEL_FORM(MinInPlace16, kAVX2);
  KERNEL_FORM(MaxInPlace16, kAVX2);
  KERNEL_FORM(RankClip3x3Row16, kAVX, kAVX2, kAVX512);
  KERNEL_FORM(RankClip3x3Row32, kAVX, kAVX2);
}
