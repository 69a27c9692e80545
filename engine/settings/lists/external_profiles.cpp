/*
 * Offers a negative the camera profiles that suit it, from .DCP files on disk and from bzip2
 * streams in memory. The file list is indexed by camera model, so only files for the negative's
 * model are parsed in full, and AddIfValid then checks either kind against the number of colour
 * channels. One mutex guards the shared list and the store of decompressed profiles. Errors are
 * caught for each profile separately, so a bad one does not stop those after it.
 */
#include "settings/lists/external_profiles.h"

#include <bzlib.h>

#include <map>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/core/safe_arithmetic.h"
#include "foundation/host/config.h"
#include "foundation/platform/folder_index.h"
#include "foundation/streams/stream.h"
#include "negative/negative.h"
#include "negative/profiles/camera_profile.h"
#include "negative/profiles/camera_profile_info.h"
#include "settings/lists/data_folders.h"
#include "settings/styles/style.h"

namespace {

/// Guards the list and the decompressed profiles.
std::mutex gMutex;

// Applied to the stored model and to the one asked for, which makes the lookup ignore case.
dng_string InUpperCase(dng_string text) {
  text.SetUppercase();
  return text;
}

class zv_external_profile_list final : public zv_file_system_db_cache<dng_camera_profile> {
 public:
  // fOwnFolder has to be set before the body runs, because the refresh there can reach SkipFolder,
  // which compares against it.
  zv_external_profile_list()
      : zv_file_system_db_cache({.extension = ".DCP", .recursive = true, .loadedLimit = 200, .nameList = false}),
        fOwnFolder(GetEngineDataFolder(EngineData::kCameraProfiles, DataOwner::kUser, IfMissing::kCreate)) {
    AddStandardSearchFolders(*this, EngineData::kCameraProfiles, EngineConfigOrDefaults().fUseSharedProfiles);
    // The installed folder, or else the machine's, may come with an index that spares opening its files.
    if (!SearchFolders().empty() && SearchFolders().back().directory != fOwnFolder) {
      SetUserDirectory(SearchFolders().back().directory, "CameraProfiles");
    }
    Refresh(/*reload=*/true);
  }

  // The results are positions in Entries(), good only until the list changes. AddProfileFiles
  // therefore holds gMutex from this call until the last entry is used.
  std::vector<size_t> EntriesForModel(const dng_string& model) const {
    const auto found = fEntriesByModel.find(InUpperCase(model));
    return found != fEntriesByModel.end() ? found->second : std::vector<size_t>();
  }

 private:
  static constexpr char kModelKey[] = "model_restriction";

  void ReadKeys(const zv_file& file, Keys& keys) override {
    ErrorCodeOf([&] {
      dng_camera_profile_info info;
      // A file that fails here gets no model key, so no negative is offered it.
      if (info.ParseExtended(*file.Open())) keys[kModelKey] = info.fUniqueCameraModel;
    });
  }

  std::unique_ptr<dng_camera_profile> LoadItem(const zv_file& file) override {
    auto profile = std::make_unique<dng_camera_profile>();
    if (!profile->ParseExtended(*file.Open(zv_file::Access::kRead, dng_stream::kBigBufferSize))) return nullptr;
    profile->SetWasReadFromDisk();
    profile->CalculateFingerprint();
    return profile;
  }

  /// Outside the user's folder these two are large, and known from the prepared index.
  bool SkipFolder(const zv_directory& parent, const dng_string& name) override {
    // Without a user folder, fOwnFolder is empty and differs from every parent, so both names are
    // skipped wherever they turn up.
    return parent != fOwnFolder && (name.Matches(kStandardProfileBase) || name.Matches("Camera"));
  }

  void ListChanged() override {
    // Old positions mean nothing once the entries have changed, so the map is built anew.
    fEntriesByModel.clear();
    for (size_t index = 0; index < Entries().size(); ++index) {
      const Keys& keys = Entries()[index].keys;
      if (keys.contains(kModelKey)) fEntriesByModel[InUpperCase(keys.at(kModelKey))].push_back(index);
    }
  }

