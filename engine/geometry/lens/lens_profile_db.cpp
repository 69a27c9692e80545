/*
 * Indexes a set of lens profile files and picks the one that best fits a shot. ReadKeys turns each
 * file into a flat record of text columns, and ParseLensProfileIndexRecord turns such a record
 * back into typed values, so matching works from records rather than whole profiles. FindBestMatch
 * scores the parsed records and returns an id; FindIndex turns an id into a position, and
 * GetProfile loads the full profile there. The arrays fIds and fParsed run parallel to Entries()
 * and are filled on demand. Refresh gives them their size, so GetIndexEntry and ProfileId yield
 * nothing before it has run.
 */
#include "geometry/lens/lens_profile_db.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/errors.h"
#include "foundation/host/config.h"
#include "foundation/streams/stream.h"
#include "foundation/text/ascii.h"
#include "foundation/text/numbers.h"
#include "geometry/lens/lens_profile_file.h"
#include "geometry/lens/match_key.h"
#include "metadata/xmp/xmp.h"
#include "settings/lists/data_folders.h"

namespace {

using Keys = zv_file_system_db_cache_base::Keys;

constexpr uint32_t kLoadedProfiles = 201;
// The largest count of alternate names that a record may claim; the columns themselves are all that bounds it.
constexpr uint32_t kMaxAlternates = 4096;

dng_string RealText(double value) { return dng_string(FormatFixed(value, 6, {.trimZeros = true})); }
dng_string BoolText(bool value) { return value ? "True" : "False"; }

// A missing column reads as an empty string, so older or damaged records parse without raising.
// Where absence must differ from an empty value, ask Has first.
dng_string Get(const Keys& keys, std::string_view key) {
  const auto found = keys.find(dng_string(key));
  return found != keys.end() ? found->second : dng_string();
}
bool Has(const Keys& keys, std::string_view key) { return keys.contains(dng_string(key)); }

// The fallback serves only a missing column. A column that is present but holds some other text,
// even an empty one, reads as false.
bool GetBool(const Keys& keys, std::string_view key, bool fallback) {
  return Has(keys, key) ? Get(keys, key).Matches("true") : fallback;
}

// Sizes are written by RealText, hence the parse as a real number. Adding 0.5 rounds to the
// nearest whole: 3999.9 becomes 4000.4 and then 4000. A missing column gives 0.5 and so 0, which
// means not given. The range test comes before the cast because converting a double outside the
// range of uint32_t is undefined; NaN fails the test too.
uint32_t GetSize(const Keys& keys, std::string_view key) {
  const double value = LeadingNumber<double>(Get(keys, key).View()).value_or(0) + 0.5;
  return value > 0 && value < 4294967295.0 ? uint32_t(value) : 0;
}

// Appends to the list without clearing it. Items are read from numbered columns starting at 0, and
// a gap in the numbering adds an empty string. Such an item cannot match later, since
// ScoreLensProfile compares alternates only with a name or ID that is not empty.
void GetAlternates(const Keys& keys, std::string_view countKey, std::string_view itemKey,
                   std::vector<dng_string>& items) {
  const uint32_t claimed = LeadingNumber<uint32_t>(Get(keys, countKey).View()).value_or(0);
  // A damaged count can claim far more columns than there are.
  const uint32_t count = std::min<uint32_t>({claimed, kMaxAlternates, uint32_t(keys.size())});
  // With 40 columns in the record, a claimed count of 4000000000 runs this loop 40 times. An
  // honest count below the cap is not cut short, because each item has a column of its own among
  // those counted.
  for (uint32_t i = 0; i < count; ++i) items.push_back(Get(keys, std::string(itemKey) + FormatInteger(i)));
}

}  // namespace

