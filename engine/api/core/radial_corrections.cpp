/*
 * Reads and changes the local corrections that are found by id, where an empty id stands for the
 * default one. The functions work directly on the lists they are given and keep no state.
 * SetCircularGradient makes a correction; the other two setters change only one that exists, and
 * return false otherwise.
 */
#include "api/core/radial_corrections.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "settings/masks/mask.h"

namespace {

constexpr std::string_view kDefaultID = "KVOBLUR";

std::string_view OrDefault(std::string_view id) { return id.empty() ? kDefaultID : id; }

/// Null when there is none.
auto* Find(auto& corrections, std::string_view id, CorrectionKind kind = CorrectionKind::kCircularGradient) {
  // Serves constant and changeable corrections alike. The pointer leads into the list, so it holds
  // only until the list grows or shrinks.
  auto& list = corrections.List(kind).fCorrections;
  const auto found =
      std::ranges::find_if(list, [&](const auto& correction) { return correction.fID == OrDefault(id); });
  return found == list.end() ? nullptr : &*found;
}

}  // namespace

KvoRadialCorrection GetLocalCorrection(const zv_local_corrections& corrections, std::string_view id) {
  const zv_local_correction* correction = Find(corrections, id);
  const auto* mask =
      correction && !correction->fMasks.empty() ? correction->fMasks[0].As<zv_mask_circular_gradient>() : nullptr;
  // A correction without masks, or whose first mask is of another kind, is reported as not there.
  if (!mask) return {};
  // The radius is the centre less the top left corner: edges at 0.2 and 0.6 give a centre of 0.4
  // and a radius of 0.2.
  const dng_point_real64 corner(mask->Rect().fTop, mask->Rect().fLeft);
  return {.fExists = true,
          .fActive = correction->fActive,
          .fBlurPercent = correction->IsSet(LocalValue::kBlur) ? correction->Value(LocalValue::kBlur) * 100.0f : 0,
          .fShape = {mask->RectCenter(), mask->RectCenter() - corner, mask->fFlipped, mask->fFeather}};
}

void SetCircularGradient(zv_local_corrections& corrections, const KvoRadialShape& shape, std::string_view id) {
  const dng_point_real64 first = shape.fCenter - shape.fRadius;
  const dng_point_real64 last = shape.fCenter + shape.fRadius;
  Require(std::isfinite(first.v + first.h + last.v + last.h), "A radial correction needs a place");
  zv_mask_circular_gradient mask;
  mask.SetRect({.fTop = first.v, .fLeft = first.h, .fBottom = last.v, .fRight = last.h, .fBounds = false});
  mask.fMaskValue = 1;
  mask.fMidpoint = 100;
  mask.fFeather = std::clamp(shape.fFeather, 0, 100);
  mask.fFlipped = shape.fFlipped;

  // Looked up before anything is stored, as its blur must be read first. An old correction is then
  // overwritten in place and keeps its position in the list.
  zv_local_correction* old = Find(corrections, id);
  zv_local_correction correction(std::move(mask), LocalValue::kBlur,
                                 old ? old->Value(LocalValue::kBlur) : kUnsetLocalValue);
  correction.fID.Set(OrDefault(id));
  (old ? *old : corrections.List(CorrectionKind::kCircularGradient).fCorrections.emplace_back()) =
      std::move(correction);
}

bool SetLocalCorrectionActive(zv_local_corrections& corrections, bool active) {
  zv_local_correction* correction = Find(corrections, kDefaultID);
  // The exchange stores the new state and gives back the old one, so setting the same state again
  // returns false.
  return correction && std::exchange(correction->fActive, active) != active;
}

bool SetLocalCorrectionParam(zv_local_corrections& corrections, int32_t parameter, double percent, std::string_view id,
                             int32_t kind) {
  const auto slot = LocalValue(parameter);
  // Both numbers come from the caller unchecked, so they are tested before they choose a list or a
  // value.
  if (!kStoredLocalValues.Contains(slot) || !kAllCorrectionKinds.Contains(CorrectionKind(kind))) return false;
  // The exposure slider runs to 500.
  const auto value = float(percent / (slot == LocalValue::kExposure2012 ? 500 : 100));
  zv_local_correction* correction = Find(corrections, id, CorrectionKind(kind));
  // Compared after scaling, as it is stored: 250 for exposure and 50 for another value both become
  // 0.5.
  if (!correction || correction->Value(slot) == value || !std::isfinite(value)) return false;
  correction->SetValue(slot, value);
  return true;
}
