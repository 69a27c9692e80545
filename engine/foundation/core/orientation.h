#pragma once

#include <cstdint>

class dng_matrix;

/// One of the eight ways to turn and mirror a picture: bits 0-1 count clockwise quarter turns, bit 2 is a mirror
/// applied before them.
class dng_orientation {
 public:
  enum Value : uint32_t {
    kNormal,
    kRotate90CW,
    kRotate180,
    kRotate90CCW,
    kMirror,
    kMirror90CW,
    kMirror180,
    kMirror90CCW,
    kUnknown,
  };

  constexpr dng_orientation() = default;
  constexpr dng_orientation(Value value) : fCode(value) {}
  constexpr explicit dng_orientation(uint32_t code) : fCode(code) {}

  constexpr uint32_t Code() const { return fCode; }
  constexpr bool IsValid() const { return fCode < kUnknown; }
  constexpr bool IsMirrored() const { return (fCode & kMirror) != 0; }

  /// The orientation as mirrors of the two axes followed by an exchange of the axes.
  constexpr bool FlipH() const { return ((fCode >> 2 ^ fCode >> 1) & 1) != 0; }
  constexpr bool FlipV() const { return ((fCode >> 1 ^ fCode) & 1) != 0; }
  constexpr bool FlipD() const { return (fCode & 1) != 0; }

  /// The value of the TIFF and EXIF Orientation tag. Values without a meaning count as normal.
  uint32_t GetTIFF() const;
  void SetTIFF(uint32_t value) { *this = FromTIFF(value); }
  static dng_orientation FromTIFF(uint32_t value);

  constexpr dng_orientation Inverse() const {
    return IsValid() && FlipD() && !IsMirrored() ? dng_orientation(fCode ^ 2) : *this;
  }

  /// This orientation followed by `next`.
  constexpr dng_orientation operator+(dng_orientation next) const {
    const uint32_t turns = fCode + next.fCode + (next.IsMirrored() && FlipD() ? 2 : 0);
    return dng_orientation((turns & 3) | ((fCode ^ next.fCode) & kMirror));
  }

  /// The 3 x 3 map of the unit square onto itself, acting on (h, v, 1) when xFirst and on (v, h, 1) otherwise.
  dng_matrix ToMatrix(bool xFirst) const;

  bool operator==(const dng_orientation&) const = default;

 private:
  uint32_t fCode = kNormal;
};
