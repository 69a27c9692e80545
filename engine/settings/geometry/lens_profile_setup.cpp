#include "settings/geometry/lens_profile_setup.h"

#include "settings/text/enum_names.h"

namespace {

constexpr const char* kModeNames[] = {"LensDefaults", "Auto", "Custom"};

bool IsAutomatic(LensProfileMode mode) {
  return mode == LensProfileMode::kLensDefaults || mode == LensProfileMode::kAuto;
}

}  // namespace

const char* LensProfileModeName(LensProfileMode mode) { return NameOfEnum(kModeNames, mode); }

std::optional<LensProfileMode> LensProfileModeFromName(std::string_view name) {
  return EnumFromName<LensProfileMode>(kModeNames, name, /*caseSensitive=*/false);
}

void zv_lens_profile_selection::AssignClamped(const zv_lens_profile_selection& other) {
  using Selection = zv_lens_profile_selection;
  fID = other.fID;
  for (const auto scale :
       {&Selection::fDistortionScale, &Selection::fChromaticAberrationScale, &Selection::fVignettingScale}) {
    if (IsValidScale(other.*scale)) this->*scale = other.*scale;
  }
}

void zv_lens_profile_setup::Reset() { *this = {LensProfileMode::kUnset, {}, {}}; }

void zv_lens_profile_setup::ResetAutoSelection() {
  if (IsAutomatic(fMode)) fAutoSelection = {};
}

void zv_lens_profile_setup::SetCustom(const zv_lens_profile_selection& selection) {
  fMode = LensProfileMode::kCustom;
  fCustomSelection = selection;
}

void zv_lens_profile_setup::AssignClamped(const zv_lens_profile_setup& other) {
  if (!LensProfileModeName(other.fMode)) return;
  fMode = other.fMode;
  fAutoSelection.AssignClamped(other.fAutoSelection);
  if (fMode == LensProfileMode::kCustom) fCustomSelection.AssignClamped(other.fCustomSelection);
}

void zv_lens_profile_setup::Resolve(bool enabled) {
  // The stored profile is unknown and no other matches; one that was chosen by hand stays on record.
  if (enabled) ResetAutoSelection();
}

void zv_lens_profile_setup::AddToDigest(dng_md5_printer& printer) const {
  const zv_lens_profile_id& id = ActiveSelection().fID;
  printer.ProcessValues(fMode);
  printer.Process(id.fName.View());
  printer.Process(id.fFileName.View());
  if (id.fDigest.IsValid()) printer.Process(id.fDigest);
  printer.ProcessValues(DistortionScale(), ChromaticAberrationScale(), VignettingScale());
}

bool zv_lens_profile_setup::operator==(const zv_lens_profile_setup& other) const {
  return fMode == other.fMode && fAutoSelection == other.fAutoSelection && ActiveSelection() == other.ActiveSelection();
}

dng_fingerprint DigestFromHex(std::string_view text) {
  if (text.size() != 2 * sizeof(dng_fingerprint::data)) return {};
  return dng_fingerprint::FromUtf8HexString(text).value_or(dng_fingerprint());
}
