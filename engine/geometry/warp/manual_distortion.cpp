/*
 * Moves points along the line through the picture's centre by a cubic in their radius that keeps
 * the centre and radius 1 in place. The factory turns the slider into one transform, which holds
 * the cubic and the fit that says where radius 1 lies. Point queries run the cubic forward from
 * output to source and inverted from source to output. Rendering uses the same cubic in pixel
 * units, so PreparePixelMapping has to run before MapPixelCoordinates.
 */
#include "geometry/warp/manual_distortion.h"

#include <cmath>

#include "foundation/core/scalar.h"
#include "foundation/math/function_1d.h"
#include "foundation/streams/stream.h"
#include "geometry/warp/pixel_bounds.h"
#include "geometry/warp/warp_transform.h"
#include "negative/engine_negative.h"
#include "settings/params.h"

namespace {

using Point = dng_point_real64;

constexpr Setting kAmount = Setting::kLensManualDistortionAmount;
constexpr Point kCenter(0.5, 0.5);

/// The source's radius for a radius of the output, both 1 at the corners.
class zv_manual_distortion_curve final : public dng_1d_function {
 public:
  // A positive amount makes fK negative, so the output reads from farther out and the picture
  // shrinks: 50 gives -0.2, and radius 0.5 reads from 0.575. EvaluateInverse has a single answer
  // only while the slope stays positive over 0..1, which needs fK above -0.5 and below 1.
  explicit zv_manual_distortion_curve(int32_t amount)
      : fK(Clamp(amount, SettingMinimum(kAmount), SettingMaximum(kAmount)) * (amount > 0 ? -0.004 : -0.005)) {}

  double Evaluate(double radius) const override { return (fK * Square(radius) + (1 - fK)) * radius; }

  double fK;
};

double CornerFit(const zv_warp_transform* preceding) {
  if (!preceding) return 1;
  double farthest = 0;
  for (const Point corner : {Point(0, 0), Point(0, 1), Point(1, 0), Point(1, 1)}) {
    farthest = std::max(farthest, Distance(preceding->WarpPoint(corner), kCenter));
  }
  // An unmoved corner is sqrt(0.5) from the centre. If the farthest one now lies at 0.8, the fit
  // is about 0.884.
  return Clamp(std::sqrt(0.5) / farthest, 0.5, 2);
}

// Whole coordinates are pixel centres here, hence the half: a side from 0 to 100 has its centre at
// 49.5.
WarpPoint CentreOf(const dng_rect& rect) {
  const Point center = dng_rect_real64(rect).Center();
  return {float(center.v - 0.5), float(center.h - 0.5)};
}

class zv_manual_distortion_transform final : public zv_warp_transform {
 public:
  zv_manual_distortion_transform(const zv_negative& negative, int32_t amount, double fit)
      : zv_warp_transform(negative.DefaultCropAspectRatio()),
        fAmount(amount),
        fCurve(amount),
        fFit(fit),
        fPixelAspect(negative.PixelAspectRatio()) {}

  std::unique_ptr<zv_warp_transform> Clone() const override {
    return std::make_unique<zv_manual_distortion_transform>(*this);
  }

  bool IsSame(const zv_warp_transform& other) const override {
    const auto* same = dynamic_cast<const zv_manual_distortion_transform*>(&other);
    return same && fAmount == same->fAmount;
  }

  void Fingerprint(dng_stream& stream) const override {
    stream.PutText("mdis");
    stream.Put_int32(fAmount);
  }

  Point WarpPoint(Point point) const override {
    return MapRadius(point, [&](double radius) { return fCurve.EvaluateInverse(radius); });
  }
  Point UnwarpPoint(Point point) const override {
    return MapRadius(point, [&](double radius) { return fCurve.Evaluate(radius); });
  }

  bool MayUncover() const override { return fAmount > 0; }
  // The slope is 3 * fK * r^2 + 1 - fK, greatest at the centre for a negative fK and at radius 1
  // for a positive one.
  double MaxScale() const override { return fCurve.fK <= 0 ? 1 - fCurve.fK : 2 * fCurve.fK + 1; }
  Point MaxShear() const override { return 2 * std::abs(fCurve.fK) * Point(1, 1); }

  void PreparePixelMapping(dng_host&, const zv_warp_grids& grids) override {
    // The squared pixel distance at which the radius is 1. Dividing fK by it lets the map work on
    // squared distances without a root: 400 by 300 square pixels with a fit of 1 give 62500, a
    // radius of 250.
    const double cornerSquared =
        (Square<double>(grids.fSrcBounds.H()) + Square(grids.fSrcBounds.W() * fPixelAspect)) / Square(2 * fFit);
    fMap = {.fK0 = float(1 - fCurve.fK),
            .fK1 = float(fCurve.fK / cornerSquared),
            .fCentre = CentreOf(grids.fDstBounds),
            .fOutputCentre = CentreOf(grids.fSrcBounds),
            .fAspect = float(fPixelAspect),
            .fMaxRadiusSquared = float(cornerSquared)};
    fClamp = PixelCentresOf(grids.fSrcClamp);
  }

  void MapPixelCoordinates(PlaneSet<float, 2> positions, AreaSize size, int32_t) const override {
    gWarpKernels.WarpCoordinatesRadial32(positions, size, fClamp, fMap);
  }

 private:
  Point MapRadius(Point point, auto&& map) const {
    const double radius = Distance(point, kCenter, Aspect()) * 2 * fFit / std::hypot(Aspect(), 1);
    // The centre would divide by zero. From radius 1 outward points stay put, which joins without
    // a step because the curve maps 1 to 1.
    return radius > 0 && radius < 1 ? kCenter + map(radius) / radius * (point - kCenter) : point;
  }

  int32_t fAmount;
  zv_manual_distortion_curve fCurve;
  double fFit;  ///< The radius of the picture's corners.
  double fPixelAspect;
  RadialMap fMap;
  WarpBounds fClamp;
};

}  // namespace

std::unique_ptr<zv_warp_transform> MakeManualDistortionTransform(const zv_negative& negative, const zv_params& params,
                                                                 const zv_warp_transform* preceding) {
  const int32_t amount = params.fAdjust.ValueOrNeutral(kAmount);
  if (amount == 0) return nullptr;
  return std::make_unique<zv_manual_distortion_transform>(negative, amount, CornerFit(preceding));
}
