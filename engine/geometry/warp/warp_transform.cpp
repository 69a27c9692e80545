/*
 * Derives the mapping of circles and ellipses from a transform's point mapping, and joins two
 * transforms into one. Circles are probed at four points and ellipses refitted to their mapped
 * outline, so both are approximations. A chain is a pair whose members may be pairs themselves.
 * Points run through it from first to second, but pixel positions from second to first, since they
 * lead from the output back to the source.
 */
#include "geometry/warp/warp_transform.h"

#include <cmath>
#include <utility>

#include "foundation/core/scalar.h"
#include "foundation/geometry/ellipse.h"
#include "foundation/streams/md5_stream.h"

namespace {

using Point = dng_point_real64;

class zv_concatenated_warp_transform final : public zv_warp_transform {
 public:
  // The base is initialised before the members, so first->Aspect() is read while `first` still
  // holds its transform.
  zv_concatenated_warp_transform(std::unique_ptr<zv_warp_transform> first, std::unique_ptr<zv_warp_transform> second)
      : zv_warp_transform(first->Aspect()), fFirst(std::move(first)), fSecond(std::move(second)) {}

  std::unique_ptr<zv_warp_transform> Clone() const override {
    return ConcatenateWarps(fFirst->Clone(), fSecond->Clone());
  }

  // Compares the nesting too: a pair followed by a third link differs from a link followed by a
  // pair, though Fingerprint writes the same bytes for both.
  bool IsSame(const zv_warp_transform& other) const override {
    const auto* chain = dynamic_cast<const zv_concatenated_warp_transform*>(&other);
    return chain && fFirst->IsSame(*chain->fFirst) && fSecond->IsSame(*chain->fSecond);
  }

  void Fingerprint(dng_stream& stream) const override {
    fFirst->Fingerprint(stream);
    fSecond->Fingerprint(stream);
  }

  Point WarpPoint(Point point) const override { return fSecond->WarpPoint(fFirst->WarpPoint(point)); }
  Point UnwarpPoint(Point point) const override { return fFirst->UnwarpPoint(fSecond->UnwarpPoint(point)); }
  bool IsPlaneDependent() const override { return fFirst->IsPlaneDependent() || fSecond->IsPlaneDependent(); }
  bool MovesPlane(int32_t plane) const override { return fFirst->MovesPlane(plane) || fSecond->MovesPlane(plane); }
  bool MayUncover() const override { return fFirst->MayUncover() || fSecond->MayUncover(); }

  void PreparePixelMapping(dng_host& host, const zv_warp_grids& grids) override {
    // The picture between the two has the source's grid.
    zv_warp_grids inner = grids;
    // The first link's output is the picture between, which may spread over fMidClamp; the second
    // link's source positions are held within the same area.
    inner.fDstArea = grids.fMidClamp;
    inner.fDstBounds = grids.fSrcBounds;
    fFirst->PreparePixelMapping(host, inner);
    zv_warp_grids outer = grids;
    outer.fSrcClamp = grids.fMidClamp;
    fSecond->PreparePixelMapping(host, outer);
  }

  // A bound for the two together: 1.2 and 1.1 give 1.32.
  double MaxScale() const override { return fFirst->MaxScale() * fSecond->MaxScale(); }
  double ExtraMargin() const override { return fFirst->ExtraMargin() + fSecond->ExtraMargin(); }

  Point MaxShear() const override {
    const Point a = fFirst->MaxShear();
    const Point b = fSecond->MaxShear();
    // Shears of 0.1 and 0.2 give 1.1 * 1.2 - 1 = 0.32, a little more than their sum.
    return {(1 + a.v) * (1 + b.v) - 1, (1 + a.h) * (1 + b.h) - 1};
  }

  void MapPixelCoordinates(PlaneSet<float, 2> positions, AreaSize size, int32_t plane) const override {
    // The second link turns output positions into places in the picture between, which are what
    // the first link expects.
    fSecond->MapPixelCoordinates(positions, size, plane);
    fFirst->MapPixelCoordinates(positions, size, plane);
  }

 private:
  std::unique_ptr<zv_warp_transform> fFirst;
  std::unique_ptr<zv_warp_transform> fSecond;
};

/// The outermost of some points, toward each side.
struct Extremes {
  // Starting from a real point on all four sides spares a special case for the first Add.
  explicit Extremes(Point first) : top(first), left(first), bottom(first), right(first) {}

  void Add(Point point) {
    if (point.v < top.v) top = point;
    if (point.h < left.h) left = point;
    if (point.v > bottom.v) bottom = point;
    if (point.h > right.h) right = point;
  }

  /// Where an ellipse touches its bounding box tells its tilt.
  zv_ellipse FitEllipse() const {
    constexpr double kGreatestTilt = 0.95;
    const Point radius = {(bottom.v - top.v) / 2, (right.h - left.h) / 2};
    // At its right and left ends an ellipse lies fAlpha radii below and above its centre, and
    // likewise at the other two. Each quotient is thus twice the tilt: 0.6 and 0.6 give 0.3.
    const double tilt = ((right.v - left.v) / radius.v + (bottom.h - top.h) / radius.h) / 4;
    // A shape without extent divides zero by zero and counts as untilted. The clamp keeps the tilt
    // away from 1, where the ellipse would shrink to a line.
    return {{top.v + radius.v, left.h + radius.h},
            radius,
            std::isnan(tilt) ? 0 : Clamp(tilt, -kGreatestTilt, kGreatestTilt)};
  }

