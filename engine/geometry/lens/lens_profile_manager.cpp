/*
 * Answers lens questions for the whole process: which profile fits a picture, what it holds, its
 * node for one shot, the density of a sensor and the lateral CA warps of recent pictures. A
 * profile or match lookup takes the lock, tries its cache, and on a miss runs the pending folder
 * refresh before it asks the database and stores the answer, misses included. A refresh that
 * changes the database empties the profile caches, because they hold positions in its list and
 * results made from it. Initialize has to run before Get.
 */
#include "geometry/lens/lens_profile_manager.h"

#include <cmath>
#include <unordered_map>

#include "foundation/core/errors.h"
#include "foundation/streams/md5_stream.h"
#include "foundation/text/ascii.h"
#include "geometry/lens/sensor_density.h"
#include "geometry/warp/warp_transform.h"
#include "metadata/records/exif.h"
#include "negative/engine_negative.h"
#include "settings/lists/sensor_formats.h"

namespace {

// One camera model and its full picture size. The constructor turns a row into a density: the
// diagonal in pixels over the diagonal of the sensor format.
struct SensorRow {
  const char* fName;
  uint32_t fFormat;  ///< Into the sensor format table.
  int32_t fWidth;
  int32_t fHeight;
};

// Cameras whose EXIF gives no or a wrong focal-plane resolution, by names that are no body's unique name, so that the
// camera data do not know them (`SensorDensityOf`); most as they write their model in the EXIF.
constexpr SensorRow kSensorTable[] = {
    {"FinePixS2Pro", 27, 4288, 2880}, {"FinePix S3Pro", 27, 4287, 2880},      {"FinePix S5Pro", 27, 4287, 2880},
    {"FinePix X100", 33, 4310, 2870}, {"M9 Digital Camera", 44, 5216, 3472},  {"Leica S2", 22, 7520, 5000},
    {"Pentax Q", 9, 4064, 3000},      {"Ricoh GR DIGITAL 4", 12, 3648, 2736}, {"DCS Pro 14n", 44, 4516, 3012},
    {"DCS Pro 14nx", 44, 4516, 3012}, {"DCS Pro SLR/n", 44, 4516, 3012},      {"DCS Pro SLR/c", 44, 4516, 3012},
};

// Compared with the EXIF model. A hit only sets preferTable and yields no density itself: the
// Canon bodies, for instance, have no row in kSensorTable, so theirs can come only from
// SensorDensityOf.
constexpr std::string_view kTablePreferredModels[] = {"Canon EOS-1Ds Mark II", "Canon EOS-1Ds Mark III",
                                                      "Canon EOS-1D Mark IV",  "Canon EOS-1D Mark II",
                                                      "Canon EOS 5D Mark II",  "Canon EOS 5D",
                                                      "FinePixS2Pro",          "FinePix S3Pro",
                                                      "FinePix S5Pro",         "WB2000",
                                                      "FinePix X100",          "Pentax Q",
                                                      "DCS Pro 14n",           "DCS Pro 14nx",
                                                      "DCS Pro SLR/n",         "DCS Pro SLR/c"};
// Compared with the negative's own model name, so that these bodies are recognised even where the
// EXIF record is absent.
constexpr std::string_view kTablePreferredUniqueModels[] = {"Kodak DCS Pro 14n", "Kodak DCS Pro 14nx",
                                                            "Kodak DCS Pro SLR/n", "Kodak DCS Pro SLR/c"};

// A size of 0 x 0 stands for a picture of any size.
struct zv_sensor_key {
  dng_string fName;  ///< In lower case.
  int32_t fHeight = 0;
  int32_t fWidth = 0;

