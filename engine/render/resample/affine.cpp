/*
 * Splits an affine matrix into two one-dimensional skew passes, vertical then horizontal, and
 * either appends them to a pipe or hands them to a stage that runs them itself. Decompose is the
 * common step: it inverts the matrix, since each pass asks where a destination pixel lies in its
 * source, and gives the answer in 32.32 fixed point.
 */
#include "render/resample/affine.h"

#include <array>
#include <cmath>

#include "render/pipe/pipe.h"
#include "render/resample/skew.h"
#include "render/stages/offset.h"

namespace {

/// Bounds what a position can add up to over any image, well within 64 bits.
constexpr double kLargestStep = 1 << 18;
// In 32.32 this comes to 2^60, an eighth of what a signed 64-bit position can hold.
constexpr double kLargestOrigin = 1 << 28;

zv_skew_map SkewMap(Axis axis, double step, double shear, double origin) {
  // The test is negated so that NaN, for which every comparison here is false, raises as well.
  if (!(std::abs(step) <= kLargestStep && std::abs(shear) <= kLargestStep && std::abs(origin) <= kLargestOrigin)) {
    ThrowDngError(kErrorMatrixMath);
  }
  return {axis, ToFixedPosition(origin), ToFixedPosition(step), ToFixedPosition(shear)};
}

/// The vertical pass, then the horizontal one. The second alone decides the source column, and the first supplies what
/// is then missing of the source row.
std::array<zv_skew_map, 2> Decompose(const dng_matrix& matrix) {
  const dng_matrix toSource = Invert(matrix);
  const double* h = toSource[1];
  // Undoes the horizontal pass, which leaves the source row as a function of destination row and
  // source column. If the source row is v + 0.1h and the source column h - 0.1v, the vertical pass
  // gets step 1.01 and shear 0.1. This needs h[1] to be other than 0.
  const dng_matrix vertical = toSource * Invert(dng_matrix_3by3(1, 0, 0, h[0], h[1], h[2], 0, 0, 1));
  const double* v = vertical[0];
  return {SkewMap(Axis::kVertical, v[0], v[1], v[2]), SkewMap(Axis::kHorizontal, h[1], h[0], h[2])};
}

}  // namespace

void AppendStage_Affine(zv_pipe& pipe, const dng_matrix& matrix, const dng_rect& srcRect, uint32_t planes,
                        const dng_resample_function* kernel) {
  for (const zv_skew_map& map : Decompose(matrix)) {
    if (map.IsWholePixelShift()) {
      // An origin of -3 means that pixels come from three places before, so the picture moves by
      // +3.
      AppendStage_Offset(pipe, AsAcross(map.fAxis, dng_point(0, -WholePart(map.fOrigin))), planes);
    } else {
      pipe.AppendStage(MakeSkewStage(map, srcRect, planes, kernel));
    }
  }
}

bool NeedsAffineResampling(const dng_matrix& matrix) {
  const auto [vertical, horizontal] = Decompose(matrix);
  return !vertical.IsWholePixelShift() || !horizontal.IsWholePixelShift();
}

zv_skew_stages MakeSkewStages(const dng_rect& srcRect, const dng_rect& midRect, uint32_t planes,
                              const dng_matrix& matrix, const dng_resample_function* kernel) {
  const dng_rect_real64 src = srcRect;
  const dng_rect_real64 mid = midRect;
  const dng_matrix_3by3 toMid(mid.H() / src.H(), 0, mid.t - src.t, 0, mid.W() / src.W(), mid.l - src.l, 0, 0, 1);
  const auto [vertical, horizontal] = Decompose(matrix * toMid);
  // Both passes are made even where an axis only shifts by whole pixels, unlike in
  // MakeAffineStages.
  return {MakeSkewStage(vertical, srcRect, planes, kernel), MakeSkewStage(horizontal, srcRect, planes, kernel)};
}

zv_skew_stages MakeAffineStages(const dng_matrix& matrix, const dng_rect& srcRect, uint32_t planes,
                                const dng_resample_function* kernel) {
  const auto make = [&](const zv_skew_map& map) -> std::unique_ptr<zv_pipe_stage> {
    if (!map.IsWholePixelShift()) return MakeSkewStage(map, srcRect, planes, kernel);
    Require(map.fOrigin == 0, "A whole-pixel shift needs an offset stage");
    return nullptr;
  };
  const auto [vertical, horizontal] = Decompose(matrix);
  return {make(vertical), make(horizontal)};
}

// Taking rows 10 to 30 to rows 5 to 45 gives scale 2 and shift 5 - 20 = -15. `from` must not be
// empty, as its sides are divisors.
dng_matrix_3by3 RectToRectMatrix(const dng_rect_real64& from, const dng_rect_real64& to) {
  const double scaleV = to.H() / from.H();
  const double scaleH = to.W() / from.W();
  return {scaleV, 0, to.t - from.t * scaleV, 0, scaleH, to.l - from.l * scaleH, 0, 0, 1};
}
