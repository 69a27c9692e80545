#pragma once

#include <array>
#include <cstdint>

#include "foundation/core/point.h"
#include "foundation/math/matrix.h"

class dng_negative;

/// A lens model: where in the source a pixel of the corrected image lies. Distances are in units of that from the
/// optical centre to the farthest corner.
class dng_warp_params {
 public:
  using Radial = std::array<double, 4>;
  using Tangential = std::array<double, 2>;

  virtual ~dng_warp_params() = default;

  bool IsNOPAll() const { return IsRadNOPAll() && IsTanNOPAll(); }
  bool IsNOP(uint32_t plane) const { return IsRadNOP(plane) && IsTanNOP(plane); }
  bool IsRadNOPAll() const;
  bool IsTanNOPAll() const;
  virtual bool IsRadNOP(uint32_t /*plane*/) const { return false; }
  virtual bool IsTanNOP(uint32_t /*plane*/) const { return false; }

  virtual bool IsValid() const;
  bool IsValidForNegative(const dng_negative& negative) const;

  /// Gives the planes from fPlanes up to the total the coefficients of the first.
  virtual void PropagateToAllPlanes(uint32_t totalPlanes);

  /// From a radius in the destination to that in the source, and back.
  virtual double Evaluate(uint32_t plane, double r) const = 0;
  double EvaluateInverse(uint32_t plane, double y) const;
  /// The source radius over the destination's, by the square of the latter.
  virtual double EvaluateRatio(uint32_t plane, double r2) const = 0;
  /// The shift of a pixel at that offset from the centre.
  virtual dng_point_real64 EvaluateTangential(uint32_t plane, double r2, dng_point_real64 offset) const = 0;

  /// The largest span of source radii that a span of that size in the destination can cover.
  virtual double MaxSrcRadiusGap(double maxDstGap) const = 0;
  /// The spread of the tangential shifts within a rectangle of offsets.
  virtual dng_point_real64 MaxSrcTanGap(dng_point_real64 minOffset, dng_point_real64 maxOffset) const = 0;

  /// The ratios that a render may use.
  virtual double MinRatio() const = 0;
  virtual double MaxRatio() const = 0;

  uint32_t fPlanes = 1;
  dng_point_real64 fCenter = {0.5, 0.5};  ///< In fractions of the image.
  std::array<Radial, kMaxColorPlanes> fRadial{};

 protected:
  dng_warp_params() = default;
  dng_warp_params(const dng_warp_params&) = default;
  dng_warp_params& operator=(const dng_warp_params&) = default;
};

/// r (k0 + k1 r^2 + k2 r^4 + k3 r^6), and two terms for a lens that is not centred. The identity at first.
class dng_warp_params_rectilinear final : public dng_warp_params {
 public:
  static constexpr Radial kIdentity = {1, 0, 0, 0};

  dng_warp_params_rectilinear() { fRadial.fill(kIdentity); }

  bool IsRadNOP(uint32_t plane) const override { return fRadial[plane] == kIdentity; }
  bool IsTanNOP(uint32_t plane) const override { return fTangential[plane] == Tangential{}; }
  bool IsValid() const override;
  void PropagateToAllPlanes(uint32_t totalPlanes) override;

  double Evaluate(uint32_t plane, double r) const override { return r * EvaluateRatio(plane, r * r); }
  double EvaluateRatio(uint32_t plane, double r2) const override;
  dng_point_real64 EvaluateTangential(uint32_t plane, double r2, dng_point_real64 offset) const override;
  double MaxSrcRadiusGap(double maxDstGap) const override;
  dng_point_real64 MaxSrcTanGap(dng_point_real64 minOffset, dng_point_real64 maxOffset) const override;
  double MinRatio() const override { return 0.5; }
  double MaxRatio() const override { return 2; }

  std::array<Tangential, kMaxColorPlanes> fTangential{};
};

/// k0 t + k1 t^3 + k2 t^5 + k3 t^7, where t is the arc tangent of r.
class dng_warp_params_fisheye final : public dng_warp_params {
 public:
  bool IsTanNOP(uint32_t) const override { return true; }

  double Evaluate(uint32_t plane, double r) const override;
  double EvaluateRatio(uint32_t plane, double r2) const override;
  /// Raises, since there is no such term.
  dng_point_real64 EvaluateTangential(uint32_t plane, double r2, dng_point_real64 offset) const override;
  double MaxSrcRadiusGap(double maxDstGap) const override;
  dng_point_real64 MaxSrcTanGap(dng_point_real64, dng_point_real64) const override { return {}; }
  double MinRatio() const override { return 0.2; }
  double MaxRatio() const override { return 5; }
};
