/*
 * Turns pixel positions into vignette gains through a table over the squared, normalised radius,
 * and builds such a calculator from a lens profile. The profile's maker settles the geometry,
 * picks a measured curve or else the polynomial, wraps it in the amount, and has the result
 * sampled into the table at construction. Calculate then needs no root per pixel. The axes' scales
 * and the gain functions have to share one normalisation: x = 1 stands for the largest radius,
 * which the two inner functions undo to reach the model's own units.
 */
#include "stages/effects/vignette_calculator.h"

#include <cmath>

#include "foundation/core/errors.h"
#include "foundation/core/scalar.h"
#include "foundation/host/engine_host.h"
#include "foundation/math/spline.h"
#include "geometry/lens/interpolation.h"
#include "geometry/lens/profile_warp.h"
#include "geometry/lens/sensor_geometry.h"
#include "negative/engine_negative.h"
#include "render/pipe/sample_loops.h"
#include "render/stages/table.h"
#include "settings/params.h"

namespace {

constexpr double kLargestGain = 16;

/// 1 / (1 + k1 u + k2 u^2 + k3 u^3) of the squared radius u = x s, held within 1/16..16.
class zv_vignette_profile_real_gain_function final : public dng_1d_function {
 public:
  zv_vignette_profile_real_gain_function(const dng_vector& k, double scale)
      : fK1(float(k[0])), fK2(float(k[1])), fK3(float(k[2])), fScale(scale) {}

  double Evaluate(double x) const override {
    const double u = x * fScale;
    // The polynomial stands for the light that remains, so its reciprocal is the correction: k1 =
    // -0.5 alone at u = 1 gives 1 / 0.5 = 2. The clamp also keeps a polynomial that falls to 0 or
    // below from giving an infinite or negative gain.
    return 1 / Clamp(1 + u * (fK1 + u * (fK2 + u * fK3)), 1 / kLargestGain, kLargestGain);
  }

 private:
  double fK1, fK2, fK3, fScale;
};

/// The reciprocal of a measured illumination at the radius sqrt(x) R.
class zv_vignette_profile_piecewise_gain_function final : public dng_1d_function {
 public:
  zv_vignette_profile_piecewise_gain_function(std::unique_ptr<dng_1d_function> curve, double radius)
      : fCurve(std::move(curve)), fRadius(radius) {}

  double Evaluate(double x) const override {
    return 1 / Clamp(fCurve->Evaluate(std::sqrt(std::max(x, 0.0)) * fRadius), 1 / kLargestGain, kLargestGain);
  }

 private:
  std::unique_ptr<dng_1d_function> fCurve;
  double fRadius;
};

/// The gain raised to the amount in stops; beyond 1 the correction is stretched around its own excess.
class zv_vignette_profile_function final : public dng_1d_function {
 public:
  zv_vignette_profile_function(std::unique_ptr<dng_1d_function> gain, double amount)
      : fGain(std::move(gain)), fAmount(amount) {}

  double Evaluate(double x) const override {
    const double g = fGain->Evaluate(x);
    if (fAmount == 1) return g;
    const double l = std::log2(g);
    if (fAmount < 1) return std::exp2(fAmount * l);
    // An amount of 2 gives 2g - 1, twice the excess over 1, and amounts between blend in stops: g
    // = 1.5 becomes 2 at amount 2, and sqrt(1.5 * 2) = 1.73 at 1.5. For g of 0.5 or less there
    // would be no logarithm to take, so the lower bound steps in.
    return std::exp2(l + (fAmount - 1) * (std::log2(Clamp(2 * g - 1, 1.0 / 32, 32.0)) - l));
  }

 private:
  std::unique_ptr<dng_1d_function> fGain;
  double fAmount;
};

}  // namespace

zv_vignette_calculator::zv_vignette_calculator(zv_host& host, const dng_1d_function& gain, bool fast, Axis rows,
                                               Axis cols)
    : fRows(rows), fCols(cols) {
  fTable.Initialize(host.Allocator(), gain, fast);
}

void zv_vignette_calculator::Calculate(PlaneSet<const float, 2> positions, PlaneView<float> gains,
                                       AreaSize size) const {
  Require(fTable.Table() != nullptr, "Bad table in zv_vignette_calculator::Calculate!");
  for (uint32_t row = 0; row < size.fRows; ++row) {
    const float* v = positions[0].Row(row);
    const float* h = positions[1].Row(row);
    float* gain = gains.Row(row);
    for (uint32_t col = 0; col < size.fCols; ++col) {
      // The row of gains holds the squared radii until the table replaces them in place.
      gain[col] = Square((v[col] - fRows.fCenter) * fRows.fScale) + Square((h[col] - fCols.fCenter) * fCols.fScale);
    }
    InterpolateRow(fTable, {gain, size.fCols});
  }
}

