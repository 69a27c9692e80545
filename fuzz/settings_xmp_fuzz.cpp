// A packet as a picture's settings and as a style's file. Whatever is read must be fit to blend, digest and write.

#include "foundation/core/errors.h"
#include "foundation/host/host.h"
#include "foundation/platform/folders.h"
#include "metadata/xmp/xmp.h"
#include "settings/digests/settings_digest.h"
#include "settings/looks/look_blend.h"
#include "settings/params.h"
#include "settings/styles/style_file.h"
#include "settings/xmp/settings_xmp.h"

namespace {

void Use(const dng_xmp& xmp, std::span<const uint8_t> packet) {
  zv_params params;
  ReadAdjustParamsFromXMP(xmp, params.fAdjust, {});
  ReadCropFromXMP(xmp, params.fCrop);
  ReadLookFromXMP(xmp, params.fLook);
  ReadPresetFromXMP(xmp, params);
  dng_xmp written(DefaultAllocator());
  WriteSettingsToXMP(written, params, 0);

  params.fAdjust.UpgradeProcessVersion(/*sceneReferred=*/true);
  params.SetPresetAmount(params.fPreset.fAmount, nullptr);
  params.FlattenLook(zv_look_target());
  if (XMPHasDevelopSettings(xmp)) {
    const zv_style style = ReadStyleFromPacket(packet, "Fuzz");
    if (style.IsLook()) params.ApplyPreset(style, nullptr);
  }
  ComputeSettingsFingerprint(zv_params_snapshot(params), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Naming a curve looks into the data folder; below this one none can be made.
  SetApplicationFolders({.appData = "/dev/null"});
  dng_host host;
  dng_xmp xmp(host.Allocator());
  if (ErrorCodeOf([&] { xmp.Parse(host, {data, size}); }) == kErrorNone) Use(xmp, {data, size});
  return 0;
}
