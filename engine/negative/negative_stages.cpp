// Takes dng_negative from stage 1 to stage 3. Whatever is needed to process the raw image again is kept for the writer;
// the rest is dropped as soon as it has been used.

#include <cmath>
#include <utility>

#include "foundation/host/host.h"
#include "foundation/image/image.h"
#include "foundation/image/simple_image.h"
#include "foundation/scratch/tiled_image.h"
#include "negative/jpeg_image.h"
#include "negative/negative.h"
#include "negative/sensor/linearization_info.h"
#include "negative/sensor/mosaic_info.h"

namespace {

bool IsFloat(const dng_image& image) { return image.GetPixelType() == PixelType::kFloat; }

/// Whether the image can become the area alone, its top left the origin, keeping its pixels.
bool TrimsTo(const dng_image& image, const dng_rect& area) {
  // An image that already matches needs no trimming, so its class does not matter; otherwise only
  // the two classes named below pass.
  if (area == image.Bounds() && area.TL() == dng_point()) return true;
  return dynamic_cast<const zv_image*>(&image) != nullptr || dynamic_cast<const dng_simple_image*>(&image) != nullptr;
}

bool MustApplyBeforeSaving(const dng_opcode_list& list, uint32_t version) {
  return version < list.MinVersion(false) || (list.AlwaysApply() && !list.IsEmpty());
}

/// Exact where the terms still fit.
dng_urational Scaled(dng_urational value, uint32_t multiplier, uint32_t divisor) {
  // Both products must fit for the exact form; a single overflow sends the whole value through
  // floating point, which may round.
  const auto n = SafeUnsignedMultChecked(value.n, multiplier);
  const auto d = SafeUnsignedMultChecked(value.d, divisor);
  return n && d ? dng_urational(*n, *d) : dng_urational::FromReal64(value.As_real64() * multiplier / divisor);
}

/// Restates one axis of the crop in the pixels of a demosaic that enlarged the image.
void AbsorbEnlargement(double& rawToFull, dng_urational& origin, dng_urational& size, dng_urational& scale) {
  if (rawToFull <= 1) return;
  // With a ratio of 1.98 the factor is 2: an origin of 8/1 becomes 16/1, a size of 3000/1 becomes
  // 6000/1, a scale of 1/1 becomes 1/2, and rawToFull keeps the remaining 0.99. A ratio such as
  // 1.2 rounds to 1 and changes nothing.
  const uint32_t factor = RoundTo<uint32_t>(rawToFull);
  origin = Scaled(origin, factor, 1);
  size = Scaled(size, factor, 1);
  scale = Scaled(scale, 1, factor);
  rawToFull /= factor;
}

}  // namespace

/// The earliest stage that the DNG version to be saved can describe.
RawImageStage dng_negative::ChooseRawImageStage(dng_host& host) const {
  using enum RawImageStage;
  const uint32_t version = host.SaveDNGVersion();
  const bool before14 = version < kDNGVersion1_4;

  // The tests run from the latest stage to the earliest and the first that matches decides, so a
  // reason to save processed data overrides the milder ones below.
  if (fTransparencyMask && before14) return kPostOpcode3;
  if (MustApplyBeforeSaving(fOpcodeList3, version) || host.PreferredSize() != 0) return kPostOpcode3;
  if (host.SaveLinearDNG(*this)) return version < fOpcodeList3.MinVersion(true) ? kPostOpcode3 : kPreOpcode3;
  if (MustApplyBeforeSaving(fOpcodeList2, version) || (IsFloat(*fStage1Image) && before14)) return kPostOpcode2;
  return MustApplyBeforeSaving(fOpcodeList1, version) ? kPostOpcode1 : kPreOpcode1;
}

void dng_negative::KeepRawImageAt(RawImageStage stage, const dng_image& image, uint16_t blackLevel) {
  // Callers offer the image at several steps, and only the chosen stage is cloned. The copy has to
  // be made before the next step, which may change or release the image.
  if (stage != fRawImageStage) return;
  fRawImage = image.Clone();
  fRawImageBlackLevel = blackLevel;
  if (fTransparencyMask) fRawTransparencyMask = fTransparencyMask->Clone();
}

