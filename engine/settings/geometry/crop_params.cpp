/*
 * Does the geometry of a crop that is stored as two opposite corners and an angle. Corners derives
 * all four corners, and the pixel, aspect-ratio, transform and fitting code starts from its
 * result, so a change there reaches all of them. ConstrainToImage decides whether a crop is worth
 * keeping before FitToImage moves it. Coordinates are fractions of the picture, so slopes and
 * lengths need the picture's aspect ratio to be right.
 */
#include "settings/geometry/crop_params.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/fingerprint.h"
#include "foundation/core/scalar.h"
#include "foundation/geometry/quad.h"
#include "foundation/host/config.h"
#include "foundation/math/matrix.h"
#include "foundation/text/numbers.h"

namespace {

/// Edges are stored with six decimals, so those of the full frame may come back slightly outside.
bool IsWithinImage(double edge) { return edge >= -2.5e-7 && edge <= 1.00000025; }

/// How far the span from `low` to `high` must move to lie within 0..`limit`.
template <class T>
T ShiftInside(T low, T high, T limit) {
  // With a limit of 10, -3..5 gives 3 and 4..12 gives -2. A span longer than the limit ends at the
  // limit and sticks out below 0, so callers first make it short enough.
  return std::min(std::max(T{0}, -low), limit - high);
}

}  // namespace

bool zv_crop_params::DefaultConstrainToWarp() { return !EngineConfigOrDefaults().fAltCropDefaults; }

zv_crop_params zv_crop_params::FullFrame() { return {.fBottom = 1, .fRight = 1, .fConstrainToWarp = false}; }

bool zv_crop_params::IsValid() const {
  if (fBounds && !std::ranges::all_of(std::array{fTop, fLeft, fBottom, fRight}, IsWithinImage)) return false;
  // One positive span is enough, because the second stored corner of a rotated crop may lie above
  // or to the left of the first. The zeros of a new crop fail both tests, and an angle that is NaN
  // fails the comparison.
  return std::abs(fAngle) <= kMaxAngle && (fBottom > fTop || fRight > fLeft);
}

void zv_crop_params::Reset() { *this = {.fBottom = 1, .fRight = 1, .fConstrainToWarp = false, .fBounds = fBounds}; }

// The zero corners are what makes the crop not valid. The output size is dropped too, and
// `fConstrainToWarp` returns to its configured default, whereas Reset turns it off.
void zv_crop_params::Clear() { *this = {.fBounds = fBounds}; }

zv_crop_corners zv_crop_params::Corners(double aspect) const {
  const double slope = std::tan(DegreesToRadians(fAngle));
  const double height = fBottom - fTop, width = fRight - fLeft;
  // The top edge is the diagonal projected onto the direction of the angle, with widths multiplied
  // by `aspect` to measure both axes in one unit. At 45 degrees and aspect 1, a crop from (0.2,
  // 0.4) to (0.8, 0.6) has the edge (0.4, 0.4), which puts the top right at (0.6, 0.8) and the
  // bottom left at (0.4, 0.2).
  const dng_point_real64 topEdge((height * slope * slope + width * slope * aspect) / (slope * slope + 1),
                                 (height * slope / aspect + width) / (slope * slope + 1));
  const dng_point_real64 first(fTop, fLeft), last(fBottom, fRight);
  // The projection points left, so the stored corners are really the top right and the bottom
  // left. Renaming them keeps the top edge running from left to right, as the callers expect.
  if (topEdge.h < 0) return {first + topEdge, first, last - topEdge, last};
  return {first, first + topEdge, last, last - topEdge};
}

std::array<dng_point, 4> zv_crop_params::PixelCorners(dng_point imageSize, double aspect) const {
  const auto [rows, cols] = imageSize;
  const auto toPixels = [&](dng_point_real64 p) {
    // Small enough that three of them add up without overflow.
    constexpr double kLimit = 1 << 29;
    return dng_point(RoundTo<int32_t>(Clamp(p.v * imageSize.v, -kLimit, kLimit)),
                     RoundTo<int32_t>(Clamp(p.h * imageSize.h, -kLimit, kLimit)));
  };
  const auto [topLeft, topRight, bottomRight, bottomLeft] = Corners(aspect);
  // The origin and two edges are rounded instead of four corners, so that the result stays an
  // exact parallelogram.
  dng_point origin = toPixels(topLeft), across = toPixels(topRight - topLeft), down = toPixels(bottomLeft - topLeft);

  if (fBounds) {
    // The main extents come first, because the limits of the slants depend on them. With 100 rows
    // and `down.v` at 80, `across.v` may be at most 20 either way. The whole shape then fits the
    // picture, and the shifts below can bring both ends inside.
    across.h = Clamp(across.h, 1, cols);
    down.v = Clamp(down.v, 1, rows);
    across.v = Clamp(across.v, down.v - rows, rows - down.v);
    down.h = Clamp(down.h, across.h - cols, cols - across.h);
    origin.h += ShiftInside(origin.h + std::min(0, down.h), origin.h + across.h + std::max(0, down.h), cols);
    origin.v += ShiftInside(origin.v + std::min(0, across.v), origin.v + down.v + std::max(0, across.v), rows);
  }
  return {origin, origin + across, origin + across + down, origin + down};
}

double zv_crop_params::AspectRatio(double aspect) const {
  if (!IsValid()) return 0;
  const auto [topLeft, topRight, bottomRight, bottomLeft] = Corners(aspect);
  // Edges are measured between corners, since the stored spans are those of the diagonal and
  // differ from the sides once the crop is rotated.
  const double height = Distance(topRight, bottomRight, aspect);
  return height > 0 ? Distance(topLeft, topRight, aspect) / height : 0;
}

