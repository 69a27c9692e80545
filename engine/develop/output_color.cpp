/*
 * Appends the closing colour conversions of a pipe, with the clipping and proofing displays that
 * depend on them. `fCurrent` records the space the pixels are in, and every conversion starts from
 * it and updates it. Clipping comes first, because it decides whether the soft proof may run, and
 * the proof expects pixels still in the working space. Delivery comes last, passes through the
 * picture's space unless an earlier step has done so, and is the one step that encodes built-in
 * spaces.
 */
#include "develop/output_color.h"

#include "foundation/color/gamma.h"
#include "foundation/host/config.h"
#include "foundation/math/function_1d.h"
#include "render/pipe/pipe.h"
#include "render/stages/color_space.h"
#include "render/stages/gamut_warning.h"
#include "render/stages/gray.h"
#include "render/stages/icc_conversion.h"
#include "render/stages/lab.h"
#include "render/stages/warnings.h"
#include "settings/params.h"

namespace {

// Must stay the same space as the initial value of `fCurrent`, since the soft proof names it as
// its source without looking at `fCurrent`.
const zv_output_color_space kWorkingSpace(ColorSpaceCode::kProPhotoLinear);
const zv_output_color_space kSRGB(ColorSpaceCode::kSRGB);

bool IsLab(const zv_output_color_space& space) { return space.SpaceCode() == ColorSpaceCode::kLab; }

/// Null for Lab and for profiles.
const dng_color_space* BuiltIn(const zv_output_color_space& space) { return GetColorSpaceByCode(space.SpaceCode()); }

WarningColorModel ModelOf(const zv_output_color_space& space) {
  if (IsLab(space)) return WarningColorModel::kLab;
  return space.SpaceCode() == ColorSpaceCode::kCustomCMYK ? WarningColorModel::kCMYK : WarningColorModel::kGrayOrRGB;
}

bool AnyVisualized(const zv_view_options& view, auto... ids) { return (... || view.fVisualized[ids]); }

zv_output_color_space PictureSpace(const zv_negative& negative, const zv_params& params) {
  using enum Setting;
  const zv_output_color_space& space = params.OutputColorSpace(negative);
  const bool showsColor =
      params.fView.fOverlay.IsRequested() ||
      AnyVisualized(params.fView, kSplitToningShadowHue, kSplitToningHighlightHue, kSplitToningBalance);
  // A single plane could not show a hue or a coloured overlay, so a colour space stands in for
  // grey here. The delivered space is chosen separately and is not changed by this.
  return PlanesOf(space) == 1 && showsColor ? zv_output_color_space(ColorSpaceCode::kProPhoto) : space;
}

}  // namespace

uint32_t PlanesOf(const zv_output_color_space& space) { return ChannelsOfModel(ModelOfSpaceCode(space.SpaceCode())); }

zv_output_color_space DeliveredColorSpace(const zv_negative& negative, const zv_params& params) {
  const ColorSpaceCode code = params.fView.fOutputSpaceCode;
  return code == ColorSpaceCode::kNone ? params.OutputColorSpace(negative) : zv_output_color_space(code);
}

// The pipe and the settings are held by reference and must outlive this object.
zv_output_color::zv_output_color(zv_pipe& pipe, const zv_negative& negative, const zv_params& params)
    : fPipe(pipe),
      fParams(params),
      fPictureSpace(PictureSpace(negative, params)),
      fDeliveredSpace(DeliveredColorSpace(negative, params)) {}

