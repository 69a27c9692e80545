/*
 * Builds a picture's starting settings in layers and caches the user's preferences. ApplyDefaults
 * takes the negative's own defaults, lays the camera's stored XMP file over them and adds what the
 * preferences switch on; the file is found by hashing a key that names the camera. The preferences
 * stay in memory beside the modification time of their file, both guarded by fMutex, and are read
 * again when that time changes. Until CreateDefaultManager has run, the free functions fall back
 * to the negative's defaults or to false.
 */
#include "settings/defaults/default_manager.h"

#include <atomic>

#include "foundation/core/errors.h"
#include "foundation/core/timer.h"
#include "foundation/host/config.h"
#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "foundation/text/numbers.h"
#include "negative/engine_negative.h"
#include "settings/lists/data_folders.h"
#include "settings/params.h"
#include "settings/xmp/engine_xmp.h"
#include "settings/xmp/settings_xmp.h"

namespace {

constexpr char kPreferencesFileName[] = "Preferences.xmp";

std::atomic<zv_default_manager*> gManager;

std::optional<zv_file> FindFile(std::string_view name, bool useOverride) {
  const auto folder = GetEngineDataFolder(EngineData::kDefaults, DataOwner::kUser, IfMissing::kRaise,
                                          useOverride ? FolderOverride::kHonour : FolderOverride::kIgnore);
  return folder ? folder->FindFile(name) : std::nullopt;
}

void WriteFile(std::string_view name, std::span<const uint8_t> bytes) {
  const auto folder =
      GetEngineDataFolder(EngineData::kDefaults, DataOwner::kUser, IfMissing::kCreate, FolderOverride::kIgnore);
  if (!folder) ThrowDngError(kErrorCreateDirectory);
  zv_file_write_guard guard(*folder, name);
  const auto stream = guard.File().Open(zv_file::Access::kRewrite);
  stream->Put(bytes);
  stream->Flush();
  // Dismissed last, so that an error in opening, writing or flushing leaves the guard in force.
  guard.Dismiss();
}

/// What was computed for the picture that the defaults were saved from means nothing to another.
void ForgetAutomaticValues(zv_adjust_params& adjust, DefaultsMode mode) {
  // The loop reads the automatic marks and the switches, so they may be cleared only after it.
  // Cleared first, computed values would stay as if the user had set them.
  for (const Setting id : kAllSettings) {
    const bool computed = adjust.fAutomatic[id] ||
                          (adjust.IsOn(Switch::kAutoTone) && IsAutoToneSetting(id, adjust.fProcessVersion)) ||
                          (adjust.IsOn(Switch::kAutoGrayscaleMix) && IsGrayMixerSetting(id));
    if (computed) adjust[id] = SettingDefault(id, mode);
  }
  adjust.fAutomatic.fill(false);
  adjust.SetSwitch(Switch::kAutoTone, false);
}

/// Lays the file, if there is one, over the negative's own defaults.
void LoadStoredDefaults(std::string_view fileName, const zv_negative& negative, zv_params& params) {
  zv_xmp xmp(negative.Allocator());
  if (!zv_default_manager::ReadXMPFile(fileName, xmp)) return;

  const DefaultsMode mode = negative.IsSceneReferred() ? DefaultsMode::kRaw : DefaultsMode::kRendered;
  ReadAdjustParamsFromXMP(xmp, params.fAdjust, {.fDefaults = mode});
  // Cleared first, because below process version 2017 no look is read and the negative's own would
  // remain.
  params.fLook = {};
  if (IsProcessVersion2017OrLater(params.fAdjust.fProcessVersion)) ReadLookFromXMP(xmp, params.fLook);
  ForgetAutomaticValues(params.fAdjust, mode);
  params.fAdjust.ClearLocalEdits();
}

}  // namespace

zv_default_manager* zv_default_manager::Get() { return gManager; }

void zv_default_manager::ApplyDefaults(zv_params& params, const zv_negative& negative, bool autoDefaults) {
  const zv_default_preferences preferences = ReloadPreferences();
  negative.MakeDefaultParams(params);
  // A missing or unreadable file leaves the negative's defaults as they are, but a later error may
  // leave params half filled, so they are made anew.
  if (EngineConfigOrDefaults().fUseCameraDefaults &&
      ErrorCodeOf([&] { LoadStoredDefaults(FileNameForKey(MakeKey(negative)), negative, params); }) != kErrorNone) {
    negative.MakeDefaultParams(params);
  }

  // Comes after the stored defaults, since loading them switches automatic tone off.
  if (autoDefaults && preferences.fDefaultAutoTone) params.fAdjust.SetAutoTone();
  if (autoDefaults && preferences.fDefaultAutoGray) params.fAdjust.SetAutoGrayscaleMix();
  params.PrepareForNegative(negative, /*upgrade=*/true);
  params.fAdjust.NewGrainSeed(/*force=*/true);
  params.fAdjust.UpgradeProcessVersion(negative.IsSceneReferred());
}

