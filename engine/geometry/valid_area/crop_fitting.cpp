/*
 * Keeps crops within the parts of a picture that have pixels, and tests whether a render reaches
 * beyond the picture. The crop operations share one pattern: they convert the crop and the
 * polygons to a frame in which the crop is an upright rectangle, work there with rectangles and
 * polygons, and store the result back as fractions of the picture. The fitting tries to keep size
 * first and place second, unless it is forced to stay where it is. The render tests work directly
 * in the unit square instead.
 */
#include "geometry/valid_area/crop_fitting.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "foundation/core/scalar.h"
#include "foundation/host/engine_host.h"
#include "geometry/valid_area/transparency_polygons.h"
#include "geometry/warp/warp_transform.h"
#include "negative/engine_negative.h"
#include "settings/params.h"

namespace {

using Point = dng_point_real64;
using Rect = dng_rect_real64;

constexpr Rect kUnitSquare(0, 0, 1, 1);
/// A crop that keeps this much of its size is better left where it is than moved.
constexpr double kAcceptableShare = 0.9;
constexpr double kNegligibleMove = 1e-8;

/// The plane in which a crop stands upright and lengths are the same both ways.
class CropFrame {
 public:
  // Scales first, so that the picture's longer side becomes 1, and then rotates by the crop's
  // angle. With an aspect of 1.5, heights are multiplied by 0.667 and widths by 1. There is no
  // translation, so offsets can be mapped in the same way as points.
  CropFrame(const zv_crop_params& crop, double aspect) : fAspect(aspect) {
    const double angle = DegreesToRadians(crop.fAngle);
    const double d = std::min(1 / aspect, 1.0);
    const double q = std::min(aspect, 1.0);
    fInto = dng_matrix_3by3(d * std::cos(angle), -q * std::sin(angle), 0, d * std::sin(angle), q * std::cos(angle), 0,
                            0, 0, 1);
  }

  Point Map(Point point) const { return MapAffine(fInto, point); }

  Rect RectOf(const zv_crop_params& crop) const {
    const zv_crop_corners corners = crop.Corners(fAspect);
    return {Map(corners[0]).v, Map(corners[0]).h, Map(corners[2]).v, Map(corners[2]).h};
  }

  std::vector<zv_polygon> PolygonsOf(const zv_valid_area& area) const {
    std::vector<zv_polygon> polygons(area.fPolygons.begin(), area.fPolygons.end());
    // The inverse orientation applies first, because the polygons have to reach the crop's
    // coordinates before they can enter its frame.
    const dng_matrix matrix = fInto * Invert(area.fOrientation.ToMatrix(/*xFirst=*/false));
    for (zv_polygon& polygon : polygons) polygon.Transform(matrix);
    return polygons;
  }

  void Store(const Rect& rect, zv_crop_params& crop) const {
    const dng_matrix back = Invert(fInto);
    const Point first = MapAffine(back, rect.TL());
    const Point last = MapAffine(back, rect.BR());
    std::tie(crop.fTop, crop.fLeft, crop.fBottom, crop.fRight) = std::tuple(first.v, first.h, last.v, last.h);
    if (!crop.fBounds) return;
    // Rounding must not carry a corner that touches the picture's edge beyond it.
    for (double* edge : {&crop.fTop, &crop.fLeft, &crop.fBottom, &crop.fRight}) *edge = Clamp01(*edge);
  }

