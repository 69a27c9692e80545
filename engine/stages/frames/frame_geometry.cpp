/*
 * Places a frame over a render and answers geometric questions about its parts. From the crop, its
 * straightening angle and the orientation, PlaceFrame works out the frame's size and a pair of
 * affine maps, one from render pixels to the upright frame and its inverse. The other functions
 * turn rectangles given relative to a size into coordinates, carry them through such a map, test
 * points against shapes and clip lines; no state is kept between calls.
 */
#include "stages/frames/frame_geometry.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/scalar.h"
#include "settings/geometry/crop_params.h"

namespace {

// Clockwise from the top left. The values index the render's corners and the crop's alike, so the
// order has to match both.
enum Corner { kTopLeft, kTopRight, kBottomRight, kBottomLeft };

/// How an orientation carries a render of `rows` by `cols` into the upright picture, and which corner of the framed
/// region becomes its top-left one.
struct OrientationRow {
  double a, b, cCols, cRows;  ///< x' = a x + b y + cCols·C + cRows·R
  double d, e, fCols, fRows;  ///< y' = d x + e y + fCols·C + fRows·R
  Corner reference;
};

// Indexed by the orientation's code: quarter turns clockwise, after a mirror from code 4 on. Code 5 mirrors and turns
// clockwise, which takes the bottom-right corner to the top-left; code 7 is the plain exchange of the axes.
constexpr OrientationRow kOrientations[] = {
    {1, 0, 0, 0, 0, 1, 0, 0, kTopLeft},       {0, -1, 0, 1, 1, 0, 0, 0, kBottomLeft},
    {-1, 0, 1, 0, 0, -1, 0, 1, kBottomRight}, {0, 1, 0, 0, -1, 0, 1, 0, kTopRight},
    {-1, 0, 1, 0, 0, 1, 0, 0, kTopRight},     {0, -1, 0, 1, -1, 0, 1, 0, kBottomRight},
    {1, 0, 0, 0, 0, -1, 0, 1, kBottomLeft},   {0, 1, 0, 0, 1, 0, 0, 0, kTopLeft},
};

FrameAffine Rotation(double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return {c, -s, 0, s, c, 0};
}

FrameAffine Translation(double x, double y) { return {1, 0, x, 0, 1, y}; }

double Distance(FramePoint p, FramePoint q) { return std::hypot(p.x - q.x, p.y - q.y); }

}  // namespace

// The right-hand map is applied first: (m * n)(p) is m(n(p)).
FrameAffine FrameAffine::operator*(const FrameAffine& n) const {
  return {a * n.a + b * n.d, a * n.b + b * n.e, a * n.c + b * n.f + c,
          d * n.a + e * n.d, d * n.b + e * n.e, d * n.c + e * n.f + f};
}

FrameAffine FrameAffine::Inverse() const {
  // Needs a determinant other than 0. The maps PlaceFrame inverts are built of turns, mirrors and
  // shifts, so theirs is 1 or -1, up to rounding.
  const double det = a * e - b * d;
  const double ia = e / det, ib = -b / det, id = -d / det, ie = a / det;
  return {ia, ib, -(ia * c + ib * f), id, ie, -(id * c + ie * f)};
}

