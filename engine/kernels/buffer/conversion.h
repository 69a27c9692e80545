#pragma once

#include "kernels/slot.h"

/// A square table of offsets in 0..65535 that repeats over the picture.
struct DitherPattern {
  PlaneView<const uint16_t> fTable;
  /// The table's side, a power of two, less one.
  uint32_t fMask = 0;
  /// The area's top and left in the picture, so that the pattern does not depend on the tiling.
  int32_t fTop = 0;
  int32_t fLeft = 0;
};

// A row may be converted in place: widened when the narrow samples lie at the end of the wide row, narrowed when the
// destination starts at or before the source. `maximum` is the code that stands for 1.0.
namespace portable {

/// Exchanges the signed and the unsigned form.
void ToggleSigned16(StackView<uint16_t> samples, AreaSize size, uint32_t planes);
/// Clamps into 0..1; NaN becomes 0.
void PinToUnitRange32(StackView<float> samples, AreaSize size, uint32_t planes);

void Convert8ToS16(StackView<const uint8_t> src, StackView<int16_t> dst, AreaSize size, uint32_t planes);
void Convert8To16(StackView<const uint8_t> src, StackView<uint16_t> dst, AreaSize size, uint32_t planes);

/// These keep the top byte, without rounding.
void ConvertS16To8(StackView<const int16_t> src, StackView<uint8_t> dst, AreaSize size, uint32_t planes);
void Convert16To8(StackView<const uint16_t> src, StackView<uint8_t> dst, AreaSize size, uint32_t planes);

void DitherS16To8(StackView<const int16_t> src, StackView<uint8_t> dst, AreaSize size, uint32_t planes,
                  const DitherPattern& dither);
void Dither16To8(StackView<const uint16_t> src, StackView<uint8_t> dst, AreaSize size, uint32_t planes,
                 const DitherPattern& dither);

void Convert8To32(StackView<const uint8_t> src, StackView<float> dst, AreaSize size, uint32_t planes, uint32_t maximum);
void ConvertS16To32(StackView<const int16_t> src, StackView<float> dst, AreaSize size, uint32_t planes,
                    uint32_t maximum);
void Convert16To32(StackView<const uint16_t> src, StackView<float> dst, AreaSize size, uint32_t planes,
                   uint32_t maximum);

/// These round or dither, and clamp to the destination's range; NaN becomes level 0.
void Convert32To8(StackView<const float> src, StackView<uint8_t> dst, AreaSize size, uint32_t planes, uint32_t maximum);
void Dither32To8(StackView<const float> src, StackView<uint8_t> dst, AreaSize size, uint32_t planes, uint32_t maximum,
                 const DitherPattern& dither);
void Convert32ToS16(StackView<const float> src, StackView<int16_t> dst, AreaSize size, uint32_t planes,
                    uint32_t maximum);
void Convert32To16(StackView<const float> src, StackView<uint16_t> dst, AreaSize size, uint32_t planes,
                   uint32_t maximum);
void Dither32To16(StackView<const float> src, StackView<uint16_t> dst, AreaSize size, uint32_t planes,
                  const DitherPattern& dither);

/// Between 0..32768 and the full range; `isSigned` tells the form of the full-range samples.
void ExpandHalfRange16(StackView<uint16_t> samples, AreaSize size, uint32_t planes, bool isSigned);
void ReduceToHalfRange16(StackView<uint16_t> samples, AreaSize size, uint32_t planes, bool isSigned);

}  // namespace portable

struct ConversionKernels {
  KERNEL_SLOT(39, ToggleSigned16);
  KERNEL_SLOT(40, PinToUnitRange32);
  KERNEL_SLOT(41, Convert8ToS16);
  KERNEL_SLOT(42, Convert8To16);
  KERNEL_SLOT(43, ConvertS16To8);
  KERNEL_SLOT(44, Convert16To8);
  KERNEL_SLOT(45, DitherS16To8);
  KERNEL_SLOT(46, Dither16To8);
  KERNEL_SLOT(47, Convert8To32);
  KERNEL_SLOT(48, ConvertS16To32);
  KERNEL_SLOT(49, Convert16To32);
  KERNEL_SLOT(50, Convert32To8);
  KERNEL_SLOT(51, Dither32To8);
  KERNEL_SLOT(52, Convert32ToS16);
  KERNEL_SLOT(53, Convert32To16);
  KERNEL_SLOT(54, Dither32To16);
  KERNEL_SLOT(55, ExpandHalfRange16);
  KERNEL_SLOT(56, ReduceToHalfRange16);
};

extern const ConversionKernels& gConversionKernels;