void dng_negative::BuildStage2Image(dng_host& host) {
  using enum RawImageStage;
  Require(fStage1Image != nullptr, "No stage 1 image");

  // Without a version to save, fRawImageStage keeps the value it already had, and the comparisons
  // below follow that.
  if (host.SaveDNGVersion() != kDNGVersionNone) {
    fRawImageStage = ChooseRawImageStage(host);
    // Processed data is saved from the stages themselves, which therefore cannot be reduced.
    if (fRawImageStage > kPreOpcode1 && host.FastSaveToDNG()) host.SetFastSaveToDNG(false, 0);
  }

  KeepRawImageAt(kPreOpcode1, *fStage1Image, 0);
  // Digests, JPEG data and float depth belong to the unprocessed samples, and would misdescribe
  // raw data taken from a later stage.
  if (fRawImageStage > kPreOpcode1) {
    ClearRawImageDigests();
    fRawJPEGImage.reset();
    fRawFloatBitDepth = 0;
  }

  host.ApplyOpcodeList(fOpcodeList1, *this, fStage1Image);
  // Once the kept data include the effect of a list, saving that list too would have it applied a
  // second time.
  if (fRawImageStage >= kPostOpcode1) fOpcodeList1.Clear();
  KeepRawImageAt(kPostOpcode1, *fStage1Image, 0);

  // DoBuildStage2 dereferences fLinearizationInfo without a test and relies on this call coming
  // first.
  NeedLinearizationInfo().PostParse(host, *this);
  DoBuildStage2(host);
  fStage1Image.reset();
  // Raw data kept before or just after list 1 are not yet linearised, so in those cases the
  // description stays for the writer.
  if (fRawImageStage > kPostOpcode1) fLinearizationInfo.reset();

  host.ApplyOpcodeList(fOpcodeList2, *this, fStage2Image);
  if (fRawImageStage >= kPostOpcode2) fOpcodeList2.Clear();
  PostOpcodeList2Hook(host);
  if (NeedDefloatStage2(host)) DefloatStage2(host);
  KeepRawImageAt(kPostOpcode2, *fStage2Image, fStage3BlackLevel);
}

void dng_negative::DoBuildStage2(dng_host& host) {
  const dng_image& stage1 = *fStage1Image;
  const dng_rect& active = fLinearizationInfo->fActiveArea;
  // A second mosaic costs more to give memory than linearising costs: 16-bit samples become stage 2 where they lie.
  if (stage1.GetPixelType() == PixelType::kUint16 && TrimsTo(stage1, active)) {
    RequireFormat(stage1.Bounds().Contains(active), "The active area lies outside the image");
    // The trim makes the active area's top left the origin, so stage 2 has the same bounds here as
    // the new image made below.
    if (stage1.Bounds() != dng_rect(active.Size())) fStage1Image->Trim(active);
    fLinearizationInfo->LinearizeInPlace(host, *this, *fStage1Image);
    fStage2Image = std::move(fStage1Image);
    return;
  }
  const bool needsFloat = IsFloat(stage1) || stage1.GetPixelType() == PixelType::kUint32;
  fStage2Image = host.Make_dng_image(dng_rect(fLinearizationInfo->fActiveArea.Size()), stage1.Planes(),
                                     needsFloat ? PixelType::kFloat : PixelType::kUint16);
  fLinearizationInfo->Linearize(host, *this, stage1, *fStage2Image);
}

bool dng_negative::NeedDefloatStage2(dng_host& host) {
  const uint32_t version = host.SaveDNGVersion();
  // Stage 2 may stay floating point if the raw image was kept before this stage, because the raw
  // data then come from earlier samples.
  return IsFloat(*fStage2Image) && fRawImageStage >= RawImageStage::kPostOpcode2 && version != kDNGVersionNone &&
         version < kDNGVersion1_4;
}

void dng_negative::DefloatStage2(dng_host&) {
  ThrowDngError(kErrorNotImplemented, "Floating-point raw data are not made integers here");
}

