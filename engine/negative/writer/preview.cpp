/*
 * Describes how reduced images are stored beside a negative, and writes their tags and pixels. A
 * preview takes two steps: AddTagSet puts its tags into a directory and returns the basic tag set,
 * and WriteData later needs that set while it writes the pixels. Both steps call Describe afresh,
 * so the image and the fields it depends on must not change between them.
 */
#include "negative/writer/preview.h"

#include <algorithm>
#include <utility>

#include "negative/writer/image_layout.h"
#include "negative/writer/image_writer.h"

namespace {

void AddPreviewTags(dng_tiff_directory& directory, const dng_preview_info& info) {
  directory.AddUTF8Text(kTagPreviewApplicationName, info.fApplicationName);
  directory.AddUTF8Text(kTagPreviewApplicationVersion, info.fApplicationVersion);
  directory.AddUTF8Text(kTagPreviewSettingsName, info.fSettingsName);
  directory.AddText(kTagPreviewDateTime, info.fDateTime);
  // Values that say nothing are left out: an invalid digest, an unset colour space, a gain of 1
  // and a cache version of 0.
  if (info.fSettingsDigest.IsValid()) directory.Add(tag_uint8(kTagPreviewSettingsDigest, info.fSettingsDigest.data));
  if (info.fColorSpace != kPreviewSpaceUnset) directory.Add(tag_uint32(kTagPreviewColorSpace, info.fColorSpace));
  if (info.fRawToPreviewGain != 1) directory.Add(tag_real64(kTagRawToPreviewGain, info.fRawToPreviewGain));
  if (info.fCacheVersion != 0) directory.Add(tag_uint32(kTagCacheVersion, info.fCacheVersion));
}

}  // namespace

dng_basic_tag_set dng_preview::AddTagSet(dng_tiff_directory& directory) const { return {directory, Describe()}; }

void dng_preview::WriteData(dng_host& host, dng_image_writer& writer, dng_basic_tag_set& tags,
                            dng_stream& stream) const {
  dng_ifd ifd = Describe();
  ifd.fCompressionQuality = fCompressionQuality;
  writer.WriteImage(host, ifd, tags, stream, *fImage);
}

dng_ifd dng_raw_preview::Describe() const {
  dng_ifd ifd = DescribeImage(*fImage, kPhotometricLinearRaw);
  ifd.fNewSubFileType = kSubFilePreview;
  if (ifd.IsFloatingPoint()) {
    // Floats are stored with 16 bits, which is why AddTagSet gives them the half-float white
    // level.
    ifd.fBitsPerSample.fill(16);
    UseDeflatedTiles(ifd);
  } else {
    UseLossyJPEGTiles(ifd);
  }
  return ifd;
}

dng_basic_tag_set dng_raw_preview::AddTagSet(dng_tiff_directory& directory) const {
  AddPreviewTags(directory, fInfo);
  if (fOpcodeList2Data) directory.Add(tag_undefined(kTagOpcodeList2, fOpcodeList2Data->Span()));

  const uint32_t planes = fImage->Planes();
  if (fImage->GetPixelType() == PixelType::kFloat) {
    directory.Add(tag_uint32(kTagWhiteLevel, std::vector(planes, kHalfFloatWhiteLevel)));
  } else if (std::ranges::any_of(fBlackLevel, [](double black) { return black != 0; })) {
    std::vector<dng_urational> blacks;
    blacks.reserve(planes);
    for (uint32_t plane = 0; plane < planes; ++plane) blacks.emplace_back(RoundTo<uint32_t>(fBlackLevel.at(plane)), 1);
    directory.Add(tag_urational(kTagBlackLevel, blacks));
  }
  return dng_preview::AddTagSet(directory);
}

dng_ifd dng_mask_preview::Describe() const {
  dng_ifd ifd = DescribeImage(*fImage, kPhotometricTransparencyMask);
  ifd.fNewSubFileType = kSubFilePreviewMask;
  ifd.fSamplesPerPixel = 1;
  UseDeflatedTiles(ifd, kDeflatedTileBytes / 2);
  return ifd;
}

void dng_preview_list::Append(std::unique_ptr<dng_preview>&& preview) {
  // A refused preview is not moved from, so it stays with the caller's pointer.
  if (preview && Count() < kMaxPreviews) fPreviews.push_back(std::move(preview));
}