  Point top, left, bottom, right;
};

zv_ellipse RefitEllipse(const zv_ellipse& ellipse, auto&& map) {
  constexpr int kStepsToEdge = 20;
  Extremes extremes(map(ellipse.fCenter));
  for (int step = 1 - kStepsToEdge; step < kStepsToEdge; ++step) {
    // Relative to the radii, the outline has these two other coordinates where one coordinate is t.
    const double t = double(step) / kStepsToEdge;
    // With fAlpha 0.5, step 10 gives t = 0.5, spread 0.75 and high 1. The point (1, 0.5) is then
    // exactly the outline's lowest.
    const double spread = std::sqrt((1 - Square(ellipse.fAlpha)) * (1 - Square(t)));
    const double low = ellipse.fAlpha * t - spread;
    const double high = ellipse.fAlpha * t + spread;
    for (const Point unit : {Point(t, low), Point(t, high), Point(low, t), Point(high, t)}) {
      extremes.Add(map(ellipse.fCenter + Point(unit.v * ellipse.fRadius.v, unit.h * ellipse.fRadius.h)));
    }
  }
  return extremes.FitEllipse();
}

}  // namespace

dng_fingerprint zv_warp_transform::FingerprintDigest() const {
  dng_md5_printer_stream stream;
  Fingerprint(stream);
  return stream.Result();
}

zv_circle zv_warp_transform::WarpCircle(const zv_circle& circle) const {
  // Turns fractions of the sides into fractions of the longer one. At aspect 1.5 a radius of 0.1
  // is a vertical step of 0.15, and the distance reached is scaled back by 1 / 1.5.
  const Point unit = fAspect >= 1 ? Point(1 / fAspect, 1) : Point(1, fAspect);
  const Point center = WarpPoint(circle.center);
  double sum = 0;
  for (const Point way : {Point(-1, 0), Point(0, -1), Point(1, 0), Point(0, 1)}) {
    const Point reach = WarpPoint(circle.center + circle.radius * Point(way.v / unit.v, way.h / unit.h)) - center;
    sum += std::hypot(reach.v * unit.v, reach.h * unit.h);
  }
  return {center, sum / 4};
}

// Searches for the radius that WarpCircle takes to the given one, so that the two undo each other.
// A radius of zero makes shortfall NaN, every comparison false, and the result zero.
zv_circle zv_warp_transform::UnwarpCircle(const zv_circle& circle) const {
  constexpr double kGreatestFactor = 1 << 20;
  constexpr double kTolerance = 1e-10;
  const Point center = UnwarpPoint(circle.center);
  const auto shortfall = [&](double factor) {
    return circle.radius / WarpCircle({center, factor * circle.radius}).radius;
  };

  // The ends move apart until they enclose the factor: for 3, high goes to 4 and low stays at 1.
  // The greatest factor ends the search where no radius fits.
  double low = 1;
  double high = 1;
  while (shortfall(high) > 1 && high < kGreatestFactor) high *= 2;
  while (shortfall(low) < 1 && low > 1 / kGreatestFactor) low /= 2;
  while (high / low - 1 > kTolerance) {
    const double middle = (low + high) / 2;
    (shortfall(middle) > 1 ? low : high) = middle;
  }
  return {center, (low + high) / 2 * circle.radius};
}

zv_ellipse zv_warp_transform::WarpEllipse(const zv_ellipse& ellipse) const {
  return RefitEllipse(ellipse, [this](Point point) { return WarpPoint(point); });
}

zv_ellipse zv_warp_transform::UnwarpEllipse(const zv_ellipse& ellipse) const {
  return RefitEllipse(ellipse, [this](Point point) { return UnwarpPoint(point); });
}

zv_ellipse zv_warp_transform::MapEllipse(const zv_ellipse& ellipse) const { return WarpEllipse(ellipse); }
zv_ellipse zv_warp_transform::UnmapEllipse(const zv_ellipse& ellipse) const { return UnwarpEllipse(ellipse); }

std::unique_ptr<zv_warp_transform> ConcatenateWarps(std::unique_ptr<zv_warp_transform> first,
                                                    std::unique_ptr<zv_warp_transform> second) {
  // With one null the other is passed on unwrapped; with both null the result is null.
  if (!first || !second) return first ? std::move(first) : std::move(second);
  return std::make_unique<zv_concatenated_warp_transform>(std::move(first), std::move(second));
}

// A rectangle of 2000 rows by 3000 columns gains 1000 rows above and below and 1500 columns on
// either side.
dng_rect GrowRectByHalf(const dng_rect& rect) { return rect.Padded(rect.Size().v / 2, rect.Size().h / 2); }
