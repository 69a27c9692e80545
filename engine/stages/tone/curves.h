#pragma once

// The curves from which the tone stages make their tables. All run from 0..1 to 0..1.

#include <array>
#include <cstdint>

#include "foundation/math/function_1d.h"

/// Into and out of the gamma 2.2 in which the older curves work. Values up to 0 pass.
double EncodeGamma22(double x);
double DecodeGamma22(double x);
double EncodeSRGB(double x);
double DecodeSRGB(double x);

/// An sRGB value and the linear one that it decodes to.
struct zv_srgb_pair {
  double fEncoded;
  double fDecoded;
};

/// `EncodeGamma22(x)`, and `EncodeSRGB(x)` with `DecodeSRGB` of it, the very values, taken at the places i / 4096,
/// where a table of the default size or a coarser one samples its curve, from values worked out once. A curve that
/// encodes its input before the part that a slider changes is sampled afresh at each move, and the encoding was half of
/// it.
double EncodeGamma22AtSamples(double x);
zv_srgb_pair EncodeSRGBAtSamples(double x);

/// Straight, with the given slope, until either x or y reaches a half.
class zv_slope_map final : public dng_1d_function {
 public:
  explicit zv_slope_map(double slope) : fSlope(slope) {}

  bool IsIdentity() const override { return fSlope == 1; }
  double Evaluate(double x) const override;
  double EvaluateInverse(double y) const override;

 private:
  double fSlope;
};

/// Keeps 0, a half and 1. A positive amount lowers a quarter and raises three quarters by just so much.
class zv_curve_contrast final : public dng_1d_function {
 public:
  /// The amount of one step of a contrast slider.
  static constexpr double kPerStep = 0.00095;

  explicit zv_curve_contrast(double amount) : fAmount(amount) {}

  double Evaluate(double x) const override;

 private:
  double fAmount;
};

/// Darkens by a factor up to a quarter, and from there bends back to white.
class zv_curve_exposure final : public dng_1d_function {
 public:
  explicit zv_curve_exposure(double slope);

  double Evaluate(double x) const override;

 private:
  double fSlope, fA, fB, fC;
};

/// Keeps 0, a half and 1, with the given slope in the middle.
class zv_curve_mark_contrast final : public dng_1d_function {
 public:
  explicit zv_curve_mark_contrast(double slope) : fSlope(slope) {}

  double Evaluate(double x) const override;

 private:
  double fSlope;
};

/// Contrast, in slider steps, about the linear level `key`.
class zv_curve_contrast_key final : public dng_1d_function {
 public:
  zv_curve_contrast_key(int32_t amount, double key);

  double Evaluate(double x) const override;

 private:
  int32_t fAmount;
  zv_curve_mark_contrast fFlatten;
  zv_curve_contrast fSteepen;
  double fExponent;  ///< Sends the key to a half.
};

/// Brightens values in gamma 2.2 by up to two stops at black, and less and less toward white.
class zv_curve_brightness_part final : public dng_1d_function {
 public:
  explicit zv_curve_brightness_part(double stops = 0);

  bool IsIdentity() const override { return fSlope == 1; }
  double Evaluate(double x) const override;
  double EvaluateInverse(double y) const override;

 private:
  double fSlope, fEndSlope, fKnee;
};

/// The same by up to eight stops. A negative amount gives the inverse of the positive one.
class zv_curve_brightness final : public dng_1d_function {
 public:
  explicit zv_curve_brightness(double stops);

  double Evaluate(double x) const override { return fNegative ? Darken(x) : Brighten(x); }
  double EvaluateInverse(double y) const override { return fNegative ? Brighten(y) : Darken(y); }

 private:
  double Brighten(double x) const;
  double Darken(double x) const;

  bool fNegative;
  std::array<zv_curve_brightness_part, 4> fParts;
};

/// The S-curve with which a raw picture is rendered unless its profile has one. It goes on straight beyond its ends.
class dng_tone_curve_tvq3_default final : public dng_1d_function {
 public:
  static const dng_tone_curve_tvq3_default& Get();

  double Evaluate(double x) const override { return Interpolate(fForward, x); }
  double EvaluateInverse(double y) const override { return Interpolate(fInverse, y); }

 private:
  static constexpr uint32_t kIntervals = 1024;
  using Table = std::array<float, kIntervals + 1>;

  dng_tone_curve_tvq3_default();
  static double Interpolate(const Table& table, double x);

  Table fForward;
  Table fInverse;
};

/// Sends black to 0 and white to 1, with a toe that reaches at most half of `minBlack` to either side of black.
class dng_function_exposure_ramp final : public dng_1d_function {
 public:
  dng_function_exposure_ramp(double white, double black, double minBlack);

  double Evaluate(double x) const override;

 private:
  double fSlope, fBlack, fRadius;
};

/// x to a power. Below 1 the slope at black is held to 32; above 1 it is the inverse of such a curve.
class dng_function_GammaEncode final : public dng_1d_function {
 public:
  explicit dng_function_GammaEncode(double gamma) : fInverted(gamma > 1), fCurve(fInverted ? 1 / gamma : gamma) {}

  double Evaluate(double x) const override { return fInverted ? fCurve.EvaluateInverse(x) : fCurve.Evaluate(x); }
  double EvaluateInverse(double y) const override { return fInverted ? fCurve.Evaluate(y) : fCurve.EvaluateInverse(y); }

 private:
  class ToeCurve final : public dng_1d_function {
   public:
    explicit ToeCurve(double gamma);
    double Evaluate(double x) const override;
    double EvaluateInverse(double y) const override;

   private:
    double fGamma;
    double fKnee = 0;
    double fKneeValue = 0;
  };

  bool fInverted;
  ToeCurve fCurve;
};

/// Not a tone curve but the gain of fill light, as a function of the sRGB-encoded brightness of the surroundings.
class zv_fill_light_function final : public dng_1d_function {
 public:
  /// `amount` runs from 0 to 1, which lifts black 13 times; `recoveryStops` darkens bright surroundings.
  explicit zv_fill_light_function(double amount, double recoveryStops = 0);

  double Evaluate(double x) const override { return EvaluateDecoded(x, DecodeSRGB(x)); }
  /// Where `linear` is `DecodeSRGB(x)`.
  double EvaluateDecoded(double x, double linear) const;

 private:
  double RecoveryGain(double x) const;

  double fToe, fLiftedToe, fRecovery;
};
