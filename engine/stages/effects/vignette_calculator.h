#pragma once

// Radial gains of a lens, over the pixels of the picture as the sensor saw it, relative to its default crop.

#include <memory>

#include "foundation/image/plane_view.h"
#include "foundation/math/table_1d.h"

class zv_host;
class zv_negative;
struct zv_params;

/// A gain over the normalised squared radius, 1 at the end of the table.
class zv_vignette_calculator {
 public:
  struct Axis {
    float fCenter;
    float fScale;  ///< The reciprocal of the radius that counts as 1.
  };

  zv_vignette_calculator(zv_host& host, const dng_1d_function& gain, bool fast, Axis rows, Axis cols);

  /// From the planes of rows and columns into `gains`, which may be the rows.
  void Calculate(PlaneSet<const float, 2> positions, PlaneView<float> gains, AreaSize size) const;

 private:
  dng_1d_table fTable;
  Axis fRows, fCols;
};

/// The vignette model of the picture's lens profile; null when there is none or the settings leave it off. Never
/// raises.
std::unique_ptr<zv_vignette_calculator> MakeVignetteProfileCalculator(zv_host& host, const zv_negative& negative,
                                                                      const zv_params& params);

class dng_piecewise_linear;
/// A smooth falling curve through the points of a relative illumination; null unless they rise in radius and never
/// in value.
std::unique_ptr<dng_1d_function> MakeMonotoneVignetteCurve(const dng_piecewise_linear& curve);
