#pragma once

#include "kernels/levels.h"
#include "kernels/support/loops.h"
#include "kernels/support/scalar.h"

// The two sides of `Levels16`, each with the members of `PlaneSet<float, 3>` that a pointwise routine uses, so that
// one template serves floats and levels alike.
namespace KERNEL_NAMESPACE {

/// Reads levels as `Convert16To32` and `ConvertS16To32` convert them.
struct LevelsIn {
  PlaneSet<const uint16_t, 3> fPlanes;
  uint16_t fFlip;

  static constexpr float kScale = 1.0f / kMaxLevel;

  std::array<int32_t, 3> Levels(Index row, Index col) const {
    const auto level = [&](size_t k) {
      return static_cast<int32_t>(static_cast<uint16_t>(fPlanes[k](row, col) ^ fFlip));
    };
    return {level(0), level(1), level(2)};
  }

  Rgb Load(Index row, Index col) const {
    return EachChannel(Levels(row, col), [](int32_t level) { return static_cast<float>(level) * kScale; });
  }

  LevelsIn At(Index row, Index col) const { return {fPlanes.At(row, col), fFlip}; }

  /// The floats of the first `count` pixels, into `to`.
  void LoadRun(PlaneSet<float, 3> to, Index count) const {
    ForEachColumn(count, [=, from = *this](Index x) { to.Store(0, x, from.Load(0, x)); });
  }
};

/// Writes floats as `Convert32To16` and `Convert32ToS16` convert them.
struct LevelsOut {
  PlaneSet<uint16_t, 3> fPlanes;
  uint16_t fFlip;

  /// The level of a float, rounded and pinned, NaN to black; before the flip.
  int32_t Level(float value) const { return static_cast<int32_t>(Clamp(value * kMaxLevel + 0.5f, fZero, fHighest)); }

  void Store(Index row, Index col, const Rgb& pixel) const {
    for (size_t k = 0; k < 3; ++k) fPlanes[k](row, col) = static_cast<uint16_t>(Level(pixel[k]) ^ fFlip);
  }

  LevelsOut At(Index row, Index col) const { return {fPlanes.At(row, col), fFlip}; }

  // The bounds of the levels, which the compiler does not see through: a loop then pins with one vector minimum and
  // maximum, where against constants it compared and blended.
  float fZero = Unseen(0.0f);
  float fHighest = Unseen(float{kMaxLevel});
};

inline LevelsIn SourceOf(const Levels16& levels) { return {levels.fSrc, levels.fSrcFlip}; }
inline LevelsOut DestinationOf(const Levels16& levels) { return {levels.fDst, levels.fDstFlip}; }

}  // namespace KERNEL_NAMESPACE