 private:
  double fAspect;
  dng_matrix fInto;
};

double LongerSide(const Rect& rect) { return std::max(rect.W(), rect.H()); }

Rect ScaledAboutCenter(const Rect& rect, double scale) {
  return Rect(-rect.H() * scale / 2, -rect.W() * scale / 2, rect.H() * scale / 2, rect.W() * scale / 2) + rect.Center();
}

// Searches from the back, so the last polygon wins where several hold the point. The result points
// into `polygons` and is null if none does.
const zv_polygon* PolygonAt(const std::vector<zv_polygon>& polygons, Point point) {
  const auto found = std::find_if(polygons.rbegin(), polygons.rend(), [&](const auto& p) { return p.Contains(point); });
  return found == polygons.rend() ? nullptr : &*found;
}

/// The upright rectangle within the polygon that has the most room for one of the crop's shape.
Rect RoomFor(const Rect& crop, zv_polygon polygon) {
  // Stretching heights by the shape turns the crop into a square: one 0.6 wide and 0.4 high has a
  // shape of 1.5 and becomes 0.6 by 0.6. The result is then squeezed back by the same factor.
  const double shape = crop.W() / crop.H();
  polygon.Transform(dng_matrix_3by3(shape, 1, 1));
  const Rect square = polygon.LargestRect();
  return {square.t / shape, square.l, square.b / shape, square.r};
}

double ScaleToFit(const Rect& crop, const Rect& room) { return std::min(room.W() / crop.W(), room.H() / crop.H()); }

// Never enlarges. Once scaled, the crop is no larger than the room, so at most one of the two
// corrections for each direction is not zero: from -0.2 to 0.5 in a room from 0 to 1 it moves by
// 0.2.
Rect FittedInto(const Rect& crop, const Rect& room) {
  const Rect scaled = ScaledAboutCenter(crop, std::min(ScaleToFit(crop, room), 1.0));
  return scaled + Point(std::max(room.t - scaled.t, 0.0) + std::min(room.b - scaled.b, 0.0),
                        std::max(room.l - scaled.l, 0.0) + std::min(room.r - scaled.r, 0.0));
}

/// Grows a shrunken crop back toward its size, away from each of its sides and corners in turn.
Rect Regrown(Rect rect, const Rect& original, const zv_polygon& polygon) {
  for (const Point way :
       {Point(0, -1), Point(0, 1), Point(-1, 0), Point(1, 0), Point(-1, -1), Point(-1, 1), Point(1, -1), Point(1, 1)}) {
    // Places the full-size target so that the side opposite to `way` stays put. For a width that
    // fell from 0.6 to 0.4 about 0.5, going left puts the target's centre at 0.4 and its right
    // side at 0.7, where it already was.
    const Point shift = {way.v * (original.H() - rect.H()) / 2, way.h * (original.W() - rect.W()) / 2};
    rect = polygon.GrowRectToward(rect, original + (rect.Center() - original.Center() + shift));
  }
  return rect;
}

bool IsNegligible(Point offset) { return std::max(std::abs(offset.v), std::abs(offset.h)) <= kNegligibleMove; }

Rect MovedInside(Rect rect, Point offset, const zv_polygon& polygon, bool maySlide) {
  const int passes = maySlide ? 20 : 1;
  const Point goal = rect.Center() + offset;
  const auto remaining = [&] { return goal - rect.Center(); };
  // Each pass goes straight toward the goal until it meets the outline, then tries what is left
  // along the edge it met, and then vertically and horizontally by themselves. It ends early when
  // a pass gains nothing, as in a corner.
  for (int pass = 0; pass < passes && !IsNegligible(remaining()); ++pass) {
    const Point before = rect.Center();
    const zv_polygon::Contact contact = polygon.WalkToBoundary(rect, rect + remaining());
    rect = rect + contact.fraction * remaining();
    if (maySlide && contact.edge) {
      const Point along = contact.edge->to - contact.edge->from;
      // Projects what is left onto the edge: (0.3, 0.1) along an edge (0, 2) gives 0.2 / 4 * (0,
      // 2) = (0, 0.1).
      rect = polygon.MoveRectBy(rect, Dot(remaining(), along) / Dot(along, along) * along);
    }
    rect = polygon.MoveRectBy(rect, {remaining().v, 0});
    rect = polygon.MoveRectBy(rect, {0, remaining().h});
    if (IsNegligible(rect.Center() - before)) break;
  }
  return rect;
}

zv_polygon InsetSquare(dng_point size) {
  // One pixel at each side, but at most a tenth, since a size of 2 would otherwise leave a square
  // without area.
  const Point inset(1.0 / std::max(size.v, 10), 1.0 / std::max(size.h, 10));
  return MakeRectanglePolygon({inset.v, inset.h, 1 - inset.v, 1 - inset.h});
}

bool IsInUnitSquare(Point point, double slack) {
  return point.v >= -slack && point.v <= 1 + slack && point.h >= -slack && point.h <= 1 + slack;
}

}  // namespace

void FitToValidArea(zv_crop_params& crop, const zv_valid_area& area, bool force) {
  const CropFrame frame(crop, area.fAspect);
  const Rect wanted = frame.RectOf(crop);
  const std::vector<zv_polygon> polygons = frame.PolygonsOf(area);
  const zv_polygon* home = PolygonAt(polygons, wanted.Center());
  if (wanted.IsEmpty() || (home && home->RectFitsInside(wanted))) return;

  // Starts empty, which scales to 0, so any polygon with room replaces it. If none has, the crop
  // is left unchanged.
  Rect room;
  for (const zv_polygon& polygon : polygons) {
    const Rect candidate = RoomFor(wanted, polygon);
    if (ScaleToFit(wanted, candidate) > ScaleToFit(wanted, room)) room = candidate;
  }
  const zv_polygon* chosen = PolygonAt(polygons, room.Center());
  if (room.IsEmpty() || !chosen) return;
  if (home && home != chosen) {
    const Rect own = RoomFor(wanted, *home);
    // The polygon under the crop's centre is preferred to a roomier one if little is lost by it.
    // With 0.5 wanted and 0.8 as the best room, its own room has to reach only 0.45.
    if (force || LongerSide(own) >= kAcceptableShare * std::min(LongerSide(wanted), LongerSide(room))) {
      room = own;
      chosen = home;
    }
  }

  Rect rect = chosen->FitCenteredRect(wanted);
  if (!(force && home)) {
    const bool staysLarge = LongerSide(rect) > kAcceptableShare * LongerSide(wanted);
    // A crop that lost little when shrunk about its centre is regrown from there; one that lost
    // more takes the best room's size and place instead.
    rect = staysLarge ? Regrown(rect, wanted, *chosen) : FittedInto(wanted, room);
  }
  // Either step may have shifted the centre, so the crop goes back toward the wanted one as far as
  // it can.
  if (!force) rect = MovedInside(rect, wanted.Center() - rect.Center(), *chosen, /*maySlide=*/true);
  frame.Store(rect, crop);
}