// The column names are a contract with ParseLensProfileIndexRecord, and FindIndex also reads two
// of them directly. Renaming one here alone makes its value silently fall back to a default on
// reading. Columns already in the map under other names are left alone.
void WriteLensProfileIndexRecord(const zv_lens_profile_info& info, const dng_string& fileName,
                                 const dng_fingerprint& digest, Keys& keys) {
  const auto put = [&](std::string_view key, const dng_string& value) { keys[dng_string(key)] = value; };
  put("file_name", fileName);
  put("author", info.fAuthor);
  put("exif_make", info.fMake);
  put("exif_model", info.fModel);
  put("unique_model", info.fUniqueCameraModel);
  put("is_raw", BoolText(info.fTessiveProfile));
  put("crop_factor", RealText(info.fSensorFormatFactor));
  put("lens_id", info.fLens.fLensID);
  put("lens_name", info.fLens.fLensName);
  put("lens_info", dng_string(info.fLens.FormatLensInfo()));
  put("camera_pretty_name", info.fCameraPrettyName);
  put("lens_pretty_name", info.fLensPrettyName);
  // The display name is stored, not fProfileName, so after parsing fProfileName holds the display
  // name. FindIndex relies on this when it compares the column with the name in an id.
  put("profile_name", info.DisplayName());
  put("image_width", RealText(info.fImageWidth));
  put("image_length", RealText(info.fImageLength));
  put("auto_scale", BoolText(info.fAutoScale));
  put("metadata_distort", BoolText(info.fPreferMetadataDistort));
  put("nn_distort", BoolText(info.fPreferNearestNeighborDistort));
  put("file_digest", digest.IsValid() ? dng_string(digest.ToUtf8HexString()) : dng_string());
  put("alt_lens_id_count", dng_string(FormatInteger(info.fLens.fAlternateLensIDs.size())));
  put("alt_lens_name_count", dng_string(FormatInteger(info.fLens.fAlternateLensNames.size())));
  // Two alternates give "alt_lens_id0" and "alt_lens_id1" beside a count of 2. GetAlternates
  // builds the same names, so numbering must stay contiguous from 0.
  for (size_t i = 0; i < info.fLens.fAlternateLensIDs.size(); ++i) {
    put("alt_lens_id" + FormatInteger(int64_t(i)), info.fLens.fAlternateLensIDs[i]);
  }
  for (size_t i = 0; i < info.fLens.fAlternateLensNames.size(); ++i) {
    put("alt_lens_name" + FormatInteger(int64_t(i)), info.fLens.fAlternateLensNames[i]);
  }
}

// Only an empty file name makes the entry invalid; other missing columns take defaults. The
// version and model kind are not part of the record, so they keep the defaults of the struct
// whatever the profile holds.
zv_lens_profile_index_entry ParseLensProfileIndexRecord(const Keys& keys) {
  zv_lens_profile_index_entry entry;
  entry.fFileName = Get(keys, "file_name");
  if (entry.fFileName.IsEmpty()) return entry;
  zv_lens_profile_info& info = entry.fInfo;
  info.fAuthor = Get(keys, "author");
  info.fMake = Get(keys, "exif_make");
  info.fModel = Get(keys, "exif_model");
  info.fUniqueCameraModel = Get(keys, "unique_model");
  info.fTessiveProfile = GetBool(keys, "is_raw", true);
  info.fSensorFormatFactor = LeadingNumber<double>(Get(keys, "crop_factor").View()).value_or(0);
  info.fLens.fLensID = Get(keys, "lens_id");
  info.fLens.fLensName = Get(keys, "lens_name");
  // The result can be ignored: text that does not parse leaves the zero denominators in place, and
  // the lens then counts as having no focal range.
  info.fLens.ParseLensInfo(Get(keys, "lens_info").View());
  info.fCameraPrettyName = Get(keys, "camera_pretty_name");
  info.fLensPrettyName = Get(keys, "lens_pretty_name");
  info.fProfileName = Get(keys, "profile_name");
  info.fImageWidth = GetSize(keys, "image_width");
  info.fImageLength = GetSize(keys, "image_length");
  info.fAutoScale = GetBool(keys, "auto_scale", true);
  info.fPreferMetadataDistort = GetBool(keys, "metadata_distort", false);
  info.fPreferNearestNeighborDistort = GetBool(keys, "nn_distort", false);
  entry.fFileDigest = dng_xmp::DecodeFingerprint(Get(keys, "file_digest").View());
  GetAlternates(keys, "alt_lens_id_count", "alt_lens_id", info.fLens.fAlternateLensIDs);
  GetAlternates(keys, "alt_lens_name_count", "alt_lens_name", info.fLens.fAlternateLensNames);
  entry.fValid = true;
  return entry;
}

