#pragma once

#include "foundation/core/orientation.h"
#include "foundation/core/point.h"
#include "stages/demosaic/image_adapters.h"

class dng_mosaic_info;

/// The patterns that are recognised. Each has one canonical form, which its interpolators assume.
enum class LayoutKind {
  kOther,
  kBayer,      ///< Red at the top left of each cell of 2 x 2, and blue at the bottom right.
  kFourColor,  ///< The four planes in reading order.
  kStaggered,  ///< Rows of red, green, blue, green and of blue, green, red, green.
  kXTrans,
};

/// How a sensor's pattern is brought into its canonical form: first turned, then shifted by the phase.
struct zv_mosaic_layout {
  /// The rows and columns after which the canonical pattern repeats.
  dng_point Period() const;

  LayoutKind fKind = LayoutKind::kOther;
  dng_orientation fOrientation = {};
  dng_point fPhase = {};
  PlaneMap fPlaneMap = kIdentityPlaneMap;
};

zv_mosaic_layout ClassifyPattern(const dng_mosaic_info& mosaic);

/// The map of positions (v, h, 1) when an image of that size is turned.
dng_matrix OrientationMatrix(dng_orientation orientation, dng_point size);
