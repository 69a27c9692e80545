/*
 * Converts pixel positions between a captured picture and its lens-corrected one, for a radial
 * polynomial model and a fisheye model. Construction copies the profiles; Initialize turns the
 * farthest corner and the scale into a normalising radius and limits, which the point mappings and
 * the table rely on. Prepare runs Initialize, measures on request how far neighbouring pixels
 * spread, and samples the combined distortion and CA ratio into a table, from which
 * UnwarpCoordinates maps whole planes through a kernel. ComputeAutoScale picks a new scale through
 * RadialScale, so the radii derived from the old scale must be rebuilt by Initialize or Prepare
 * afterwards.
 */
#include "geometry/lens/warp_calculator.h"

#include <cmath>

#include "foundation/core/errors.h"
#include "foundation/core/scalar.h"
#include "foundation/math/roots.h"
#include "kernels/geometry/warp.h"

namespace {

using Point = dng_point_real64;

constexpr uint32_t kTableIntervals = 4096;
constexpr double kTableStart = 1.0 / (1 << 14);  // Stands in for 0, where the ratio's formula divides by 0.
constexpr double kBorderTarget = 0.99997;
constexpr double kBorderTolerance = 1e-5;
constexpr int kMaxSteps = 30;

/// Secant steps for F(x) = y within [0, upper].
template <class F>
double InverseWithin(F&& f, double y, double upper) {
  // Starts from both ends of the range, so f must accept 0 and should grow up to upper. For f(x) =
  // x, y = 0.5 and upper = 1, the first step gives 1 + (0.5 - 1) * 1 / 1 = 0.5 and the next
  // repeats it.
  double x0 = 0, x1 = upper, f0 = f(x0), f1 = f(x1);
  for (int step = 0;; ++step) {
    // Guards the division below and ends a converged search. It also settles a y above f(upper):
    // the step is clamped back to upper, both values become equal, and upper is returned.
    if (std::abs(f1 - f0) < 1e-10) return x1;
    const double x2 = std::max(std::min(x1 + (y - f1) * (x1 - x0) / (f1 - f0), upper), 0.0);
    const double f2 = f(x2);
    if (step + 1 == kMaxSteps) return x2;
    x0 = std::exchange(x1, x2);
    f0 = std::exchange(f1, f2);
  }
}

/// 1 + a (s (1 + k1 x + k2 x^2 + k3 x^3) - 1) of the squared radius x: the source's distance over the output's.
struct RectilinearRatio {
  double s = 1, k1 = 0, k2 = 0, k3 = 0, a = 0;

  RectilinearRatio() = default;
  RectilinearRatio(const zv_lens_distortion_profile& model, double amount)
      : s(model.fScaleFactor),
        k1(model.fRadialParams[0]),
        k2(model.fRadialParams[1]),
        k3(model.fRadialParams[2]),
        a(amount) {}
  // With a = 0 the ratio is 1 at every radius. For s = 1, k1 = 0.1, a = 0.5 and x = 1, with k2 and
  // k3 at 0, it is 1 + 0.5 * (1.1 - 1) = 1.05.
  double operator()(double x) const { return 1 + a * (s * (1 + x * (k1 + x * (k2 + x * k3))) - 1); }
};

class zv_rectilinear_warp_calculator final : public zv_warp_calculator {
 public:
  using zv_warp_calculator::zv_warp_calculator;

  // The copy carries the scale, the derived radii and the built table, so a clone of a prepared
  // calculator can map planes at once.
  std::unique_ptr<zv_warp_calculator> Clone() const override {
    return std::make_unique<zv_rectilinear_warp_calculator>(*this);
  }

  bool Initialize() override {
    zv_warp_calculator::Initialize();
    fRatio = RectilinearRatio(fDistortion, fAmount);
    fCARatio = RectilinearRatio(fCA, fCAAmount);
    const RectilinearRatio full(fDistortion, 1);
    // Where d/dr of r R(r^2) is 0, the radius turns back.
    const double as = fAmount * fRatio.s;
    double turning = -1;
    // The factors 3, 5 and 7 come from differentiating r^3, r^5 and r^7. Roots are squared radii,
    // so only positive ones count, and the smallest is the first turn met going outwards.
    for (const double u : SolveCubic(7 * as * fRatio.k3, 5 * as * fRatio.k2, 3 * as * fRatio.k1, as)) {
      if (u > 0 && (turning < 0 || u < turning)) turning = u;
    }
    const double corner = std::sqrt(fKn);
    double bound = 4 * corner;
    if (turning > 0) {
      bound = std::sqrt(turning);
      // Leaves fNormRadius and the limits after it as they were, and Prepare then builds no table.
      if (corner > bound) return false;
    }
    // Finds the output radius whose source radius equals the corner's, but takes no less than the
    // corner itself, so normalised radii from 0 to 1 cover the scaled output corner whichever way
    // the lens bends.
    fNormRadius = std::max(InverseWithin([&](double r) { return r * fRatio(r * r); }, corner, bound), corner);
    fLargestWarped = NormRadius(1);
    const double r1 = std::sqrt(fKn1);
    // The CA polynomial is read at the distorted radius. Its argument is held at what the unscaled
    // corner reaches with the full correction, whatever fAmount is, and beyond that the CA ratio
    // stays constant.
    fCAClamp = Square(r1 * full(r1 * r1));
    return true;
  }