FramePlacement PlaceFrame(dng_point renderSize, const zv_crop_params& crop, double aspect, dng_orientation orientation,
                          bool cropApplied) {
  const double rows = renderSize.v, cols = renderSize.h;
  std::array<FramePoint, 4> corners = {FramePoint{0, 0}, {cols, 0}, {cols, rows}, {0, rows}};
  double angle = 0;
  if (!cropApplied && crop.IsValid()) {
    // The straightening angle, as the render's pixels see it.
    const zv_crop_corners exact = crop.Corners(aspect);
    // The corners are fractions of the render, so they are scaled to pixels before the angle is
    // taken: 0.01 down over 0.1 across on 6000 by 4000 is 40 over 600, about 3.8 degrees and not
    // 5.7.
    angle = std::atan2((exact[1].v - exact[0].v) * rows, (exact[1].h - exact[0].h) * cols);
    const double c = std::cos(angle), s = std::sin(angle);

    // The whole pixels of the crop, each corner pushed a pixel outwards along the diagonal.
    const std::array<dng_point, 4> pixels = crop.PixelCorners(renderSize, aspect);
    // The offsets are the diagonals of a unit step turned by the angle; at angle 0 the top-left
    // corner moves by (-1, -1). Floor and ceil then round away from the crop.
    const auto at = [&](Corner k, double dh, double dv, bool ceilH, bool ceilV) {
      const double h = pixels[k].h + dh, v = pixels[k].v + dv;
      return FramePoint{ceilH ? std::ceil(h) : std::floor(h), ceilV ? std::ceil(v) : std::floor(v)};
    };
    corners = {at(kTopLeft, -(c - s), -(c + s), false, false), at(kTopRight, c + s, -(c - s), true, false),
               at(kBottomRight, c - s, c + s, true, true), at(kBottomLeft, -(c + s), c - s, false, true)};
  }
  const auto topEdge = TruncateTo<int32_t>(Distance(corners[kTopLeft], corners[kTopRight]));
  const auto leftEdge = TruncateTo<int32_t>(Distance(corners[kTopLeft], corners[kBottomLeft]));

  const OrientationRow& o = kOrientations[orientation.IsValid() ? orientation.Code() : 0];
  // Code 1 on 4000 rows by 6000 columns gives x' = 4000 - y and y' = x, so the bottom-left corner
  // (0, 4000) lands on (0, 0).
  const FrameAffine upright{o.a, o.b, o.cCols * cols + o.cRows * rows, o.d, o.e, o.fCols * cols + o.fRows * rows};
  const bool exchanges = o.a == 0;
  const FramePoint origin = upright(corners[o.reference].x, corners[o.reference].y);
  // A mirror reverses the sense of a turn.
  const double turned = orientation.IsMirrored() ? -angle : angle;

  FramePlacement placement;
  placement.fWidth = exchanges ? leftEdge : topEdge;
  placement.fHeight = exchanges ? topEdge : leftEdge;
  placement.fCropWidth = topEdge;
  // Read from the right: make upright, move the reference corner to the origin, then undo the
  // straightening. The shift precedes the turn so that the turn pivots on that corner.
  placement.fToFrame = Rotation(-turned) * Translation(-std::trunc(origin.x), -std::trunc(origin.y)) * upright;
  placement.fToPixel = placement.fToFrame.Inverse();
  return placement;
}

dng_rect_real64 EvaluateFrameRect(const frameParamRect& rect, int32_t width, int32_t height) {
  return {rect.top_left.y.Evaluate(height, width), rect.top_left.x.Evaluate(width, height),
          rect.bottom_right.y.Evaluate(height, width), rect.bottom_right.x.Evaluate(width, height)};
}

dng_rect TransformRectBounds(const dng_rect_real64& rect, const FrameAffine& map) {
  // A turned rectangle can have any corner outermost, so all four are mapped; rounding outwards
  // keeps the whole of it inside.
  const FramePoint p[] = {map(rect.l, rect.t), map(rect.r, rect.t), map(rect.l, rect.b), map(rect.r, rect.b)};
  const auto [left, right] = std::minmax({p[0].x, p[1].x, p[2].x, p[3].x});
  const auto [top, bottom] = std::minmax({p[0].y, p[1].y, p[2].y, p[3].y});
  return {FloorTo<int32_t>(top), FloorTo<int32_t>(left), CeilTo<int32_t>(bottom), CeilTo<int32_t>(right)};
}