void MoveWithinValidArea(zv_crop_params& crop, dng_point_real64 offset, const zv_crop_params* reference,
                         const zv_valid_area& area) {
  if (IsNegligible(offset)) return;
  const CropFrame frame(crop, area.fAspect);
  Rect rect = frame.RectOf(crop);
  const Rect goal = rect + frame.Map(offset);
  if (!crop.fBounds) return frame.Store(goal, crop);

  const zv_polygon picture = MakeRectanglePolygon(kUnitSquare);
  const bool usesArea = crop.fConstrainToWarp && !area.fPolygons.empty();
  const std::vector<zv_polygon> polygons = frame.PolygonsOf(usesArea ? area : zv_valid_area{{&picture, 1}});
  if (const zv_polygon* polygon = PolygonAt(polygons, goal.Center())) {
    // Tries to go to the goal directly, without regard to what lies between. The step-by-step move
    // below is for when that fails.
    const Rect placed = reference ? polygon->PlaceRect(goal) : polygon->RectFitsInside(goal) ? goal : Rect();
    if (placed.NotEmpty()) return frame.Store(placed, crop);
  }

  if (reference) rect = rect + (frame.RectOf(*reference).Center() - rect.Center());
  if (const zv_polygon* polygon = PolygonAt(polygons, rect.Center())) {
    frame.Store(MovedInside(polygon->FitCenteredRect(rect), goal.Center() - rect.Center(), *polygon, reference), crop);
  }
}

void SetAspectRatio(zv_crop_params& crop, double ratio, double aspect) {
  const CropFrame frame(crop, aspect);
  const Rect rect = frame.RectOf(crop);
  if (ratio == 0 || rect.IsEmpty()) return;
  // The product is negative when one is landscape and the other portrait: 1.5 for a crop 0.4 wide
  // and 0.6 high becomes 0.667.
  if ((ratio - 1) * (rect.W() - rect.H()) < 0) ratio = 1 / ratio;
  const double height = std::min(rect.H(), rect.W() / ratio);
  frame.Store(Rect(-height / 2, -height * ratio / 2, height / 2, height * ratio / 2) + rect.Center(), crop);
}

// An affine map keeps edges straight and the unit square is convex, so the corners decide for the
// whole.
bool IsInsetSquareInside(const dng_matrix& matrix, dng_point size) {
  return std::ranges::all_of(InsetSquare(size).Points(),
                             [&](Point p) { return IsInUnitSquare(MapAffine(matrix, p), 0); });
}

// A warp can bend the edges, so points along each side are tested and not just the corners.
// Without a warp only the matrix counts.
bool IsBorderInsideWarp(const zv_warp_transform* warp, const dng_matrix& matrix, dng_point size) {
  constexpr int kPointsPerSide = 32;
  constexpr double kSlack = 1e-6;
  const zv_polygon square = InsetSquare(size);
  for (size_t side = 0; side < square.Points().size(); ++side) {
    const auto [from, to] = square.EdgeTo(side);
    for (int i = 0; i < kPointsPerSide; ++i) {
      const Point point = MapAffine(matrix, from + double(i) / kPointsPerSide * (to - from));
      if (!IsInUnitSquare(point, kSlack) || (warp && !IsInUnitSquare(warp->UnwarpPoint(point), kSlack))) return false;
    }
  }
  return true;
}

void ConstrainCropToImage(zv_crop_params& crop, const zv_negative& negative, const zv_params& params) {
  const double aspect = negative.DefaultCropAspectRatio();
  if (!crop.ConstrainToImage(aspect) || !crop.fBounds || !crop.fConstrainToWarp || !negative.FullImage()) return;
  zv_host host;
  const auto warp = negative.MakeWarpTransform(params, /*suppressAutoLateralCA=*/true);
  // The area only borrows the polygons, which are a temporary that lives until this call returns;
  // an area stored in a variable first would be left without them.
  FitToValidArea(crop, {GetTransparencyPolygons(host, negative, warp.get()), aspect});
}
