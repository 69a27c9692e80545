/*
 * Chooses the lens profile for a picture and keeps automatic choices apart from custom ones. The
 * mode decides which of the two selections is active, and scales, digest and resolved identity are
 * read from that one. Resolve drives the choice: it picks again when the database does not know
 * the profile, then compares an automatic selection with a fresh pick. The database is reached
 * through LensProfileLookups, which must be installed before a setup is resolved or digested.
 */
#include "settings/geometry/lens_profile_setup.h"

#include "foundation/core/errors.h"
#include "settings/geometry/lens_profile_lookups.h"
#include "settings/text/enum_names.h"

namespace {

// Indexed by the enum's value from 0, so the order must follow LensProfileMode; `kUnset`, at -1,
// has no entry.
constexpr const char* kModeNames[] = {"LensDefaults", "Auto", "Custom"};

bool IsAutomatic(LensProfileMode mode) {
  return mode == LensProfileMode::kLensDefaults || mode == LensProfileMode::kAuto;
}

/// The same profile at the same scales, each identity as the database knows it: a stored default names its profile
/// without the digest that the database adds when the setup is written.
bool IsSameChoice(const zv_lens_profile_selection& a, const zv_lens_profile_selection& b) {
  // Copies keep the scales, so the final comparison covers them along with the resolved
  // identities.
  zv_lens_profile_selection known = a, otherKnown = b;
  a.ResolvedID(known.fID);
  b.ResolvedID(otherKnown.fID);
  return known == otherKnown;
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
    // A scale out of range is skipped, not brought to the nearest limit: 250 leaves the present
    // value, it does not become 200. The identity above is taken without a test.
    if (IsValidScale(other.*scale)) this->*scale = other.*scale;
  }
}

bool zv_lens_profile_selection::ResolvedID(zv_lens_profile_id& id) const {
  // Set before the lookup, so that callers which ignore the result still get the selection's own
  // identity when the database has none.
  id = fID;
  zv_lens_profile_id known;
  if (!LensProfileLookups().fLookupProfileId(fID, known)) return false;
  id = known;
  return true;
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
  // An unset mode has no name, so such a setup changes nothing here.
  if (!LensProfileModeName(other.fMode)) return;
  fMode = other.fMode;
  fAutoSelection.AssignClamped(other.fAutoSelection);
  if (fMode == LensProfileMode::kCustom) fCustomSelection.AssignClamped(other.fCustomSelection);
}

bool zv_lens_profile_setup::ResolvedSelection(zv_lens_profile_id& id) const { return ActiveSelection().ResolvedID(id); }

bool zv_lens_profile_setup::PickAuto(const zv_lens_profile_match_key& key) {
  // Mode and selection are set before the lookup that may raise, so a failure leaves the automatic
  // mode with no profile and default scales.
  fMode = LensProfileMode::kAuto;
  fAutoSelection = {};
  try {
    fAutoSelection.fID = LensProfileLookups().fFindBestMatch(key);
    return true;
  } catch (const dng_exception&) {
    return false;
  }
}

bool zv_lens_profile_setup::PickLensDefaults(const zv_lens_profile_match_key& key, bool allowAuto, bool& found,
                                             bool& changed) {
  found = changed = false;
  fMode = LensProfileMode::kLensDefaults;
  try {
    const zv_lens_profile_lookups& lookups = LensProfileLookups();
    zv_lens_profile_selection stored;
    if (lookups.fFindLensDefault(key, stored)) {
      found = true;
      // Compared before an unusable profile is cleared below, so `changed` is about the stored
      // choice itself.
      if (stored != fAutoSelection) {
        changed = true;
        fAutoSelection = stored;
      }
      // A stored profile that is gone, or serves other pictures, leaves its scales.
      if (!lookups.fIsUsable(fAutoSelection.fID, key)) fAutoSelection.ClearIdentity();
    } else if (allowAuto) {
      // `found` and `changed` stay false for an automatic choice. Without a stored choice and
      // without `allowAuto`, the previous selection stays and the result is still true.
      fAutoSelection = {};
      fAutoSelection.fID = lookups.fFindBestMatch(key);
    }
    return true;
  } catch (const dng_exception&) {
    return false;
  }
}

void zv_lens_profile_setup::Resolve(const zv_negative* negative, bool enabled) {
  if (!negative || !enabled) return;
  const zv_lens_profile_lookups& lookups = LensProfileLookups();
  // Outside the handlers of the two pick methods, so what this raises for a picture without EXIF
  // reaches the caller.
  const auto key = lookups.fMatchKey(*negative);
  // The mode is captured by value because the `fresh` setup below starts in its own default mode
  // and must be picked by this one's. In the custom and unset modes nothing is picked.
  const auto pick = [&, mode = fMode](zv_lens_profile_setup& setup) {
    bool found = false, changed = false;
    if (mode == LensProfileMode::kLensDefaults) setup.PickLensDefaults(*key, /*allowAuto=*/true, found, changed);
    if (mode == LensProfileMode::kAuto) setup.PickAuto(*key);
  };
  zv_lens_profile_id known;
  if (!lookups.fLookupProfileId(ActiveSelection().fID, known)) pick(*this);

  // What a fresh choice would not give, in profile or scales, was chosen by hand.
  if (ActiveSelection().fID.fName.IsEmpty() || !IsAutomatic(fMode)) return;
  zv_lens_profile_setup fresh;
  pick(fresh);
  // If a fresh pick gives the same profile at distortion scale 100 and this setup holds 80, it
  // turns custom and keeps the 80. Later automatic picks then do not overwrite it.
  if (!IsSameChoice(fresh.fAutoSelection, fAutoSelection)) SetCustom(fAutoSelection);
}

void zv_lens_profile_setup::AddToDigest(dng_md5_printer& printer) const {
  zv_lens_profile_id id;
  ResolvedSelection(id);
  printer.ProcessValues(fMode);
  printer.Process(id.fName.View());
  printer.Process(id.fFileName.View());
  if (id.fDigest.IsValid()) printer.Process(id.fDigest);
  printer.ProcessValues(DistortionScale(), ChromaticAberrationScale(), VignettingScale());
}

bool zv_lens_profile_setup::operator==(const zv_lens_profile_setup& other) const {
  // Outside the custom mode the active selection is the automatic one, so the last test adds
  // nothing there. In the custom mode the automatic selections must still match, although the
  // digest leaves them out.
  return fMode == other.fMode && fAutoSelection == other.fAutoSelection && ActiveSelection() == other.ActiveSelection();
}

dng_fingerprint DigestFromHex(std::string_view text) {
  if (text.size() != 2 * sizeof(dng_fingerprint::data)) return {};
  return dng_fingerprint::FromUtf8HexString(text).value_or(dng_fingerprint());
}
