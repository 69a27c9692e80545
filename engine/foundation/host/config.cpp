/*
 * Holds the engine's single configuration behind an atomic pointer: installing publishes a
 * completed heap copy, readers load the pointer, and removal clears and frees it.
 */
#include "foundation/host/config.h"

#include <memory>

#include "foundation/core/errors.h"

namespace {

/// Outlives the static objects, because workers may still read it while the process exits.
std::atomic<const zv_config*> gConfig = nullptr;

void CompleteNames(zv_config& config) {
  if (config.fAppName.IsEmpty()) config.fAppName = "zv_sdk";
  if (config.fPlatform.IsEmpty()) config.fPlatform = "Windows";
  if (config.fFullName.NotEmpty()) return;
  const std::string version = config.fAppVersion.IsEmpty() ? "" : " " + config.fAppVersion.Str();
  // The blanks are filled by now, so an empty configuration gives "zv_sdk (Windows)"; a version
  // follows the name after a space.
  config.fFullName.Set(config.fAppName.Str() + version + " (" + config.fPlatform.Str() + ")");
}

}  // namespace

const zv_config* GetEngineConfig() { return gConfig; }

const zv_config& EngineConfigOrDefaults() {
  static const auto& defaults = *new zv_config;
  const zv_config* config = GetEngineConfig();
  return config ? *config : defaults;
}

const zv_config& InstallEngineConfig(const zv_config& config) {
  auto copy = std::make_unique<zv_config>(config);
  CompleteNames(*copy);
  const zv_config* none = nullptr;
  // The exchange succeeds only from null. On failure the unique_ptr still owns the copy and frees
  // it; release comes after success.
  Require(gConfig.compare_exchange_strong(none, copy.get()), "zv_sdk initialized twice");
  return *copy.release();
}

// References obtained from the getters dangle after this.
void RemoveEngineConfig() { delete gConfig.exchange(nullptr); }
