#pragma once

#include <vector>

#include "foundation/platform/folder_index.h"
#include "geometry/lens/lens_profile.h"

struct zv_lens_profile_match_key;

/// A profile's record in the index, once parsed.
struct zv_lens_profile_index_entry {
  bool fValid = false;
  dng_string fFileName;
  dng_fingerprint fFileDigest;
  zv_lens_profile_info fInfo;
};

/// The lens-profile files of the engine's folders, indexed by their descriptive part. For one thread at a time: the
/// manager holds its lock around every call.
class zv_lens_profile_db final : public zv_file_system_db_cache<zv_lens_profile> {
 public:
  zv_lens_profile_db();

  bool Refresh();
  size_t Count() const { return Entries().size(); }
  /// -1 when none.
  int32_t FindIndex(const zv_lens_profile_id& id);
  zv_lens_profile_id ProfileId(size_t position);
  bool GetIndexEntry(size_t position, zv_lens_profile_index_entry& entry);
  std::unique_ptr<zv_lens_profile> GetProfile(size_t position);
  bool GetProfileInfo(size_t position, zv_lens_profile_info& info);
  /// The empty identity when no profile fits the picture.
  zv_lens_profile_id FindBestMatch(const zv_lens_profile_match_key& key);

 protected:
  void ReadKeys(const zv_file& file, Keys& keys) override;
  bool SkipFolder(const zv_directory& parent, const dng_string& name) override;
  std::unique_ptr<zv_lens_profile> LoadItem(const zv_file& file) override;

 private:
  size_t GetIndexWithHighestModTime(const std::vector<size_t>& positions) const;
  void ResizeCaches();

  bool fFirstRefresh = true;
  std::vector<zv_lens_profile_id> fIds;
  std::vector<zv_lens_profile_index_entry> fParsed;
};

/// Keys and their parsed form, for the index and its tests.
void WriteLensProfileIndexRecord(const zv_lens_profile_info& info, const dng_string& fileName,
                                 const dng_fingerprint& digest, zv_file_system_db_cache_base::Keys& keys);
zv_lens_profile_index_entry ParseLensProfileIndexRecord(const zv_file_system_db_cache_base::Keys& keys);

/// -1 when the profile cannot serve the picture, else how well it fits.
int32_t ScoreLensProfile(const zv_lens_profile_match_key& key, const zv_lens_profile_info& info);