void zv_output_color::AppendClippingDisplay() {
  using enum Setting;
  const zv_view_options& view = fParams.fView;
  const bool highlights =
      AnyVisualized(view, kExposure, kHighlightRecovery, kExposure2012, kHighlights2012, kWhites2012);
  const bool shadows = AnyVisualized(view, kShadows, kShadows2012, kBlacks2012, kDehaze);
  const bool overlays = (view.fShadowClipOverlay || view.fHighlightClipOverlay) && fPictureSpace.IsDisplaySpace();
  if (!highlights && !shadows && !overlays) return;
  fShowsClipping = true;

  // What would round to 0 and to 255.
  EnterPictureSpace();
  // Pixels of a built-in space are still linear here, so an encoded threshold has to be made
  // linear too. With the sRGB curve, 0.5 / 255 = 0.00196 becomes about 0.00015. Lab and profiled
  // pixels are compared with the encoded value as it is.
  const auto level = [&](double encoded) {
    const dng_color_space* space = BuiltIn(fCurrent);
    if (!space) return encoded;
    return (view.fSRGBThresholds ? dng_space_sRGB::Get() : *space).GammaFunction().EvaluateInverse(encoded);
  };
  const double shadowLevel = level(0.5 / 255);
  const double highlightLevel = level(254.5 / 255);
  if (!highlights && !shadows) return AppendOverlays(shadowLevel, highlightLevel);

  // One threshold serves the whole picture, so highlights win when sliders of both kinds are being
  // visualised.
  AppendStage_Threshold(fPipe, highlights ? highlightLevel : shadowLevel, Planes(), ModelOf(fCurrent));
  // The channels are now flags, and show as pure primaries.
  if (Planes() == 3 && !IsLab(fCurrent) && fCurrent.SpaceCode() != ColorSpaceCode::kFlatXYZ) fCurrent = kSRGB;
}

void zv_output_color::AppendSoftProof() {
  const zv_view_options& view = fParams.fView;
  const bool printer = fPictureSpace.IsPrintSpace() || EngineConfigOrDefaults().fAltCropDefaults;
  if (fShowsClipping || view.fOutputSpaceCode == ColorSpaceCode::kNone) return;
  const bool checkOutput = view.fSoftProof && printer;
  const bool checkProofSpace = view.fProofSpace.SpaceCode() != ColorSpaceCode::kNone && printer;
  // The paper's white and the ink's black as they are.
  const bool absolute = fParams.fUsePrinterProfile && fPictureSpace.IsPrinterProfile();
  if (!checkOutput && !checkProofSpace && !absolute) return;

  AppendOutputColorStage(fPipe, kWorkingSpace.SpaceCode(), fPictureSpace,
                         {.fIntent = RenderingIntent{fParams.fRenderingIntent},
                          .fAbsolute = absolute,
                          .fCheckOutput = checkOutput,
                          .fSecondSpace = checkProofSpace ? &view.fProofSpace : nullptr});
  // The pixels are back in the working space, but already limited by the proof. Without this flag,
  // delivery would convert them to the picture's space a second time.
  fEntered = true;
}

void zv_output_color::AppendOverlays(double shadowLevel, double highlightLevel) {
  zv_clip_warning warning{fParams.fView.fShadowClipOverlay, fParams.fView.fHighlightClipOverlay, shadowLevel,
                          highlightLevel};
  // The warning colours need three planes. A grey has equal channels in the working space and in
  // sRGB alike, so the result can be labelled sRGB without another conversion. Levels for a
  // profile were left encoded and are made linear here to match.
  if (Planes() == 1) {
    if (fCurrent.IsCustom()) {
      ConvertTo(kWorkingSpace, false);
      for (double* level : {&warning.fShadowLevel, &warning.fHighlightLevel}) {
        *level = dng_function_GammaEncode_sRGB::Get().EvaluateInverse(*level);
      }
    } else {
      AppendStage_GrayRGB(fPipe);
    }
    fCurrent = kSRGB;
  }
  // The blue and the red of sRGB.
  if (const dng_color_space* space = BuiltIn(fCurrent.IsCustom() ? kWorkingSpace : fCurrent)) {
    const dng_matrix fromSRGB = space->MatrixFromPCS() * dng_space_sRGB::Get().MatrixToPCS();
    warning.fShadowColor = fromSRGB * dng_vector_3(0, 0, 1);
    warning.fHighlightColor = fromSRGB * dng_vector_3(1, 0, 0);
    if (fCurrent.IsCustom()) {
      // Relies on the last stage being the conversion from the working space to the profile, which
      // `EnterPictureSpace` has just appended. A stage put between them would give wrong warning
      // colours.
      warning.fShadowColor = MapColorThroughStage(*fPipe.LastStage(), warning.fShadowColor);
      warning.fHighlightColor = MapColorThroughStage(*fPipe.LastStage(), warning.fHighlightColor);
    }
  } else {
    // Lab has no matrix to derive these from, so they are given directly as Lab samples.
    warning.fShadowColor = {0.3, 0.765625, 0.0625};
    warning.fHighlightColor = {0.54, 0.81640625, 0.7734375};
  }
  AppendStage_ClipWarning(fPipe, warning, ModelOf(fCurrent));
}

