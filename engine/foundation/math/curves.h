#pragma once

// Small closed-form curves that the tone, colour and mask code shares.

#include <algorithm>

/// a - b the short way round, for hues in sextants; within -3..3.
constexpr float HueDifference(float a, float b) {
  const float difference = a - b;
  return difference < -3 ? difference + 6 : difference >= 3 ? difference - 6 : difference;
}

/// CIE lightness, scaled to 0..1, of a relative luminance, and back.
double YToLStar(double y);
double LStarToY(double lightness);

/// The logarithm to base 100 of 99 x + 1, which maps 0..1 onto itself, and its inverse.
double LogEncode100(double x);
double ExpDecode100(double y);

/// The shape of a mask's falloff for a feather of 0..1.
struct FeatherCurve {
  float exponent;
  float base;
};
/// For ellipses.
FeatherCurve ComputeFeatherExponent(float feather);
/// For circular gradients.
FeatherCurve ComputeFeatherExponentWithBase(float feather);

/// The parabola through (-1, a), (0, b) and (1, c).
constexpr double QuadraticInterpolate(double t, double a, double b, double c) {
  return (((a + c) / 2 - b) * t + (c - a) / 2) * t + b;
}
/// The t at which that parabola, which should be monotone within -1..1, reaches the value.
double InverseQuadraticInterpolate(double value, double a, double b, double c);

/// The inverse of y -> strength y |y| + (1 - strength) y.
double InverseQuadraticBend(double value, double strength);
/// The same in steps of at most 0.5, which keeps strong bends invertible.
double InverseQuadraticBendRepeated(double value, double strength);
/// The forward bend in steps of at most 0.5: pulls a value within -1..1 toward 0.
double CompressSignedValue(double value, double strength);

/// A curve through (0, 0) and (1, 1) that starts with the given slope. With a knee above 0 it stays straight until
/// either x or y reaches the knee.
double EvaluateSlopeCurve(double x, double slope, double knee = 0);

template <class T>
constexpr T Max4(T a, T b, T c, T d) {
  return std::max(std::max(a, b), std::max(c, d));
}

template <class T>
constexpr T Min4(T a, T b, T c, T d) {
  return std::min(std::min(a, b), std::min(c, d));
}
