// What can be said of a negative's render without making it.

#include <algorithm>

#include "negative/engine_negative.h"
#include "settings/params.h"

namespace {

bool HasColorCurves(const zv_tone_curve& curve) {
  const auto& channels = curve.fChannels;
  return channels[zv_tone_curve::kRed] != channels[zv_tone_curve::kGreen] ||
         channels[zv_tone_curve::kGreen] != channels[zv_tone_curve::kBlue];
}

/// Whether something tints the picture after it has become grey.
bool IsToned(const zv_adjust_params& adjust) {
  if (adjust.ValueOrNeutral(Setting::kSplitToningShadowSaturation) != 0) return true;
  if (adjust.ValueOrNeutral(Setting::kSplitToningHighlightSaturation) != 0) return true;
  for (const CorrectionKind kind : kAllCorrectionKinds) {
    if (adjust.fLocalCorrections.List(kind).UsesValue(LocalValue::kToningSaturation)) return true;
  }
  return HasColorCurves(adjust.ActiveToneCurve());
}

}  // namespace

bool zv_negative::IsMonochromeRender(const zv_params& params) const {
  zv_params flat = params;
  flat.FlattenLook(*this);
  const zv_adjust_params& adjust = flat.fAdjust;
  if (IsToned(adjust)) return false;
  // This table comes last, so it has the last word.
  if (adjust.fRGBTable.IsValid()) return adjust.fRGBTable.MakesMonochrome();
  return IsMonochrome() || IsMonochromeProfileSelected(adjust.fCameraProfile) || adjust.fLookTable.MakesMonochrome() ||
         adjust.IsOn(Switch::kConvertToGrayscale);
}

// The picture's identity stands for all that the render reads of it; the settings for the rest.
dng_fingerprint zv_negative::ComputeRenderDigest(const zv_params& params) const {
  const zv_adjust_params& adjust = params.fAdjust;
  dng_md5_printer printer;
  printer.Process(UniqueID());
  printer.Process(zv_params_snapshot(params).Fingerprint(*this));

  // What the digest of the settings leaves out.
  printer.Process(adjust.fOpenEye.Fingerprint());
  printer.Process(adjust.fLookTable.Fingerprint());
  printer.Process(adjust.fRGBTable.Fingerprint());
  printer.ProcessValues(adjust.fLookTable.Amount(), adjust.fRGBTable.Amount());
  printer.ProcessValues(adjust.fFullBlur.fActive, adjust.fFullBlur.RadiusFraction());
  dng_string_list blendLooks;
  adjust.fBlendLooks.WriteText(blendLooks);
  for (const dng_string& line : blendLooks) printer.Process(line.View());
  return printer.Result();
}
