#pragma once

// Reductions by the box mean, for previews and for healing. A pixel p of the full-size level is the source's pixel
// p + origin.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "foundation/image/image.h"
#include "render/pipe/pipe.h"

class dng_host;

struct zv_reduction_options {
  dng_point fOrigin = {};
  /// If given, means are taken in the square-root encoding of samples with this black level, and not of linear ones.
  std::optional<double> fEncodedBlack = std::nullopt;
  TileOrder fOrder = TileOrder::kForward;
};

/// Writes `area` of `dst`, each pixel from a block of `factors`.
void BuildPyramidLevel(dng_host& host, const dng_image& src, dng_image& dst, dng_point factors, const dng_rect& area,
                       const zv_reduction_options& options = {});

struct zv_pyramid_level {
  std::unique_ptr<dng_image> fImage;
  /// Without the border.
  dng_rect fArea;
};

struct zv_box_pyramid_options {
  PixelType fPixelType = PixelType::kFloat;
  /// The levels before it are left as they are.
  uint32_t fFirstLevel = 0;
  /// By how much each level's image is to exceed its area on every side; empty for none.
  std::span<const int32_t> fBorders = {};
  /// Each level then begins with the source tiles that the one before ended with, while they are still cached.
  bool fAlternateOrder = false;
  zv_reduction_options fReduction = {};
};

/// Level 0 is a copy of `area`, and level i is reduced from the source by 2^i in one step. Returns the number of
/// levels, which ends with `levels` or with the first that is one pixel wide or high.
uint32_t BuildPyramidImages(dng_host& host, const dng_image& src, const dng_rect& area,
                            std::span<zv_pyramid_level> levels, const zv_box_pyramid_options& options = {});
