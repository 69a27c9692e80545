/*
 * Builds the five encoding curves on the first request and hands out references to the same
 * objects from then on. Each curve joins a start of finite slope to a power law at a knee.
 * Evaluate chooses its branch by comparing x with the knee, EvaluateInverse by comparing y with
 * the knee's encoded value.
 */
#include "foundation/color/gamma.h"

#include <cmath>

#include "foundation/math/spline.h"

namespace {

/// A straight line up to the knee, then (1 + offset) x^power - offset.
class OffsetPower final : public dng_1d_function {
 public:
  struct Shape {
    double power;
    double offset;
    double knee;
    double toeSlope;
  };
  explicit OffsetPower(Shape shape) : fShape(shape) {}

  double Evaluate(double x) const override {
    if (x <= fShape.knee) return fShape.toeSlope * x;
    return (1 + fShape.offset) * std::pow(x, fShape.power) - fShape.offset;
  }

  double EvaluateInverse(double y) const override {
    // The knee in encoded values: for sRGB 12.92 * 0.0031308, about 0.04045.
    if (y <= fShape.toeSlope * fShape.knee) return y / fShape.toeSlope;
    return std::pow((y + fShape.offset) / (1 + fShape.offset), 1 / fShape.power);
  }

 private:
  Shape fShape;
};

/// A cubic up to the knee, then x^(1 / gamma).
class SlopeLimitedPower final : public dng_1d_function {
 public:
  // The knee must lie on the power curve and carry its slope there, or the join shows a step or a
  // kink. For gamma 1.8 that slope is 0.019310851 / (1.8 * 0.00082118790552), about 13.0643.
  SlopeLimitedPower(double gamma, HermiteKnot knee) : fGamma(gamma), fKnee(knee) {}

  double Evaluate(double x) const override {
    return x > fKnee.x ? std::pow(x, 1 / fGamma) : EvaluateHermiteSegment(kBlack, fKnee, x);
  }

  double EvaluateInverse(double y) const override {
    if (y <= 0) return y / kBlack.slope;
    // The qualified name matters: a plain call would enter this override again without end.
    return y < fKnee.y ? dng_1d_function::EvaluateInverse(y) : std::pow(y, fGamma);
  }

 private:
  static constexpr HermiteKnot kBlack{.x = 0, .y = 0, .slope = 32};

  double fGamma;
  HermiteKnot fKnee;
};

}  // namespace

const dng_1d_function& GammaEncodeFunction(GammaCurve curve) {
  // Never destroyed: the engine's threads may still be rendering while the process exits.
  static const dng_1d_function* const curves[] = {
      new OffsetPower({.power = 1 / 2.4, .offset = 0.055, .knee = 0.0031308, .toeSlope = 12.92}),
      new OffsetPower({.power = 0.45, .offset = 0.09929682680944, .knee = 0.018053968510807, .toeSlope = 4.5}),
      new SlopeLimitedPower(1.8, {.x = 0.00082118790552, .y = 0.019310851, .slope = 13.064306598}),
      new SlopeLimitedPower(2.2, {.x = 0.0034800731, .y = 0.0763027458, .slope = 9.9661890075}),
      new SlopeLimitedPower(2.6, {.x = 0.0071640941, .y = 0.1496449382, .slope = 8.0339181398}),
  };
  // The enum value is the index, so the array must keep the order of GammaCurve.
  return *curves[static_cast<int>(curve)];
}
