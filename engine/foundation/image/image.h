#pragma once

#include <cstdint>
#include <memory>

#include "foundation/core/rect.h"
#include "foundation/image/pixel_buffer.h"

class dng_image;
class dng_orientation;

/// A loan of an image's own memory, for an area inside one tile of its grid (see `dng_tile_iterator`).
class dng_tile_buffer : public dng_pixel_buffer {
 public:
  dng_tile_buffer(const dng_tile_buffer&) = delete;
  dng_tile_buffer& operator=(const dng_tile_buffer&) = delete;

  /// For the lending image: says where the tile lies.
  void Describe(const dng_pixel_buffer& pixels) { dng_pixel_buffer::operator=(pixels); }

  /// The lending image may note here what it needs to take the tile back.
  void* fRefData = nullptr;

 protected:
  dng_tile_buffer(const dng_image& image, const dng_rect& area, bool dirty);
  ~dng_tile_buffer();

 private:
  const dng_image& fImage;
};

class dng_const_tile_buffer : public dng_tile_buffer {
 public:
  dng_const_tile_buffer(const dng_image& image, const dng_rect& area) : dng_tile_buffer(image, area, false) {}
};

class dng_dirty_tile_buffer : public dng_tile_buffer {
 public:
  dng_dirty_tile_buffer(dng_image& image, const dng_rect& area) : dng_tile_buffer(image, area, true) {}
};

/// What `dng_image::Get` does with the part of a buffer that lies outside the image.
enum class EdgeOption {
  kNone,
  kZero,
  kRepeat,
  kRepeatZeroLast,  ///< Repeats the colours and makes the last plane, the transparency, zero.
};

/// Pixels that are reached tile by tile. Several threads may read at once, and write areas that do not overlap.
class dng_image {
 public:
  static constexpr uint32_t kMaxSide = 130000;

  dng_image(const dng_image&) = delete;
  dng_image& operator=(const dng_image&) = delete;
  virtual ~dng_image() = default;

  const dng_rect& Bounds() const { return fBounds; }
  dng_point Size() const { return fBounds.Size(); }
  uint32_t Width() const { return fBounds.W(); }
  uint32_t Height() const { return fBounds.H(); }
  uint32_t Planes() const { return fPlanes; }
  PixelType GetPixelType() const { return fPixelType; }
  uint32_t PixelSize() const { return ::PixelSize(fPixelType); }
  uint32_t PixelRange() const { return ::PixelRange(fPixelType); }

  virtual std::unique_ptr<dng_image> Clone() const;

  /// Reads the same bits as another type of the same size.
  virtual void SetPixelType(PixelType pixelType);

  /// One cell of the tile grid.
  virtual dng_rect RepeatingTile() const { return fBounds; }

  /// Keeps `area` alone, and moves it to (0, 0).
  virtual void Trim(const dng_rect& area);
  virtual void Rotate(const dng_orientation& orientation);

  /// Fills the buffer's area and planes. A repeated edge has the period (repeatV, repeatH), which keeps a mosaic's
  /// pattern intact.
  void Get(dng_pixel_buffer& buffer, EdgeOption edgeOption = EdgeOption::kNone, uint32_t repeatV = 1,
           uint32_t repeatH = 1) const;

  /// Stores the part of the buffer for which the image has room.
  void Put(const dng_pixel_buffer& buffer);

  void CopyArea(const dng_image& src, const dng_rect& area, uint32_t srcPlane, uint32_t dstPlane, uint32_t planes);
  void CopyArea(const dng_image& src, const dng_rect& area, uint32_t plane, uint32_t planes) {
    CopyArea(src, area, plane, plane, planes);
  }

  /// Fills all planes with a bit pattern, cut to the width of a sample.
  virtual void SetConstant(uint32_t value, const dng_rect& area);

  /// For `dng_tile_buffer`, and for images that lend another image's tiles.
  virtual void AcquireTileBuffer(dng_tile_buffer& buffer, const dng_rect& area, bool dirty) const;
  virtual void ReleaseTileBuffer(dng_tile_buffer& buffer) const;

 protected:
  dng_image(const dng_rect& bounds, uint32_t planes, PixelType pixelType);

  /// The buffer lies wholly inside the image.
  virtual void DoGet(dng_pixel_buffer& buffer) const;
  virtual void DoPut(const dng_pixel_buffer& buffer);

  /// Fills `dstArea` of the buffer with the image's `srcArea`, repeated so that it would fall on itself.
  virtual void GetRepeat(dng_pixel_buffer& buffer, const dng_rect& srcArea, const dng_rect& dstArea) const;

  void GetEdge(dng_pixel_buffer& buffer, EdgeOption edgeOption, const dng_rect& srcArea, const dng_rect& dstArea) const;

  dng_rect fBounds;
  uint32_t fPlanes;
  PixelType fPixelType;
};
