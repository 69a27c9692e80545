#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "foundation/core/fingerprint.h"
#include "foundation/image/image.h"

class dng_host;
class zv_negative;
struct zv_retouch_area;
struct zv_spot_footprint;

/// The image to which spots are applied; it lies over the negative's full image.
struct zv_retouch_base {
  /// The negative's full image itself.
  static zv_retouch_base FullImage(const zv_negative& negative);

  const zv_negative& fNegative;
  const dng_image& fImage;
  dng_fingerprint fIdentity;  ///< The negative's, which settles the image's pixels.
  double fBlackLevel = 0;
};

/// A finished spot: for each level of the negative, the rectangle of pixels that it changes.
struct zv_retouch_spot_entry {
  static constexpr uint32_t kLevelCount = 6;
  /// How far beyond the spot a pixel of the smallest level can reach.
  static constexpr int32_t kLevelReach = 1 << (kLevelCount - 1);

  uint64_t Size() const;

  /// Null where the spot changes nothing.
  std::array<std::unique_ptr<dng_image>, kLevelCount> fImages;
};

/// Clones or heals a spot on the base as the `earlier` spots have left it, in their order.
zv_retouch_spot_entry RetouchSpot(dng_host& host, const zv_retouch_base& base, const zv_retouch_area& spot,
                                  const zv_spot_footprint& footprint,
                                  std::span<const zv_retouch_spot_entry* const> earlier);
