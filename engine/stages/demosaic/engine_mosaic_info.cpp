/*
 * Picks the interpolator for a sensor's mosaic and presents the images to it in a canonical form.
 * `PostParse` has to run first, as it stores the layout, noise scale and white that the later
 * steps read. `Interpolate` either falls back to the base class or passes through layers for
 * orientation, phase and plane order, each wrapping the images where needed and calling the next,
 * until `InterpolateKind` chooses the algorithm. On the way back, the orientation and phase layers
 * adjust the caller's transforms so that they hold for the original images.
 */
#include "stages/demosaic/engine_mosaic_info.h"

#include <algorithm>
#include <cmath>

#include "foundation/host/host.h"
#include "foundation/scratch/tiled_image.h"
#include "negative/engine_negative.h"
#include "negative/profiles/color_spec.h"
#include "negative/sensor/fuji_models.h"
#include "stages/demosaic/bayer.h"
#include "stages/demosaic/four_color.h"
#include "stages/demosaic/fuji_exr_merge.h"
#include "stages/demosaic/staggered.h"
#include "stages/demosaic/xtrans.h"

namespace {

constexpr dng_point kFullSize(1, 1);

/// The down-scales of a staggered mosaic that an interpolator of its own makes.
bool IsFastStaggered(dng_point downScale) { return downScale == dng_point(1, 2) || downScale == dng_point(2, 4); }

double NoiseScaleOf(const zv_negative& negative) {
  constexpr double kBaseISO = 100;
  // A zero denominator marks a value that was not given. Otherwise noise grows with the root of
  // the ISO speed, but not below ISO 100: a baseline of 0.8 gives 1.6 at ISO 400 and stays 0.8 at
  // ISO 50.
  if (negative.BaselineNoiseR().d == 0) return 1;
  return negative.BaselineNoise() * std::sqrt(std::max(1.0, negative.ISOSpeedRating() / kBaseISO));
}

/// A fixed white keeps the demosaic independent of the shot. Two kinds of sensor need the true one.
dng_vector WhiteNeutralOf(const dng_negative& negative) {
  const bool needsShotWhite = IsFujiXTransModel(negative.ModelName()) || IsFujiEXRModel(negative.ModelName());
  // For these sensors the shot's own neutral is preferred, then its white point; D50 remains if
  // neither is there.
  if (needsShotWhite && negative.HasCameraNeutral()) return negative.CameraNeutral();
  const auto spec = negative.MakeColorSpec({});
  spec->SetWhite(needsShotWhite && negative.HasCameraWhiteXY() ? negative.CameraWhiteXY() : D50_xy());
  return spec->CameraWhite();
}

// Positions are column vectors (v, h, 1), so the shift sits in the last column.
dng_matrix Translation(dng_point_real64 by) { return dng_matrix_3by3(1, 0, by.v, 0, 1, by.h, 0, 0, 1); }

}  // namespace

struct zv_mosaic_info::Request {
  /// Makes the transforms take positions through `before`, then as they do now, then through `after`.
  void Surround(const dng_matrix& before, const dng_matrix& after) const {
    // The rightmost factor acts first. The span refers to the caller's matrices, so they change
    // even through a const request; with an empty span nothing happens.
    for (dng_matrix& transform : fTransforms) transform = after * transform * before;
  }

  dng_host& fHost;
  zv_negative& fNegative;
  dng_point fDownScale;
  uint32_t fSrcPlane;
  std::span<dng_matrix> fTransforms;  ///< One for each plane, or none.
};

void zv_mosaic_info::PostParse(dng_host& host, dng_negative& negative) {
  dng_mosaic_info::PostParse(host, negative);
  if (!IsColorFilterArray()) return;
  fNoiseScale = NoiseScaleOf(static_cast<const zv_negative&>(negative));
  fWhiteNeutral = WhiteNeutralOf(negative);
  fLayout = ClassifyPattern(*this);
}

bool zv_mosaic_info::IsNativeLayout() const {
  // Classifies the pattern anew, so the answer does not depend on the stored `fLayout`.
  const LayoutKind kind = ClassifyPattern(*this).fKind;
  return kind == LayoutKind::kBayer || kind == LayoutKind::kXTrans;
}

