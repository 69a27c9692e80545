#include "raw/dng/dng_reader.h"

#include <algorithm>

#include "foundation/host/engine_host.h"
#include "negative/picture_limits.h"
#include "negative/sensor/linearization_info.h"
#include "negative/tiff/read_image.h"
#include "raw/file_info.h"
#include "raw/previews.h"
#include "raw/reader_steps.h"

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

void ReadPixels(zv_host& host, dng_stream& stream, zv_info& info, zv_negative& negative) {
  if (negative.Facts().fSourceHasMask) ++negative.Facts().fPreviewCacheVersion;
  const bool reduced = SelectReducedRaw(host, stream, info, negative);
  // The directory that is read, the main image or the reduced raw that stands in for it, is refused by its coding
  // before any of it is decoded, as a read without pixels refuses the main image, and whether or not it is cached.
  RequireDecodedJPEG(info.MainIFD(), stream);
  if (!reduced && host.ReadRawCache(negative)) return;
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
