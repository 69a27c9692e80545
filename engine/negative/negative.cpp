/*
 * Keeps a picture's images through the stages of processing, along with its geometry and colour
 * data. Crop and scales are stored as fractions in raw coordinates, and the size methods turn them
 * into pixels on demand. Colour setters round to the precision of a file, so that a negative in
 * memory matches one saved and read back. The raw accessors choose among the images present, and
 * their order of preference must stay the same from one accessor to the next.
 */
#include "negative/negative.h"

#include <utility>

#include "foundation/host/host.h"
#include "foundation/image/image.h"
#include "negative/jpeg_image.h"
#include "negative/profiles/camera_profile.h"
#include "negative/sensor/linearization_info.h"
#include "negative/sensor/mosaic_info.h"

namespace {

/// Files hold the balance, the neutral and the white as fractions over this.
constexpr uint32_t kBalanceDenominator = 1000000;

dng_urational AsStored(double value) { return dng_urational::FromReal64(value, kBalanceDenominator); }

dng_vector RelativeTo(dng_vector vector, double reference) {
  // Written as a negation so that NaN fails too. The result is then an empty vector, which
  // AnalogBalance reads as 1 for any channel.
  if (!(reference > 0)) return {};
  vector.Scale(1 / reference);
  vector.RoundToFactor(kBalanceDenominator);
  return vector;
}

struct Interval {
  int32_t fBegin;
  int32_t fEnd;
};

/// Rounding may push the crop over the image's edge; it then moves back and keeps its size.
Interval CropInterval(dng_urational origin, dng_urational size, double scale, int32_t limit) {
  const int32_t extent = RoundTo<int32_t>(size.As_real64() * scale);
  // With origin 10.6, size 100, scale 1 and limit 110, the origin rounds to 11 but begins at 10,
  // giving 10 to 110. If the limit is only 90, the beginning is -10 and the end 90;
  // DefaultCropArea then raises the beginning to 0.
  const int32_t begin = std::min(RoundTo<int32_t>(origin.As_real64() * scale), limit - extent);
  return {begin, begin + extent};
}

}  // namespace

dng_negative::dng_negative(dng_host& host) : fAllocator(host.Allocator()), fMetadata(host) {}

dng_negative::~dng_negative() = default;

std::unique_ptr<dng_negative> dng_negative::Make(dng_host& host) {
  std::unique_ptr<dng_negative> negative(new dng_negative(host));
  negative->Initialize();
  return negative;
}

void dng_negative::SetDefaultCropSize(dng_urational h, dng_urational v) {
  fDefaultCropSizeH = h;
  fDefaultCropSizeV = v;
}

void dng_negative::SetDefaultCropOrigin(dng_urational h, dng_urational v) {
  fDefaultCropOriginH = h;
  fDefaultCropOriginV = v;
}

void dng_negative::SetDefaultUserCrop(dng_urational top, dng_urational left, dng_urational bottom,
                                      dng_urational right) {
  fDefaultUserCropT = top;
  fDefaultUserCropL = left;
  fDefaultUserCropB = bottom;
  fDefaultUserCropR = right;
}

void dng_negative::SetDefaultScale(dng_urational h, dng_urational v) {
  fDefaultScaleH = h;
  fDefaultScaleV = v;
}

void dng_negative::SetRawToFullScale(double h, double v) {
  fRawToFullScaleH = h;
  fRawToFullScaleV = v;
}

dng_rect dng_negative::DefaultCropArea() const {
  // Without a stage 3 image there is no edge to respect, so the limit is set out of reach.
  const dng_point limit = fStage3Image ? fStage3Image->Size() : dng_point(INT32_MAX, INT32_MAX);
  const Interval rows = CropInterval(fDefaultCropOriginV, fDefaultCropSizeV, fRawToFullScaleV, limit.v);
  const Interval cols = CropInterval(fDefaultCropOriginH, fDefaultCropSizeH, fRawToFullScaleH, limit.h);
  // An opcode may have trimmed the image to less than the crop.
  return {std::max(rows.fBegin, 0), std::max(cols.fBegin, 0), rows.fEnd, cols.fEnd};
}