void zv_mosaic_info::InterpolateGeneric(dng_host& host, dng_negative& negative, const dng_image& src, dng_image& dst,
                                        uint32_t srcPlane) const {
  const auto isSmoothable = [](int32_t period) { return period == 2 || period == 4 || period == 8; };
  if (fColorPlanes != 4 || fCFALayout != kCFALayoutRectangular || !isSmoothable(fCFAPatternSize.v) ||
      !isSmoothable(fCFAPatternSize.h)) {
    return dng_mosaic_info::InterpolateGeneric(host, negative, src, dst, srcPlane);
  }
  // A separate image, because `SmoothGeneric` takes it as input while `dst` receives the result.
  const auto bilinear = host.Make_dng_image(dst.Bounds(), dst.Planes(), dst.GetPixelType());
  dng_mosaic_info::InterpolateGeneric(host, negative, src, *bilinear, srcPlane);
  SmoothGeneric(host, *bilinear, dst, *this);
}

bool zv_mosaic_info::HasOwnInterpolator(dng_point downScale) const {
  const bool isSquare = downScale.v == downScale.h;
  switch (fLayout.fKind) {
    case LayoutKind::kBayer: return isSquare || downScale == dng_point(2, 4);
    case LayoutKind::kFourColor: return isSquare && downScale.v <= 3;
    case LayoutKind::kXTrans: return downScale == kFullSize;
    case LayoutKind::kStaggered:
      // The fast scales apply to the canonical orientation. If the layout swaps rows and columns,
      // a request for (2, 1) becomes (1, 2) and qualifies.
      return downScale == kFullSize || IsFastStaggered(fLayout.fOrientation.FlipD() ? Transpose(downScale) : downScale);
    default: return false;
  }
}

void zv_mosaic_info::Interpolate(dng_host& host, dng_negative& negative, const dng_image& src, dng_image& dst,
                                 dng_point downScale, uint32_t srcPlane, std::span<dng_matrix> scaleTransforms) const {
  // The two lattices of an EXR sensor, asked for at the resolution of both together.
  const bool isEXRPair = fLayout.fKind == LayoutKind::kBayer && downScale == kFullSize && src.Planes() == 2 &&
                         dst.Width() > 1.5 * src.Width() && dst.Height() > 1.5 * src.Height();
  // Both sides must exceed one and a half times the source: a source 2000 wide needs a destination
  // wider than 3000.
  if (isEXRPair) return FujiMergeEXR_HR(host, negative, src, dst);
  if (!HasOwnInterpolator(downScale))
    return dng_mosaic_info::Interpolate(host, negative, src, dst, downScale, srcPlane, scaleTransforms);

  // At full size the caller's transforms are left as they are. Otherwise no more are handed on
  // than `dst` has planes.
  const size_t transformCount = downScale == kFullSize ? 0 : std::min<size_t>(scaleTransforms.size(), dst.Planes());
  InterpolateOriented(
      {host, static_cast<zv_negative&>(negative), downScale, srcPlane, scaleTransforms.first(transformCount)}, src,
      dst);
}

void zv_mosaic_info::InterpolateOriented(const Request& request, const dng_image& src, dng_image& dst) const {
  const dng_orientation orientation = fLayout.fOrientation;
  if (orientation == dng_orientation()) return InterpolatePhased(request, src, dst);

  // Copies of a `zv_image` are views of the same pixels, so what is written to the turned copy
  // lands in `dst`. The casts are unchecked: a layout that needs turning requires both images to
  // be `zv_image`.
  zv_image turnedSrc(static_cast<const zv_image&>(src));
  zv_image turnedDst(static_cast<const zv_image&>(dst));
  turnedSrc.Rotate(orientation);
  turnedDst.Rotate(orientation);
  // The span in this copy still refers to the caller's matrices, so what the inner call writes
  // there is seen by `request` too.
  Request turned = request;
  if (orientation.FlipD()) turned.fDownScale = Transpose(request.fDownScale);
  InterpolatePhased(turned, turnedSrc, turnedDst);
  // Has to follow the inner call, which sets the matrices. A source position is turned, scaled,
  // then turned back at the size of the destination.
  request.Surround(OrientationMatrix(orientation, src.Size()), Invert(OrientationMatrix(orientation, dst.Size())));
}

void zv_mosaic_info::InterpolatePhased(const Request& request, const dng_image& src, dng_image& dst) const {
  const dng_point phase = fLayout.fPhase;
  if (phase == dng_point()) return InterpolateMapped(request, src, dst);

  // Integer division keeps whole output pixels only. With a phase of 1 and a scale of 2 the offset
  // is 0, and the remaining half pixel survives in the transforms, which take p to (p + 1) / 2.
  dng_point dstOffset(phase.v / request.fDownScale.v, phase.h / request.fDownScale.h);
  // At full size, a staggered sensor gives two rows for each of its own.
  if (fLayout.fKind == LayoutKind::kStaggered && request.fDownScale == kFullSize) dstOffset.v *= 2;
  zv_image_dst_offset shiftedDst(dst, dstOffset);
  InterpolateMapped(request, zv_image_src_offset(src, phase, fLayout.Period()), shiftedDst);
  request.Surround(Translation(phase), Translation(-dstOffset));
}

