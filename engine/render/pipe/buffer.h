#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "foundation/image/pixel_buffer.h"
#include "kernels/levels.h"

/// The two forms in which a tile travels through a pipe.
enum class BufferType { k16 = 1, k32 = 2 };

/// A tile over memory that belongs to someone else. Each row holds its planes one after another, and at least 32 spare
/// bytes follow every plane's row; the tile as a whole has a margin of that much before it as well.
class zv_pipe_buffer : public dng_pixel_buffer {
 public:
  /// The bytes to provide for a tile, with room for `extraSamples` more in each plane.
  static uint32_t BufferSize(BufferType type, dng_point tileSize, uint32_t planes, uint32_t extraSamples = 0);

  /// The same for interleaved planes, in rows aligned to a power of two of bytes.
  static uint32_t ChunkyBufferSize(BufferType type, dng_point tileSize, uint32_t planes, uint32_t extraSamples,
                                   uint32_t rowAlignment);

  /// Gives the same samples other coordinates.
  void Offset(dng_point offset) { fArea = fArea + offset; }

  /// Narrows the buffer to a part of itself.
  void SetArea(const dng_rect& area, uint32_t planes);
  /// Narrows the buffer to `count` of its planes, from `first` on, which become its planes from 0: for running a stage
  /// of fewer planes on some of them.
  void SelectPlanes(uint32_t first, uint32_t count);

  /// Moves a buffer that holds nothing yet so that each pixel has the address, modulo 32, that it has in `other`.
  void AlignPhase(const dng_pixel_buffer& other);

 protected:
  /// Empty `memory` gives a buffer without data.
  void Initialize(const dng_rect& area, uint32_t planes, PixelType pixelType, std::span<uint8_t> memory);
};

/// Levels 0..65535 stand for 0..1. The signed form holds the level less 32768.
class zv_pipe_buffer_16 : public zv_pipe_buffer {
 public:
  static constexpr BufferType kType = BufferType::k16;

  static uint32_t BufferSize(dng_point tileSize, uint32_t planes) {
    return zv_pipe_buffer::BufferSize(kType, tileSize, planes);
  }

  zv_pipe_buffer_16() { fPixelType = PixelType::kUint16; }
  zv_pipe_buffer_16(const dng_rect& area, uint32_t planes, std::span<uint8_t> memory, bool isSigned) {
    Initialize(area, planes, isSigned ? PixelType::kInt16 : PixelType::kUint16, memory);
  }

  bool IsSigned() const { return fPixelType == PixelType::kInt16; }

  /// The planes, starting at the top-left corner of `area`. Neither converts: ask for the form that the buffer has.
  StackView<int16_t> Signed(const dng_rect& area) { return Stack<int16_t>(area.t, area.l); }
  StackView<uint16_t> Unsigned(const dng_rect& area) { return Stack<uint16_t>(area.t, area.l); }

  /// Changes to the other form, keeping the levels.
  void ToggleSigned();
  /// Reads the samples in the given form from now on, as they stand: for samples that are about to be overwritten.
  void SetSigned(bool isSigned) { fPixelType = isSigned ? PixelType::kInt16 : PixelType::kUint16; }
};

/// 1.0 is white. Whether samples may leave 0..1 is agreed through the stages' range modes.
class zv_pipe_buffer_32 : public zv_pipe_buffer {
 public:
  static constexpr BufferType kType = BufferType::k32;

  static uint32_t BufferSize(dng_point tileSize, uint32_t planes) {
    return zv_pipe_buffer::BufferSize(kType, tileSize, planes);
  }

  zv_pipe_buffer_32() { fPixelType = PixelType::kFloat; }
  zv_pipe_buffer_32(const dng_rect& area, uint32_t planes, std::span<uint8_t> memory) {
    Initialize(area, planes, PixelType::kFloat, memory);
  }

  /// The planes, starting at the top-left corner of `area`.
  StackView<float> Samples(const dng_rect& area) { return Stack<float>(area.t, area.l); }

  /// NaN becomes 0.
  void PinToUnitRange();
};

/// Convert the first `planes` planes over `area`. Floats are pinned to 0..1 on their way to 16 bits.
void Convert16To32(const zv_pipe_buffer_16& src, zv_pipe_buffer_32& dst, const dng_rect& area, uint32_t planes);
void Convert32To16(const zv_pipe_buffer_32& src, zv_pipe_buffer_16& dst, const dng_rect& area, uint32_t planes);

/// The first three planes over `area`, read from `src` and written to `dst` by a float routine that converts as it
/// goes.
Levels16 LevelsOf(const zv_pipe_buffer_16& src, zv_pipe_buffer_16& dst, const dng_rect& area);

/// Brings the samples of `area` towards the processor without waiting for them, for work that reads them soon after.
void PrefetchSamples(const dng_pixel_buffer& samples, const dng_rect& area);

/// The bands of so many rows of an area, from the top, in which stages take a tile. A tile iterator hands each band
/// back through a virtual call, and the band, read back wider than it had been written, waited for every store before
/// it: each strip of a screen's pass began only once the pixels of the strip before had reached the cache.
class zv_strips {
 public:
  zv_strips(const dng_rect& area, int32_t rows) : fArea(area), fRows(std::max(rows, 1)) {}

  struct Cursor {
    const zv_strips& strips;
    int32_t top;

    dng_rect operator*() const {
      const dng_rect& area = strips.fArea;
      return {top, area.l, top + std::min(strips.fRows, area.b - top), area.r};
    }
    Cursor& operator++() {
      top += std::min(strips.fRows, strips.fArea.b - top);
      return *this;
    }
    bool operator!=(const Cursor& other) const { return top != other.top; }
  };

  Cursor begin() const { return {*this, fArea.IsEmpty() ? fArea.b : fArea.t}; }
  Cursor end() const { return {*this, fArea.b}; }

 private:
  dng_rect fArea;
  int32_t fRows;
};

/// The sample of a signed buffer that holds an unsigned level.
constexpr int16_t ToSigned16(uint16_t level) { return static_cast<int16_t>(level ^ kSignBit16); }
constexpr uint16_t ToUnsigned16(int16_t sample) { return static_cast<uint16_t>(sample ^ kSignBit16); }