  // Takes the height before the width, while SensorRow stores the width first. Lowering the case
  // here makes both hash and equality ignore the case of the name.
  zv_sensor_key(std::string_view name, int32_t height, int32_t width) : fName(name), fHeight(height), fWidth(width) {
    fName.SetLowercase();
  }
  bool operator==(const zv_sensor_key&) const = default;
};

// Has to cover no field that equality ignores, or equal keys could land in different buckets and
// never be found.
struct SensorKeyHash {
  size_t operator()(const zv_sensor_key& key) const {
    dng_md5_printer printer;
    printer.Process(key.fName.View());
    printer.ProcessValues(uint32_t(key.fWidth), uint32_t(key.fHeight));
    return printer.Result().Collapse32();
  }
};
// Uses the stored hash, so ComputeDigest must have run on the key. That hash leaves out the EXIF
// make and model: keys that differ only there share a bucket, and operator== tells them apart.
struct MatchKeyHash {
  size_t operator()(const zv_lens_profile_match_key& key) const { return key.fHash; }
};
struct ProfileIdHash {
  size_t operator()(const zv_lens_profile_id& id) const { return id.fDigest.Collapse32(); }
};
struct NodeKeyHash {
  size_t operator()(const zv_lens_profile_interpolator_key& key) const { return key.fHash; }
};

// Null until Initialize. The pointer has no lock of its own, so Initialize has to finish before
// other threads call Get.
zv_lens_profile_manager* gManager = nullptr;

bool MatchesAny(const dng_string& text, std::span<const std::string_view> names) {
  return std::any_of(names.begin(), names.end(), [&](std::string_view name) { return text.Matches(name); });
}

}  // namespace

// The first number is the bits of the bucket count, the second the entries per bucket: {4, 8}
// keeps at most 16 * 8 = 128 entries, {8, 8} at most 256 * 8 = 2048. The 0 for fSensors means no
// limit, since its rows are inserted once and an evicted one would not come back.
struct zv_lens_profile_manager::Caches {
  zv_lens_profile_cache<zv_lens_profile_match_key, zv_lens_profile_id, MatchKeyHash> fMatches{4, 8};
  zv_lens_profile_cache<zv_lens_profile_id, int32_t, ProfileIdHash> fIndices{4, 8};
  zv_lens_profile_cache<zv_lens_profile_interpolator_key, zv_lens_profile_node, NodeKeyHash> fNodes{8, 8};
  zv_lens_profile_cache<zv_sensor_key, dng_point_real64, SensorKeyHash> fSensors{6, 0};
  /// The newest first.
  std::list<std::pair<dng_fingerprint, std::shared_ptr<const zv_warp_transform>>> fAutoCA;

  // Leaves fSensors alone: it comes from the built-in table, not from the database, and is filled
  // only by the manager's constructor.
  void ClearProfiles() {
    fMatches.Clear();
    fIndices.Clear();
    fNodes.Clear();
    fAutoCA.clear();
  }
};

zv_lens_profile_manager::zv_lens_profile_manager() : fCaches(std::make_unique<Caches>()) {
  const auto formats = SensorFormatTable();
  for (const SensorRow& row : kSensorTable) {
    // Checked before the index is used. A bad row raises out of Initialize and leaves gManager
    // null.
    Require(row.fFormat < formats.size(), "Bad sensor format.");
    // For 4288 x 2880 the diagonal is about 5165 pixels; on a format with a diagonal of 28.7 mm
    // that would give about 180 pixels per mm. One value serves both axes, which takes the pixels
    // as square.
    const double density = std::hypot(row.fWidth, row.fHeight) / formats[row.fFormat].Diagonal();
    fCaches->fSensors.Insert({row.fName, row.fHeight, row.fWidth}, {density, density});
    // The second entry, without a size, answers for pictures whose size matches no row, such as
    // reduced ones.
    fCaches->fSensors.Insert({row.fName, 0, 0}, {density, density});
  }
}

zv_lens_profile_manager::~zv_lens_profile_manager() = default;

void zv_lens_profile_manager::Initialize() {
  Require(gManager == nullptr, "zv_lens_profile_manager::Initialize called more than once in row!");
  gManager = new zv_lens_profile_manager;  // Lives as long as the process.
}

bool zv_lens_profile_manager::IsInitialized() { return gManager != nullptr; }

zv_lens_profile_manager& zv_lens_profile_manager::Get() {
  Require(gManager != nullptr, "zv_lens_profile_manager::Get () called without initialization!");
  return *gManager;
}

// The caller holds fMutex. A refresh that raises counts as no change and keeps the caches; one
// that finds nothing new keeps them too, so that nodes need not be interpolated again.
bool zv_lens_profile_manager::RefreshLocked() {
  try {
    const bool changed = fDB.Refresh();
    if (changed) fCaches->ClearProfiles();
    return changed;
  } catch (const dng_exception&) {
    return false;
  }
}

bool zv_lens_profile_manager::Refresh() {
  const std::lock_guard lock(fMutex);
  // An explicit refresh also settles the pending one, so the next lookup does not read the folders
  // a second time.
  fRefreshPending = false;
  return RefreshLocked();
}