std::unique_ptr<dng_1d_function> MakeMonotoneVignetteCurve(const dng_piecewise_linear& curve) {
  std::vector<double> xs = curve.X(), ys = curve.Y();
  if (xs.size() < 2 || xs.size() != ys.size()) return nullptr;
  for (size_t i = 0; i < xs.size(); ++i) {
    // Written as negated comparisons so that NaN is refused as well.
    if (!(xs[i] >= 0) || !(ys[i] <= 1)) return nullptr;
    if (i > 0 && (!(xs[i] > xs[i - 1]) || ys[i] > ys[i - 1])) return nullptr;
  }
  // A curve that begins off the axis gets full light at radius 0. Two measured points then become
  // three, and go to the spline instead of the line.
  if (xs.front() != 0) {
    xs.insert(xs.begin(), 0);
    ys.insert(ys.begin(), 1);
  }
  for (size_t i = 1; i < ys.size(); ++i) {
    // Each level step is lowered from the value before it, which may itself have been lowered: 1,
    // 1, 1 becomes 1, 0.999999, 0.999998.
    if (ys[i] >= ys[i - 1]) ys[i] = ys[i - 1] * 0.999999;
  }
  if (xs.size() == 2) {
    auto line = std::make_unique<dng_piecewise_linear>();
    line->Add(xs.front(), ys.front());
    line->Add(xs.back(), ys.back());
    return line;
  }
  auto spline = std::make_unique<dng_monotone_spline_solver>();
  for (size_t i = 0; i < xs.size(); ++i) spline->Add(xs[i], ys[i]);
  spline->Solve();
  return spline;
}

std::unique_ptr<zv_vignette_calculator> MakeVignetteProfileCalculator(zv_host& host, const zv_negative& negative,
                                                                      const zv_params& params) {
  try {
    const int32_t percent = params.fAdjust.fLensProfile.VignettingScale();
    if (params.fAdjust.ValueOrNeutral(Setting::kLensProfileEnable) == 0 || percent <= 0) return nullptr;
    const auto profile = FindLensProfileForSetup(params.fAdjust.fLensProfile, negative);
    if (!profile || !profile->HasVignetting()) return nullptr;
    const auto node = LensProfileNodeForNegative(*profile, negative);
    if (!node || !node->HasVignetting()) return nullptr;
    const dng_image* image = negative.Stage3Image();
    if (!image) return nullptr;
    const zv_lens_vignetting_profile& model = node->fVignetting;
    const auto geometry = MakeLensModelGeometry(zv_negative_resolution_info(negative), profile->Info(), model,
                                                image->Bounds(), node->fFocalLength);
    // The radius is a divisor below, and the negated test stops NaN too.
    if (!geometry || !(geometry->fLargestNormalizedRadius > 0)) return nullptr;

    const double radius = geometry->fLargestNormalizedRadius;
    std::unique_ptr<dng_1d_function> inner;
    if (model.HasUsableCurve()) {
      if (auto curve = MakeMonotoneVignetteCurve(model.fPiecewiseGain)) {
        inner = std::make_unique<zv_vignette_profile_piecewise_gain_function>(std::move(curve), radius);
      }
    }
    // Also reached when there is a curve but MakeMonotoneVignetteCurve refuses it. The squared
    // radius takes x back to the model's units: with a largest radius of 0.5, x = 1 gives u =
    // 0.25.
    if (!inner) inner = std::make_unique<zv_vignette_profile_real_gain_function>(model.fParams, Square(radius));
    const zv_vignette_profile_function gain(std::move(inner), Clamp(percent * 0.01, 0.0, 2.0));
    // The stage works relative to the default crop.
    const dng_rect crop = negative.DefaultCropArea();
    // Dividing by the focal length in pixels gives the model's units, and by the radius as well,
    // the table's. A centre at row 1510 with a crop from row 10 becomes 1500.
    return std::make_unique<zv_vignette_calculator>(
        host, gain, params.fView.fFastRender,
        zv_vignette_calculator::Axis{float(geometry->fCenterY - crop.t),
                                     float(1 / (radius * geometry->fFocalLengthYPixels))},
        zv_vignette_calculator::Axis{float(geometry->fCenterX - crop.l),
                                     float(1 / (radius * geometry->fFocalLengthXPixels))});
  } catch (const dng_exception&) {
    // A profile that fails this way costs only its own correction: the caller sees null, as when
    // there is no profile, and the manual gain still applies.
    return nullptr;
  }
}