zv_lens_profile_db::zv_lens_profile_db()
    : zv_file_system_db_cache({.extension = ".lcp", .recursive = true, .loadedLimit = kLoadedProfiles}) {
  AddStandardSearchFolders(*this, EngineData::kLensProfiles, /*shared=*/true);
  const auto shared = GetEngineDataFolder(EngineData::kLensProfiles, DataOwner::kMachine, IfMissing::kRaise);
  if (shared) {
    const auto version = shared->FindSubdirectory("1.0");
    const auto thirdParty = version ? version->FindSubdirectory("ThirdParty") : std::nullopt;
    if (thirdParty) AddSearchDirectory(*thirdParty, "ThirdParty-FolderPlaceHolder/");
  }
  // The installed folder, or else the shared one, may come with an index that spares opening its profiles. The user's
  // own folder, where the shared one is the same, keeps the index that the catalogue writes.
  const auto installed =
      EngineConfigOrDefaults().fUseBundleFolders ? GetAppBundleFolder(EngineData::kLensProfiles) : std::nullopt;
  // The installed folder wins over the shared one, but it is considered only when the
  // configuration uses bundle folders.
  const auto prebuilt = installed ? installed : shared;
  const auto user = GetEngineDataFolder(EngineData::kLensProfiles, DataOwner::kUser, IfMissing::kRaise);
  if (prebuilt && prebuilt != user) SetUserDirectory(*prebuilt, "LensProfiles");
}

// Raises for names starting with "~" and for files that are not profiles. The quick header reader
// is tried first, and the stream is parsed only when that fails. The record is written last, so a
// file that fails leaves the keys untouched.
void zv_lens_profile_db::ReadKeys(const zv_file& file, Keys& keys) {
  RequireFormat(!file.Name().StartsWith("~"));
  zv_lens_profile_info info;
  const auto stream = file.Open();
  if (!ReadLensProfileHeader(file.Path().View(), info) && !ReadLensProfileInfoFromStream(info, *stream)) {
    ThrowBadFormat("Not a lens profile.");
  }
  WriteLensProfileIndexRecord(info, file.Name(), ComputeLensProfileTextDigest(*stream), keys);
}

// Returns true for a folder to leave out. A "1.0" folder is kept only directly beneath the user's
// own folder; deeper down, or when there is no user folder, it is left out.
bool zv_lens_profile_db::SkipFolder(const zv_directory& parent, const dng_string& name) {
  if (name.StartsWith("~")) return true;
  // The shared "1.0" folder is a search folder of its own.
  const auto user = GetEngineDataFolder(EngineData::kLensProfiles, DataOwner::kUser, IfMissing::kRaise);
  return name.Matches("1.0") && !(user && parent == *user);
}

std::unique_ptr<zv_lens_profile> zv_lens_profile_db::LoadItem(const zv_file& file) {
  const auto stream = file.Open();
  auto profile = std::make_unique<zv_lens_profile>();
  RequireFormat(profile->Read(*stream, file.Name()), "Not a lens profile.");
  // Elsewhere an empty name marks an id as not yet known, and FindIndex refuses it, so a profile
  // without one could not be found again.
  RequireFormat(profile->Identity().fName.NotEmpty(), "A lens profile without a name.");
  return profile;
}

// Both arrays are emptied as well as resized, because a position may stand for another file after
// a change.
void zv_lens_profile_db::ResizeCaches() {
  fIds.assign(Count(), {});
  fParsed.assign(Count(), {});
}