  const std::optional<zv_directory> fOwnFolder;
  std::map<dng_string, std::vector<size_t>> fEntriesByModel;
};

std::optional<dng_camera_profile> Decompress(std::span<const uint8_t> data) {
  constexpr uint32_t kLargestProfile = 300000;
  const auto block = DefaultAllocator().Allocate(kLargestProfile);
  // On entry this is the room in the block, on return the length written. A profile of 80000 bytes
  // leaves 80000 here, and the stream below ends there instead of at 300000. One that needs more
  // than 300000 bytes makes the call fail, and counts as damaged.
  unsigned size = kLargestProfile;
  // The library's interface predates const; it does not write to the source.
  char* source = const_cast<char*>(reinterpret_cast<const char*>(data.data()));
  if (BZ2_bzBuffToBuffDecompress(block->Buffer<char>(), &size, source, SafeCast<uint32_t>(data.size()), 0, 0) !=
      BZ_OK) {
    return std::nullopt;
  }
  dng_stream stream(block->Buffer(), size);
  dng_camera_profile profile;
  return profile.ParseExtended(stream) ? std::optional(profile) : std::nullopt;
}

void AddIfValid(std::unique_ptr<dng_camera_profile> profile, dng_negative& negative) {
  // LoadItem returns null for a file that does not parse. The negative takes ownership of a valid
  // profile; any other is destroyed here.
  if (profile && profile->IsValid(negative.ColorChannels())) negative.AddProfile(std::move(profile));
}

void AddProfileFiles(dng_negative& negative) {
  // The lock must end with this function: AddCompressedProfileToNegative takes the same mutex,
  // which is not recursive, so holding it over both would deadlock.
  const std::lock_guard lock(gMutex);
  const auto list = SharedFolderList<zv_external_profile_list>();
  for (const size_t entry : list->EntriesForModel(negative.ModelName())) {
    ErrorCodeOf([&] { AddIfValid(list->GetEntry(entry), negative); });
  }
}

}  // namespace

void AddExternalProfilesToNegative(dng_negative& negative, std::span<const zv_compressed_profile> builtIn) {
  if (negative.IsMonochrome() || !negative.IsSceneReferred()) return;
  // No trouble with these keeps a picture from opening.
  ErrorCodeOf([&] { AddProfileFiles(negative); });
  if (!EngineConfigOrDefaults().fUseBuiltInProfiles) return;
  for (const zv_compressed_profile& row : builtIn) {
    if (!negative.ModelName().Matches(row.fModelName)) continue;
    ErrorCodeOf([&] { AddCompressedProfileToNegative(row.fData, negative); });
  }
}

void AddCompressedProfileToNegative(std::span<const uint8_t> data, dng_negative& negative) {
  // Left undestroyed, so that threads still running while the process exits can use it.
  static auto& decompressed = *new std::map<const uint8_t*, std::optional<dng_camera_profile>>;
  const std::lock_guard lock(gMutex);
  // The entry exists before decompression starts, so a failed stream stays recorded as empty and
  // is not tried again. Only the address is the key, not the size.
  const auto [entry, isNew] = decompressed.try_emplace(data.data());
  if (isNew) entry->second = Decompress(data);
  // The negative gets a copy of its own, as the stored profile serves later negatives too.
  if (entry->second) AddIfValid(std::make_unique<dng_camera_profile>(*entry->second), negative);
}

bool RefreshExternalProfiles(bool full) {
  const std::lock_guard lock(gMutex);
  bool changed = false;
  ErrorCodeOf([&] {
    // A list made just now has read its folders already: all that it holds is new.
    bool made = false;
    const auto list = SharedFolderList<zv_external_profile_list>(&made);
    changed = made || list->Refresh(full);
  });
  // An error on the way leaves this false.
  return changed;
}
