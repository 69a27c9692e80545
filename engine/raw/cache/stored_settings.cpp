/*
 * Looks up the stored XMP of the host's file and, if it can be read, puts its settings in place of
 * the negative's own. The refusals come first, so the database is not searched when the lookup is
 * switched off or the picture's own settings are to stay.
 */
#include "raw/cache/stored_settings.h"

#include "foundation/host/config.h"
#include "foundation/host/engine_host.h"
#include "metadata/xmp/xmp.h"
#include "negative/engine_negative.h"
#include "negative/metadata_sync.h"
#include "settings/xmp/engine_xmp.h"
#include "settings/xmp/settings_xmp.h"

namespace {

/// Null when there are none, or they cannot be read.
std::unique_ptr<dng_xmp> FindStoredSettings(zv_host& host) {
  auto stored = host.Make_dng_xmp();
  const dng_error_code error = ErrorCodeOf([&] {
    const zv_directory folder =
        zv_file_system::GetSpecialDirectory(SpecialDirectory::kUserAppData).MakeSubdirectory("Database");
    ReadXMPFromFile(folder.MakeFile(host.FileDigest().ToUtf8HexString() + ".xmp"), *stored);
  });
  // A file that is missing or cannot be read means no settings, but a transient error is thrown
  // on, so that it is not mistaken for that.
  if (host.IsTransientError(error)) ThrowDngError(error);
  return error == kErrorNone ? std::move(stored) : nullptr;
}

}  // namespace

void ApplyStoredRawSettings(zv_host& host, zv_negative& negative, bool force) {
  dng_xmp& xmp = negative.GetXMP();
  if (!host.fFileAccess || EngineConfigOrDefaults().fIgnoreStoredRawSettings) return;
  if (!force && XMPHasDevelopSettings(xmp)) return;
  const auto stored = FindStoredSettings(host);
  if (!stored) return;

  // Cleared before the merge, so that a setting which the stored file lacks does not survive from
  // the picture's own.
  RemoveSettingsNamespaces(xmp);
  xmp.MergeFrom(*stored);
  if (stored->Exists(kNamespaceTIFF, "Orientation")) SyncOrientation(xmp, negative, /*xmpIsMaster=*/true);
}

void zv_host::ApplyStoredSettings(zv_negative& negative, bool force) {
  if (fApplyStoredSettings) ApplyStoredRawSettings(*this, negative, force);
}