// The flag starts true, which puts the first reading of the folders off until a lookup misses its
// cache. It is lowered before the attempt, so a failing refresh is not repeated on each lookup.
void zv_lens_profile_manager::RefreshIfPending() {
  if (!fRefreshPending) return;
  fRefreshPending = false;
  RefreshLocked();
}

// Gives the profile's position in fDB, or -1. The caller holds fMutex and must use the position
// before releasing it, since a refresh may change the list.
int32_t zv_lens_profile_manager::FindProfileIndex(const zv_lens_profile_id& id) {
  int32_t index = -1;
  if (fCaches->fIndices.Find(id, index)) return index;
  try {
    // Must come before both FindIndex and the Insert below: it may change the list and clear the
    // caches, and a position found earlier would then be stale.
    RefreshIfPending();
    index = fDB.FindIndex(id);
  } catch (const dng_exception&) {
    index = -1;
  }
  // Stores -1 as well, so an unknown profile costs one search and then answers from the cache
  // until a refresh clears it.
  fCaches->fIndices.Insert(id, index);
  return index;
}

std::unique_ptr<zv_lens_profile> zv_lens_profile_manager::GetProfile(const zv_lens_profile_id& id) {
  if (id.fName.IsEmpty()) return nullptr;
  const std::lock_guard lock(fMutex);
  try {
    const int32_t index = FindProfileIndex(id);
    // The sign is tested before the cast, which would turn -1 into a huge index.
    return index >= 0 ? fDB.GetProfile(size_t(index)) : nullptr;
  } catch (const dng_exception&) {
    return nullptr;
  }
}

bool zv_lens_profile_manager::GetProfileInfo(const zv_lens_profile_id& id, zv_lens_profile_info& info) {
  if (id.fName.IsEmpty()) return false;
  const std::lock_guard lock(fMutex);
  try {
    const int32_t index = FindProfileIndex(id);
    return index >= 0 && fDB.GetProfileInfo(size_t(index), info);
  } catch (const dng_exception&) {
    return false;
  }
}

bool zv_lens_profile_manager::LookupProfileId(const zv_lens_profile_id& id, zv_lens_profile_id& found) {
  if (id.fName.IsEmpty()) return false;
  const std::lock_guard lock(fMutex);
  try {
    const int32_t index = FindProfileIndex(id);
    if (index < 0) return false;
    // Written only after a profile was found, so a failed lookup leaves the caller's id alone.
    found = fDB.ProfileId(size_t(index));
    return true;
  } catch (const dng_exception&) {
    return false;
  }
}

// An invalid key gives an empty id without touching the database. Unlike in the getters above, an
// exception from the search reaches the caller, and nothing is cached then.
zv_lens_profile_id zv_lens_profile_manager::FindBestMatch(const zv_lens_profile_match_key& key) {
  if (!key.IsValid()) return {};
  const std::lock_guard lock(fMutex);
  zv_lens_profile_id id;
  if (fCaches->fMatches.Find(key, id)) return id;
  RefreshIfPending();
  id = fDB.FindBestMatch(key);
  fCaches->fMatches.Insert(key, id);
  return id;
}

std::unique_ptr<zv_lens_profile_node> zv_lens_profile_manager::GetInterpolatedNode(
    const zv_lens_profile_interpolator_key& key, const zv_lens_profile& profile) {
  if (!key.IsValid()) return nullptr;
  const std::lock_guard lock(fMutex);
  try {
    zv_lens_profile_node node;
    // Hands out a copy, so a caller may alter its node, as ApplyMetadataDistortion does, without
    // changing the cached one.
    if (fCaches->fNodes.Find(key, node)) return std::make_unique<zv_lens_profile_node>(node);
    // Without this test a node made from one profile could be stored under the key of another and
    // served from then on.
    if (!(profile.Identity() == key.fProfile)) return nullptr;
    const dng_string& lens = profile.Info().fLensPrettyName;
    const bool useShotAperture =
        profile.Info().HasNoImageSize() && (lens.StartsWith("Tamron") || lens.StartsWith("Hasselblad"));
    auto made = MakeNodeForShot(profile, key, useShotAperture);
    // A null result is not stored, so the next request tries again.
    if (made) fCaches->fNodes.Insert(key, *made);
    return made;
  } catch (const dng_exception&) {
    return nullptr;
  }
}

