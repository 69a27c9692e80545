#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "foundation/core/rect.h"

/// The extents of three nested loops, outermost first: rows, columns and planes until they are reordered.
using AreaCounts = std::array<size_t, 3>;

/// The samples that three nested loops visit. Steps count samples and may be negative or 0.
template <typename Sample>
struct SampleArea {
  Sample* fData;
  std::array<ptrdiff_t, 3> fSteps;
};

/// The routines behind `dng_pixel_buffer`. Source and destination never overlap, and signed 16-bit samples travel as
/// their bit patterns.
struct AreaKernels {
  template <typename Sample>
  using Fill = void (*)(SampleArea<Sample> dst, const AreaCounts& counts, Sample value);

  template <typename Src, typename Dst>
  using Convert = void (*)(SampleArea<const Src> src, SampleArea<Dst> dst, const AreaCounts& counts);

  /// `range` is the integer value that stands for 1.0.
  template <typename Src, typename Dst>
  using Scale = void (*)(SampleArea<const Src> src, SampleArea<Dst> dst, const AreaCounts& counts, uint32_t range);

  /// Repeats a pattern of size `repeat`, laid out with the steps of `dst`, starting at its position `phase`.
  /// The loops must be in the order rows, columns, planes.
  template <typename Sample>
  using Tile = void (*)(const Sample* pattern, SampleArea<Sample> dst, const AreaCounts& counts, dng_point repeat,
                        dng_point phase);

  void (*ClearBytes)(void* dst, size_t byteCount);
  void (*MoveBytes)(const void* src, void* dst, size_t byteCount);

  Fill<uint8_t> FillArea8;
  Fill<uint16_t> FillArea16;
  Fill<uint32_t> FillArea32;

  Convert<uint8_t, uint8_t> CopyPlanes8;
  Convert<uint16_t, uint16_t> CopyPlanes16;
  Convert<uint32_t, uint32_t> CopyPlanes32;

  /// Widening keeps the value: 255 stays 255.
  Convert<uint8_t, uint16_t> Widen8To16;
  Convert<uint8_t, uint16_t> Widen8ToSigned16;
  Convert<uint8_t, uint32_t> Widen8To32;
  Convert<uint16_t, uint16_t> FlipSign16;
  Convert<uint16_t, uint32_t> Widen16To32;

  Scale<uint8_t, float> Normalize8ToFloat;
  Scale<uint16_t, float> Normalize16ToFloat;
  Scale<uint16_t, float> NormalizeSigned16ToFloat;
  Scale<uint32_t, float> Normalize32ToFloat;

  /// These pin to 0..1 first; NaN becomes 0.
  Scale<float, uint8_t> QuantizeFloatTo8;
  Scale<float, uint16_t> QuantizeFloatTo16;
  Scale<float, uint16_t> QuantizeFloatToSigned16;
  Scale<float, uint32_t> QuantizeFloatTo32;

  Tile<uint8_t> TileArea8;
  Tile<uint16_t> TileArea16;
  Tile<uint32_t> TileArea32;

  void (*ShiftDown16)(SampleArea<uint16_t> area, const AreaCounts& counts, uint32_t shift);
};

/// Holds the portable routines from load time on. Only engine start-up may replace them.
extern AreaKernels gAreaKernels;