void zv_output_color::AppendReturnToRGB() {
  if (!BuiltIn(fCurrent)) ConvertTo(kWorkingSpace, false);
}

void zv_output_color::AppendDelivery() {
  // Even when another space is delivered, the picture first goes through its own, so that its
  // gamut limits the result.
  if (!fEntered) EnterPictureSpace();
  ConvertTo(fDeliveredSpace, true);
}

void zv_output_color::EnterPictureSpace() {
  // Only this step follows the rendering intent of the settings; profile conversions made by
  // `ConvertTo` are relative.
  if (fPictureSpace.IsCustom()) {
    ConvertWithProfiles(fPictureSpace, RenderingIntent{fParams.fRenderingIntent});
  } else {
    ConvertTo(fPictureSpace, false);
  }
  fEntered = true;
}

void zv_output_color::ConvertTo(const zv_output_color_space& space, bool encode) {
  // A built-in space goes on even when it is the current one, since its linear pixels may still
  // need encoding: sRGB to sRGB at delivery is such a case.
  if (space == fCurrent && !BuiltIn(space)) return;
  if (fCurrent.IsCustom() || space.IsCustom()) {
    // By way of the working space, since the others are linear here and not all of them have a profile.
    if (!fCurrent.IsCustom()) ConvertTo(kWorkingSpace, false);
    // From a profile to a built-in space this is only the first half, and the matrix conversion
    // below completes it. `encode` has no effect on a profiled target.
    ConvertWithProfiles(space.IsCustom() ? space : kWorkingSpace, RenderingIntent::kRelative);
    if (space.IsCustom()) return;
  }

  if (IsLab(fCurrent)) {
    AppendStage_LabToXYZ(fPipe);
    fCurrent = kWorkingSpace;
  }
  // Lab is reached through the working space, with its own stage added after the matrix
  // conversion.
  const dng_color_space* to = BuiltIn(IsLab(space) ? kWorkingSpace : space);
  Require(to, "Bad output colour space");
  AppendStage_ConvertColorSpace(fPipe, *BuiltIn(fCurrent), *to, GammaState::kLinear,
                                encode ? GammaState::kEncoded : GammaState::kLinear);
  if (IsLab(space)) AppendStage_XYZToLab(fPipe);
  fCurrent = space;
}

void zv_output_color::ConvertWithProfiles(const zv_output_color_space& space, RenderingIntent intent) {
  // CMYK samples count as inverted unless the view asks otherwise, and each side is judged
  // separately, so CMYK can be source, target or both.
  const auto isInverted = [this](const zv_output_color_space& side) {
    return side.SpaceCode() == ColorSpaceCode::kCustomCMYK && !fParams.fView.fCMYKBlack;
  };
  AppendSpaceToSpaceStage(fPipe, fCurrent, space,
                          {.fIntent = intent, .fSrcInverted = isInverted(fCurrent), .fDstInverted = isInverted(space)});
  fCurrent = space;
}
