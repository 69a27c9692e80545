#include "foundation/core/errors.h"
#include "foundation/host/host.h"
#include "metadata/records/exif.h"
#include "metadata/records/iptc.h"
#include "metadata/xmp/xmp.h"

namespace {

void Use(dng_host& host, dng_xmp& xmp) {
  dng_exif exif;
  dng_iptc iptc;
  xmp.CheckIPTCLists();
  xmp.SyncIPTC(iptc, kSyncXMPWins);
  xmp.SyncExif(exif);
  xmp.DocOpsPrepareForSave("image/png", "image/jpeg", /*newPath=*/true);
  xmp.PruneEmptyValues({});
  xmp.Clone()->MergeFrom(xmp);
  xmp.PackageForJPEG();
  for (const bool compact : {false, true}) {
    dng_xmp(host.Allocator()).Parse(host, xmp.Serialize({.fCompact = compact})->Span());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dng_host host;
  dng_xmp xmp(host.Allocator());
  try {
    xmp.Parse(host, {data, size});
  } catch (const dng_exception&) {
    return 0;
  }
  // Metadata that was accepted must never stand in the way of saving the picture, so nothing here may throw.
  Use(host, xmp);
  return 0;
}
