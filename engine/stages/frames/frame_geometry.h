#pragma once

// Where a frame lies on the render. Descriptions measure in frame coordinates: x to the right and y down from the
// top-left corner of the framed region as the user sees it, upright and straightened. Render pixels are neither
// turned by the picture's orientation nor, unless the render crops itself, cropped or straightened.

#include <array>
#include <cstdint>
#include <optional>

#include "foundation/core/orientation.h"
#include "foundation/core/rect.h"
#include "settings/frames/frame_description.h"

struct zv_crop_params;

struct FramePoint {
  double x = 0;
  double y = 0;
};

/// (x, y) -> (a x + b y + c, d x + e y + f).
struct FrameAffine {
  double a = 1, b = 0, c = 0;
  double d = 0, e = 1, f = 0;

  FramePoint operator()(double x, double y) const { return {a * x + b * y + c, d * x + e * y + f}; }
  FrameAffine operator*(const FrameAffine& next) const;  ///< `next` first.
  FrameAffine Inverse() const;
};

struct FramePlacement {
  int32_t fWidth = 0;  ///< Of the framed region.
  int32_t fHeight = 0;
  FrameAffine fToFrame;  ///< From render pixels (column, row).
  FrameAffine fToPixel;
  int32_t fCropWidth = 0;  ///< Of the framed region in render pixels, along its top edge.
};

/// `cropApplied` says that the render has already cropped and straightened the picture, so that the frame surrounds
/// all of it.
FramePlacement PlaceFrame(dng_point renderSize, const zv_crop_params& crop, double aspect, dng_orientation orientation,
                          bool cropApplied);

/// The values of a rectangle of frame coordinates on a region of that size.
dng_rect_real64 EvaluateFrameRect(const frameParamRect& rect, int32_t width, int32_t height);

/// The whole pixels that hold the image of a rectangle under the map.
dng_rect TransformRectBounds(const dng_rect_real64& rect, const FrameAffine& map);

/// A rectangle, or the half of one that a triangle's corner flags pick, or the quarters of its ellipse.
struct FrameShape {
  FrameAreaType fType;
  dng_rect_real64 fRect;
  uint8_t fQuad;

  bool Contains(double x, double y) const;
};

/// None for an unknown type.
std::optional<FrameShape> MakeFrameShape(const frameParamArea& area, int32_t width, int32_t height);

/// Clips a segment to a rectangle whose bounds are inclusive; false when nothing of it is inside.
bool ClipLineToRect(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1, int32_t xMin, int32_t yMin, int32_t xMax,
                    int32_t yMax);
