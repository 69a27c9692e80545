/*
 * Adds the corrections of one set to another, kind by kind. Paint is copied as it stands, while
 * the other kinds are moved into the picture's frame and scaled by the amount.
 */
#include "settings/masks/blend_corrections.h"

#include "foundation/math/matrix.h"
#include "settings/masks/local_corrections.h"

namespace {

/// Maps the unit square onto the frame.
dng_matrix FrameMatrix(const zv_correction_frame& frame) {
  const zv_crop_params crop = frame.fCrop.IsValid() ? frame.fCrop : zv_crop_params::FullFrame();
  auto [origin, across, opposite, down] = crop.Corners(frame.fAspect);
  if (frame.fOrientation.FlipH()) {
    std::swap(origin, across);
    std::swap(opposite, down);
  }
  if (frame.fOrientation.FlipV()) {
    std::swap(origin, down);
    std::swap(across, opposite);
  }
  // Follows the two flips, since it transposes the corners they have already renamed.
  if (frame.fOrientation.FlipD()) std::swap(across, down);

  // Vertical comes first: (0, 0) maps to `origin`, (1, 0) to `down` and (0, 1) to `across`. Three
  // corners fix the map, so `opposite` is not needed.
  const dng_matrix matrix = dng_matrix_3by3(down.v - origin.v, across.v - origin.v, origin.v,  //
                                            down.h - origin.h, across.h - origin.h, origin.h,  //
                                            0, 0, 1);
  return frame.fInvert ? Invert(matrix) : matrix;
}

zv_local_correction Placed(const zv_local_correction& correction, const dng_matrix& matrix, double amount) {
  zv_local_correction placed = correction.Transformed(matrix);
  placed.fAmount = static_cast<float>(correction.fAmount * amount);
  placed.fRangeMask = {};
  return placed;
}

}  // namespace

void BlendLocalCorrections(zv_local_corrections& destination, const zv_local_corrections& source, double amount,
                           const zv_correction_frame& frame) {
  const dng_matrix matrix = FrameMatrix(frame);
  for (const CorrectionKind kind : kAllCorrectionKinds) {
    if (!source.List(kind).fSpecified) continue;
    zv_local_correction_list& list = destination.List(kind);
    // Starts afresh, so that entries left in an unspecified list do not come back to life.
    if (!list.fSpecified) list = {};

    for (const zv_local_correction& correction : source.List(kind).fCorrections) {
      if (correction.IsNeutral()) continue;
      zv_local_correction added = kind == CorrectionKind::kPaint ? correction : Placed(correction, matrix, amount);
      // Tested again, because scaling by the amount may have made the correction neutral.
      if (!added.IsNeutral()) list.fCorrections.push_back(std::move(added));
    }
  }
}