// Failures are swallowed: a warp that was not kept merely will not be found later.
void zv_lens_profile_manager::AddAutoCAWarp(const zv_auto_ca_key& key, const zv_warp_transform& warp) {
  const std::lock_guard lock(fMutex);
  try {
    auto& list = fCaches->fAutoCA;
    if (list.size() >= kAutoCAWarps) {
      // Whatever else is stored under the oldest picture's identity goes with it.
      const dng_fingerprint oldest = list.back().first;
      // Compares with a copy of the digest, because the entry it came from is destroyed along the
      // way. If the oldest picture has two warps among 200, both go and the list ends at 199 after
      // the insertion below.
      list.remove_if([&](const auto& entry) { return entry.first == oldest; });
    }
    list.emplace_front(key.fDigest, std::shared_ptr<const zv_warp_transform>(warp.Clone()));
  } catch (const dng_exception&) {
  }
}

std::unique_ptr<zv_warp_transform> zv_lens_profile_manager::FindAutoCAWarp(const zv_auto_ca_key& key) {
  const std::lock_guard lock(fMutex);
  try {
    auto& list = fCaches->fAutoCA;
    const auto found = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.first == key.fDigest; });
    if (found == list.end()) return nullptr;
    // Moving the hit to the front makes the back the least recently used picture, which is what
    // AddAutoCAWarp drops.
    list.splice(list.begin(), list, found);
    return list.front().second->Clone();
  } catch (const dng_exception&) {
    return nullptr;
  }
}

void zv_lens_profile_manager::ForgetAutoCAWarps() {
  const std::lock_guard lock(fMutex);
  fCaches->fAutoCA.clear();
}

dng_point_real64 zv_lens_profile_manager::LookupSensorResolution(const zv_negative& negative, bool& preferTable) const {
  int32_t width = 0, height = 0;
  if (const dng_image* image = negative.Stage3Image()) {
    // Undoes the scaling of the stage 3 image: 2144 pixels at a scale of 0.5 give 4288, the width
    // that a table row holds. Without an image both sizes stay 0 and the lookup goes by name
    // alone.
    width = int32_t(std::lround(image->Width() / negative.RawToFullScaleH()));
    height = int32_t(std::lround(image->Height() / negative.RawToFullScaleV()));
  }
  const dng_string* exifModel = negative.GetExif() ? &negative.GetExif()->fModel : nullptr;
  // Set whether or not a density is found below.
  preferTable = (exifModel && MatchesAny(*exifModel, kTablePreferredModels)) ||
                MatchesAny(negative.ModelName(), kTablePreferredUniqueModels);
  const dng_string none;
  const dng_string& model = exifModel ? *exifModel : none;
  // Goes from exact to loose: both names with the picture's size, then both without one. In each
  // pair the negative's model name comes before the EXIF model.
  for (const zv_sensor_key& key :
       {zv_sensor_key(negative.ModelName(), height, width), zv_sensor_key(model, height, width),
        zv_sensor_key(negative.ModelName(), 0, 0), zv_sensor_key(model, 0, 0)}) {
    if (key.fName.IsEmpty()) continue;
    dng_point_real64 density;
    if (fCaches->fSensors.Find(key, density)) return density;
    // A body that the camera data know matches pictures of its sizes, and pictures of any size once the size is left.
    if (const auto body = SensorDensityOf(key.fName.View(), key.fWidth, key.fHeight)) return {*body, *body};
  }
  return {};
}

std::unique_ptr<zv_lens_profile> FindLensProfileForNegative(const zv_lens_profile_id& id, const zv_negative& negative) {
  if (id.fName.IsEmpty()) return nullptr;
  try {
    auto profile = zv_lens_profile_manager::Get().GetProfile(id);
    // A raw profile serves only raw pictures, and the other kind only the rest. Building the key
    // raises for a negative without EXIF, which ends as null here.
    if (!profile || !zv_lens_profile_match_key(negative).SameRawness(profile->Info())) return nullptr;
    return profile;
  } catch (const dng_exception&) {
    return nullptr;
  }
}

// Needs only the profile's description, so it loads no models. The info is read only after
// GetProfileInfo has filled it.
bool IsLensProfileUsable(const zv_lens_profile_id& id, const zv_lens_profile_match_key& key) {
  zv_lens_profile_info info;
  return zv_lens_profile_manager::Get().GetProfileInfo(id, info) && key.SameRawness(info);
}
