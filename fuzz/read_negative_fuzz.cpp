// Any file at all, from its first byte to the settings stored in it and the metadata of a saved copy.

#include "foundation/host/config.h"
#include "foundation/host/engine_host.h"
#include "foundation/streams/memory_stream.h"
#include "ingest/export/jpeg_export.h"
#include "ingest/read_negative.h"
#include "settings/params.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!GetEngineConfig()) {
    zv_config config;
    config.fMaxImagePixels = 1 << 18;
    config.fUseSharedSettings = config.fUseSharedProfiles = false;
    InstallEngineConfig(config);
  }

  zv_host host;
  host.SetThreadCount(1);
  host.fReadPreviews = size % 2 != 0;
  dng_stream stream(data, size);
  try {
    const auto negative = ReadNegative(host, stream);
    negative->ComputeScaledSize(negative->ReadSettingsFromXMP());
    dng_memory_stream saved;
    const auto image = MakeImage(host, dng_rect(0, 0, 1, 1), 1, PixelType::kUint8);
    WriteJPEGWithMetadata(host, saved, *image, {}, &negative->Metadata(), {});
  } catch (const dng_exception&) {
  }
  return 0;
}
