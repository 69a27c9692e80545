#pragma once

// Logarithmic encodings, in which a difference means the same at every brightness.

#include "foundation/math/function_1d.h"

/// Maps [linearBlack, 1] logarithmically onto [logBlack, 1], and what lies below black by the mirrored curve.
class zv_function_log_encode final : public dng_1d_function {
 public:
  zv_function_log_encode(double linearBlack, double logBlack) : fLinearBlack(linearBlack), fLogBlack(logBlack) {}

  double Evaluate(double x) const override;
  double EvaluateInverse(double y) const override;

 private:
  double fLinearBlack;
  double fLogBlack;
};

class zv_function_log_decode final : public dng_1d_function {
 public:
  zv_function_log_decode(double logBlack, double linearBlack) : fEncode(linearBlack, logBlack) {}

  double Evaluate(double x) const override { return fEncode.EvaluateInverse(x); }
  double EvaluateInverse(double y) const override { return fEncode.Evaluate(y); }

 private:
  zv_function_log_encode fEncode;
};

/// The encoded difference that goes with a ratio of two greens, the ratio 1 lying at a half.
class zv_function_log_encode_green_balance final : public dng_1d_function {
 public:
  double Evaluate(double x) const override;
};

/// For an encoded level: half the encoded distance between that level times `down` and times `up`, within limits.
class zv_log_thresh_func final : public dng_1d_function {
 public:
  zv_log_thresh_func(double up, double down, double lowest, double highest)
      : fUp(up), fDown(down), fLowest(lowest), fHighest(highest) {}

  double Evaluate(double x) const override;

 private:
  double fUp, fDown, fLowest, fHighest;
};
