#pragma once

// What only the lens-profile database and the store of per-lens defaults know: which profiles are installed, which
// one suits a picture, and what the user chose for a lens. geometry/ fills the table in when the engine starts, so
// that a lens-profile setup may resolve itself for a picture without calling upward.

#include <memory>

class zv_negative;
struct zv_lens_profile_id;
struct zv_lens_profile_match_key;
struct zv_lens_profile_selection;

struct zv_lens_profile_lookups {
  /// The database's identity of the same profile; false, leaving `found`, when it has none.
  bool (*fLookupProfileId)(const zv_lens_profile_id& id, zv_lens_profile_id& found) = nullptr;
  /// What finds the picture's profile; raises when the picture has no EXIF record.
  std::shared_ptr<const zv_lens_profile_match_key> (*fMatchKey)(const zv_negative& negative) = nullptr;
  /// The profile that suits the picture best; the empty identity for none.
  zv_lens_profile_id (*fFindBestMatch)(const zv_lens_profile_match_key& key) = nullptr;
  /// The profile and scales stored for the picture's camera and lens.
  bool (*fFindLensDefault)(const zv_lens_profile_match_key& key, zv_lens_profile_selection& selection) = nullptr;
  /// The database has the profile, and it was measured on pictures of the key's kind, raw or rendered.
  bool (*fIsUsable)(const zv_lens_profile_id& id, const zv_lens_profile_match_key& key) = nullptr;
};

/// Once, before the first setup is resolved, digested or written; every entry must be filled in.
void InstallLensProfileLookups(const zv_lens_profile_lookups& lookups);

/// Raises kErrorProgram before InstallLensProfileLookups.
const zv_lens_profile_lookups& LensProfileLookups();
