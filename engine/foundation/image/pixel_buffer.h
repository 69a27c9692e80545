#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/core/rect.h"
#include "foundation/image/pixel_type.h"
#include "foundation/image/plane_view.h"

/// How the planes of a block lie in memory. The first two values are TIFF's.
enum class PlanarConfiguration : uint32_t {
  kInterleaved = 1,                ///< RGBRGB...
  kPlanar = 2,                     ///< One whole plane after another.
  kRowInterleaved = 100000,        ///< A row of R, a row of G, a row of B, then the next row.
  kRowInterleavedPadded = 100001,  ///< The same, each plane's row padded to 32 bytes.
};

enum class RowPadding { kNone, kTo32Bytes };

/// Describes a block of pixels that belongs to someone else. Copying it copies the description.
class dng_pixel_buffer {
 public:
  dng_pixel_buffer() = default;
  dng_pixel_buffer(const dng_rect& area, uint32_t plane, uint32_t planes, PixelType pixelType,
                   PlanarConfiguration configuration, void* data);

  const dng_rect& Area() const { return fArea; }
  uint32_t Planes() const { return fPlanes; }
  int32_t RowStep() const { return fRowStep; }
  int32_t ColStep() const { return fColStep; }
  int32_t PlaneStep() const { return fPlaneStep; }
  uint32_t PixelSize() const { return ::PixelSize(fPixelType); }
  uint32_t PixelRange() const { return ::PixelRange(fPixelType); }

  /// The address of a sample; `Sample` must be as wide as the pixel type.
  template <typename Sample>
  Sample* Pixel(int32_t row, int32_t col, uint32_t plane = 0) {
    return static_cast<Sample*>(fData) + SampleOffset(row, col, plane);
  }
  template <typename Sample>
  const Sample* Pixel(int32_t row, int32_t col, uint32_t plane = 0) const {
    return ConstPixel<Sample>(row, col, plane);
  }
  template <typename Sample>
  const Sample* ConstPixel(int32_t row, int32_t col, uint32_t plane = 0) const {
    return static_cast<const Sample*>(fData) + SampleOffset(row, col, plane);
  }

  /// The planes from `plane` on as kernels take them, starting at a sample. The column step must be 1.
  template <typename Sample>
  StackView<Sample> Stack(int32_t row, int32_t col, uint32_t plane = 0) {
    return {Pixel<Sample>(row, col, plane), fRowStep, fPlaneStep};
  }
  template <typename Sample>
  StackView<const Sample> Stack(int32_t row, int32_t col, uint32_t plane = 0) const {
    return {Pixel<Sample>(row, col, plane), fRowStep, fPlaneStep};
  }

  /// The address of a sample of any type.
  std::byte* Address(int32_t row, int32_t col, uint32_t plane = 0) const {
    return static_cast<std::byte*>(fData) + SampleOffset(row, col, plane) * PixelSize();
  }

  /// Describes a part of the same memory; coordinates and plane numbers keep their meaning.
  dng_pixel_buffer View(const dng_rect& area) const { return View(area, fPlane, fPlanes); }
  dng_pixel_buffer View(const dng_rect& area, uint32_t plane, uint32_t planes) const;

  /// Copies and converts. Between integer types the value is kept (or its low bits), not scaled; to and from float
  /// the type's range stands for 1.0. The two areas must not overlap in memory.
  void CopyArea(const dng_pixel_buffer& src, const dng_rect& area, uint32_t srcPlane, uint32_t dstPlane,
                uint32_t planes);
  void CopyArea(const dng_pixel_buffer& src, const dng_rect& area, uint32_t plane, uint32_t planes) {
    CopyArea(src, area, plane, plane, planes);
  }

  /// Fills with a bit pattern, cut to the width of a sample.
  void SetConstant(const dng_rect& area, uint32_t plane, uint32_t planes, uint32_t value);
  void SetConstantFloat(const dng_rect& area, uint32_t plane, uint32_t planes, float value);

  /// Fills with black.
  void SetZero(const dng_rect& area, uint32_t plane, uint32_t planes);

  /// The position in the pattern `srcArea` that lands on the top-left corner of `dstArea`.
  static dng_point RepeatPhase(const dng_rect& srcArea, const dng_rect& dstArea);

  /// Tiles the pattern held in `srcArea` over `dstArea`.
  void RepeatArea(const dng_rect& srcArea, const dng_rect& dstArea);

  /// Fills everything around `subArea` by repeating its outer rows and columns.
  void RepeatSubArea(const dng_rect& subArea, uint32_t repeatV = 1, uint32_t repeatH = 1);

  /// For unsigned 16-bit samples only.
  void ShiftRight(uint32_t shift);

  /// The largest absolute difference of two samples, in the units of their common type.
  double MaximumDifference(const dng_pixel_buffer& rhs, const dng_rect& area, uint32_t plane, uint32_t planes) const;

  dng_rect fArea;
  uint32_t fPlane = 0;
  uint32_t fPlanes = 1;

  /// Steps count samples, not bytes, and are negative in a flipped image.
  int32_t fRowStep = 1;
  int32_t fColStep = 1;
  int32_t fPlaneStep = 1;

  PixelType fPixelType = PixelType::kNone;
  void* fData = nullptr;  ///< The top-left sample of plane `fPlane`.
  bool fDirty = true;     ///< The holder may write.

 private:
  ptrdiff_t SampleOffset(int32_t row, int32_t col, uint32_t plane) const {
    return (ptrdiff_t{row} - fArea.t) * fRowStep + (ptrdiff_t{col} - fArea.l) * fColStep +
           (ptrdiff_t{plane} - fPlane) * fPlaneStep;
  }
};

constexpr AreaSize SizeOf(const dng_rect& area) { return {area.H(), area.W()}; }

/// The bytes that a tile needs; raises when they do not fit 32 bits.
uint32_t ComputeBufferSize(PixelType pixelType, dng_point tileSize, uint32_t planes, RowPadding padding);