// The crop height in units of the horizontal scale. A height of 1000 with scales 1 across and 2
// down gives 2000, so FinalHeight can use the same factor as FinalWidth and keep the proportions.
double dng_negative::SquarePixelCropHeight() const {
  return fDefaultCropSizeV.As_real64() * fDefaultScaleV.As_real64() / fDefaultScaleH.As_real64();
}

// Dividing by the raw-to-full scales gives the ratio for pixels of stage 3 instead of raw ones.
// With equal default scales and an image halved in width only, it is (1 / 0.5) / (1 / 1) = 2.
double dng_negative::PixelAspectRatio() const {
  return (fDefaultScaleH.As_real64() / fRawToFullScaleH) / (fDefaultScaleV.As_real64() / fRawToFullScaleV);
}

uint32_t dng_negative::FinalWidth(double scaleH) const {
  return RoundTo<uint32_t>(fDefaultCropSizeH.As_real64() * scaleH);
}

uint32_t dng_negative::FinalHeight(double scaleH) const { return RoundTo<uint32_t>(SquarePixelCropHeight() * scaleH); }

// Overwrites whatever is there, whereas SetDefaultOriginalSizes fills only the gaps.
void dng_negative::SetOriginalSizes(dng_point size) {
  fOriginalDefaultFinalSize = size;
  fOriginalBestQualityFinalSize = size;
  fOriginalDefaultCropSizeH = {static_cast<uint32_t>(size.h), 1};
  fOriginalDefaultCropSizeV = {static_cast<uint32_t>(size.v), 1};
}

void dng_negative::SetDefaultOriginalSizes() {
  const auto fill = [](dng_point& size, uint32_t height, uint32_t width) {
    // A size of zero means unset. Values too large for a signed coordinate are capped, not
    // wrapped.
    if (size == dng_point()) size = {SaturateTo<int32_t>(height), SaturateTo<int32_t>(width)};
  };
  fill(fOriginalDefaultFinalSize, DefaultFinalHeight(), DefaultFinalWidth());
  fill(fOriginalBestQualityFinalSize, BestQualityFinalHeight(), BestQualityFinalWidth());
  // The two are replaced as a pair, so that a width from one source never meets a height from
  // another.
  if (!fOriginalDefaultCropSizeH.IsValid() || !fOriginalDefaultCropSizeV.IsValid()) {
    fOriginalDefaultCropSizeH = fDefaultCropSizeH;
    fOriginalDefaultCropSizeV = fDefaultCropSizeV;
  }
}

void dng_negative::SetShadowScale(dng_urational scale) {
  // A scale outside the range above 0 and up to 1 is ignored, and the earlier one stays.
  if (scale.As_real64() > 0 && scale.As_real64() <= 1) fShadowScale = scale;
}

double dng_negative::AnalogBalance(uint32_t channel) const {
  return channel < fAnalogBalance.Count() ? fAnalogBalance[channel] : 1;
}

dng_urational dng_negative::AnalogBalanceR(uint32_t channel) const { return AsStored(AnalogBalance(channel)); }

void dng_negative::SetAnalogBalance(const dng_vector& balance) {
  // Dividing by the smallest entry makes that one 1 and the others at least 1: 1, 0.5, 0.75
  // becomes 2, 1, 1.5.
  fAnalogBalance = RelativeTo(balance, balance.MinEntry());
}

dng_urational dng_negative::CameraNeutralR(uint32_t channel) const {
  // Unlike the analog balance, the neutral has no default for an absent channel, so callers must
  // stay within its count.
  Require(channel < fCameraNeutral.Count());
  return AsStored(fCameraNeutral[channel]);
}

void dng_negative::SetCameraNeutral(const dng_vector& neutral) {
  // Here the largest entry becomes 1: 1, 2, 1.6 becomes 0.5, 1, 0.8.
  fCameraNeutral = RelativeTo(neutral, neutral.MaxEntry());
}

