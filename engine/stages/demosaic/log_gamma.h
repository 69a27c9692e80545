#pragma once

// The lightness curve in which the X-Trans demosaic cleans up colour. Like the Lab curve of the opponent-colour
// stages, it takes samples whose white lies at 32768 of 65535: y = (ln(s x (1 - a) + a) + L) / (L s), with
// s = 65535 / 32768, a = 2^-12 and L = -ln a. 0 stays 0 and 1 / s stays 1 / s; neither direction clamps.

#include "foundation/math/function_1d.h"

class zv_encode_log_gamma_cfa_fuji final : public dng_1d_function {
 public:
  /// The process's one instance, by which the transfer-function ids know it.
  static const zv_encode_log_gamma_cfa_fuji& Get();

  double Evaluate(double x) const override;
  double EvaluateInverse(double y) const override;
};

class zv_decode_log_gamma_cfa_fuji final : public dng_1d_function {
 public:
  static const zv_decode_log_gamma_cfa_fuji& Get();

  double Evaluate(double y) const override { return zv_encode_log_gamma_cfa_fuji::Get().EvaluateInverse(y); }
  double EvaluateInverse(double x) const override { return zv_encode_log_gamma_cfa_fuji::Get().Evaluate(x); }
};
