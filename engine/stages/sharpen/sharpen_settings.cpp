/*
 * Brings the sliders from their own units into the ranges that the sharpening stages compute with,
 * and settles on one view.
 */
#include "stages/sharpen/sharpen_settings.h"

#include "settings/params.h"

namespace {

using enum Setting;

// If several sliders are marked, the first match wins: radius, masking, detail, then amount.
SharpenMode ModeOf(const zv_view_options& view) {
  if (view.fVisualized[kSharpenRadius]) return SharpenMode::kShowRadius;
  if (view.fVisualized[kSharpenEdgeMasking]) return SharpenMode::kShowMask;
  if (view.fVisualized[kSharpenDetail]) return SharpenMode::kShowDetail;
  return view.fVisualized[kSharpness] ? SharpenMode::kShowAmount : SharpenMode::kNormal;
}

}  // namespace

// A radius slider at 10 means 1 pixel.
zv_sharpen_settings::zv_sharpen_settings(const zv_params& params)
    : fAmount(Clamp(params[kSharpness] / 100.0, 0, 1.5)),
      fRadius(Clamp(params[kSharpenRadius] / 10.0, 0.5, 3)),
      fDetail(Clamp01(params[kSharpenDetail] / 100.0)),
      fMasking(Clamp01(params[kSharpenEdgeMasking] / 100.0)),
      fMode(ModeOf(params.fView)) {}
