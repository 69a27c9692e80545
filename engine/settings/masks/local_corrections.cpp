/*
 * Holds the values that masks apply to a picture, in one list per CorrectionKind, and answers what
 * those lists would change. SetValue writes a correction's slots, with kUnsetLocalValue marking an
 * empty one, and keeps the derived toning vector in step with its hue and saturation. The list
 * queries and the digests rest on IsNeutralFor and IsNeutral. The queries on zv_local_corrections
 * ask each list in turn. Order matters: CombineLocalValue folds corrections one after another, so
 * ActingCorrections and Digest walk the kinds in enum order and each list from its front.
 */
#include "settings/masks/local_corrections.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/errors.h"
#include "foundation/core/scalar.h"
#include "settings/masks/mask.h"
#include "settings/text/enum_names.h"

namespace {

// In the order of LocalValue up to kBlur, so a new stored slot needs its name at the same
// position. kToningX and kToningY have no entry because they are not stored.
constexpr const char* kValueNames[] = {
    "LocalExposure",       "LocalSaturation",   "LocalContrast",       "LocalClarity",
    "LocalSharpness",      "LocalBrightness",   "LocalToningHue",      "LocalToningSaturation",
    "LocalExposure2012",   "LocalContrast2012", "LocalHighlights2012", "LocalShadows2012",
    "LocalWhites2012",     "LocalBlacks2012",   "LocalClarity2012",    "LocalDehaze",
    "LocalLuminanceNoise", "LocalMoire",        "LocalDefringe",       "LocalTemperature",
    "LocalTint",           "LocalBlur",
};

constexpr const char* kListNames[] = {"PaintBasedCorrections", "GradientBasedCorrections",
                                      "CircularGradientBasedCorrections"};

// Turns hue and saturation into a vector whose angle is 0 at hue 48.75. Its length grows faster
// than the saturation: 0.5 gives about 0.518 and 1 gives about 1.168.
std::pair<float, float> ToningVector(float hue, float saturation) {
  constexpr float kLimit = 1.9375f;
  constexpr float kHueOfAxis = 48.75f;
  // The cap keeps the square root's argument positive. Above 1 the last factor takes over and the
  // length grows in proportion, so 2 gives twice the length of 1.
  const float c = std::min(saturation, 1.0f);
  const float length = c * kLimit / std::sqrt(kLimit * kLimit - c * c) * std::max(saturation, 1.0f);
  const auto angle = static_cast<float>(DegreesToRadians(hue - kHueOfAxis));
  return {std::cos(angle) * length, std::sin(angle) * length};
}

bool AnyActing(const zv_local_correction_list& list, auto test) {
  return std::ranges::any_of(list.fCorrections,
                             [&](const zv_local_correction& c) { return !c.IsNeutral() && test(c); });
}

}  // namespace

const char* LocalValueName(LocalValue slot) { return NameOfEnum(kValueNames, slot); }
const char* CorrectionListName(CorrectionKind kind) { return NameOfEnum(kListNames, kind); }

float CombineLocalValue(LocalValue slot, float total, float effectiveValue, float mask) {
  const float share = effectiveValue * mask;
  if (!IsUnionLocalValue(slot)) return total + share;
  // For a total of 0.5, a value of 0.5 under a full mask gives 0.5 * 0.5 + 0.5 = 0.75, where a sum
  // would give 1. Negative values mirror this towards -1. With mixed signs the order counts: 0.5
  // then -0.5 gives -0.25, the reverse gives 0.25.
  return (effectiveValue > 0 ? 1 - share : 1 + share) * total + share;
}

// Delegates first, so that every other slot is unset before SetValue runs.
zv_local_correction::zv_local_correction(zv_mask_ref mask, LocalValue slot, float value) : zv_local_correction() {
  fMasks.push_back(std::move(mask));
  SetValue(slot, value);
}

