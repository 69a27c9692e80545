#pragma once

// The mapping of one lens model onto a picture: between the captured image (unwarped) and the corrected one
// (warped), in the picture's pixels, with the radial part of one plane's lateral CA if asked.

#include <memory>
#include <utility>
#include <vector>

#include "foundation/core/rect.h"
#include "foundation/image/plane_view.h"
#include "geometry/lens/lens_profile.h"

class dng_host;

/// The areas a calculator works over, all in the picture's pixels.
struct zv_warp_calculator_areas {
  dng_rect fClamp;        ///< Mapped coordinates are held within it.
  dng_rect fMeasurement;  ///< Where stretching is measured.
  dng_rect fCorner;       ///< Its farthest corner from the centre sets the normalising radius.
  dng_rect fReference;    ///< Points are normalised to it; the automatic scale inspects its border.
};

class zv_warp_calculator {
 public:
  virtual ~zv_warp_calculator() = default;
  virtual std::unique_ptr<zv_warp_calculator> Clone() const = 0;

  double MaxAxialStep() const { return fAxialStep; }
  /// Change of v per step along h, and of h per step along v.
  std::pair<double, double> MaxCrossSteps() const { return fCrossSteps; }

  /// False when the picture's corner lies beyond where the model's radius stops growing.
  virtual bool Initialize();
  /// Initializes, measures if asked, and builds the table for whole planes.
  bool Prepare(bool measure);
  /// Whole planes of output coordinates, the rows and then the columns, become their sources. Needs `Prepare`.
  void UnwarpCoordinates(PlaneSet<float, 2> positions, AreaSize size) const;

  /// Captured to corrected.
  virtual dng_point_real64 WarpPoint(dng_point_real64 point) const = 0;
  /// Corrected to captured, distortion only.
  virtual dng_point_real64 UnwarpPoint(dng_point_real64 point) const = 0;
  /// With the plane's lateral CA at the distorted radius.
  virtual dng_point_real64 UnwarpPointWithCA(dng_point_real64 point) const = 0;
  /// (vertical, horizontal) ratios of source to output distance at the point, for the multiplier.
  virtual std::pair<double, double> RadialScale(dng_point_real64 point, double multiplier) const = 0;

  /// The scale that keeps the corrected picture's border inside the captured one; 1 when disabled. Initialize again
  /// after it.
  void ComputeAutoScale(bool enabled);
  double Scale() const { return fScale; }
  void SetScale(double scale) { fScale = scale; }
  const dng_rect& Reference() const { return fAreas.fReference; }

  zv_warp_calculator(const zv_warp_calculator_areas& areas, const zv_lens_distortion_profile& distortion,
                     const zv_lens_distortion_profile& ca, double amount, double caAmount, double pixelAspect);

 protected:
  /// From 0 to 1, the normalised output radius; the source is that ratio times the output offset.
  virtual double CombinedRatio(double x) const = 0;
  /// Scales into the table's radius and out of it: (h, v, h out, v out).
  virtual std::array<float, 4> KernelScales() const = 0;

  zv_warp_calculator_areas fAreas;
  zv_lens_distortion_profile fDistortion;  ///< Focal lengths and centre in pixels.
  zv_lens_distortion_profile fCA;
  double fAmount;
  double fCAAmount;
  double fAspect;  ///< Of the pixels.
  double fCenterV, fCenterH, fFocalV, fFocalH, fFocal;
  double fScale = 1;
  double fKn = 0, fKp = 0, fKn1 = 0, fKp1 = 0;  ///< Squared corner radii: normalised or in pixels, with scale or not.

 private:
  double fAxialStep = 1;
  std::pair<double, double> fCrossSteps{0, 0};
  std::vector<float> fTable;
};

/// Rectilinear or fisheye by the model's kind; raises for another.
std::unique_ptr<zv_warp_calculator> MakeWarpCalculator(const zv_warp_calculator_areas& areas,
                                                       const zv_lens_distortion_profile& distortion,
                                                       const zv_lens_distortion_profile& ca, double amount,
                                                       double caAmount, double pixelAspect);