  Point WarpPoint(Point point) const override {
    const double av = (point.v - fCenterV) / fFocalV, ah = (point.h - fCenterH) / fFocalH;
    const double d2 = av * av + ah * ah;
    if (d2 <= 0) return point;
    // Past the largest source radius, k keeps the value it has there, so the point continues along
    // its ray in proportion instead of leaving the inverse's range.
    const double e = std::min(std::sqrt(d2), fLargestWarped);
    const double x = InverseWithin([&](double y) { return NormRadius(y); }, e, 1);
    const double k = x * fNormRadius / e / fScale;
    return {fCenterV + k * av * fFocalV, fCenterH + k * ah * fFocalH};
  }

  Point UnwarpPoint(Point point) const override {
    const double av = (point.v - fCenterV) * fScale / fFocalV, ah = (point.h - fCenterH) * fScale / fFocalH;
    const double x = (av * av + ah * ah) / Square(fNormRadius);
    const double k = fRatio(std::min(x, 1.0) * Square(fNormRadius));
    return {fCenterV + k * av * fFocalV, fCenterH + k * ah * fFocalH};
  }

  Point UnwarpPointWithCA(Point point) const override {
    const double cvn = (point.v - fCenterV) * fScale / fFocalV, chn = (point.h - fCenterH) * fScale / fFocalH;
    const double k = fRatio(cvn * cvn + chn * chn);
    // CA acts on radii already distorted, hence k inside the squares. With offsets 0.3 and 0.4 and
    // k = 1.1, the argument is 0.25 * 1.21 = 0.3025, or fCAClamp if that is less.
    const double c = fCARatio(std::min(Square(k * cvn) + Square(k * chn), fCAClamp));
    return {fCenterV + k * cvn * c * fFocalV, fCenterH + k * chn * c * fFocalH};
  }

  std::pair<double, double> RadialScale(Point point, double multiplier) const override {
    const double ah = (point.h - fCenterH) / fFocalH, av = (point.v - fCenterV) / fFocalV;
    const double k = fRatio(Square(av * multiplier) + Square(ah * multiplier));
    return {av != 0 ? multiplier * k : 1, ah != 0 ? multiplier * k : 1};
  }

 private:
  /// The source radius, in focal lengths, of the output radius x times the normalising radius.
  double NormRadius(double x) const { return x * fNormRadius * fRatio(Square(x * fNormRadius)); }

  double CombinedRatio(double x) const override {
    const double g = NormRadius(x);
    return fCARatio(std::min(g * g, fCAClamp)) * g / (x * fNormRadius);
  }

  std::array<float, 4> KernelScales() const override {
    // The first pair takes a pixel offset to normalised units and the second takes it back. With
    // scale 1, focal length 1000 and fNormRadius 0.5, 100 pixels become 0.2, and 0.2 * 500 is 100
    // again before the ratio is applied.
    return {float(fScale / (fFocalH * fNormRadius)), float(fScale / (fFocalV * fNormRadius)),
            float(fNormRadius * fFocalH), float(fNormRadius * fFocalV)};
  }

  RectilinearRatio fRatio, fCARatio;
  double fNormRadius = 1;
  double fLargestWarped = 1;
  double fCAClamp = 0;
};

/// A fisheye corrected to a rectilinear picture: a ray at angle t from the axis lands at f t (1 + k1 t^2 + k2 t^4).
class zv_fisheye_warp_calculator final : public zv_warp_calculator {
 public:
  // An amount up to 1 goes to fLow and blends between no correction and the model; the excess over
  // 1 enlarges the radius inside the model through fHigh. 0.6 gives 0.6 and 1, while 1.5 gives 1
  // and about 1.15.
  zv_fisheye_warp_calculator(const zv_warp_calculator_areas& areas, const zv_lens_distortion_profile& distortion,
                             const zv_lens_distortion_profile& ca, double amount, double caAmount, double pixelAspect)
      : zv_warp_calculator(areas, distortion, ca, amount, caAmount, pixelAspect),
        fLow(std::min(amount, 1.0)),
        fHigh(amount > 1 ? 1 + (amount - 1) * 0.30000000000000004 : std::max(amount, 1.0)) {}