// Failures do not reach the caller: the result is then false. The size check still runs, so the
// arrays match Count() even after a failed pass or when nothing was reported as changed.
bool zv_lens_profile_db::Refresh() {
  bool changed = false;
  try {
    changed = zv_file_system_db_cache_base::Refresh(fFirstRefresh);
  } catch (...) {
  }
  fFirstRefresh = false;
  if (changed || fIds.size() != Count()) ResizeCaches();
  return changed;
}

// Parses a record on first use and keeps the result for later calls. On false the caller's entry
// is untouched. Both bounds are needed, since fParsed has the size of the last Refresh.
bool zv_lens_profile_db::GetIndexEntry(size_t position, zv_lens_profile_index_entry& entry) {
  if (position >= fParsed.size() || position >= Count()) return false;
  if (!fParsed[position].fValid) {
    zv_lens_profile_index_entry parsed = ParseLensProfileIndexRecord(Entries()[position].keys);
    if (!parsed.fValid) return false;
    fParsed[position] = std::move(parsed);
  }
  entry = fParsed[position];
  return true;
}

// An empty name in fIds means not worked out yet. The id is built from the index record, without
// opening the profile; an unusable record gives an empty id.
zv_lens_profile_id zv_lens_profile_db::ProfileId(size_t position) {
  if (position >= Count() || fIds.size() != Count()) return {};
  if (fIds[position].fName.IsEmpty()) {
    zv_lens_profile_index_entry entry;
    if (GetIndexEntry(position, entry) && entry.fInfo.DisplayName().NotEmpty()) {
      fIds[position] = {entry.fInfo.DisplayName(), entry.fFileName, entry.fFileDigest};
    }
  }
  return fIds[position];
}

// The comparison is strict, so among equal times the earliest in the list wins. An empty list
// raises.
size_t zv_lens_profile_db::GetIndexWithHighestModTime(const std::vector<size_t>& positions) const {
  Require(!positions.empty(), "Empty index list in GetIndexWithHighestModTime.");
  size_t best = positions.front();
  for (const size_t position : positions) {
    if (Entries()[position].modificationTime > Entries()[best].modificationTime) best = position;
  }
  return best;
}

// Returns -1 when nothing fits or something raises. An exact match with an id already cached ends
// the search at once. Otherwise the candidates are gathered by display name and by file name, and
// narrowed in the steps below.
int32_t zv_lens_profile_db::FindIndex(const zv_lens_profile_id& id) {
  if (id.fName.IsEmpty()) return -1;
  try {
    std::vector<size_t> byName, byFile, byBoth;
    for (size_t i = 0; i < Count(); ++i) {
      if (i < fIds.size() && fIds[i] == id) return int32_t(i);
      const Keys& keys = Entries()[i].keys;
      const bool name = Get(keys, "profile_name") == id.fName, file = Get(keys, "file_name") == id.fFileName;
      if (name) byName.push_back(i);
      if (file) byFile.push_back(i);
      if (name && file) byBoth.push_back(i);
    }
    // The digest decides first, so a profile whose file was renamed is still found through its
    // display name, and one whose display name changed through its file name. Only candidates from
    // the two lists have their ids worked out here.
    if (id.fDigest.IsValid()) {
      for (const std::vector<size_t>* list : {&byFile, &byName}) {
        std::vector<size_t> sameDigest;
        for (const size_t i : *list) {
          if (ProfileId(i).fDigest == id.fDigest) sameDigest.push_back(i);
        }
        if (!sameDigest.empty()) return int32_t(GetIndexWithHighestModTime(sameDigest));
      }
    }
    // Without a digest match, the profile may have been edited: both names agreeing beats the file
    // name alone, which beats the display name alone. The newest file wins within a list.
    for (const std::vector<size_t>* list : {&byBoth, &byFile, &byName}) {
      if (!list->empty()) return int32_t(GetIndexWithHighestModTime(*list));
    }
  } catch (...) {
  }
  return -1;
}

