#include "raw/dng/dng_reader.h"

#include <algorithm>
#include <array>

#include "foundation/host/engine_host.h"
#include "negative/picture_limits.h"
#include "negative/sensor/linearization_info.h"
#include "negative/tiff/read_image.h"
#include "raw/file_info.h"
#include "raw/pentax/reader.h"
#include "raw/previews.h"
#include "raw/reader_steps.h"
#include "raw/vendor_reader.h"

namespace {

using Sizes = zv_preview_choice::Sizes;

bool IsValidImage(const zv_info& info, uint32_t index) {
  return info.fIFD[index]->IsValidDNG(*info.fShared,
                                      index == 0 ? uint32_t{kParentIFD0} : kParentFirstSubIFD + index - 1);
}

/// The index of the best of the valid directories that pass the test.
std::optional<uint32_t> ChooseImage(const zv_host& host, const zv_info& info, Sizes sizes, auto test) {
  zv_preview_choice choice(host, sizes);
  for (uint32_t index = 0; index < info.fIFD.size(); ++index) {
    const dng_ifd& ifd = *info.fIFD[index];
    if (test(ifd) && IsValidImage(info, index)) choice.Add(index, std::max(ifd.fImageWidth, ifd.fImageLength));
  }
  return choice.Best();
}

bool ReadRenderedPreview(zv_host& host, dng_stream& stream, const zv_info& info, zv_negative& negative) {
  const auto best = ChooseImage(host, info, Sizes::kAsGiven, [&](const dng_ifd& ifd) {
    return ifd.fNewSubFileType == kSubFilePreview && ifd.fPhotometricInterpretation != kPhotometricLinearRaw &&
           ifd.IsBaselineJPEG();
  });
  return best && ReadEmbeddedPreview(host, negative, stream, *info.fIFD[*best]);
}

/// Whether it is a smaller copy of the raw data, made in the way that the negative would make its own.
bool IsReducedRaw(const dng_ifd& ifd, const zv_negative& negative) {
  const dng_preview_record& record = ifd.fPreviewInfo;
  return ifd.fNewSubFileType == kSubFilePreview && ifd.fPhotometricInterpretation == kPhotometricLinearRaw &&
         (record.fCacheVersion == 0 || record.fCacheVersion == negative.Facts().fPreviewCacheVersion);
}

int32_t FindPreviewMask(const zv_info& info, const dng_ifd& image) {
  for (uint32_t index = 0; index < info.fIFD.size(); ++index) {
    const dng_ifd& ifd = *info.fIFD[index];
    if (ifd.fNewSubFileType == kSubFilePreviewMask && IsValidImage(info, index) && ifd.Bounds() == image.Bounds()) {
      return static_cast<int32_t>(index);
    }
  }
  return dng_info::kNoIndex;
}

/// Makes a reduced raw the file's main image, if the host would rather have one.
bool SelectReducedRaw(zv_host& host, dng_stream& stream, zv_info& info, zv_negative& negative) {
  const auto isCandidate = [&](const dng_ifd& ifd) { return IsReducedRaw(ifd, negative); };
  for (uint32_t index = 0; index < info.fIFD.size(); ++index) {
    negative.Facts().fHasReducedRaw |= isCandidate(*info.fIFD[index]) && IsValidImage(info, index);
  }
  if (!host.ForPreview() || host.PreferredSize() == 0) return false;
  const auto best = ChooseImage(host, info, Sizes::kScaledByCropFactor, isCandidate);
  if (!best) return false;

  const dng_ifd& reduced = *info.fIFD[*best];
  info.fMainIndex = static_cast<int32_t>(*best);
  info.fMaskIndex = FindPreviewMask(info, reduced);
  DescribeReducedRaw(negative, CheckedPictureSize(reduced.fImageLength, reduced.fImageWidth));
  negative.NeedLinearizationInfo().Parse(host, stream, info);
  return true;
}

/// The mean of the black levels that the main image's pattern repeats.
double MeanBlackLevel(const dng_linearization_info& linearization) {
  double sum = 0;
  for (uint32_t row = 0; row < linearization.fBlackLevelRepeatRows; ++row) {
    for (uint32_t col = 0; col < linearization.fBlackLevelRepeatCols; ++col)
      sum += linearization.fBlackLevel[row][col][0];
  }
  return sum / (linearization.fBlackLevelRepeatRows * linearization.fBlackLevelRepeatCols);
}

/// A camera that writes the four frames of a pixel shift into one DNG puts the first in the main image and each of the
/// others in the first sub-directory of the directories that follow the first. Merges them into the negative's
/// stage-1 image of red, green and blue; false where the file lacks those sub-directories, which leaves it an
/// ordinary DNG. Frames that are not one-plane mosaics of integers, or of unequal sizes, raise kErrorBadFormat.
bool ReadPixelShiftDNG(zv_host& host, dng_stream& stream, const zv_info& info, zv_negative& negative) {
  constexpr size_t kFrames = 4;
  if (info.fChainedSubIFD.size() < kFrames - 1) return false;
  std::array<const dng_ifd*, kFrames> ifds{&info.MainIFD()};
  for (size_t f = 1; f < kFrames; ++f) {
    const dng_info::IFDList& list = info.fChainedSubIFD[f - 1];
    if (list.empty()) return false;
    ifds[f] = list.front().get();
  }
  std::array<std::unique_ptr<dng_image>, kFrames> frames;
  for (size_t f = 0; f < kFrames; ++f) {
    const dng_ifd& ifd = *ifds[f];
    RequireFormat(ifd.fSamplesPerPixel == 1 && ifd.fPhotometricInterpretation == kPhotometricCFA &&
                      !ifd.IsFloatingPoint() && ifd.fBitsPerSample[0] <= 16,
                  "A frame of the pixel shift is not a mosaic of at most 16 bits");
    frames[f] = MakeStage1Image(host, CheckedRawSize(ifd, stream));
    ReadImageWithin(host, stream, ifd, *frames[f]);
  }
  // Each merged colour comes from one of the frames' filter positions: all planes share the main image's levels.
  const dng_linearization_info& linearization = negative.NeedLinearizationInfo();
  const double black = MeanBlackLevel(linearization);
  const uint32_t white = negative.WhiteLevel(0);
  AdoptPixelShift(host, negative, frames);
  negative.SetBlackLevel(black);
  negative.SetWhiteLevel(white);
  negative.ClearMosaicInfo();
  return true;
}

void ReadPixels(zv_host& host, dng_stream& stream, zv_info& info, zv_negative& negative) {
  if (negative.Facts().fSourceHasMask) ++negative.Facts().fPreviewCacheVersion;
  const bool reduced = SelectReducedRaw(host, stream, info, negative);
  // The directory that is read, the main image or the reduced raw that stands in for it, is refused by its coding
  // before any of it is decoded, as a read without pixels refuses the main image, and whether or not it is cached.
  RequireDecodedJPEG(info.MainIFD(), stream);
  if (!reduced && host.ReadRawCache(negative)) return;
  const auto& shared = static_cast<const zv_shared&>(*info.fShared);
  if (!reduced && shared.fPentax.fPixelShift && ReadPixelShiftDNG(host, stream, info, negative)) {
    negative.ReadTransparencyMask(host, stream, info);
    return;
  }
  negative.ReadStage1Image(host, stream, info);
  negative.ReadTransparencyMask(host, stream, info);
}

}  // namespace