  std::unique_ptr<zv_warp_calculator> Clone() const override {
    return std::make_unique<zv_fisheye_warp_calculator>(*this);
  }

  bool Initialize() override {
    zv_warp_calculator::Initialize();
    fCARatio = RectilinearRatio(fCA, fCAAmount);
    const double k1 = fDistortion.fFisheyeParams[0], k2 = fDistortion.fFisheyeParams[1];
    double turning = -1;
    // The derivative of t (1 + k1 t^2 + k2 t^4) is a quadratic in u = t^2. A root's angle becomes
    // a flat picture's radius in pixels through its tangent, and a negative tangent has no such
    // radius.
    for (const double u : SolveQuadratic(5 * k2, 3 * k1, 1)) {
      if (u <= 0) continue;
      const double t = std::tan(std::sqrt(u));
      if (t > 0 && (turning < 0 || fFocal * t < turning)) turning = fFocal * t;
    }
    const double corner = std::sqrt(fKp);
    double bound = 4 * corner;
    if (turning > 0) {
      bound = turning;
      if (corner > bound) return false;
    }
    fNormRadius = std::max(InverseWithin([&](double r) { return PixelRadius(r); }, std::sqrt(fKn), bound), corner);
    fLargestWarped = PixelRadius(fNormRadius);
    const double p1 = std::sqrt(fKp1);
    fCAClamp = Square(p1 * PixelRatio(p1 * p1, 1, 1, 1));
    return true;
  }

  Point WarpPoint(Point point) const override {
    const double av = (point.v - fCenterV) / fFocalV, ah = (point.h - fCenterH) / fFocalH;
    const double d2 = av * av + ah * ah;
    if (d2 <= 0) return point;
    const double e = std::min(std::sqrt(d2), fLargestWarped);
    const double x = InverseWithin([&](double y) { return PixelRadius(y * fNormRadius); }, e, 1);
    const double k = x * fNormRadius / e / fScale;
    return {fCenterV + k * av, fCenterH + k * ah / fAspect};
  }

  Point UnwarpPoint(Point point) const override {
    const double ev = (point.v - fCenterV) * fScale, eh = (point.h - fCenterH) * fScale * fAspect;
    const double x = ev * ev + eh * eh;
    if (x <= 0) return point;
    const double k = PixelRatio(std::min(x / Square(fNormRadius), 1.0) * Square(fNormRadius));
    // The rows' offset is in the pixels' widths, as in the mapping with CA and in the table's.
    return {fCenterV + (point.v - fCenterV) * k * fFocalV, fCenterH + (point.h - fCenterH) * k * fAspect * fFocalH};
  }

  Point UnwarpPointWithCA(Point point) const override {
    const double ev = (point.v - fCenterV) * fScale, eh = (point.h - fCenterH) * fScale * fAspect;
    const double x = ev * ev + eh * eh;
    if (x <= 0) return point;
    const double k = PixelRatioAt(std::sqrt(x), fScale);
    const double a2 = (point.h - fCenterH) * k * fAspect;
    const double c = fCARatio(std::min(Square((point.v - fCenterV) * k) + a2 * a2, fCAClamp));
    return {fCenterV + (point.v - fCenterV) * k * c * fFocalV, fCenterH + c * a2 * fFocalH};
  }

  std::pair<double, double> RadialScale(Point point, double multiplier) const override {
    const double av = (point.v - fCenterV) * multiplier, ah = (point.h - fCenterH) * multiplier * fAspect;
    const double x2 = av * av + ah * ah;
    if (x2 <= 0) return {1, 1};
    const double k = PixelRatioAt(std::sqrt(x2), multiplier);
    return {k * fFocalV, k * fFocalH * fAspect};
  }

 private:
  /// The fisheye's ratio at pixel radius g for the scale m.
  double PixelRatioAt(double g, double m) const {
    // g must be above 0, as it divides; both callers return early at the centre. The scale
    // multiplies only the model's part, so with fLow = 0 the result is 1 / fFocal whatever m is.
    const double k1 = fDistortion.fFisheyeParams[0], k2 = fDistortion.fFisheyeParams[1];
    const double t = std::atan(g * fHigh / fFocal);
    return 1 / fFocal + fLow * (t * (1 + k1 * t * t + k2 * t * t * t * t) / (g * fHigh) * m - 1 / fFocal);
  }