// The key is hashed into a file name, so a changed label or order would lose the files saved
// before. With both preferences on, model "M1", serial number 77 and ISO speed 400 give "M1 Serial
// 77 ISO 400".
dng_string zv_default_manager::MakeKey(const zv_negative& negative) {
  const zv_default_preferences preferences = GetPreferences();
  dng_string key = negative.ModelName();
  const auto add = [&](std::string_view label, const dng_string& text) {
    if (text.NotEmpty()) key.Append(std::string(label) + text.Str());
  };

  // These stand for the camera in pictures that are already rendered.
  if (key.Matches("JPEG") || key.Matches("TIFF") || key.Matches("PSD")) {
    add(" Make ", negative.CameraMake());
    add(" Model ", negative.CameraModel());
  }
  if (preferences.fDefaultsSpecificToSerial) add(" Serial ", negative.CameraSerialNumber());
  if (preferences.fDefaultsSpecificToISO && negative.HasISOSpeedRating()) {
    add(" ISO ", dng_string(FormatInteger(negative.ISOSpeedRating())));
  }
  return key;
}

// The 16 bytes of the MD5 digest are folded into 8 by exclusive or, bytes 0 and 8 giving the
// first: 0x3A and 0x0F make 35. So the name is "Default_", 16 hex digits and ".xmp", whatever
// characters the key holds.
dng_string zv_default_manager::FileNameForKey(std::string_view key) {
  dng_md5_printer printer;
  printer.Process(key);
  const auto digest = printer.Result().data;
  constexpr size_t kHalf = digest.size() / 2;
  std::string name = "Default_";
  for (size_t i = 0; i < kHalf; ++i) name += FormatHex(digest[i] ^ digest[i + kHalf], 2);
  return dng_string(name + ".xmp");
}

zv_default_preferences zv_default_manager::GetPreferences() {
  constexpr double kSecondsBetweenChecks = 1;
  const dng_lock_mutex lock(fMutex);
  // After a check at 10.0 s the copy still serves at 10.9 s, and at 11.0 s the file is looked at
  // again. ReloadPreferences locks fMutex once more, so the mutex must allow nested locking by one
  // thread.
  const bool isFresh = fPreferencesCheckTime && TickTimeInSeconds() - *fPreferencesCheckTime < kSecondsBetweenChecks;
  return isFresh ? fPreferences : ReloadPreferences();
}

zv_default_preferences zv_default_manager::ReloadPreferences() {
  const dng_lock_mutex lock(fMutex);
  // Noted before the look, so that GetPreferences does not repeat a failed one within the second.
  fPreferencesCheckTime = TickTimeInSeconds();
  const int64_t fileTime = GetFileTime(kPreferencesFileName);
  if (fileTime == 0) {
    // If this fails, the copy in memory stays in use and a later look tries again.
    WritePreferences(fPreferences);
  } else if (fileTime != fPreferencesFileTime) {
    zv_xmp xmp(DefaultAllocator());
    ReadXMPFile(kPreferencesFileName, xmp);
    fPreferences = zv_default_preferences::Read(xmp);
    fPreferencesFileTime = fileTime;
  }
  return fPreferences;
}

bool zv_default_manager::WritePreferences(const zv_default_preferences& preferences) {
  const dng_lock_mutex lock(fMutex);
  zv_xmp xmp(DefaultAllocator());
  // The packet is read first and then overlaid, which keeps the entries that Write does not touch.
  ReadXMPFile(kPreferencesFileName, xmp);
  preferences.Write(xmp);
  if (ErrorCodeOf([&] { WriteFile(kPreferencesFileName, xmp.Serialize()->Span()); }) != kErrorNone) return false;
  // Memory follows the file only after a successful write. Noting the new time keeps the next look
  // from reading back what was just written.
  fPreferences = preferences;
  fPreferencesFileTime = GetFileTime(kPreferencesFileName);
  return true;
}

int64_t zv_default_manager::GetFileTime(std::string_view name, bool useOverride) {
  const std::optional<zv_file> file = FindFile(name, useOverride);
  return file ? file->ModificationTime() : 0;
}

bool zv_default_manager::ReadXMPFile(std::string_view name, dng_xmp& xmp, bool useOverride) {
  const std::optional<zv_file> file = FindFile(name, useOverride);
  return file && ErrorCodeOf([&] { ReadXMPFromFile(*file, xmp); }) == kErrorNone;
}

void CreateDefaultManager() {
  // Never destroyed, because workers may still ask while the process exits.
  static auto& manager = *new zv_default_manager;
  gManager = &manager;
}

void ApplyCameraDefaults(zv_params& params, const zv_negative& negative, bool autoDefaults) {
  zv_default_manager* manager = zv_default_manager::Get();
  manager ? manager->ApplyDefaults(params, negative, autoDefaults) : negative.MakeDefaultParams(params);
}

bool GetIgnoreSidecars() {
  zv_default_manager* manager = zv_default_manager::Get();
  return manager && manager->GetPreferences().fIgnoreDNGSidecars;
}

bool zv_host::IgnoreDNGSidecars() const { return GetIgnoreSidecars(); }
