#pragma once

// Views that present another image, which must outlive them, in the form that an interpolator expects.

#include <array>
#include <cstdint>

#include "foundation/image/image.h"
#include "foundation/math/matrix.h"

/// The target of each plane.
using PlaneMap = std::array<uint32_t, kMaxColorPlanes>;
inline constexpr PlaneMap kIdentityPlaneMap = {0, 1, 2, 3};

/// For reading: the image moved down and to the right. The gap is filled by repeating its edge with that period.
class zv_image_src_offset final : public dng_image {
 public:
  zv_image_src_offset(const dng_image& image, dng_point offset, dng_point repeat);

  dng_rect RepeatingTile() const override { return fImage.RepeatingTile() + fOffset; }

 private:
  void DoGet(dng_pixel_buffer& buffer) const override;

  const dng_image& fImage;
  dng_point fOffset;
  dng_point fRepeat;
};

/// For writing: the image moved down and to the right. What is put into the gap is dropped.
class zv_image_dst_offset final : public dng_image {
 public:
  zv_image_dst_offset(dng_image& image, dng_point offset);

  dng_rect RepeatingTile() const override { return fImage.RepeatingTile() + fOffset; }

 private:
  void DoPut(const dng_pixel_buffer& buffer) override;

  dng_image& fImage;
  dng_point fOffset;
};

/// For writing: the image with its planes in another order.
class zv_image_map_planes final : public dng_image {
 public:
  zv_image_map_planes(dng_image& image, const PlaneMap& planeMap);

 private:
  void DoPut(const dng_pixel_buffer& buffer) override;

  dng_image& fImage;
  PlaneMap fPlaneMap;
};