std::unique_ptr<zv_lens_profile> zv_lens_profile_db::GetProfile(size_t position) {
  if (position >= Count()) return nullptr;
  try {
    auto profile = GetEntry(position);
    // The loaded profile's own identity replaces the one taken from the index, which may be out of
    // date.
    if (profile && position < fIds.size()) fIds[position] = profile->Identity();
    return profile;
  } catch (...) {
    return nullptr;
  }
}

bool zv_lens_profile_db::GetProfileInfo(size_t position, zv_lens_profile_info& info) {
  try {
    zv_lens_profile_index_entry entry;
    if (!GetIndexEntry(position, entry)) return false;
    info = entry.fInfo;
    return true;
  } catch (...) {
    return false;
  }
}

// Scores each readable entry and returns the id of the highest, or an empty id.
zv_lens_profile_id zv_lens_profile_db::FindBestMatch(const zv_lens_profile_match_key& key) {
  try {
    int32_t best = -1;
    int64_t bestPosition = -1;
    const bool anyLens = key.fLens.fLensID.NotEmpty() || key.fLens.fLensName.NotEmpty() || key.fLens.HasFocalRange();
    const size_t count = Count();
    for (size_t position = 0; position < count; ++position) {
      zv_lens_profile_index_entry entry;
      if (!GetIndexEntry(position, entry)) continue;
      const int32_t score = ScoreLensProfile(key, entry.fInfo);
      // A score of -1 is a rejection. A shot that tells nothing of its lens needs at least one
      // point. Because a later entry must score strictly higher, the first of equals is kept, and
      // the order of entries matters.
      if (score >= (anyLens ? 0 : 1) && score > best) {
        best = score;
        bestPosition = int64_t(position);
      }
    }
    return bestPosition >= 0 ? ProfileId(size_t(bestPosition)) : zv_lens_profile_id();
  } catch (const dng_exception&) {
    return {};
  }
}

namespace {

bool SameIgnoringCase(const dng_string& a, const dng_string& b) { return MatchesCString(a.View(), b.View()); }

/// A name such as "Lens@2": the entry's lens name, then "@" and a positive number written plainly.
bool IsNumberedSuffix(std::string_view rest) {
  if (rest.size() < 2 || rest.front() != '@') return false;
  rest.remove_prefix(1);
  const auto number = ParseNumber<int32_t>(rest);
  // Writing the number back and comparing rejects other spellings: "@2" passes, "@02" does not.
  return number && *number > 0 && FormatInteger(*number) == rest;
}

}  // namespace