void zv_local_correction::SetValue(LocalValue slot, float value) {
  using enum LocalValue;
  fValues[slot] = value;
  if (slot != kToningHue && slot != kToningSaturation) return;
  // Runs after the new value is stored, as it reads both slots back. Until both are set the vector
  // stays unset, and unsetting either one unsets it again.
  std::tie(fValues[kToningX], fValues[kToningY]) = IsSet(kToningHue) && IsSet(kToningSaturation)
                                                       ? ToningVector(fValues[kToningHue], fValues[kToningSaturation])
                                                       : std::pair(kUnsetLocalValue, kUnsetLocalValue);
}

bool zv_local_correction::IsNeutral() const {
  for (const LocalValue slot : kStoredLocalValues) {
    if (!IsNeutralFor(slot)) return false;
  }
  return true;
}

bool zv_local_correction::UsesAutoMask() const {
  // Handles may be empty, so each is tested before it is followed.
  return std::ranges::any_of(fMasks, [](const zv_mask_ref& mask) { return mask && mask->UsesAutoMask(); });
}

// Amount, values, id and range mask are carried over unchanged; only the masks are rebuilt. A mask
// that covers nothing once mapped is dropped too.
zv_local_correction zv_local_correction::Transformed(const dng_matrix& matrix) const {
  zv_local_correction result = *this;
  result.fMasks.clear();
  for (const zv_mask_ref& mask : fMasks) {
    std::unique_ptr<zv_mask> mapped = mask ? mask->TransformedClone(matrix) : nullptr;
    if (mapped && !mapped->IsNull()) result.fMasks.push_back(std::move(mapped));
  }
  // Only ever switches off: a correction that was inactive stays so even when its masks survive.
  if (result.fMasks.empty()) result.fActive = false;
  return result;
}

bool zv_local_correction::operator==(const zv_local_correction& other) const {
  // An unset value and a stored 0 compare as different, although both are neutral.
  return fAmount == other.fAmount && fActive == other.fActive && fValues == other.fValues && fMasks == other.fMasks &&
         fRangeMask == other.fRangeMask;
}

bool zv_local_correction_list::UsesValue(LocalValue slot) const {
  // Does not ask for masks, so a correction without any still counts here but not in HasEffect.
  return std::ranges::any_of(fCorrections, [&](const zv_local_correction& c) { return !c.IsNeutralFor(slot); });
}

bool zv_local_correction_list::HasEffect() const {
  return AnyActing(*this, [](const zv_local_correction& c) { return !c.fMasks.empty(); });
}

bool zv_local_correction_list::UsesAutoMask() const {
  return AnyActing(*this, [](const zv_local_correction& c) { return c.UsesAutoMask(); });
}

bool zv_local_correction_list::HasRangeMask() const {
  return AnyActing(*this, [](const zv_local_correction& c) { return !c.fRangeMask.IsNeutral(); });
}

bool zv_local_correction_list::UsesRangeMaskVersion(RangeMaskVersion version) const {
  return AnyActing(*this, [&](const zv_local_correction& c) {
    return !c.fRangeMask.IsNeutral() && c.fRangeMask.fVersion == version;
  });
}

void zv_local_correction_list::AddToDigest(dng_md5_printer& printer, std::optional<LocalValue> slot,
                                           int32_t excludedIndex) const {
  for (int32_t index = 0; const zv_local_correction& correction : fCorrections) {
    // The increment comes before the skip, so later corrections keep their true positions. An
    // index of -1 matches nothing.
    if (index++ == excludedIndex) continue;
    if (slot) {
      // What cannot change this value stays out, so editing it leaves the digest for the slot as
      // it was.
      if (correction.IsNeutralFor(*slot) || correction.fMasks.empty()) continue;
      printer.ProcessValues(correction.EffectiveValue(*slot));
    } else {
      // Without a slot, neutral and inactive corrections are included as well, with their raw
      // values.
      for (const LocalValue each : kStoredLocalValues) printer.ProcessValues(correction.Value(each));
    }
    // The amount is written even though the effective value contains it: 0.8 at amount 0.5 and 0.4
    // at amount 1 therefore digest differently.
    printer.ProcessValues(correction.fAmount, correction.fActive);
    for (const zv_mask_ref& mask : correction.fMasks) mask.AddToDigest(printer);
    printer.Process(correction.fRangeMask.Digest());
  }
}

