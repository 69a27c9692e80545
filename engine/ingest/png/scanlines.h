#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "foundation/image/pixel_type.h"

struct zv_png_info;

/// Undoes the filter that the line's first byte names, in place. `above` is the line before it, already unfiltered, or
/// all zero; it is as long, and its first byte is not used.
void UnfilterScanline(std::span<uint8_t> line, const uint8_t* above, uint32_t bytesPerPixel);

/// Turns stored pixels into whole samples in the processor's byte order: grey or RGB, and then any opacity.
class zv_png_expander {
 public:
  explicit zv_png_expander(const zv_png_info& info);

  PixelType SampleType() const { return fBitDepth == 16 ? PixelType::kUint16 : PixelType::kUint8; }
  bool HasAlpha() const { return fHasAlpha; }
  uint32_t Planes() const { return fColors + fHasAlpha; }
  size_t PixelBytes() const { return Planes() * PixelSize(SampleType()); }

  void Expand(const uint8_t* stored, uint32_t width, uint8_t* samples) const;

 private:
  void MakeTable(const zv_png_info& info);
  void ExpandIndices(const uint8_t* stored, uint32_t width, uint8_t* samples) const;
  template <class Sample>
  void ExpandSamples(const uint8_t* stored, uint32_t width, Sample* samples) const;

  uint32_t fBitDepth;
  uint32_t fColors;
  bool fHasAlpha;
  bool fHasClearColor = false;
  std::array<uint16_t, 3> fClearColor{};

  /// For a palette, and for grey of less than a byte: the pixel of each stored value.
  bool fIsIndexed;
  std::array<std::array<uint8_t, 4>, 256> fTable{};
};
