/*
 * Gathers the portable per-pixel routines in one table of function pointers, so that callers go
 * through gReferenceKernels and start-up can put other routines in their place. The pointers are
 * plain, not atomic, so a change while another thread calls through the table would be a data
 * race.
 */
#pragma once

#include "foundation/routines/color_rows.h"
#include "foundation/routines/comparison.h"
#include "foundation/routines/mapping.h"
#include "foundation/routines/resample_rows.h"

/// The per-pixel routines of the DNG layer, apart from those behind pixel buffers (see AreaKernels). None of them
/// raises or keeps state. A replacement must give the very same results.
struct dng_reference_kernels {
  // Each type is taken from the routine itself, so a replacement whose signature no longer matches
  // fails to compile. A pointer needs one instantiation of the template, hence an entry per sample
  // width.
  decltype(&reference::ByteSwapAll<uint16_t>) ByteSwap16 = &reference::ByteSwapAll<uint16_t>;
  decltype(&reference::ByteSwapAll<uint32_t>) ByteSwap32 = &reference::ByteSwapAll<uint32_t>;

  // Replacements for the float versions must watch the order of additions as well, since
  // regrouping a float sum can change its last bit.
  decltype(&reference::InterpolateRow16) InterpolateRow16 = &reference::InterpolateRow16;
  decltype(&reference::InterpolateRow32) InterpolateRow32 = &reference::InterpolateRow32;
  decltype(&reference::CombineRows16) CombineRows16 = &reference::CombineRows16;
  decltype(&reference::CombineRows32) CombineRows32 = &reference::CombineRows32;
  decltype(&reference::CombineColumns16) CombineColumns16 = &reference::CombineColumns16;
  decltype(&reference::CombineColumns32) CombineColumns32 = &reference::CombineColumns32;

  decltype(&reference::CameraThreeToRGB) CameraThreeToRGB = &reference::CameraThreeToRGB;
  decltype(&reference::CameraFourToRGB) CameraFourToRGB = &reference::CameraFourToRGB;
  decltype(&reference::ApplyHueSatTable) ApplyHueSatTable = &reference::ApplyHueSatTable;
  decltype(&reference::RGBToGrayLinear) RGBToGrayLinear = &reference::RGBToGrayLinear;
  decltype(&reference::RGBToRGBMatrix) RGBToRGBMatrix = &reference::RGBToRGBMatrix;
  decltype(&reference::LookUpCurve32) LookUpCurve32 = &reference::LookUpCurve32;
  decltype(&reference::ToneCurveRGB) ToneCurveRGB = &reference::ToneCurveRGB;

  // The defaults are member initialisers, so an entry that start-up leaves alone keeps its
  // portable routine and needs no null check.
  decltype(&reference::SameBytes) SameBytes = &reference::SameBytes;
  decltype(&reference::SameArea<uint8_t>) SameArea8 = &reference::SameArea<uint8_t>;
  decltype(&reference::SameArea<uint16_t>) SameArea16 = &reference::SameArea<uint16_t>;
  decltype(&reference::SameArea<uint32_t>) SameArea32 = &reference::SameArea<uint32_t>;

  // The mask routines belong together: a replacement for one must keep the mask's scale and
  // rounding, as the others may still be the portable ones.
  decltype(&reference::RadialMask16) RadialMask16 = &reference::RadialMask16;
  decltype(&reference::ApplyMask16) ApplyMask16 = &reference::ApplyMask16;
  decltype(&reference::ApplyMask32) ApplyMask32 = &reference::ApplyMask32;
  decltype(&reference::RemapArea16) RemapArea16 = &reference::RemapArea16;
  decltype(&reference::PolynomialArea32) PolynomialArea32 = &reference::PolynomialArea32;
};

/// Only engine start-up may change it; assigning `{}` restores the portable routines.
inline constinit dng_reference_kernels gReferenceKernels;