bool FrameShape::Contains(double x, double y) const {
  const auto [top, left, bottom, right] = fRect;
  switch (fType) {
    case FrameAreaType::kRectangle: return left <= x && x <= right && top <= y && y <= bottom;
    case FrameAreaType::kTriangle: {
      if (!(left <= x && x <= right && top <= y && y <= bottom)) return false;
      // The position within the box, 0..1. The bits choose halves cut by a diagonal, 1 top-left, 2
      // top-right, 4 bottom-left and 8 bottom-right, and they add up: 1 with 8 is the full box. A
      // box without width or height gives NaN and contains nothing.
      const double a = (x - left) / (right - left), b = (y - top) / (bottom - top);
      return ((fQuad & 1) && 1 - a >= b) || ((fQuad & 2) && a >= b) || ((fQuad & 4) && b >= a) ||
             ((fQuad & 8) && b >= 1 - a);
    }
    case FrameAreaType::kEllipse: {
      const double cx = (left + right) * 0.5, cy = (top + bottom) * 0.5;
      const double u = 2 / (right - left) * (x - cx), v = 2 / (bottom - top) * (y - cy);
      // Written as a negation so that the NaN of a box without width or height is rejected too.
      if (!(u * u + v * v <= 1)) return false;
      // Here the bits choose quarters, in another order than for triangles: 1 is bottom-right, 2
      // bottom-left, 4 top-right and 8 top-left.
      return ((fQuad & 1) && x >= cx && y >= cy) || ((fQuad & 2) && x <= cx && y >= cy) ||
             ((fQuad & 4) && x >= cx && y <= cy) || ((fQuad & 8) && x <= cx && y <= cy);
    }
    case FrameAreaType::kNone: break;
  }
  return false;
}

std::optional<FrameShape> MakeFrameShape(const frameParamArea& area, int32_t width, int32_t height) {
  using enum FrameAreaType;
  const FrameAreaType type = area.frame_area_type;
  if (type != kRectangle && type != kTriangle && type != kEllipse) return std::nullopt;
  return FrameShape{type, EvaluateFrameRect(area.rect, width, height), static_cast<uint8_t>(area.frame_area_quad)};
}

bool ClipLineToRect(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1, int32_t xMin, int32_t yMin, int32_t xMax,
                    int32_t yMax) {
  constexpr uint32_t kLeft = 1, kRight = 2, kAbove = 4, kBelow = 8;
  const auto code = [&](int32_t x, int32_t y) {
    const uint32_t horizontal = x < xMin ? kLeft : x > xMax ? kRight : 0;
    return horizontal | (y < yMin ? kAbove : y > yMax ? kBelow : 0);
  };
  uint32_t code0 = code(x0, y0), code1 = code(x1, y1);
  while (code0 != 0 || code1 != 0) {
    // Both ends lie beyond the same edge, so nothing crosses the box. An end may already have been
    // moved by then, so the coordinates are not to be used after false.
    if ((code0 & code1) != 0) return false;
    const uint32_t outside = code0 != 0 ? code0 : code1;
    // Products in 64 bits, so that far-apart end points cannot overflow.
    int64_t x = 0, y = 0;
    if ((outside & (kAbove | kBelow)) != 0) {
      // The other end is not beyond this edge, so the divisor is not 0. From (0, -10) to (30, 20)
      // with yMin 0, the first end becomes (10, 0).
      y = (outside & kAbove) != 0 ? yMin : yMax;
      x = x0 + TruncateTo<int64_t>(double((y - y0) * int64_t{x1 - x0}) / (y1 - y0));
    } else {
      x = (outside & kRight) != 0 ? xMax : xMin;
      y = y0 + TruncateTo<int64_t>(double((x - x0) * int64_t{y1 - y0}) / (x1 - x0));
    }
    const auto nx = SaturateTo<int32_t>(x), ny = SaturateTo<int32_t>(y);
    if (outside == code0) {
      x0 = nx, y0 = ny, code0 = code(x0, y0);
    } else {
      x1 = nx, y1 = ny, code1 = code(x1, y1);
    }
  }
  return true;
}