// Returns -1 to reject, else points to compare between entries. A name hit gives 100, while all
// the other points together reach 31 at most (10 for the lens data, 10 for the ID, 11 for the
// rest), so an accepted name hit outranks any entry without one. Most rejections come after the
// hits are known.
int32_t ScoreLensProfile(const zv_lens_profile_match_key& key, const zv_lens_profile_info& entry) {
  const zv_lens_info& lens = key.fLens;
  const bool hasId = lens.fLensID.NotEmpty(), hasName = lens.fLensName.NotEmpty();
  const bool descriptive = hasName && lens.HasDescriptiveLensName();
  const bool hasRange = lens.HasFocalRange(), anyLens = hasId || hasName || hasRange;

  if (entry.fTessiveProfile != key.fIsRaw) return -1;
  int32_t score = 0;
  bool nameHit = false, infoHit = false, idHit = false;
  const auto namesMatch = [&] {
    if (SameIgnoringCase(lens.fLensName, entry.fLens.fLensName)) return true;
    return std::any_of(entry.fLens.fAlternateLensNames.begin(), entry.fLens.fAlternateLensNames.end(),
                       [&](const dng_string& name) { return SameIgnoringCase(lens.fLensName, name); });
  };
  // A lens of that maker may give its name with a numbered suffix: "Lens@2".
  const bool numberedName = key.fExifMake.Matches("Hasselblad") && entry.fMake.Matches("Hasselblad") &&
                            entry.HasNoImageSize() && entry.fLens.fLensName.NotEmpty() &&
                            lens.fLensName.StartsWith(entry.fLens.fLensName.View()) &&
                            IsNumberedSuffix(lens.fLensName.View().substr(entry.fLens.fLensName.View().size()));
  // For the numbered form, a shot's "Lens@2" meets an entry named "Lens": the prefix test passes
  // first, which keeps the substr in range, and "@2" remains as the suffix.
  if ((hasName && namesMatch()) || numberedName) {
    score = 100;
    nameHit = true;
  }
  if (hasRange && lens.SameLensInfo(entry.fLens)) {
    score += 10;
    infoHit = true;
  }
  const auto idsMatch = [&] {
    if (lens.fLensID == entry.fLens.fLensID) return true;
    return std::any_of(entry.fLens.fAlternateLensIDs.begin(), entry.fLens.fAlternateLensIDs.end(),
                       [&](const dng_string& id) { return lens.fLensID == id; });
  };
  // These entries carry no lens ID, which would fail the ID rule below. Name and lens data
  // agreeing stand in for it, but earn no extra points.
  if (lens.fLensName.StartsWith("TAMRON") && entry.fLens.fLensID.IsEmpty() && hasId && nameHit && infoHit) {
    idHit = true;
  } else if (hasId && idsMatch()) {
    score += 10;
    idHit = true;
  }

  const bool sameCamera =
      (SameIgnoringCase(key.fExifMake, entry.fMake) && SameIgnoringCase(key.fExifModel, entry.fModel)) ||
      (key.fIsRaw && key.fCameraModelName.NotEmpty() && entry.fUniqueCameraModel.NotEmpty() &&
       key.fCameraModelName == entry.fUniqueCameraModel);
  if (anyLens) {
    // Whatever the shot states firmly must be confirmed: a given ID or a descriptive name that the
    // entry does not share rules it out, even if other parts agree.
    if (score == 0 || (hasId && !idHit) || (descriptive && !nameHit)) return -1;
    // A focal range that disagrees is forgiven only when a descriptive name matched and the entry
    // states no range of its own.
    if (hasRange && !infoHit) {
      if (!(descriptive && nameHit) || entry.fLens.HasFocalRange()) return -1;
    } else if (!((descriptive && nameHit) || (idHit && infoHit))) {
      if (!sameCamera || !(idHit || infoHit)) return -1;
    }
  }
  if (key.fExifMake.StartsWith(entry.LensMaker().View())) score += 1;
  if (key.fExifMake == entry.fMake) score += 3;
  if (key.fExifModel == entry.fModel) score += 1;
  if (key.fCameraModelName == entry.fUniqueCameraModel) score += 1;
  // With no lens known, only an entry for the same camera that names no lens either can stand; the
  // points gathered so far are dropped otherwise.
  if (!anyLens) {
    if (key.fIsRaw && key.fCameraModelName.NotEmpty() && entry.fUniqueCameraModel.NotEmpty() &&
        key.fCameraModelName != entry.fUniqueCameraModel) {
      return -1;
    }
    if (!SameIgnoringCase(key.fExifMake, entry.fMake) || !SameIgnoringCase(key.fExifModel, entry.fModel) ||
        entry.fLens.fLensID.NotEmpty() || entry.fLens.fLensName.NotEmpty() || entry.fLens.HasFocalRange()) {
      return -1;
    }
  }
  if (hasRange && lens.SameFocalRange(entry.fLens)) score += 1;
  // A larger crop factor means a smaller frame, so the point goes to profiles measured on a frame
  // about as large as the shot's or larger. For an entry of 1.5 the limit is 1.44: a shot at 1.6
  // earns it, one at 1.0 does not. Zero means not given and earns nothing.
  if (key.fSensorFormatFactor > 0 && entry.fSensorFormatFactor > 0 &&
      key.fSensorFormatFactor > 0.96 * entry.fSensorFormatFactor) {
    score += 1;
  }
  if (entry.HasNoImageSize()) score += 2;
  // One point is enough to put this entry ahead of an otherwise equal one, whatever their order.
  if (entry.fProfileName.EndsWith(" v2")) score += 1;
  return score;
}