void zv_mosaic_info::InterpolateMapped(const Request& request, const dng_image& src, dng_image& dst) const {
  if (fLayout.fPlaneMap == kIdentityPlaneMap) return InterpolateKind(request, src, dst);
  zv_image_map_planes mappedDst(dst, fLayout.fPlaneMap);
  InterpolateKind(request, src, mappedDst);
}

void zv_mosaic_info::InterpolateKind(const Request& request, const dng_image& src, dng_image& dst) const {
  // The order of the tests matters: staggered mosaics handle their own reduced sizes, any other
  // reduced size is averaged, and what follows is for full size only.
  if (fLayout.fKind == LayoutKind::kStaggered) return InterpolateStaggered(request, src, dst);
  if (request.fDownScale != kFullSize) return AverageBlocks(request, src, dst);
  if (fLayout.fKind == LayoutKind::kFourColor)
    return InterpolateSquare(request.fHost, src, dst, request.fSrcPlane, fNoiseScale);
  if (fLayout.fKind == LayoutKind::kXTrans)
    return InterpolateFuji6x6(request.fHost, request.fNegative, src, dst, request.fSrcPlane, fWhiteNeutral);

  const bool forPreview = request.fHost.ForPreview();
  InterpolateBayer(request.fHost, request.fNegative, src, dst,
                   {.fSrcPlane = request.fSrcPlane,
                    .fHasGreenSplit = fBayerGreenSplit != 0,
                    .fNoiseLevel = fNoiseScale,
                    .fCameraNeutral = fWhiteNeutral,
                    .fForPreview = forPreview});
  // Leaves a mark on the negative that this result came from the preview path.
  if (forPreview) request.fNegative.Facts().fReducedQuality = true;
}

void zv_mosaic_info::InterpolateStaggered(const Request& request, const dng_image& src, dng_image& dst) const {
  const dng_point downScale = request.fDownScale;
  if (downScale == kFullSize) return RunFujiInterpolator(request.fHost, src, dst, request.fSrcPlane);
  // Plain scaling from source to output positions: at a scale of (2, 4), position (10, 20) becomes
  // (5, 5).
  std::ranges::fill(request.fTransforms, dng_matrix_3by3(1.0 / downScale.v, 1.0 / downScale.h, 1));
  if (downScale == dng_point(1, 2)) return RunFastFuji1by2(request.fHost, src, dst, request.fSrcPlane);
  // Besides full size, `HasOwnInterpolator` admits only (1, 2) and (2, 4), so (2, 4) is what
  // remains.
  RunFastFuji2by4(request.fHost, src, dst, request.fSrcPlane);
}

/// Each colour of an output pixel is the mean of that colour's samples in its block.
void zv_mosaic_info::AverageBlocks(const Request& request, const dng_image& src, dng_image& dst) const {
  const bool isBayer = fLayout.fKind == LayoutKind::kBayer;
  const dng_point block = request.fDownScale;

  // Copying into the base type drops the derived part, so the `Interpolate` called below is the
  // base version and does not come back here.
  dng_mosaic_info canonical = *this;
  canonical.fCFAPlaneColor = {0, 1, 2, 3};
  // The outer layers have already brought samples and planes into canonical order, so the pattern
  // is rewritten to match what the wrapped images show.
  canonical.fCFAPattern = isBayer ? CFAPattern{{{0, 1}, {1, 2}}} : CFAPattern{{{0, 1}, {2, 3}}};
  canonical.Interpolate(request.fHost, request.fNegative, src, dst, block, request.fSrcPlane, request.fTransforms);

  // In a block with even sides the reds lie half a sample before its centre, and the blues as far after it.
  if (isBayer && block.v % 2 == 0 && block.h % 2 == 0 && request.fTransforms.size() == 3) {
    // In output pixels half a sample is 0.5 / block, or 0.25 for a block of 2. The centre of the
    // first red, at source position 0.5, then maps to 0.5 / 2 + 0.25 = 0.5, the middle of the
    // first output pixel. Green needs no shift, as its samples balance about the centre of the
    // block.
    const dng_point_real64 shift(0.5 / block.v, 0.5 / block.h);
    request.fTransforms[0] = Translation(shift) * request.fTransforms[0];
    request.fTransforms[2] = Translation(-1 * shift) * request.fTransforms[2];
  }
}