std::unique_ptr<zv_negative> ReadDNG(zv_host& host, dng_stream& stream, zv_info& info) {
  if (!info.fShared || !info.fShared->IsDNG()) return nullptr;
  // The size comes first, since one that is absurd also fails the other checks.
  if (info.fMainIndex != dng_info::kNoIndex)
    CheckedPictureSize(info.MainIFD().fImageLength, info.MainIFD().fImageWidth);
  if (!info.IsValidDNG()) return nullptr;
  if (info.fMaskIndex != dng_info::kNoIndex) {
    CheckedPictureSize(info.fIFD[info.fMaskIndex]->fImageLength, info.fIFD[info.fMaskIndex]->fImageWidth);
  }

  auto negative = zv_negative::Make(host);
  negative->Metadata().SetSourceMIME("image/dng");
  negative->Parse(host, stream, info);
  negative->Facts().fSourceBitDepth = info.MainIFD().fBitsPerSample[0];
  negative->Facts().fSourceHasMask = info.fMaskIndex != dng_info::kNoIndex;

  if (host.fReadPreviews && ReadRenderedPreview(host, stream, info, *negative)) return negative;
  if (host.NeedsImage()) {
    ReadPixels(host, stream, info, *negative);
  } else {
    // Without pixels, the main image's; with them, a reduced raw may stand in for it, which the read judges itself.
    RequireDecodedCompression(info.MainIFD());
    RequireDecodedJPEG(info.MainIFD(), stream);
  }
  return negative;
}
