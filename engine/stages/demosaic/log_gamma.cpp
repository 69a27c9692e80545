/*
 * Computes the logarithmic curve and its inverse, and hands out one shared instance of each
 * direction. The first call of Get makes the instance and registers its id; later calls return the
 * same object.
 */
#include "stages/demosaic/log_gamma.h"

#include <cmath>
#include <numbers>

#include "render/stages/function_ids.h"

namespace {

constexpr double kScale = 65535.0 / 32768.0;
constexpr double kFloor = 0x1p-12;
constexpr double kRange = 12 * std::numbers::ln2;  // -ln kFloor

/// Never destroyed: renders may still be running as the process exits.
template <typename Function>
const Function& MakeRegistered(FunctionID id) {
  const auto* made = new Function;
  RegisterFunctionID(*made, id);
  return *made;
}

}  // namespace

const zv_encode_log_gamma_cfa_fuji& zv_encode_log_gamma_cfa_fuji::Get() {
  static const auto& function = MakeRegistered<zv_encode_log_gamma_cfa_fuji>(FunctionID::kEncodeXTransLog);
  return function;
}

const zv_decode_log_gamma_cfa_fuji& zv_decode_log_gamma_cfa_fuji::Get() {
  static const auto& function = MakeRegistered<zv_decode_log_gamma_cfa_fuji>(FunctionID::kDecodeXTransLog);
  return function;
}

double zv_encode_log_gamma_cfa_fuji::Evaluate(double x) const {
  // The floor keeps the logarithm finite at 0, where it equals -kRange and cancels. A sample at
  // 1/64 of white gives about 2^-5.98 inside the logarithm, hence (12 - 5.98) / 12, about half of
  // white.
  return (std::log(kScale * x * (1 - kFloor) + kFloor) + kRange) / kRange * (32768.0 / 65535.0);
}

double zv_encode_log_gamma_cfa_fuji::EvaluateInverse(double y) const {
  return (std::exp(kScale * y * kRange - kRange) - kFloor) / (1 - kFloor) / kScale;
}
