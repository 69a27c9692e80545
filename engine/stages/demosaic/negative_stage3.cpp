// How a zv_negative gets its full image.

#include "negative/engine_negative.h"
#include "negative/sensor/mosaic_info.h"

std::unique_ptr<dng_mosaic_info> zv_negative::MakeMosaicInfo() { return dng_negative::MakeMosaicInfo(); }

void zv_negative::DoBuildStage3(dng_host& host, int32_t srcPlane, std::span<dng_matrix> scaleTransforms) {
  dng_negative::DoBuildStage3(host, srcPlane, scaleTransforms);
  if (IsPreview()) fFacts.fReducedResolution = true;
}
