// How a zv_negative gets its full image.

#include "foundation/host/host.h"
#include "negative/engine_negative.h"
#include "negative/sensor/linearization_info.h"
#include "stages/demosaic/engine_mosaic_info.h"
#include "stages/demosaic/notch_filter.h"

namespace {

bool NeedsNotchFilter(const zv_negative& negative, const dng_image& stage1) {
  const uint32_t white = negative.WhiteLevel();
  return negative.ModelName().Matches("Konica Minolta DiMAGE A2") && white >= 3500 && white <= 4095 &&
         stage1.Planes() == 1 && stage1.GetPixelType() == PixelType::kUint16 &&
         negative.GetLinearizationInfo()->fActiveArea == stage1.Bounds();
}

}  // namespace

std::unique_ptr<dng_mosaic_info> zv_negative::MakeMosaicInfo() { return std::make_unique<zv_mosaic_info>(); }

bool zv_negative::MosaicCapability(dng_host& host) const { return fMosaicInfo && fMosaicInfo->MosaicCapability(host); }

void zv_negative::DoBuildStage2(dng_host& host) {
  if (NeedsNotchFilter(*this, *fStage1Image)) {
    fFacts.fNotchFilterSkipped = host.ForPreview();
    fStage2Image = host.Make_dng_image(fStage1Image->Bounds(), 1, PixelType::kUint16);
    if (!host.ForPreview() && NotchFilterA2(host, *fStage1Image, *fStage2Image, WhiteLevel())) return;
  }
  dng_negative::DoBuildStage2(host);
}

void zv_negative::DoBuildStage3(dng_host& host, int32_t srcPlane, std::span<dng_matrix> scaleTransforms) {
  dng_negative::DoBuildStage3(host, srcPlane, scaleTransforms);
  if (IsPreview()) fFacts.fReducedResolution = true;
}
