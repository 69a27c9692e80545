/*
 * Converts samples between linear light and the square-root encoding. Each conversion takes the
 * source's black to 0 with InputMap, applies the curve, and moves 0 to the destination's black
 * with OutputMap. When both parameters are 0, the 16-bit converters look samples up in tables that
 * are filled once per process; otherwise they compute each sample through Level16. FillTable16
 * uses Level16 too, which keeps its tables in step with the computed samples.
 */
#include "foundation/color/nonlinear.h"

#include <mutex>

#include "foundation/core/scalar.h"
#include "foundation/image/map_samples.h"

namespace {

constexpr float kLevelToUnit = 1.0F / UINT16_MAX;

using Curve = float (*)(float);
using Table16 = std::array<uint16_t, 65536>;

template <Curve kCurve>
auto CurveBetween(double srcParameter, double dstParameter) {
  // Both maps are worked out once and captured by value. From parameter 0.25 to 0.2, a sample of
  // 0.25 becomes 0 and then 0.2, while 1 stays 1. A sample of 0 becomes -1/3 on the way, which is
  // why the curve has to accept negative values.
  return [in = zv_nonlinear_curve_params(srcParameter).InputMap(),
          out = zv_nonlinear_curve_params(dstParameter).OutputMap()](float x) { return out(kCurve(in(x))); };
}

uint16_t Level16(const auto& curve, uint16_t level) {
  // Nothing is clamped before this, so saturation at 0 and 65535 rests on RoundTo.
  return RoundTo<uint16_t>(curve(level * kLevelToUnit) * UINT16_MAX);
}

template <Curve kCurve>
void FillTable16(std::span<uint16_t, 65536> table, double srcParameter, double dstParameter) {
  const auto curve = CurveBetween<kCurve>(srcParameter, dstParameter);
  // The counter is wider than the level, because a 16-bit one would wrap after 65535 and never end
  // the loop.
  for (uint32_t level = 0; level <= UINT16_MAX; ++level) table[level] = Level16(curve, uint16_t(level));
}

template <Curve kCurve>
void Convert16(const Table16& table, const dng_pixel_buffer& src, dng_pixel_buffer& dst, const dng_rect& area,
               uint32_t plane, uint32_t planes, double srcParameter, double dstParameter) {
  if (srcParameter == 0 && dstParameter == 0) {
    // Flipping the sign bit turns a signed sample into its unsigned level, -32768 into 0 and 32767
    // into 65535, and flipping it again turns the result back.
    MapSamples<uint16_t>(src, dst, area, plane, planes,
                         [&table](uint16_t sample) { return table[sample ^ kSignBit16] ^ kSignBit16; });
    return;
  }
  MapSamples<uint16_t>(src, dst, area, plane, planes,
                       [curve = CurveBetween<kCurve>(srcParameter, dstParameter)](uint16_t sample) {
                         return Level16(curve, sample ^ kSignBit16) ^ kSignBit16;
                       });
}

void FillTables(LinearNonlinear16Tables& tables) {
  for (int32_t level = 0; level <= UINT16_MAX; ++level) {
    // Clamped because the float table has no RoundTo to catch an end value that rounding pushes
    // past 1.
    const float encoded = Clamp01(EncodeNonlinear(level * kLevelToUnit));
    tables.fLinear16toNonLinearFloat[level] = encoded;
    tables.fLinear16toNonLinear16[level] = RoundTo<uint16_t>(encoded * UINT16_MAX);
    tables.fNonLinear16toLinear16[level] = RoundTo<uint16_t>(DecodeNonlinear(level * kLevelToUnit) * UINT16_MAX);
  }
}

}  // namespace

auto zv_nonlinear_curve_params::MapAffine(float slope, float offset) const -> Affine<float> {
  const Affine<float> in = InputMap();
  // Solves InputMap(result) = slope * InputMap(x) + offset. With parameter 0.5, InputMap is 2x -
  // 1; slope 3 and offset 0.1 then give 3x - 0.95, which takes black from 0.5 to 0.55, and
  // InputMap of that is 0.1. When the parameter is 1 there is nothing to divide by, and the offset
  // just keeps 1 at 1.
  return {slope, in.slope == 0 ? 1 - slope : (offset + in.offset * (slope - 1)) / in.slope};
}

double zv_linear_to_nonlinear_function::Evaluate(double x) const {
  if (fLinear.Parameter() == 0 && fNonlinear.Parameter() == 0) return EncodeNonlinearSigned(x);
  // The maps work in double, but the curve between them takes and returns float, so results have
  // no more than float precision.
  return Clamp01(fNonlinear.OutputMap<double>()(EncodeNonlinearSigned(fLinear.InputMap<double>()(x))));
}

double zv_linear_to_nonlinear_function::EvaluateInverse(double y) const {
  if (fLinear.Parameter() == 0 && fNonlinear.Parameter() == 0) return DecodeNonlinearSigned(y);
  return Clamp01(fLinear.OutputMap<double>()(DecodeNonlinearSigned(fNonlinear.InputMap<double>()(y))));
}

const LinearNonlinear16Tables& InitLinearNonlinear16Tables() {
  static LinearNonlinear16Tables tables;
  static std::once_flag filled;
  // Threads that arrive during the first call wait here until the tables are complete.
  std::call_once(filled, FillTables, tables);
  return tables;
}

void LinearToNonlinear16(const dng_pixel_buffer& src, dng_pixel_buffer& dst, const dng_rect& area, uint32_t plane,
                         uint32_t planes, double srcParameter, double dstParameter) {
  Convert16<EncodeNonlinearSigned>(InitLinearNonlinear16Tables().fLinear16toNonLinear16, src, dst, area, plane, planes,
                                   srcParameter, dstParameter);
}

void NonlinearToLinear16(const dng_pixel_buffer& src, dng_pixel_buffer& dst, const dng_rect& area, uint32_t plane,
                         uint32_t planes, double srcParameter, double dstParameter) {
  Convert16<DecodeNonlinearSigned>(InitLinearNonlinear16Tables().fNonLinear16toLinear16, src, dst, area, plane, planes,
                                   srcParameter, dstParameter);
}

void FillLinearToNonlinear16Table(std::span<uint16_t, 65536> table, double srcParameter, double dstParameter) {
  FillTable16<EncodeNonlinearSigned>(table, srcParameter, dstParameter);
}

void FillNonlinearToLinear16Table(std::span<uint16_t, 65536> table, double srcParameter, double dstParameter) {
  FillTable16<DecodeNonlinearSigned>(table, srcParameter, dstParameter);
}

void LinearToNonlinear32(const dng_pixel_buffer& src, dng_pixel_buffer& dst, const dng_rect& area, uint32_t plane,
                         uint32_t planes, double srcParameter, double dstParameter) {
  // Without a clamp, a sample below the source's black comes out below the destination's black
  // instead of being cut off.
  MapSamples<float>(src, dst, area, plane, planes, CurveBetween<EncodeNonlinearSigned>(srcParameter, dstParameter));
}

void NonlinearToLinear32(const dng_pixel_buffer& src, dng_pixel_buffer& dst, const dng_rect& area, uint32_t plane,
                         uint32_t planes, double srcParameter, double dstParameter) {
  MapSamples<float>(src, dst, area, plane, planes, CurveBetween<DecodeNonlinearSigned>(srcParameter, dstParameter));
}
