#pragma once

#include <memory>
#include <vector>

#include "foundation/core/fingerprint.h"
#include "foundation/math/function_1d.h"

class zv_negative;
struct zv_adjust_params;
struct zv_exposure_params;
struct zv_output_adjustments;

/// Curves applied one after another to a linear value, each in the encoding that it was designed for.
class zv_tone_stage_curve final : public dng_1d_function {
 public:
  enum class Space { kLinear, kGamma22, kSRGB };
  enum class Limit { kNone, kUnit };

  void Add(std::shared_ptr<const dng_1d_function> curve, Space space, Limit limit = Limit::kNone);

  bool IsIdentity() const override { return fSteps.empty(); }
  double Evaluate(double x) const override;

  /// Equal for equal curves, so that their tables can be shared; null when it is not known.
  dng_fingerprint fKey;

 private:
  struct Step {
    std::shared_ptr<const dng_1d_function> fCurve;
    Space fSpace;
    Limit fLimit;
  };

  std::vector<Step> fSteps;
};

struct zv_tone_curve_parts {
  bool fSkipUserCurves = false;  ///< The parametric curve and the point curve.
  bool fSkipBaseCurve = false;
};

/// The main tone curve, after the exposure has been split. Without a negative it has the default base curve.
zv_tone_stage_curve MakeToneStageCurve(const zv_adjust_params& adjust, const zv_exposure_params& exposure,
                                       const zv_negative* negative, zv_tone_curve_parts parts = {});

zv_tone_stage_curve MakeOutputToneCurve(const zv_output_adjustments& output);

/// The linear value that the base curve, exposure and brightness of the older tone curve take to the middle.
double ToneStageMidpointInput(const zv_exposure_params& exposure, const zv_negative* negative);
