#pragma once

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/text/string.h"

/// A folder that takes the place of one of the engine's own, unless its path is empty.
struct zv_folder_override {
  dng_string fPath;
  mutable bool fUsed = false;

  /// The path; notes that it was asked for. From any thread.
  const dng_string& Consult() const {
    std::atomic_ref(fUsed).store(true);
    return fPath;
  }
};

/// What the client decides once, when it starts the engine.
struct zv_config {
  dng_string fAppName;  ///< "zv_sdk" when left empty.
  dng_string fAppVersion;
  dng_string fPlatform;
  dng_string fFullName;  ///< Names the software in metadata; made of the three texts above when left empty.

  /// Namespace URIs with their prefixes, for the metadata toolkit to register.
  std::vector<std::pair<dng_string, dng_string>> fExtraNamespaces;

  bool fUseVectorKernels = true;
  int32_t fKernelLevel = 4;
  float fThreadFactor = 1.0f;  ///< Worker threads per logical processor.

  /// Readers refuse larger pictures; working images may be twice as large.
  int64_t fMaxImagePixels = 0x20000000;
  bool fUseRawCache = true;
  bool fIgnoreStoredRawSettings = false;
  bool fUseMaskCache = true;

  /// The formats that the reader dispatch tries, in its order.
  struct Readers {
    bool fDNG = true;
    bool fRaw = true;
    bool fTIFF = true;
    bool fJPEG = true;
    bool fPSD = false;
    bool fPNG = true;
    bool fHEIF = true;
  } fReaders;

  uint32_t fDefaultProcessVersion = 0x0A000000;
  /// Selects the other set of defaults for the crop, the output size and the view.
  bool fAltCropDefaults = false;
  bool fMediaOutputSharpening = false;
  bool fAdmitSamsungClusters = false;

  // Where profiles, presets, curves and lens profiles come from.
  bool fUseBundleFolders = false;
  bool fUseBuiltInProfiles = true;
  bool fUseSharedSettings = true;
  bool fUseSharedProfiles = true;

  // The preferences that the default manager honours.
  bool fUseCameraDefaults = true;
  bool fUseAutoDefaults = true;
  bool fUseAutoToneDefault = true;
  bool fUseAutoGrayDefault = true;

  zv_folder_override fDefaultsFolder;
  zv_folder_override fSettingsFolder;
  zv_folder_override fProfilesFolder;
};

/// The configuration that the engine was started with; null until then.
const zv_config* GetEngineConfig();
/// The same, or the defaults while the engine has not been started.
const zv_config& EngineConfigOrDefaults();

/// For the engine's start-up: completes the names of a copy and makes it the engine's configuration.
/// Raises kErrorProgram when there already is one.
const zv_config& InstallEngineConfig(const zv_config& config);
/// Undoes InstallEngineConfig after a failed start-up. No other thread may be using the engine.
void RemoveEngineConfig();
