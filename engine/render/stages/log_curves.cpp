/*
 * Evaluates logarithmic curves on samples that may have a black level. Encoding and decoding share
 * one helper, which moves black to 0, applies the curve and moves the result to the other black,
 * so the inverse merely swaps the blacks and the curve.
 */
#include "render/stages/log_curves.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/scalar.h"
#include "foundation/math/curves.h"

namespace {

double MapAboveBlack(double (*curve)(double), double x, double inputBlack, double outputBlack) {
  // A black of 1 leaves no range to divide by, so everything counts as black.
  const double above = inputBlack == 1 ? 0 : (x - inputBlack) / (1 - inputBlack);
  const double mapped = above < 0 ? -curve(-above) : curve(above);
  return Clamp01(outputBlack + (1 - outputBlack) * mapped);
}

}  // namespace

double zv_function_log_encode::Evaluate(double x) const {
  return MapAboveBlack(LogEncode100, x, fLinearBlack, fLogBlack);
}

double zv_function_log_encode::EvaluateInverse(double y) const {
  return MapAboveBlack(ExpDecode100, y, fLogBlack, fLinearBlack);
}

double zv_function_log_encode_green_balance::Evaluate(double x) const { return LogEncode100(2 * x) - 1; }

double zv_log_thresh_func::Evaluate(double x) const {
  const double level = ExpDecode100(x);
  const double halfDistance = (LogEncode100(fUp * level) - LogEncode100(fDown * level)) / 2;
  // If the limits cross, the lowest wins.
  return std::max(fLowest, std::min(fHighest, halfDistance));
}
