/*
 * Sets the quality and cache switches for a kind of render and tells which previews the visualised
 * sliders call for. SetRenderKind overwrites the switches it governs, so a caller's own choices
 * for them must come after it. The preview queries read only fVisualized and change nothing.
 */
#include "settings/output/view_options.h"

#include "foundation/host/config.h"

namespace {

using enum Setting;

// True as soon as one of the given sliders is visualised.
bool AnyVisualized(const zv_view_options& view, auto... ids) { return (... || view.fVisualized[ids]); }

}  // namespace

zv_view_options::zv_view_options() : fSRGBThresholds(EngineConfigOrDefaults().fAltCropDefaults) {}

void zv_view_options::SetRenderKind(RenderKind kind) {
  const bool statistics = kind == RenderKind::kStatistics;
  fFastRender = kind == RenderKind::kCoarse || statistics;
  fKeyCaches = kind == RenderKind::kScreen;
  fKeepScene = kind == RenderKind::kScreen || kind == RenderKind::kCoarse;
  fSkipCaptureSharpen = statistics;
  fQualityLevel = statistics ? RenderQuality::kNoNoiseReduction : RenderQuality::kAutomatic;
  // Other kinds leave the transparency mode alone, so a later call with another kind does not
  // bring the old mode back.
  if (statistics) fTransparencyMode = TransparencyMode::kIgnore;
}

bool zv_view_options::HasGrayscalePreview() const {
  return AnyVisualized(*this, kLuminanceSmoothing, kLuminanceNoiseReductionDetail, kLuminanceNoiseReductionContrast);
}

bool zv_view_options::HasSharpenPreview() const {
  return AnyVisualized(*this, kSharpness, kSharpenRadius, kSharpenDetail, kSharpenEdgeMasking);
}

bool zv_view_options::HasDefringePreview() const {
  return AnyVisualized(*this, kDefringePurpleAmount, kDefringePurpleHueLo, kDefringePurpleHueHi, kDefringeGreenAmount,
                       kDefringeGreenHueLo, kDefringeGreenHueHi);
}

bool zv_view_options::PostCropVignetteFullStrength() const {
  return AnyVisualized(*this, kPostCropVignetteMidpoint, kPostCropVignetteFeather, kPostCropVignetteRoundness,
                       kPostCropVignetteHighlightContrast);
}
