// A sidecar's packet as the settings of a small picture, rendered as the editor shows it. Whatever the settings say,
// the render must stay within its buffers and its memory.

#include <memory>

#include "foundation/core/errors.h"
#include "foundation/host/config.h"
#include "foundation/host/engine_host.h"
#include "foundation/image/simple_image.h"
#include "foundation/platform/folders.h"
#include "foundation/streams/memory_stream.h"
#include "ingest/export/jpeg_export.h"
#include "ingest/read_negative.h"
#include "metadata/xmp/xmp.h"
#include "render/context/render.h"
#include "settings/params.h"

namespace {

/// A picture with some detail in each channel, opened from a JPEG as the editor opens one.
std::unique_ptr<zv_negative> MakePicture(zv_host& host) {
  constexpr int32_t kRows = 24, kColumns = 32;
  dng_simple_image image(dng_rect::OfSize(kRows, kColumns), 3, PixelType::kUint8);
  for (int32_t row = 0; row < kRows; ++row) {
    for (int32_t col = 0; col < kColumns; ++col) {
      for (uint32_t plane = 0; plane < 3; ++plane) {
        *image.Buffer().Pixel<uint8_t>(row, col, plane) = static_cast<uint8_t>(row * 9 + col * 5 * (plane + 1));
      }
    }
  }
  dng_memory_stream file;
  WriteJPEGWithMetadata(host, file, image, {}, nullptr, {});
  file.Flush();
  file.SetReadPosition(0);
  return ReadNegative(host, file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!GetEngineConfig()) {
    zv_config config;
    config.fUseSharedSettings = config.fUseSharedProfiles = false;
    InstallEngineConfig(config);
    // Naming a curve or a look looks into the data folder; below this one none can be made.
    SetApplicationFolders({.appData = "/dev/null"});
  }

  zv_host host;
  host.SetThreadCount(1);
  dng_xmp xmp(host.Allocator());
  if (ErrorCodeOf([&] { xmp.Parse(host, {data, size}); }) != kErrorNone) return 0;
  try {
    const auto negative = MakePicture(host);
    zv_params params = negative->ReadSettingsFromXMP(&xmp);
    negative->PrepareForRender(host, params);
    constexpr int64_t kMostPixels = 1 << 16;  // The settings may ask for any size of output.
    const dng_point scaled = negative->ComputeScaledSize(params);
    if (int64_t{scaled.h} * scaled.v > kMostPixels) return 0;
    static_cast<void>(RenderToImage(host, *negative, params, scaled));
  } catch (const dng_exception&) {
  }
  return 0;
}