void zv_crop_params::SnapToPixels(zv_crop_corners& corners, dng_point imageSize) const {
  if (IsFullFrame() || imageSize.v <= 0 || imageSize.h <= 0) return;
  const auto [topLeft, topRight, bottomRight, bottomLeft] = corners;
  const auto level = [](double a, double b) { return std::abs(a - b) < 1e-7; };
  // A rotated crop has no edges along pixel boundaries, so its corners are left alone.
  if (!level(topLeft.v, topRight.v) || !level(bottomLeft.v, bottomRight.v) || !level(topLeft.h, bottomLeft.h) ||
      !level(topRight.h, bottomRight.h)) {
    return;
  }

  const auto snap = [](double from, double to, double pixels) {
    const double start = std::round(from * pixels);
    // The length is rounded apart from the start, so the size in pixels does not vary with the
    // position. On 100 pixels, 0.104..0.206 becomes 10..20, where rounding both ends would give
    // 10..21. A thin crop keeps at least one pixel.
    return std::pair(start / pixels, (start + std::max(1.0, std::round((to - from) * pixels))) / pixels);
  };
  const auto [top, bottom] = snap(topLeft.v, bottomLeft.v, imageSize.v);
  const auto [left, right] = snap(topLeft.h, topRight.h, imageSize.h);
  corners = {{{top, left}, {top, right}, {bottom, right}, {bottom, left}}};
}

dng_matrix zv_crop_params::MakeTransform(double aspect, const dng_rect& area, dng_point outputSize,
                                         dng_point imageSize) const {
  zv_crop_corners corners = Corners(aspect);
  SnapToPixels(corners, imageSize);
  const dng_point_real64 origin = corners[0], across = corners[1] - origin, down = corners[3] - origin;

  // Each edge is scaled to unit length first, so that a small crop does not look singular.
  const double width = std::hypot(across.v, across.h), height = std::hypot(down.v, down.h);
  // Written as a negation so that NaN lengths raise as well.
  if (!(width > 0 && height > 0)) ThrowDngError(kErrorMatrixMath);
  const dng_matrix_3by3 cropToImage(down.v / height, across.v / width, origin.v,  //
                                    down.h / height, across.h / width, origin.h,  //
                                    0, 0, 1);
  const double rows = area.H(), cols = area.W();
  const dng_matrix_3by3 areaToImage(1 / rows, 0, -area.t / rows,  //
                                    0, 1 / cols, -area.l / cols,  //
                                    0, 0, 1);
  // Read from right to left: pixels of `area` to fractions of the picture, then to distances along
  // the crop's edges, then to output pixels. For an upright crop of rows 0.25..0.75, an area of
  // 1000 rows from 0 and an output of 500, row 250 goes to 0 and row 750 to 500.
  return dng_matrix_3by3(outputSize.v / height, outputSize.h / width, 1) * Invert(cropToImage) * areaToImage;
}

void zv_crop_params::FitToImage(double aspect) {
  if (!fBounds) return;
  const auto [topLeft, topRight, bottomRight, bottomLeft] = Corners(aspect);
  const dng_point_real64 center = 0.5 * (topLeft + bottomRight);
  dng_point_real64 first = topLeft, last = bottomRight;
  dng_point_real64 low(std::min(topLeft.v, topRight.v), std::min(topLeft.h, bottomLeft.h));
  dng_point_real64 high(std::max(bottomLeft.v, bottomRight.v), std::max(topRight.h, bottomRight.h));

  if (const double extent = std::max(high.v - low.v, high.h - low.h); extent > 1) {
    // Both axes shrink by the same factor, which keeps the shape and the angle. An upright crop of
    // -0.125..1.125 by 0.5..1 has an extent of 1.25, so it is scaled by 0.8 about (0.5, 0.75) to
    // 0..1 by 0.55..0.95.
    for (dng_point_real64* point : {&first, &last, &low, &high}) *point = center + 1 / extent * (*point - center);
  }
  const dng_point_real64 shift(ShiftInside(low.v, high.v, 1.0), ShiftInside(low.h, high.h, 1.0));
  fTop = first.v + shift.v;
  fLeft = first.h + shift.h;
  fBottom = last.v + shift.v;
  fRight = last.h + shift.h;
}

bool zv_crop_params::ConstrainToImage(double aspect) {
  constexpr double kShortestEdge = 1e-9;
  const auto [topLeft, topRight, bottomRight, bottomLeft] = Corners(aspect);
  // While `fBounds` is set, IsValid rejects stored corners outside the picture, so such a crop is
  // cleared, not moved. Fitting is then for the two derived corners and for the rounding that
  // IsValid tolerates.
  if (!IsValid() || !(bottomRight.v - topRight.v > kShortestEdge && topRight.h - topLeft.h > kShortestEdge)) {
    Clear();
    return false;
  }
  FitToImage(aspect);
  return true;
}

void zv_crop_params::AddToDigest(dng_md5_printer& printer) const {
  printer.Process("C");
  // Values that agree to the printed decimals give the same digest. `fConstrainToWarp` and
  // `fBounds` do not enter it, though equality compares them.
  for (const double value : {fTop, fLeft, fBottom, fRight, fAngle}) printer.Process(" " + FormatFixed(value, 6));
  printer.Process(" 0");
  for (const double value : {fWidth, fHeight}) printer.Process(" " + FormatFixed(value, 3));
}
