// A camera profile as a file of its own, as the service delivers one and the user's folder keeps it, put to use as a
// picture would: its colour at several whites, and its maps.

#include <memory>

#include "foundation/color/chromaticity.h"
#include "foundation/core/errors.h"
#include "foundation/host/host.h"
#include "foundation/streams/stream.h"
#include "negative/negative.h"
#include "negative/profiles/camera_profile.h"
#include "negative/profiles/camera_profile_info.h"
#include "negative/profiles/color_spec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dng_stream stream(data, size);
  dng_camera_profile_info info;
  static_cast<void>(info.ParseExtended(stream));

  stream.SetReadPosition(0);
  auto profile = std::make_unique<dng_camera_profile>();
  if (!profile->ParseExtended(stream)) return 0;
  profile->CalculateFingerprint();
  try {
    dng_host host;
    const auto negative = host.Make_dng_negative();
    const uint32_t channels = profile->ColorMatrix1().Rows();
    if (!profile->IsValid(channels)) return 0;
    negative->SetColorChannels(channels);
    const dng_camera_profile_id id = profile->ProfileID();
    negative->AddProfile(std::move(profile));
    const auto spec = negative->MakeColorSpec(id);
    for (const dng_xy_coord& white : {D50_xy(), dng_xy_coord{0.4476, 0.4074}, dng_xy_coord{0.2, 0.5}}) {
      spec->SetWhite(white);
      static_cast<void>(negative->ProfileByID(id)->HueSatMapForWhite(white));
    }
  } catch (const dng_exception&) {
  }
  return 0;
}
