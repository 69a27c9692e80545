#pragma once

// How packed pixels lie in memory. "16-bit" samples run from 0 to 32768, except those of XYZ, which go on to 65535.
// In Lab, a and b are 0 at 128 or at 16384. CMYK holds what the ink leaves: 0 is solid.

#include <cstdint>

#include "color/core/spaces.h"

/// Besides these there are the sets of 2 to 15 channels, see `ChannelSetLayout` and `RecordLayout`.
enum class HuxLayout : uint32_t {
  kPlanar = 0,  ///< Not packed, see `HuxBufferDesc`.
  kNull = FourCC("null"),

  kGray8 = FourCC("g8k0"),
  kGray8Inverted = FourCC("g8w0"),
  kGray16 = FourCC("G15K"),
  kGrayFloat = FourCC("gfk0"),

  // A sample of padding, then three channels.
  kRGB8 = FourCC("prgb"),
  kRGB16 = FourCC("PRGB"),
  kRGBFull16 = FourCC("XRGB"),
  kRGBFloat = FourCC("fRGB"),
  kLab8 = FourCC("plab"),
  kLab16 = FourCC("PLAB"),
  kXYZ16 = FourCC("PXYZ"),
  kXYZFloat = FourCC("fXYZ"),
  kThree8 = FourCC("pabc"),
  kThree16 = FourCC("pABC"),

  // Three bytes.
  kRGB8Tight = FourCC("rgb "),
  kLab8Tight = FourCC("lab "),
  kThree8Tight = FourCC("abc "),

  kCMYK8 = FourCC("cmyk"),
  kInk8 = FourCC("cmyw"),  ///< Amounts of ink.
  kCMYK16 = FourCC("CMYK"),
  kFour8 = FourCC("abcd"),
  kFour16 = FourCC("ABCD"),

  // Records that begin with samples of 0..65535.
  kGrayRecord = FourCC("CS01"),
  kRGBRecord = FourCC("CS02"),
  kInkRecord = FourCC("CS03"),
  kLabRecord = FourCC("CS04"),        ///< 257 times the 8-bit values.
  kLegacyLabRecord = FourCC("CS05"),  ///< 256 times the 8-bit values.
  kXYZRecord = FourCC("CS06"),
  kThreeRecord = FourCC("CS07"),
  kFourRecord = FourCC("CS08"),
};

enum class HuxDepth : uint8_t { k8 = 1, k16 = 2, kFloat = 4 };

/// So many channels without padding; not for floats.
constexpr HuxLayout ChannelSetLayout(uint32_t channels, HuxDepth depth) {
  return HuxLayout{WithLeadingDigit(depth == HuxDepth::k8 ? FourCC("nclr") : FourCC("nCLR"), channels)};
}

/// 5 to 15 bytes in a record of 8 or 16: "CS09" to "CS13".
constexpr HuxLayout RecordLayout(uint32_t channels) {
  const uint32_t number = channels + 4;
  return HuxLayout{FourCC("CS00") >> 8 << 8 | (number / 16) << 8 | WithLeadingDigit(0, number % 16) >> 24};
}

struct HuxLayoutInfo {
  HuxLayout fLayout;
  HuxDepth fDepth;
  uint8_t fChannels;
  uint8_t fPadding;  ///< The samples before the first channel: 0 or 1.
  uint8_t fSlots;    ///< All samples of a pixel.
  HuxLayout fBase;   ///< The nearest layout that transforms work in, often this one.

  constexpr uint32_t Bytes() const { return fSlots * static_cast<uint32_t>(fDepth); }
};

/// Raises "uPac" for an unknown layout, as the next three do.
const HuxLayoutInfo& InfoOfLayout(HuxLayout layout);

inline uint32_t HuxBytesPerPixel(HuxLayout layout) { return InfoOfLayout(layout).Bytes(); }
inline HuxLayout HuxBaseLayout(HuxLayout layout) { return InfoOfLayout(layout).fBase; }
bool IsAlignedForLayout(const void* pixels, HuxLayout layout);

/// The layout in which transforms hold a space at a depth; kPlanar where there is none. XYZ is never 8-bit.
HuxLayout LayoutOfSpace(HuxSpace space, HuxDepth depth);
