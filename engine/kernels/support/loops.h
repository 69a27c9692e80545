#pragma once

#include <utility>

#include "foundation/image/plane_view.h"
#include "kernels/support/level.h"

// The loops that kernels are made of. Each inlines its body and promises the compiler that no column depends on what
// another one writes, so it vectorises without tests for overlap. Bodies should capture by value, load before they
// choose, and store unconditionally.

#ifdef __clang__
#define INDEPENDENT_COLUMNS _Pragma("clang loop vectorize(assume_safety)")
#else
#define INDEPENDENT_COLUMNS _Pragma("GCC ivdep")
#endif

namespace KERNEL_NAMESPACE {

using Index = ptrdiff_t;

template <typename Body>
[[gnu::always_inline]] inline void ForEachColumn(Index count, Body body) {
  INDEPENDENT_COLUMNS
  for (Index x = 0; x < count; ++x) body(x);
}

template <typename Body>
[[gnu::always_inline]] inline void ForEachPixel(AreaSize size, Body body) {
  const Index cols = size.fCols;
  for (Index y = 0; y < size.fRows; ++y) {
    INDEPENDENT_COLUMNS
    for (Index x = 0; x < cols; ++x) body(y, x);
  }
}

/// Every second column of a row, from column 0 or 1.
template <typename Body>
[[gnu::always_inline]] inline void ForEverySecondColumn(Index count, Index first, Body body) {
  const Index sites = (count - first + 1) / 2;
  INDEPENDENT_COLUMNS
  for (Index i = 0; i < sites; ++i) body(first + 2 * i);
}

/// Every second column of a row, from column 0 or 1, and the columns between: `site(x)` for the ones and `between(x)`
/// for the others, in pairs of a site and its neighbour, so that a pair's loads and stores are whole vectors of
/// adjacent samples. Each body should store into every plane that the other stores into.
template <typename Site, typename Between>
[[gnu::always_inline]] inline void ForEverySecondColumnAndBetween(Index count, Index first, Site site,
                                                                  Between between) {
  const auto pairs = [&](auto siteIsOdd) {
    constexpr Index kSite = siteIsOdd ? 1 : 0;
    const Index pairCount = count / 2;
    INDEPENDENT_COLUMNS
    for (Index pair = 0; pair < pairCount; ++pair) {
      site(2 * pair + kSite);
      between(2 * pair + 1 - kSite);
    }
  };
  if (first == 1) {
    pairs(std::true_type());
  } else {
    pairs(std::false_type());
  }
  if (count % 2 == 0) return;
  if ((count - 1 - first) % 2 == 0) {
    site(count - 1);
  } else {
    between(count - 1);
  }
}

/// The column, 0 or 1, at which a row meets one colour of a chequerboard, which includes the area's first sample or
/// not.
constexpr Index FirstSite(Index row, bool includesFirst) { return (row + !includesFirst) & 1; }

template <typename Body>
[[gnu::always_inline]] inline void ForEachSite(AreaSize size, bool includesFirst, Body body) {
  for (Index y = 0; y < size.fRows; ++y) {
    ForEverySecondColumn(size.fCols, FirstSite(y, includesFirst), [=](Index x) { body(y, x); });
  }
}

/// A kernel that makes several passes works on runs this long, which stay in the nearest cache.
constexpr Index kRunLength = 256;

/// Scratch for one run.
template <typename T>
struct alignas(16) Run : std::array<T, kRunLength> {};

/// Scratch for one run of several planes.
template <typename T, size_t kPlanes>
class RunPlanes {
 public:
  PlaneSet<T, kPlanes> Planes() { return StackView<T>{fSamples.data(), 0, kRunLength}; }

 private:
  alignas(16) std::array<T, kPlanes * kRunLength> fSamples;
};

/// Asks for the cache lines of the `count` samples of `plane` from column `col` of the row below `row`, which the run
/// below this one reads. A stage that works down a tile a few rows at a time has the row below its last in the same
/// tile, so that row is asked for too: asking never faults, wherever it points.
template <typename T>
[[gnu::always_inline]] inline void PrefetchRowBelow(PlaneView<T> plane, Index row, Index col, Index count) {
  constexpr uintptr_t kCacheLine = 64;
  const uintptr_t first =
      reinterpret_cast<uintptr_t>(plane.fData) + static_cast<uintptr_t>(((row + 1) * plane.fRowStep + col) * sizeof(T));
  const uintptr_t end = first + static_cast<uintptr_t>(count) * sizeof(T);
  for (uintptr_t line = first & ~(kCacheLine - 1); line < end; line += kCacheLine) {
    __builtin_prefetch(reinterpret_cast<const void*>(line));
  }
}

/// Calls `body(x, count)` for each run of a row.
template <typename Body>
[[gnu::always_inline]] inline void ForEachRun(Index cols, Body body) {
  for (Index x = 0; x < cols; x += kRunLength) body(x, cols - x < kRunLength ? cols - x : kRunLength);
}

/// Calls `body(y, x, count)` for each run of each row.
template <typename Body>
[[gnu::always_inline]] inline void ForEachRun(AreaSize size, Body body) {
  for (Index y = 0; y < size.fRows; ++y) ForEachRun(size.fCols, [&](Index x, Index count) { body(y, x, count); });
}

template <typename Body, Index... kIndices>
[[gnu::always_inline]] inline void CallWithEach([[maybe_unused]] Body body, std::integer_sequence<Index, kIndices...>) {
  (body(kIndices), ...);
}

/// Calls `body(0)` to `body(kCount - 1)` without a loop, since only an innermost loop is vectorised.
template <Index kCount, typename Body>
[[gnu::always_inline]] inline void Unrolled(Body body) {
  CallWithEach(body, std::make_integer_sequence<Index, kCount>());
}

/// Hands `body` the flag as a compile-time constant, so that a loop inside it need not test the flag.
template <typename Body>
[[gnu::always_inline]] inline void WithConstant(bool flag, Body body) {
  if (flag) {
    body(std::true_type());
  } else {
    body(std::false_type());
  }
}

/// A run of an optional plane; a null plane reads as zeros.
inline const float* RunOrZeros(PlaneView<const float> plane, Index y, Index x) {
  static constexpr Run<float> kZeros{};
  return plane ? &plane(y, x) : kZeros.data();
}

struct Offset {
  int fRow;
  int fCol;
};

/// The neighbours of a sample, in reading order.
constexpr Offset kEightNeighbours[] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};

}  // namespace KERNEL_NAMESPACE
