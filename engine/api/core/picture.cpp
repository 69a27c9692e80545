/*
 * Holds the edits of one picture and carries out those that change several settings together. The
 * negative is shared and constant, and what the user changes lives in fState, which saving, undo
 * and snapshots copy or compare whole. Auto fix and blemish removal compute on a copy of the
 * settings and then take over only the parts that belong to them, so other edits stay as they are.
 */
#include "api/core/picture.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "api/client/sniffer.h"
#include "api/core/step_log.h"
#include "foundation/core/scalar.h"
#include "foundation/geometry/quad.h"
#include "negative/engine_negative.h"

// SaveReducedCopy renders with these settings too, so a change here also alters the files it
// writes.
zv_params UneditedParams() {
  zv_params params(DefaultsMode::kRaw);
  params.fCrop.Reset();
  for (const Setting id : {Setting::kSharpness, Setting::kLuminanceSmoothing, Setting::kColorNoiseReduction})
    params[id] = 0;
  return params;
}

// The sliders keep a reference to the negative, so fNegative must stay declared before fSliders
// and must not be null.
KvoPicture::KvoPicture(std::shared_ptr<const zv_negative> negative)
    : fState{UneditedParams()}, fNegative(std::move(negative)), fSliders(*fNegative) {
  // The grain slider sets only the amount.
  Params()[Setting::kGrainSize] = Params()[Setting::kGrainFrequency] = 50;
}

dng_orientation KvoPicture::TotalOrientation() const { return fNegative->ComputeOrientation() + fState.fOrientation; }

dng_point KvoPicture::GetImageSize() const {
  const dng_point size = fNegative->ComputeScaledSize(fState.fParams);
  // The scaled size is that of the picture before it is turned; a quarter turn makes 3000 by 2000
  // into 2000 by 3000.
  return TotalOrientation().FlipD() ? Transpose(size) : size;
}

std::string KvoPicture::GetOperationsSummary() const {
  const zv_crop_params& crop = fState.fParams.fCrop;
  const zv_adjust_params& adjust = fState.fParams.fAdjust;
  const dng_orientation turn = fState.fOrientation;
  // The order here is the order in the summary: a cropped and straightened picture gives
  // "Crop;Straighten;", an unedited one an empty string. Only the user's own turn counts, not the
  // one that the negative brings.
  const std::pair<bool, const char*> operations[] = {
      {crop.fLeft > 0 || crop.fTop > 0 || crop.fRight < 1 || crop.fBottom < 1, "Crop;"},
      {crop.fAngle != 0, "Straighten;"},
      {turn.IsMirrored(), "Flip;"},
      {turn.FlipD() || turn.Code() == dng_orientation::kRotate180, "Rotate;"},
      {IsAutoFixOn(), "AutoCorrect;"},
      {!adjust.fRedEye.IsEmpty(), "RedEye;"},
      {!adjust.fRetouch.IsEmpty(), "BlemishRemoval;"},
      {!adjust.fFrames.IsEmpty(), "Frames;"}};
  std::string summary;
  for (const auto& [isUsed, name] : operations) summary += isUsed ? name : "";
  return summary;
}

void KvoPicture::AutoFix(bool on) {
  LogEditorStep(kEditSteps, "Setting Auto");
  zv_adjust_params& adjust = Params().fAdjust;
  if (on) {
    zv_params fixed = Params();
    fixed.fAdjust.SetAutoTone();
    fixed.fAdjust.ClearWhiteBalance();
    fixed.fAdjust.SetWhiteBalanceMode(WhiteBalanceMode::kAuto);
    zv_host host;
    fNegative->AdjustParams(host, fixed);
    // Asking twice must not make the fixed values the ones to go back to.
    fAutoFix = {IsAutoFixOn() ? fAutoFix->fBefore : adjust, fixed.fAdjust};
  }
  // Without an earlier fix there is nothing to go back to.
  if (!fAutoFix) return;

  const zv_adjust_params& source = on ? fAutoFix->fAfter : fAutoFix->fBefore;
  for (const Setting id : kAllSettings) {
    if (IsAutoToneSetting(id, adjust.fProcessVersion)) adjust[id] = source[id];
  }
  adjust.fWhiteBalanceMode = source.fWhiteBalanceMode;
  adjust.fCustomWhite = source.fCustomWhite;
  adjust.fResolvedWhite = source.fResolvedWhite;
}

bool KvoPicture::IsAutoFixOn() const {
  const zv_adjust_params& adjust = fState.fParams.fAdjust;
  if (!fAutoFix) return false;
  for (const Setting id : kAllSettings) {
    // Moving a single one of these sliders by hand is enough to count as no longer fixed.
    if (IsAutoToneSetting(id, adjust.fProcessVersion) && adjust[id] != fAutoFix->fAfter[id]) return false;
  }
  return adjust.SameWhiteBalance(fAutoFix->fAfter, /*compareResolved=*/true);
}

void KvoPicture::SnapshotSettings(bool take) {
  // A second snapshot must not replace the edits that the first has set aside.
  if (take && !fSnapshot) fSnapshot = std::exchange(fState, {UneditedParams()});
  // Edits made while the original showed are dropped here. The exchange empties the snapshot, so
  // bringing back twice does nothing more.
  if (!take && fSnapshot) fState = *std::exchange(fSnapshot, std::nullopt);
}

void KvoPicture::SetCropValues(const dng_rect_real64& edges, double angle) {
  constexpr double kRounding = 0.00000025;
  // An edge of 1.0000001 is kept as it is, while 1.01 becomes 1.
  const auto held = [](double edge) { return edge >= -kRounding && edge <= 1 + kRounding ? edge : Clamp01(edge); };
  zv_crop_params& crop = Params().fCrop;
  crop.fTop = held(edges.t);
  crop.fLeft = held(edges.l);
  crop.fBottom = held(edges.b);
  crop.fRight = held(edges.r);
  crop.fAngle = std::isfinite(angle) ? angle : 0;
}

void KvoPicture::FixBlemishAt(dng_point_real64 center, double radius) {
  constexpr double kSameSpotShare = 0.4;
  // One sum tests all three numbers, as an infinity or a NaN in one of them carries through to it.
  Require(std::isfinite(center.v + center.h + radius) && radius > 0, "A blemish needs a place and a size");
  zv_params healed = Params();
  zv_retouch_params& spots = healed.fAdjust.fRetouch;

  // A second tap on a spot replaces it.
  const auto old = std::ranges::find_if(spots.Areas(), [&](const zv_retouch_area& area) {
    // Two spots of radius 0.05 are the same when their centres are less than 0.04 apart.
    return Distance(area.Center(), center) < kSameSpotShare * (area.Radius() + radius);
  });
  if (old != spots.Areas().end()) spots.RemoveArea(uint32_t(old - spots.Areas().begin()));

  zv_retouch_area spot(center, radius, SpotType::kHeal, HealMethod::kGaussian);
  spot.Normalize();
  spots.AddArea(std::move(spot));
  // The spots refer into the copy, so they include what the negative did to them. If the run
  // fails, the picture keeps its old ones.
  if (fq_sniffer().Run([&](zv_host& host) { fNegative->AdjustParamsWithRetouch(host, healed); })) {
    Params().fAdjust.fRetouch = spots;
  }
}
