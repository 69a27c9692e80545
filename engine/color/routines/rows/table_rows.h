#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "color/routines/layouts.h"

/// A grid of bytes with three or four axes, and the curves on either side of it.
///
/// A position along an axis counts nodes, with 15 bits of fraction. An XYZ side is Lab within the grid.
struct HuxTableRecord {
  /// kRGB8, kLab8, kCMYK8 or kXYZ16; the destination may also be kGray8.
  HuxLayout fSrcLayout;
  HuxLayout fDstLayout;
  /// On every axis.
  uint32_t fPoints;
  /// Interpolates within a simplex, and otherwise along one axis after the other.
  bool fSimplex = false;

  /// For each axis, the position of each 8-bit sample.
  std::array<std::array<uint32_t, 256>, 4> fPositions{};
  /// One for each node of the first axis. The last axis varies fastest, and a node has a byte for each output.
  std::span<const uint8_t* const> fSlices = {};
  /// For destinations of three 8-bit channels, what becomes of each interpolated byte.
  std::array<uint8_t, 256> fOutputCurve{};

  /// Of a value of 0..32768. For a simplex it stays just short of the last node, so that there always is a next one.
  uint32_t PositionOf(uint32_t value, uint32_t axes) const {
    const uint32_t position = value * (fPoints - 1), bits = axes == 3 ? 10 : 12;
    return fSimplex ? ((position << bits) - value) >> bits : position;
  }
};

/// The two rows may be the same when their pixels are of one size. The padding of 8-bit results becomes 0, that of
/// 16-bit XYZ is left as it was.
void HuxRowThroughTable(const void* src, void* dst, size_t count, const HuxTableRecord& table);

/// For a destination of kGray8. With `twoLevel`, values from 128 up become 255 and the others 0.
void HuxRowGamut(const void* src, void* dst, size_t count, const HuxTableRecord& table, bool twoLevel);
