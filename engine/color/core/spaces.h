#pragma once

#include <cstdint>

#include "foundation/core/byte_order.h"

constexpr uint32_t kHuxMaxChannels = 15;

/// The ICC signature of a colour space. Besides these there are "2CLR" to "FCLR", see `MulticolorSpace`.
enum class HuxSpace : uint32_t {
  kNone = 0,
  kGray = FourCC("GRAY"),
  kRGB = FourCC("RGB "),
  kLab = FourCC("Lab "),
  kXYZ = FourCC("XYZ "),
  kYCbCr = FourCC("YCbr"),
  kCMYK = FourCC("CMYK"),
};

/// The signature with its first character replaced by a hexadecimal digit.
constexpr uint32_t WithLeadingDigit(uint32_t signature, uint32_t digit) {
  return (signature & 0xFFFFFF) | (digit < 10 ? '0' + digit : 'A' + digit - 10) << 24;
}

/// The space of 2 to 15 unnamed colorants.
constexpr HuxSpace MulticolorSpace(uint32_t channels) { return HuxSpace{WithLeadingDigit(FourCC("nCLR"), channels)}; }

/// 0 for a space that the engine does not know.
constexpr uint32_t ChannelsOfSpace(HuxSpace space) {
  using enum HuxSpace;
  if (space == kGray) return 1;
  if (space == kRGB || space == kLab || space == kXYZ || space == kYCbCr) return 3;
  if (space == kCMYK) return 4;
  for (uint32_t channels = 2; channels <= kHuxMaxChannels; ++channels) {
    if (space == MulticolorSpace(channels)) return channels;
  }
  return 0;
}

constexpr bool IsMulticolorSpace(HuxSpace space) {
  return ChannelsOfSpace(space) > 1 && space == MulticolorSpace(ChannelsOfSpace(space));
}

/// One of the two in which profiles meet.
constexpr bool IsConnectionSpace(HuxSpace space) { return space == HuxSpace::kLab || space == HuxSpace::kXYZ; }
