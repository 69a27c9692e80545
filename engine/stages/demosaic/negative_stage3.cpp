// How a zv_negative gets its full image.

#include "foundation/host/host.h"
#include "negative/engine_negative.h"
#include "negative/picture_limits.h"
#include "negative/sensor/fuji_models.h"
#include "negative/sensor/linearization_info.h"
#include "stages/demosaic/double_height.h"
#include "stages/demosaic/engine_mosaic_info.h"
#include "stages/demosaic/fuji_sr_merge.h"
#include "stages/demosaic/notch_filter.h"
#include "stages/demosaic/sensor_flaws.h"

namespace {

// The filter reads plane 0 as 16-bit samples and its result takes the bounds of stage 1 without
// cropping, so the active area has to be the whole image.
bool NeedsNotchFilter(const zv_negative& negative, const dng_image& stage1) {
  const uint32_t white = negative.WhiteLevel();
  return SensorFlawsOf(negative.ModelName()).fStripes && white >= 3500 && white <= 4095 && stage1.Planes() == 1 &&
         stage1.GetPixelType() == PixelType::kUint16 && negative.GetLinearizationInfo()->fActiveArea == stage1.Bounds();
}

// kMeasured does not come from sensor.fMerge: FujiMergeOf derives it from the kind of sensor and
// the default scale of the file.
enum class FujiMerge { kNone, kSR, kS3Pro, kS5Pro, kMeasured };

FujiMerge FujiMergeOf(const zv_negative& negative) {
  const zv_fuji_sensor sensor = FujiSensorOf(negative.ModelName());
  switch (sensor.fMerge) {
    case FujiSetsMerge::kSR: return FujiMerge::kSR;
    case FujiSetsMerge::kS3Pro: return FujiMerge::kS3Pro;
    case FujiSetsMerge::kS5Pro: return FujiMerge::kS5Pro;
    case FujiSetsMerge::kNone: break;
  }
  // The EXR sensors are merged only where both lattices make one square picture.
  const double scale = negative.DefaultScaleH().As_real64();
  // The upper limit meets the test in IsHighResolutionEXR, which asks for more than 1.1, so no
  // file passes both.
  if (sensor.fKind == FujiSensorKind::kEXR && scale >= 0.95 && scale <= 1.1) return FujiMerge::kMeasured;
  return FujiMerge::kNone;
}

/// An EXR sensor's two Bayer lattices taken at its full resolution, which its default scale well above 1 tells from
/// the files whose lattices make a picture of the size of either.
bool IsHighResolutionEXR(const zv_negative& negative, const dng_image& stage2) {
  const dng_mosaic_info* mosaic = negative.GetMosaicInfo();
  return stage2.Planes() == 2 && IsFujiEXRModel(negative.ModelName()) && negative.DefaultScaleH().As_real64() > 1.1 &&
         mosaic && mosaic->fCFAPatternSize == dng_point(2, 2) && mosaic->fCFALayout == kCFALayoutRectangular;
}

}  // namespace

// Takes one of three ways: a full-size high-resolution EXR file is interpolated once from both
// lattices, a file with a known merge has each plane interpolated and the two pictures joined, and
// everything else goes to the base class.
void zv_negative::DoMergeStage3(dng_host& host, std::span<dng_matrix> scaleTransforms) {
  // A fast save that names a size replaces the preferred size, and so may change the down scale
  // and with it the way taken below.
  const bool fastSave = host.FastSaveToDNG() && host.FastSaveSize() != 0;
  const uint32_t preferredSize = fastSave ? host.FastSaveSize() : host.PreferredSize();
  const dng_point downScale = fMosaicInfo->DownScale(host.MinimumSize(), preferredSize, host.CropFactor());
  const bool downScaled = downScale != dng_point(1, 1);
  if (!downScaled && IsHighResolutionEXR(*this, *fStage2Image)) {
    // The two lattices of the high-resolution mode interleave into one mosaic of twice the size of either.
    const dng_point size = fStage2Image->Bounds().Size();
    // Two lattices of 2000 x 3000 give a picture of 4000 x 6000.
    fStage3Image = host.Make_dng_image(dng_rect(dng_point(2 * size.v, 2 * size.h)), fMosaicInfo->fColorPlanes,
                                       fStage2Image->GetPixelType());
    fMosaicInfo->Interpolate(host, *this, *fStage2Image, *fStage3Image, downScale, 0, scaleTransforms);
    // The baseline exposure counts in stops, so a value of 1 gives a gain of 2.
    fStage3Gain = std::exp2(BaselineExposure());
    return;
  }
  const FujiMerge merge = fStage2Image->Planes() == 2 ? FujiMergeOf(*this) : FujiMerge::kNone;
  if (merge == FujiMerge::kNone) return dng_negative::DoMergeStage3(host, scaleTransforms);
  DoInterpolateStage3(host, 0, scaleTransforms);
  // DoInterpolateStage3 leaves its picture in fStage3Image, so the first one must be moved out
  // before the second call puts its own there.
  std::unique_ptr<dng_image> first = std::move(fStage3Image);
  DoInterpolateStage3(host, 1, scaleTransforms);
  std::unique_ptr<dng_image> second = std::move(fStage3Image);
  switch (merge) {
    case FujiMerge::kSR: fStage3Image = FujiMergeStage3SR(host, std::move(first), std::move(second), downScaled); break;
    case FujiMerge::kS3Pro:
      fStage3Image = FujiMergeStage3S3Pro(host, std::move(first), std::move(second), downScaled);
      break;
    case FujiMerge::kS5Pro:
      fStage3Image = FujiMergeStage3S5Pro(host, std::move(first), std::move(second), downScaled);
      break;
    case FujiMerge::kMeasured: {
      bool unmerged = false;
      fStage3Image = FujiMergeStage3Measured(host, std::move(second), std::move(first), downScaled, unmerged);
      break;
    }
    case FujiMerge::kNone: break;
  }
}