const zv_local_correction_list& zv_local_corrections::List(CorrectionKind kind) const {
  // The kind becomes an array index, so it is checked first.
  Require(kAllCorrectionKinds.Contains(kind));
  return fLists[static_cast<size_t>(kind)];
}

zv_local_correction_list& zv_local_corrections::List(CorrectionKind kind) {
  // Shares the check of the const overload. Casting const away is allowed because this object is
  // not const here.
  return const_cast<zv_local_correction_list&>(std::as_const(*this).List(kind));
}

void zv_local_corrections::Clear() {
  for (zv_local_correction_list& list : fLists) list.fCorrections.clear();
}

void zv_local_corrections::ResetFlags() {
  for (zv_local_correction_list& list : fLists) list.fSpecified = false;
}

void zv_local_corrections::MergeSpecified(const zv_local_corrections& other) {
  for (const CorrectionKind kind : kAllCorrectionKinds) {
    // Replaces the whole list and its flag rather than appending. A specified list that is empty
    // therefore clears the one here.
    if (other.List(kind).fSpecified) List(kind) = other.List(kind);
  }
}

bool zv_local_corrections::IsEmpty() const {
  // Neutral and inactive corrections count as content.
  return std::ranges::all_of(fLists, [](const auto& list) { return list.fCorrections.empty(); });
}

bool zv_local_corrections::AllListsSpecified() const {
  return std::ranges::all_of(fLists, &zv_local_correction_list::fSpecified);
}

bool zv_local_corrections::HasEffect() const {
  return std::ranges::any_of(fLists, &zv_local_correction_list::HasEffect);
}

bool zv_local_corrections::UsesValue(LocalValue slot) const {
  return std::ranges::any_of(fLists, [&](const auto& list) { return list.UsesValue(slot); });
}

bool zv_local_corrections::UsesAutoMask() const {
  return std::ranges::any_of(fLists, &zv_local_correction_list::UsesAutoMask);
}

bool zv_local_corrections::HasRangeMask() const {
  return std::ranges::any_of(fLists, &zv_local_correction_list::HasRangeMask);
}

bool zv_local_corrections::UsesRangeMaskVersion(RangeMaskVersion version) const {
  return std::ranges::any_of(fLists, [&](const auto& list) { return list.UsesRangeMaskVersion(version); });
}

bool zv_local_corrections::ValueUnsetEverywhere(LocalValue slot) const {
  return std::ranges::all_of(fLists, [&](const auto& list) {
    // A stored 0 counts as set. With no corrections at all the answer is true.
    return std::ranges::none_of(list.fCorrections, [&](const auto& correction) { return correction.IsSet(slot); });
  });
}

// The pointers lead into the lists and hold only until those are changed. Corrections without
// masks are returned too.
std::vector<const zv_local_correction*> zv_local_corrections::ActingCorrections(
    LocalValue slot, const zv_correction_selection& excluded) const {
  std::vector<const zv_local_correction*> acting;
  for (const CorrectionKind kind : kAllCorrectionKinds) {
    for (int32_t index = 0; const zv_local_correction& correction : List(kind).fCorrections) {
      // The increment must stay in the first operand, which is evaluated for each correction;
      // behind the && it would miss some.
      if (index++ != excluded.IndexIn(kind) && !correction.IsNeutralFor(slot)) acting.push_back(&correction);
    }
  }
  return acting;
}

dng_fingerprint zv_local_corrections::Digest(std::optional<LocalValue> slot,
                                             const zv_correction_selection& excluded) const {
  dng_md5_printer printer;
  // Ids and specified flags are not part of the digest.
  for (const CorrectionKind kind : kAllCorrectionKinds) List(kind).AddToDigest(printer, slot, excluded.IndexIn(kind));
  return printer.Result();
}