  /// Of the squared pixel radius x.
  double PixelRatio(double x, double high, double low, double m) const {
    const double z = 1 / fFocal;
    // At the centre t / r would be 0 / 0, so the plain factor from pixels to focal lengths is
    // returned.
    if (x <= 0) return z;
    const double k1 = fDistortion.fFisheyeParams[0], k2 = fDistortion.fFisheyeParams[1];
    const double r = high * std::sqrt(x), t = std::atan(z * r);
    return z + low * (m * t * (1 + k1 * t * t + k2 * t * t * t * t) / r - z);
  }
  double PixelRatio(double x) const { return PixelRatio(x, fHigh, fLow, fScale); }
  // x is a radius with the scale applied, but the ratio is per unscaled pixel, hence the division
  // by fScale.
  double PixelRadius(double x) const { return PixelRatio(x * x) * x / fScale; }

  double CombinedRatio(double x) const override {
    const double g = PixelRadius(x * fNormRadius);
    return fCARatio(std::min(g * g, fCAClamp)) * g / (x * fNormRadius);
  }

  std::array<float, 4> KernelScales() const override {
    return {float(fScale * fAspect / fNormRadius), float(fScale / fNormRadius), float(fNormRadius * fFocalH),
            float(fNormRadius * fFocalV)};
  }

  double fLow, fHigh;  ///< The amount, split at 1.
  RectilinearRatio fCARatio;
  double fNormRadius = 1;
  double fLargestWarped = 1;
  double fCAClamp = 0;
};

}  // namespace

zv_warp_calculator::zv_warp_calculator(const zv_warp_calculator_areas& areas,
                                       const zv_lens_distortion_profile& distortion,
                                       const zv_lens_distortion_profile& ca, double amount, double caAmount,
                                       double pixelAspect)
    : fAreas(areas),
      fDistortion(distortion),
      fCA(ca),
      fAmount(amount),
      fCAAmount(caAmount),
      fAspect(pixelAspect),
      fCenterV(distortion.fImageYCenter),
      fCenterH(distortion.fImageXCenter),
      fFocalV(distortion.fFocalLengthY),
      fFocalH(distortion.fFocalLengthX),
      fFocal(std::sqrt(distortion.fFocalLengthX * distortion.fFocalLengthY)) {}

bool zv_warp_calculator::Initialize() {
  const dng_rect& corner = fAreas.fCorner;
  // The right and bottom edges are exclusive, so the last pixel is one less. With l = 0, r = 101
  // and the centre at 40, the distances are 40 and 60, and x becomes 60.
  const double dl = corner.l - fCenterH, dr = corner.r - 1 - fCenterH;
  const double dt = corner.t - fCenterV, db = corner.b - 1 - fCenterV;
  const double x = std::max(std::abs(dl), std::abs(dr)), y = std::max(std::abs(dt), std::abs(db));
  fKn = Square(x * fScale / fFocalH) + Square(y * fScale / fFocalV);
  fKp = Square(x * fScale) + Square(y * fScale);
  fKn1 = Square(x / fFocalH) + Square(y / fFocalV);
  fKp1 = x * x + y * y;
  return true;
}

bool zv_warp_calculator::Prepare(bool measure) {
  // On failure the earlier steps and table are kept, so the result must be checked before planes
  // are mapped.
  if (!Initialize()) return false;
  if (measure) {
    const dng_rect& area = fAreas.fMeasurement;
    fAxialStep = 0;
    fCrossSteps = {0, 0};
    std::array<Point, 3> previous{};
    for (int32_t row = area.t; row < area.b; ++row) {
      // Follows the left, centre and right columns down one row at a time. Such a move changes v
      // along its own axis and h across it, so the differences feed fAxialStep and
      // fCrossSteps.second.
      const std::array<Point, 3> mapped = {UnwarpPointWithCA({double(row), double(area.l)}),
                                           UnwarpPointWithCA({double(row), fCenterH}),
                                           UnwarpPointWithCA({double(row), double(area.r - 1)})};
      for (size_t i = 0; i < 3 && row > area.t; ++i) {
        fAxialStep = std::max(fAxialStep, std::abs(mapped[i].v - previous[i].v));
        fCrossSteps.second = std::max(fCrossSteps.second, std::abs(mapped[i].h - previous[i].h));
      }
      previous = mapped;
    }
    for (int32_t col = area.l; col < area.r; ++col) {
      const std::array<Point, 3> mapped = {UnwarpPointWithCA({double(area.t), double(col)}),
                                           UnwarpPointWithCA({fCenterV, double(col)}),
                                           UnwarpPointWithCA({double(area.b - 1), double(col)})};
      for (size_t i = 0; i < 3 && col > area.l; ++i) {
        fAxialStep = std::max(fAxialStep, std::abs(mapped[i].h - previous[i].h));
        fCrossSteps.first = std::max(fCrossSteps.first, std::abs(mapped[i].v - previous[i].v));
      }
      previous = mapped;
    }
  }
  // Read with weight 0 past the last interval.
  fTable.assign(kTableIntervals + 2, 0);
  for (uint32_t i = 0; i <= kTableIntervals; ++i) {
    fTable[i] = float(CombinedRatio(i == 0 ? kTableStart : double(i) / kTableIntervals));
  }
  fTable[kTableIntervals + 1] = fTable[kTableIntervals];
  return true;
}

