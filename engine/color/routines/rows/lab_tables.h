#pragma once

#include "color/routines/rows/repeated_pixels.h"

/// Converts in integers between Lab and the XYZ whose white is (1, 1, 1).
class HuxLabTables {
 public:
  static const HuxLabTables& Get();

  /// From `HuxLayout::kLab8` to `kXYZ16`.
  HuxPixel16 ToXYZ(HuxPixel8 lab) const;

  /// From `HuxLayout::kXYZ16` to `kLab16`.
  HuxPixel16 ToLab(HuxPixel16 xyz) const;

 private:
  HuxLabTables();

  /// Both have an entry for every 32nd value, with 32768 for white on either side.
  std::array<uint16_t, 2049> fForward;
  std::array<uint16_t, 1334> fInverse;
};

void HuxRowStandardLabToXYZ(const void* src, void* dst, size_t count);
