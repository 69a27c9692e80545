#include "metadata/records/exif.h"
#include "negative/tiff/engine_shared.h"

uint32_t NormalizeCameraName(const dng_exif&, const zv_shared&) { return kNoCameraCode; }

void AssignCameraCode(const dng_exif& exif, dng_shared& shared) {
  auto* record = dynamic_cast<zv_shared*>(&shared);
  if (record && record->fCameraCode == kNoCameraCode) record->fCameraCode = NormalizeCameraName(exif, *record);
}