std::array<dng_urational, 2> dng_negative::GetCameraWhiteXY() const {
  return {AsStored(fCameraWhiteXY.x), AsStored(fCameraWhiteXY.y)};
}

void dng_negative::SetCameraWhiteXY(const dng_xy_coord& white) {
  fCameraWhiteXY = {};
  // Passing through the stored fraction drops digits that a file could not hold. An invalid white
  // leaves the cleared value, not the previous one.
  if (white.IsValid()) fCameraWhiteXY = {AsStored(white.x).As_real64(), AsStored(white.y).As_real64()};
}

void dng_negative::SetCameraCalibration1(const dng_matrix& matrix) {
  fCameraCalibration1 = matrix;
  // Rounded on entry, so that the matrix used now is the one a file with this denominator gives
  // back.
  fCameraCalibration1.RoundToFactor(kMatrixDenominator);
}

void dng_negative::SetCameraCalibration2(const dng_matrix& matrix) {
  fCameraCalibration2 = matrix;
  fCameraCalibration2.RoundToFactor(kMatrixDenominator);
}

void dng_negative::SetStage1Image(std::unique_ptr<dng_image> image) { fStage1Image = std::move(image); }
void dng_negative::SetStage2Image(std::unique_ptr<dng_image> image) { fStage2Image = std::move(image); }
void dng_negative::SetStage3Image(std::unique_ptr<dng_image> image) { fStage3Image = std::move(image); }

void dng_negative::SetTransparencyMask(std::unique_ptr<dng_image> mask, uint32_t bitDepth) {
  fTransparencyMask = std::move(mask);
  fRawTransparencyMaskBitDepth = bitDepth;
}

void dng_negative::FlattenTransparency(dng_host&) { ThrowDngError(kErrorNotImplemented); }

// Falls back to stage 3, which serves as its own unflattened form as long as no separate one is
// kept.
const dng_image* dng_negative::UnflattenedStage3Image() const {
  return fUnflattenedStage3Image ? fUnflattenedStage3Image.get() : fStage3Image.get();
}

const dng_image& dng_negative::RawImage() const {
  // A separate raw image comes first, then stage 1. After SetNonRawImage both are empty, and the
  // stage 3 picture serves as the raw image.
  if (fRawImage) return *fRawImage;
  if (fStage1Image) return *fStage1Image;
  Require(UnflattenedStage3Image() != nullptr, "The picture has no raw image");
  return *UnflattenedStage3Image();
}

// Tests in the same order as RawImage, so that the level belongs to the image returned there.
// Change the two together.
uint16_t dng_negative::RawImageBlackLevel() const {
  if (fRawImage) return fRawImageBlackLevel;
  return fStage1Image ? 0 : fStage3BlackLevel;
}

void dng_negative::SetRawJPEGImage(std::unique_ptr<dng_jpeg_image> image) { fRawJPEGImage = std::move(image); }

const dng_image* dng_negative::RawTransparencyMask() const {
  return fRawTransparencyMask ? fRawTransparencyMask.get() : fTransparencyMask.get();
}

uint32_t dng_negative::RawTransparencyMaskBitDepth() const {
  // Zero means that no depth was stated, and the pixel type then decides: two bytes of kUint16
  // give 16. With no mask either, the answer is 0.
  if (fRawTransparencyMaskBitDepth != 0) return fRawTransparencyMaskBitDepth;
  const dng_image* mask = RawTransparencyMask();
  if (!mask) return 0;
  const PixelType type = mask->GetPixelType();
  Require(type == PixelType::kUint8 || type == PixelType::kUint16 || type == PixelType::kFloat);
  return PixelSize(type) * 8;
}

void dng_negative::SetOriginalRawFileData(std::unique_ptr<dng_memory_block> data) {
  // Tested before the move, which leaves data null.
  fHasOriginalRawFileData = data != nullptr;
  fOriginalRawFileData = std::move(data);
}
