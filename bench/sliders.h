#pragma once

#include "api/core/catalogue.h"
#include "engine_driver/client.h"

/// Moves a slider as the edit page does: the radial blur is an amount on a circle of its own.
inline void MoveSlider(driver::Client& engine, const KvoAdjustmentEntry& slider, double value) {
  using namespace Velmora::FQManagerUtils;
  using driver::Editor;
  constexpr double kCentre = 0.5;
  constexpr double kRadius = 0.3;
  constexpr int32_t kFeather = 50;
  if (slider.fId != KvoRadialBlur) return void(engine(&Editor::SetAdjustmentValue, slider.fId, value, false));
  engine(&Editor::SetCircularGradient, kCentre, kCentre, kRadius, kRadius, false, kFeather, "");
  engine(&Editor::SetLocalCorrectionParam, KvoRadialBlur, value, false, "", KvoLocalCorrectionCircularGradient);
}

/// The split-tone hues and balance show only once their saturations are up.
inline void PrepareSlider(driver::Client& engine, const KvoAdjustmentEntry& slider) {
  using namespace Velmora::FQManagerUtils;
  constexpr double kSaturation = 40;
  if (slider.fGroup != SPLITTONE) return;
  for (const auto id : {KvoSplitToneShadowSaturation, KvoSplitToneHighlightSaturation})
    engine(&driver::Editor::SetAdjustmentValue, id, kSaturation, false);
}
