#pragma once

#include <vector>

#include "kernels/tone/tone_map.h"
#include "stages/tone/local/early_tone_curve.h"

struct zv_tone_mask;

/// Applies `zv_early_tone_curve` to pixels, in the place of the two tone-map kernels.
class zv_early_tone_map {
 public:
  /// Takes the amounts and the floors from `params`.
  zv_early_tone_map(const ToneMapParams& params, const zv_tone_mask& mask, const zv_exposure_params& exposure);

  void Apply(PlaneSet<float, 3> image, PlaneView<const float> mask, AreaSize size) const;
  void ApplyLocal(PlaneSet<float, 3> image, PlaneView<const float> mask, AreaSize size,
                  const LocalToneMapAmounts& local, bool luminanceOnly) const;

 private:
  /// One side of the table of gains.
  struct Axis {
    Axis(double low, double high);

    double ValueAt(int32_t index) const;
    double PositionOf(double value) const { return (value - fLow) / fSpan * fIntervals; }
    bool Holds(double position) const { return position >= 0 && position <= fIntervals; }

    double fLow;
    double fSpan;
    int32_t fIntervals;
  };

  double LevelOf(float luminance) const;
  double LuminanceOf(double level) const;
  double Gain(float luminance, float mask) const;

  zv_early_tone_curve fCurve;
  double fFloor;
  double fMinDivisor;
  Axis fLevels;
  Axis fMaskValues;
  std::vector<float> fGains;  ///< A row for each level.
};