void zv_warp_calculator::UnwarpCoordinates(PlaneSet<float, 2> positions, AreaSize size) const {
  if (fTable.empty()) return;
  const std::array<float, 4> scales = KernelScales();
  const dng_rect& clamp = fAreas.fClamp;
  const RadialTableMap map = {.fCentre = {float(fCenterV), float(fCenterH)},
                              .fScale = {scales[1], scales[0]},
                              .fOutputScale = {scales[3], scales[2]},
                              .fRatios = {fTable.data(), kTableIntervals}};
  const WarpBounds bounds = {{float(clamp.t), float(clamp.l)}, {float(clamp.b - 1), float(clamp.r - 1)}};
  gWarpKernels.RadialWarpCoordinates32(positions, size, bounds, map);
}

void zv_warp_calculator::ComputeAutoScale(bool enabled) {
  fScale = 1;
  if (!enabled) return;
  const dng_rect& area = fAreas.fReference;
  double largest = 0;
  Point chosen;
  bool vertical = false;
  const auto consider = [&](Point point, bool fromColumns) {
    // Left and right borders are judged by the horizontal ratio, top and bottom by the vertical
    // one, as that axis decides whether the source passes that border. Only the worst point is
    // kept for the search below.
    const auto [v, h] = RadialScale(point, 1);
    const double factor = fromColumns ? v : h;
    if (factor > largest) {
      largest = factor;
      chosen = point;
      vertical = fromColumns;
    }
  };
  for (int32_t row = area.t; row < area.b; ++row) {
    consider({double(row), double(area.l)}, false);
    consider({double(row), double(area.r - 1)}, false);
  }
  for (int32_t col = area.l; col < area.r; ++col) {
    consider({double(area.t), double(col)}, true);
    consider({double(area.b - 1), double(col)}, true);
  }
  if (std::abs(largest - kBorderTarget) < kBorderTolerance) return;

  // Searches below 1 when the worst point reads too far out, otherwise up to 2. If the ratio were
  // 1.1 times g, the tries would be 0.75 (0.825, too low), 0.875 (0.9625, too low) and 0.9375
  // (1.031, too high), closing on about 0.909.
  double low = largest < kBorderTarget ? 1 : 0.5, high = largest < kBorderTarget ? 2 : 1;
  double g = (low + high) / 2;
  for (int step = 0; step < kMaxSteps; ++step) {
    const auto [v, h] = RadialScale(chosen, g);
    const double factor = vertical ? v : h;
    if (std::abs(factor - kBorderTarget) < kBorderTolerance) break;
    (factor < kBorderTarget ? low : high) = g;
    g = (low + high) / 2;
  }
  fScale = g;
}

std::unique_ptr<zv_warp_calculator> MakeWarpCalculator(const zv_warp_calculator_areas& areas,
                                                       const zv_lens_distortion_profile& distortion,
                                                       const zv_lens_distortion_profile& ca, double amount,
                                                       double caAmount, double pixelAspect) {
  // The result is not yet initialized: a rectilinear calculator's ratios are 1 until Initialize
  // runs, so run it before ComputeAutoScale as well as after.
  if (distortion.fModelKind == int32_t(LensModelKind::kPerspective)) {
    return std::make_unique<zv_rectilinear_warp_calculator>(areas, distortion, ca, amount, caAmount, pixelAspect);
  }
  if (distortion.fModelKind == int32_t(LensModelKind::kFisheye)) {
    return std::make_unique<zv_fisheye_warp_calculator>(areas, distortion, ca, amount, caAmount, pixelAspect);
  }
  ThrowProgramError("Bad lens model kind.");
}
