#pragma once

#include <array>
#include <cstdint>

#include "color/routines/layouts.h"

/// How the samples of a planar buffer differ from those of the packed layouts.
enum HuxPlaneFlags : uint32_t {
  kHuxFullRange16 = 0x001,   ///< 65535 is full scale.
  kHuxSignedAB = 0x002,      ///< Lab's a and b are two's complement.
  kHuxLabL65280 = 0x004,     ///< 256 times the 8-bit values.
  kHuxByteSwapped = 0x008,   ///< High byte first.
  kHuxReversedWord = 0x010,  ///< The first channel takes the lowest bits of a shared word.
  kHuxPacked555 = 0x020,     ///< Three channels share a 16-bit word in plane 0.
  kHuxPacked565 = 0x040,
  kHuxPacked10 = 0x080,      ///< Three channels share a 32-bit word in plane 0.
  kHuxLabFullRange = 0x100,  ///< 257 times the 8-bit values.
};

struct HuxPlaneEntry {
  uint8_t* fBase = nullptr;
  int32_t fRowBytes = 0;
  int32_t fColBytes = 0;
  /// The plane holds full scale minus the packed layout's value.
  bool fInverted = false;

  uint8_t* Sample(uint32_t row, uint32_t col) const {
    return fBase + ptrdiff_t{row} * fRowBytes + ptrdiff_t{col} * fColBytes;
  }
};

/// A caller's pixels: packed, in rows without gaps, or channel by channel with any steps. A source is only read.
struct HuxBufferDesc {
  HuxLayout fLayout = HuxLayout::kPlanar;

  // For planar buffers.
  HuxSpace fSpace = HuxSpace::kNone;
  uint32_t fChannelCount = 0;
  uint32_t fSampleBytes = 0;
  uint32_t fFlags = 0;

  /// Packed pixels start at the base of the first.
  std::array<HuxPlaneEntry, kHuxMaxChannels> fPlaneEntry = {};

  static HuxBufferDesc Packed(HuxLayout layout, const void* pixels) {
    return {.fLayout = layout, .fPlaneEntry = {{{static_cast<uint8_t*>(const_cast<void*>(pixels))}}}};
  }

  bool IsPlanar() const { return fLayout == HuxLayout::kPlanar; }
  uint8_t* Pixels() const { return fPlaneEntry[0].fBase; }

  /// The same buffer from another first pixel.
  HuxBufferDesc SubBuffer(uint32_t row, uint32_t col, uint32_t colsPerRow) const;

  /// Raises "alig" when a plane does not start on a multiple of the sample size.
  void CheckAlignment() const;
  /// Raises "parm" when pixels that take bytes have no memory: packed ones, or any plane that holds a channel; a planar
  /// description without a packed form raises "uPac".
  void CheckPixelsPresent() const;
};

/// The packed layout that holds the buffer's pixels; raises "uPac" when there is none.
HuxLayout HuxLayoutOfDescription(const HuxBufferDesc& buffer);
