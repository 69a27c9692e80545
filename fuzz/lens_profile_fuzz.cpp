// A lens-profile file, its quick header scan, and a lens-defaults file. A profile that reads is written and read again,
// and gives nodes for shots.

#include <string_view>

#include "foundation/core/errors.h"
#include "foundation/host/host.h"
#include "foundation/streams/memory_stream.h"
#include "geometry/lens/interpolation.h"
#include "geometry/lens/lens_profile_defaults.h"
#include "geometry/lens/lens_profile_file.h"
#include "metadata/xmp/xmp.h"

namespace {

void UseProfile(zv_lens_profile& profile) {
  const zv_lens_profile_id id = profile.Identity();
  dng_xmp written(DefaultAllocator());
  WriteLensProfile(written, profile);
  zv_lens_profile again;
  // Six decimals may round a tiny coefficient away, so the copy need not read.
  ReadLensProfile(written, again, id.fFileName);
  zv_lens_profile_interpolator_key key;
  key.fProfile = id;
  key.fColorChannels = 3;
  for (const double focal : {-1.0, 10.0, 50.0, 1000.0}) {
    key.fFocalLength = focal;
    key.fFocusDistance = focal;
    key.fApertureValue = focal / 10;
    key.ComputeDigest();
    MakeNodeForShot(profile, key, focal > 20);
  }
  profile.Typical35mmFocalLength();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ScanLensProfileHeader(text.substr(0, 4096));

  dng_memory_stream stream;
  stream.Put(data, size);
  stream.Flush();
  zv_lens_profile profile;
  if (profile.Read(stream, "fuzz.lcp")) UseProfile(profile);
  zv_lens_profile_info info;
  ReadLensProfileInfoFromStream(info, stream);

  dng_host host;
  dng_xmp xmp(host.Allocator());
  if (ErrorCodeOf([&] { xmp.Parse(host, {data, size}); }) == kErrorNone) {
    zv_lens_profile_default entry;
    ReadLensDefaultFromXMP(xmp, entry);
  }
  return 0;
}