std::unique_ptr<dng_mosaic_info> zv_negative::MakeMosaicInfo() { return std::make_unique<zv_mosaic_info>(); }

bool zv_negative::MosaicCapability(dng_host& host) const { return fMosaicInfo && fMosaicInfo->MosaicCapability(host); }

// A successful filter replaces the base class's stage 2 altogether, since it also scales the white
// level. Previews skip it for the ordinary build and record that in fFacts; a full render takes
// the ordinary build too when the filter declines.
void zv_negative::DoBuildStage2(dng_host& host) {
  if (NeedsNotchFilter(*this, *fStage1Image)) {
    fFacts.fNotchFilterSkipped = host.ForPreview();
    fStage2Image = host.Make_dng_image(fStage1Image->Bounds(), 1, PixelType::kUint16);
    if (!host.ForPreview() && NotchFilterA2(host, *fStage1Image, *fStage2Image, WhiteLevel())) return;
  }
  dng_negative::DoBuildStage2(host);
}

// The base class must build the picture first, as the doubling below works on the finished
// fStage3Image and on the transforms that came with it.
void zv_negative::DoBuildStage3(dng_host& host, int32_t srcPlane, std::span<dng_matrix> scaleTransforms) {
  dng_negative::DoBuildStage3(host, srcPlane, scaleTransforms);
  if (IsPreview()) fFacts.fReducedResolution = true;

  // Pixels far from square are split in two, as `OriginalFinalSize` foretells, so that no later stage sees them.
  constexpr uint32_t kMaxDoubledSide = 64999;
  const auto doubled = [&](bool rows) {
    const dng_rect bounds = fStage3Image->Bounds();
    // The limit is checked before the larger image is made: a side of 32499 becomes 64998 and
    // passes, while 32500 becomes 65000 and raises.
    const uint32_t side = 2 * (rows ? bounds.H() : bounds.W());
    Require(side <= kMaxDoubledSide, "The picture is too large to make its pixels square");
    auto image = host.Make_dng_image(rows ? dng_rect::OfSize(side, bounds.W()) : dng_rect::OfSize(bounds.H(), side),
                                     fStage3Image->Planes(), fStage3Image->GetPixelType());
    (rows ? DoubleHeightStage3 : DoubleWidthStage3)(host, *fStage3Image, *image);
    fStage3Image = std::move(image);
    const dng_matrix scale = rows ? dng_matrix_3by3(2, 1, 1) : dng_matrix_3by3(1, 2, 1);
    // Positions are (v, h, 1), so the first factor stretches the rows. Multiplying from the left
    // applies the doubling after what the transform already does.
    for (dng_matrix& transform : scaleTransforms) transform = scale * transform;
  };
  // Each pass must also double the raw-to-full scale, because that is what moves the aspect ratio
  // and ends the loop: a ratio of 0.25 becomes 0.5. The second loop does the same for wide pixels,
  // halving the ratio through the horizontal scale.
  while (PixelAspectRatio() < kNarrowestPixel) {
    doubled(true);
    SetRawToFullScale(RawToFullScaleH(), 2 * RawToFullScaleV());
  }
  while (PixelAspectRatio() > kWidestPixel) {
    doubled(false);
    SetRawToFullScale(2 * RawToFullScaleH(), RawToFullScaleV());
  }
}
