/*
 * Carries shapes and images from the unwarped picture to a render's grid in two steps: the warp,
 * which works in the level's pixels, and then the affine fToRender. Shapes take the short way
 * through fShapes, while WarpImage appends the same two steps to a pipe as stages.
 */
#include "geometry/warp/warp_mapping.h"

#include <cmath>

#include "foundation/geometry/ellipse.h"
#include "foundation/streams/md5_stream.h"
#include "geometry/warp/warp_stage.h"
#include "geometry/warp/warp_transform.h"
#include "negative/engine_negative.h"
#include "render/context/level_geometry.h"
#include "render/resample/affine.h"
#include "render/stages/functions.h"

zv_warp_mapping::zv_warp_mapping(const zv_negative& negative, const zv_params* params, const zv_level_geometry& level,
                                 bool noLateralCA)
    : fNoLateralCA(noLateralCA),
      fWarp(params ? negative.MakeWarpTransform(*params, noLateralCA) : nullptr),
      fToRender(level.fSourceTransform),
      fSrcArea(level.fLevelBounds),
      fImageBounds(level.fCropArea),
      fDstArea(level.fSourceArea) {
  // Applied from right to left: the unit square is first laid on the crop area, then taken to the
  // grid.
  const dng_matrix normToRender = fToRender * RectToRectMatrix({0, 0, 1, 1}, fImageBounds);
  fShapes = {negative.DefaultCropAspectRatio(), fWarp, normToRender, Invert(normToRender)};
}

double zv_warp_mapping::Anisotropy() const {
  // Column 1 of the inverse is a step to the next column, column 0 one to the next row; the aspect
  // brings both parts to the same unit. For 2000 rows by 3000 columns, aspect 1.5 and no further
  // transform, that is 1.5/3000 over 1/2000, or 1.
  const dng_matrix& toNorm = fShapes.fInverse;
  return std::hypot(toNorm[1][1] * Aspect(), toNorm[0][1]) / std::hypot(toNorm[1][0] * Aspect(), toNorm[0][0]);
}

dng_fingerprint zv_warp_mapping::Fingerprint() const {
  const dng_fingerprint ofWarp = fWarp ? fWarp->FingerprintDigest() : dng_fingerprint();
  if (fToRender.IsIdentity()) return ofWarp;
  dng_md5_printer_stream stream;
  stream.PutFingerprint(ofWarp);
  // Writes the upper two rows of the matrix, entry 4 being [1][1]; the third is the same for every
  // affine transform.
  for (uint32_t entry = 0; entry < 6; ++entry) stream.Put_real64(fToRender[entry / 3][entry % 3]);
  return stream.Result();
}

zv_ellipse zv_warp_mapping::MapEllipse(const zv_circle& circle) const {
  const auto [center, radius] = fWarp ? fWarp->WarpCircle(circle) : circle;
  return zv_ellipse::FromNormalizedCircle(center, radius, fImageBounds, Aspect()).Transformed(fToRender);
}

zv_ellipse zv_warp_mapping::MapEllipseShape(const zv_ellipse& ellipse) const { return fShapes.MapEllipse(ellipse); }

void zv_warp_mapping::WarpImage(dng_host& host, zv_pipe& pipe, uint32_t planes, bool nonlinear,
                                double blackLevel) const {
  const zv_nonlinear_options encoding = {.fLinearBlack = blackLevel, .fNonlinearBlack = LogEncodeOffset(blackLevel)};
  // If the affine step has to filter too, one encoding encloses both steps and the warp stage gets
  // none of its own, or the samples would be encoded twice.
  const bool encodesAround = nonlinear && NeedsAffineResampling(fToRender);

  if (encodesAround) AppendStage_LinearToNonlinear(pipe, planes, encoding);
  if (fWarp) {
    // Preparing changes the transform, and fWarp is const and shared with fShapes.
    std::unique_ptr<zv_warp_transform> warp = fWarp->Clone();
    warp->PreparePixelMapping(host, {.fSrcClamp = fSrcArea,
                                     .fMidClamp = GrowRectByHalf(fImageBounds),
                                     .fDstArea = fSrcArea,
                                     .fModelArea = fSrcArea,
                                     .fSrcBounds = fImageBounds,
                                     .fDstBounds = fImageBounds,
                                     .fEstimate = true});
    zv_warp_stage_options options = {.fSinglePass = fNoLateralCA};
    if (nonlinear && !encodesAround) options.fEncoding = encoding;
    AppendStage_Warp(pipe, std::move(warp), fSrcArea, planes, options);
  }
  if (!fToRender.IsIdentity()) AppendStage_Affine(pipe, fToRender, fSrcArea, planes);
  if (encodesAround) AppendStage_NonlinearToLinear(pipe, planes, encoding);
}