void dng_negative::BuildStage3Image(dng_host& host, int32_t srcPlane) {
  using enum RawImageStage;
  Require(fStage2Image != nullptr, "No stage 2 image");

  if (fMosaicInfo) fMosaicInfo->PostParse(host, *this);
  DoBuildStage3(host, srcPlane, {});
  fStage2Image.reset();
  // From this stage on the kept data are demosaiced, so a mosaic description would no longer fit
  // them.
  if (fRawImageStage >= kPreOpcode3) {
    fMosaicInfo.reset();
    AbsorbEnlargement(fRawToFullScaleH, fDefaultCropOriginH, fDefaultCropSizeH, fDefaultScaleH);
    AbsorbEnlargement(fRawToFullScaleV, fDefaultCropOriginV, fDefaultCropSizeV, fDefaultScaleV);
  }
  // The mask is resized first because KeepRawImageAt clones it along with the image.
  ResizeTransparencyToStage3(host, false);
  KeepRawImageAt(kPreOpcode3, *fStage3Image, fStage3BlackLevel);

  host.ApplyOpcodeList(fOpcodeList3, *this, fStage3Image);
  if (fRawImageStage >= kPostOpcode3) fOpcodeList3.Clear();
  // List 3 may have changed the bounds; if it has not, this returns at once.
  ResizeTransparencyToStage3(host, false);
  fFloatingPoint = IsFloat(*fStage3Image);
}

void dng_negative::DoBuildStage3(dng_host& host, int32_t srcPlane, std::span<dng_matrix> scaleTransforms) {
  if (!fMosaicInfo || !fMosaicInfo->IsColorFilterArray()) {
    fStage3Image = std::move(fStage2Image);
    return;
  }

  // The size is held as real numbers so that the divisions below keep fractions: 4000 columns
  // reduced to 2000 give 0.5, and 3000 enlarged to 6000 give 2, which AbsorbEnlargement may later
  // take up.
  const dng_point_real64 rawSize = fStage2Image->Size();
  if (fStage2Image->Planes() > 1 && srcPlane < 0) {
    DoMergeStage3(host, scaleTransforms);
  } else {
    DoInterpolateStage3(host, srcPlane, scaleTransforms);
  }
  SetRawToFullScale(fStage3Image->Width() / rawSize.h, fStage3Image->Height() / rawSize.v);
}

void dng_negative::DoInterpolateStage3(dng_host& host, int32_t srcPlane, std::span<dng_matrix> scaleTransforms) {
  const dng_mosaic_info& mosaic = *fMosaicInfo;
  const bool fastSave = host.FastSaveToDNG() && host.FastSaveSize() != 0;
  const uint32_t preferredSize = fastSave ? host.FastSaveSize() : host.PreferredSize();
  const dng_point downScale = mosaic.DownScale(host.MinimumSize(), preferredSize, host.CropFactor());
  if (downScale != dng_point(1, 1)) fIsPreview = true;

  fStage3Image =
      host.Make_dng_image(dng_rect(mosaic.DstSize(downScale)), mosaic.fColorPlanes, fStage2Image->GetPixelType());
  // A negative srcPlane or one past the last plane falls back to plane 0; cmp_less compares the
  // signed and unsigned values without a conversion that would turn -1 into a large number.
  const uint32_t plane = srcPlane >= 0 && std::cmp_less(srcPlane, fStage2Image->Planes()) ? srcPlane : 0;
  mosaic.Interpolate(host, *this, *fStage2Image, *fStage3Image, downScale, plane, scaleTransforms);
}

void dng_negative::DoMergeStage3(dng_host& host, std::span<dng_matrix> scaleTransforms) {
  DoInterpolateStage3(host, 0, scaleTransforms);
  fStage3Gain = std::exp2(BaselineExposure());
}

void dng_negative::ResizeTransparencyToStage3(dng_host& host, bool convertTo8Bit) {
  if (!fTransparencyMask) return;
  const PixelType type = convertTo8Bit ? PixelType::kUint8 : fTransparencyMask->GetPixelType();
  if (fTransparencyMask->Bounds() == fStage3Image->Bounds() && fTransparencyMask->GetPixelType() == type) return;

  auto mask = host.Make_dng_image(fStage3Image->Bounds(), 1, type);
  host.ResampleImage(*fTransparencyMask, *mask);
  fTransparencyMask = std::move(mask);
  // Without a kept clone, the depth noted for the raw mask would refer to a mask that has just
  // been replaced.
  if (!fRawTransparencyMask) fRawTransparencyMaskBitDepth = 0;
}
