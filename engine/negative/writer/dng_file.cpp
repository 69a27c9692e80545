/*
 * Writes a negative as a DNG file. It first chooses how the raw image is stored, then gathers the
 * tags of the main directory, the mask, the previews and the Exif data, which fixes the size of
 * the directories. Room for them is left at the front while profiles, previews, raw image and mask
 * are written behind it, each noting its offsets in tags added earlier. The directories go out
 * last, when those offsets are known, in the order in which their places were worked out.
 */
#include <algorithm>
#include <deque>
#include <optional>

#include "foundation/host/host.h"
#include "foundation/streams/stream.h"
#include "negative/jpeg_image.h"
#include "negative/negative.h"
#include "negative/profiles/camera_profile.h"
#include "negative/sensor/linearization_info.h"
#include "negative/sensor/mosaic_info.h"
#include "negative/writer/exif_tag_set.h"
#include "negative/writer/image_layout.h"
#include "negative/writer/image_writer.h"
#include "negative/writer/preview.h"
#include "negative/writer/raw_tag_sets.h"

namespace {

/// How the raw image is stored.
struct RawLayout {
  dng_ifd fIFD;
  const dng_jpeg_image* fJPEG = nullptr;  ///< Finished tiles, to be written in place of the image.
  // Passed on to WriteImage; stays 1 except for losslessly compressed JPEG tiles of a mosaic.
  uint32_t fFolding = 1;
};

bool AllowsVersion1_4(const dng_write_options& options) { return options.fMaxBackwardVersion >= kDNGVersion1_4; }

/// 0 for an image that is no mosaic.
uint32_t MosaicColumns(const dng_negative& negative) {
  const dng_mosaic_info* mosaic = negative.GetMosaicInfo();
  return mosaic ? dng_rect(mosaic->fCFAPatternSize).W() : 0;
}

// The pixel type decides, except that a short linearization table narrows 16-bit pixels and
// floating-point data may keep a depth of 16 or 24.
uint32_t RawBitDepth(const dng_negative& negative) {
  const dng_linearization_info* info = negative.GetLinearizationInfo();
  const size_t tableSize = info ? info->fLinearizationTable.size() : 0;
  const uint32_t floatBits = negative.RawFloatBitDepth();
  switch (negative.RawImage().GetPixelType()) {
    case PixelType::kUint8: return 8;
    // Pixels are indices into the table, so with at most 256 entries 8 bits can hold them; 257
    // entries need 16.
    case PixelType::kUint16: return tableSize != 0 && tableSize <= 256 ? 8 : 16;
    case PixelType::kUint32: return 32;
    case PixelType::kFloat: return floatBits == 16 || floatBits == 24 ? floatBits : 32;
    default: ThrowProgramError("A DNG cannot hold this type of pixel");
  }
}

// Only mosaics 2 or 4 columns wide are folded; a width of 6 gives 1. Halving keeps the factor a
// divisor of the mosaic's width while bringing samples * folding within the limit, and it stops at
// 1 even if the samples alone exceed that.
uint32_t FoldingFor(uint32_t mosaicColumns, uint32_t samples) {
  uint32_t folding = mosaicColumns == 2 || mosaicColumns == 4 ? mosaicColumns : 1;
  while (folding > 1 && samples * folding > kMaxSamplesPerPixel) folding /= 2;
  return folding;
}

// The cases are tried in order: no compression if asked for, finished JPEG tiles if the version
// allows them, lossless JPEG for pixels under 4 bytes, then deflate. The result feeds the tags,
// the backward version, the digest and the writing of the pixels, so these agree on one layout.
RawLayout ChooseRawLayout(const dng_negative& negative, const dng_write_options& options) {
  const dng_image& image = negative.RawImage();
  const uint32_t columns = MosaicColumns(negative);
  RawLayout layout{DescribeImage(image, columns != 0 ? kPhotometricCFA : kPhotometricLinearRaw)};
  dng_ifd& ifd = layout.fIFD;
  ifd.fBitsPerSample.fill(RawBitDepth(negative));
  // Comes before the JPEG case, so a negative that holds finished tiles is still written from its
  // raw image.
  if (options.fUncompressed) return layout;

  if (const dng_jpeg_image* jpeg = negative.RawJPEGImage(); jpeg && AllowsVersion1_4(options)) {
    layout.fJPEG = jpeg;
    ifd.fCompression = kCompressionLossyJPEG;
    // Replaces the depth from RawBitDepth, which describes the raw image and not the JPEG tiles.
    ifd.fBitsPerSample.fill(8);
    // The tiles are copied as they are, so the layout has to take over their size and their kind.
    ifd.fTileWidth = dng_rect(jpeg->fTileSize).W();
    ifd.fTileLength = dng_rect(jpeg->fTileSize).H();
    ifd.fUsesStrips = jpeg->fUsesStrips;
    ifd.fUsesTiles = !jpeg->fUsesStrips;
  } else if (image.PixelSize() < sizeof(uint32_t)) {
    ifd.fCompression = kCompressionJPEG;
    ifd.FindTileSize(kLosslessTileBytes);
    layout.fFolding = FoldingFor(columns, image.Planes());
  } else if (ifd.IsFloatingPoint() || AllowsVersion1_4(options)) {
    // Floating-point pixels get here whatever version is allowed, as BackwardVersion asks for 1.4
    // for them anyway. Integers of 32 bits get here only if 1.4 is allowed; otherwise they keep
    // the layout from DescribeImage.
    UseDeflatedTiles(ifd);
    // Chosen after the switch to deflated tiles, since the predictor is derived from the finished
    // description and the mosaic's width.
    ifd.fPredictor = PredictorFor(ifd, columns);
  }
  return layout;
}

dng_ifd DescribeMask(const dng_negative& negative, const dng_write_options& options) {
  dng_ifd ifd = DescribeImage(*negative.RawTransparencyMask(), kPhotometricTransparencyMask);
  ifd.fNewSubFileType = kSubFileTransparencyMask;
  ifd.fSamplesPerPixel = 1;
  ifd.fBitsPerSample.fill(negative.RawTransparencyMaskBitDepth());
  if (!options.fUncompressed) UseDeflatedTiles(ifd);
  return ifd;
}

// Starts at 1.1 and only ever rises, so the order of the checks does not matter. A staggered
// layout beyond D asks for 1.3, but with a deflated raw image as well the result is 1.4.
uint32_t BackwardVersion(const dng_negative& negative, const dng_ifd& raw) {
  uint32_t version = kDNGVersion1_1;
  const auto need = [&](uint32_t wanted) { version = std::max(version, wanted); };
  for (const dng_opcode_list* list : {&negative.OpcodeList1(), &negative.OpcodeList2(), &negative.OpcodeList3()}) {
    // Optional opcodes are left out of account, because a reader may skip those it does not know.
    need(list->MinVersion(/*includeOptional=*/false));
  }
  const dng_mosaic_info* mosaic = negative.GetMosaicInfo();
  if (mosaic && mosaic->fCFALayout > kCFALayoutStaggeredD) need(kDNGVersion1_3);
  // The mere presence of a mask is enough, even if neither it nor the raw image is compressed.
  if (raw.fCompression == kCompressionLossyJPEG || raw.fCompression == kCompressionDeflate || raw.IsFloatingPoint() ||
      negative.RawTransparencyMask()) {
    need(kDNGVersion1_4);
  }
  Require(version <= kDNGVersionCurrent, "The negative needs a newer version of DNG");
  return version;
}

void AddCropTags(dng_tiff_directory& directory, const dng_negative& negative) {
  directory.Add(tag_urational(kTagDefaultScale, {negative.DefaultScaleH(), negative.DefaultScaleV()}));
  directory.Add(tag_urational(kTagBestQualityScale, negative.BestQualityScale()));
  directory.Add(tag_urational(kTagDefaultCropOrigin, {negative.DefaultCropOriginH(), negative.DefaultCropOriginV()}));
  directory.Add(tag_urational(kTagDefaultCropSize, {negative.DefaultCropSizeH(), negative.DefaultCropSizeV()}));

  const dng_urational userCrop[] = {negative.DefaultUserCropT(), negative.DefaultUserCropL(),
                                    negative.DefaultUserCropB(), negative.DefaultUserCropR()};
  constexpr double kUncropped[] = {0, 0, 1, 1};
  // Compares values, not fractions, so an edge of 2/2 counts as 1. The order is top, left, bottom,
  // right, which makes 0, 0, 1, 1 the whole image.
  if (!std::ranges::equal(userCrop, kUncropped, {}, &dng_urational::As_real64)) {
    directory.Add(tag_urational(kTagDefaultUserCrop, userCrop));
  }
}

/// Each is left out where readers would arrive at it by themselves.
void AddOriginalSizeTags(dng_tiff_directory& directory, const dng_negative& negative) {
  const auto addSize = [&](TagCode code, const dng_rect& size) {
    directory.Add(tag_uint32(code, {size.W(), size.H()}));
  };
  const dng_rect original(negative.OriginalDefaultFinalSize());
  // Without an original size none of the three tags is written.
  if (original.IsEmpty()) return;

  // What a reader would assume without the first tag: the sizes of this negative itself.
  dng_rect impliedBest = dng_rect::OfSize(negative.BestQualityFinalHeight(), negative.BestQualityFinalWidth());
  std::array impliedCrop = {negative.DefaultCropSizeH(), negative.DefaultCropSizeV()};
  if (original != dng_rect::OfSize(negative.DefaultFinalHeight(), negative.DefaultFinalWidth())) {
    addSize(kTagOriginalDefaultFinalSize, original);
    // Once the original final size is in the file, it becomes the assumption for the other two. If
    // it is 3000 by 2000 and this negative yields 1500 by 1000, the tag is added, and a best size
    // of 3000 by 2000 is then left out.
    impliedBest = original;
    impliedCrop = {dng_urational(original.W(), 1), dng_urational(original.H(), 1)};
  }

  const dng_rect best(negative.OriginalBestQualityFinalSize());
  const std::array crop = {negative.OriginalDefaultCropSizeH(), negative.OriginalDefaultCropSizeV()};
  if (best != impliedBest) addSize(kTagOriginalBestQualityFinalSize, best);
  if (crop != impliedCrop) directory.Add(tag_urational(kTagOriginalDefaultCropSize, crop));
}

void AddHintTags(dng_tiff_directory& directory, const dng_negative& negative) {
  directory.Add(tag_srational(kTagBaselineExposure, negative.BaselineExposureR()));
  directory.Add(tag_urational(kTagBaselineNoise, negative.BaselineNoiseR()));
  directory.Add(tag_urational(kTagBaselineSharpness, negative.BaselineSharpnessR()));
  directory.Add(tag_urational(kTagShadowScale, negative.ShadowScaleR()));
  directory.AddIfValid(kTagNoiseReductionApplied, negative.NoiseReductionApplied());
  directory.AddIfValid(kTagChromaBlurRadius, negative.ChromaBlurRadius());
  directory.AddIfValid(kTagAntiAliasStrength, negative.AntiAliasStrength());
  if (negative.NoiseProfile().IsValidForNegative(negative)) {
    directory.Add(tag_dng_noise_profile(negative.NoiseProfile()));
  }
  // Scene-referred is what readers assume when the tag is absent.
  if (!negative.IsSceneReferred()) {
    directory.Add(tag_shorts(kTagColorimetricReference, {negative.ColorimetricReference()}));
  }
}

void AddOpcodeTags(dng_host& host, dng_tiff_directory& directory, const dng_negative& negative) {
  const auto add = [&](TagCode code, const dng_opcode_list& list) {
    // A list for which Spool returns no block gets no tag.
    if (const auto block = list.Spool(host)) directory.Add(tag_undefined(code, block->Span()));
  };
  add(kTagOpcodeList1, negative.OpcodeList1());
  add(kTagOpcodeList2, negative.OpcodeList2());
  add(kTagOpcodeList3, negative.OpcodeList3());
}

// Chooses one digest to match what is stored: that of the JPEG tiles when they are copied,
// otherwise one of the pixels. Each Find call comes before its digest is read. The negative is
// const, yet its stored digests can be cleared here.
tiff_tag RawDigestTag(dng_host& host, const dng_negative& negative, const RawLayout& layout,
                      const dng_write_options& options) {
  if (layout.fJPEG) {
    negative.FindRawJPEGImageDigest(host);
    return tag_uint8(kTagNewRawImageDigest, negative.RawJPEGImageDigest().data);
  }
  // Digests that came with lossy tiles do not describe the pixels.
  if (negative.RawJPEGImage() || negative.RawJPEGImageDigest().IsValid()) negative.ClearRawImageDigests();
  // The limit on the backward version also decides which digest and tag are used; below 1.4 it is
  // the older pair.
  if (AllowsVersion1_4(options)) {
    negative.FindNewRawImageDigest(host);
    return tag_uint8(kTagNewRawImageDigest, negative.NewRawImageDigest().data);
  }
  negative.FindRawImageDigest(host);
  return tag_uint8(kTagRawImageDigest, negative.RawImageDigest().data);
}

void AddProvenanceTags(dng_host& host, dng_tiff_directory& directory, const dng_negative& negative) {
  directory.Add(tag_string(kTagUniqueCameraModel, negative.ModelName()));
  directory.AddUTF8Text(kTagLocalizedCameraModel, negative.LocalName());
  directory.AddUTF8Text(kTagOriginalRawFileName, negative.OriginalRawFileName());
  if (const auto* data = negative.PrivateData()) directory.AddUnlessEmpty(tag_uint8(kTagDNGPrivateData, data->Span()));

  negative.FindRawDataUniqueID(host);
  // The ID is left out if it is still not valid after the search.
  if (const dng_fingerprint id = negative.RawDataUniqueID(); id.IsValid()) {
    directory.Add(tag_uint8(kTagRawDataUniqueID, id.data));
  }
  negative.FindOriginalRawFileDigest();
  // The digest is only written along with the data it describes, so an empty block drops both.
  if (const auto* original = negative.OriginalRawFileData(); original && original->LogicalSize() != 0) {
    directory.Add(tag_undefined(kTagOriginalRawFileData, original->Span()));
    directory.Add(tag_uint8(kTagOriginalRawFileDigest, negative.OriginalRawFileDigest().data));
  }
}

/// The camera profiles of a file: one among the main directory's tags, the others each as a small file of its own.
class EmbeddedProfiles {
 public:
  EmbeddedProfiles(dng_tiff_directory& main, const dng_negative& negative, const dng_metadata& metadata) {
    // Leaves fExtra empty and fOffsets null, so WriteExtraProfiles has nothing to do.
    if (negative.IsMonochrome()) return;
    const dng_camera_profile* first = negative.ProfileToEmbed(metadata);
    Require(first != nullptr, "A colour DNG needs a camera profile");
    AddProfileTagSet(main, *first);

    for (uint32_t index = 0; index < negative.ProfileCount(); ++index) {
      const dng_camera_profile& profile = negative.ProfileByIndex(index);
      // The first profile is recognised by its address, since it is already among the main tags.
      // Of the others, only those read from a DNG are carried over.
      if (&profile != first && profile.WasReadFromDNG()) fExtra.push_back(&profile);
    }
    // Added now, with a slot for each extra profile, because the main directory's size must be
    // settled before anything is written.
    if (!fExtra.empty()) fOffsets = &main.Add(tag_offsets(kTagExtraCameraProfiles, fExtra.size()));
  }

  void WriteExtraProfiles(dng_stream& stream) {
    for (uint32_t index = 0; index < fExtra.size(); ++index) {
      // Taken before the header goes out, so the offset points to the profile's own header.
      fOffsets->SetLong(index, SafeCast<uint32_t>(stream.Position()));
      dng_tiff_directory directory;
      AddProfileTagSet(directory, *fExtra[index]);
      PutTIFFHeader(stream, kMagicCameraProfile);
      // Offsets inside a profile count from its own header, not from the start of the DNG. With 10
      // tags the table takes 126 bytes, so the first long value lies at 8 + 126 = 134.
      directory.Put(stream, dng_tiff_offsets_base::kExplicit, kTIFFHeaderSize);
    }
  }

 private:
  std::vector<const dng_camera_profile*> fExtra;
  // Null when there are no extra profiles; used only inside the loop over them.
  tiff_tag* fOffsets = nullptr;
};

/// The mask and the previews, whose directories follow the main one.
class SubImages {
 public:
  // Builds the directories in the order mask, then previews. Locate and PutDirectories go through
  // them in that same order.
  SubImages(dng_tiff_directory& main, const dng_negative& negative, const dng_write_options& options)
      : fMask(negative.RawTransparencyMask()), fPreviews(options.fPreviews) {
    if (fMask) {
      fMaskIFD = DescribeMask(negative, options);
      fMaskTags.emplace(fDirectories.emplace_back(), fMaskIFD);
    }
    for (uint32_t index = 0; fPreviews && index < fPreviews->Count(); ++index) {
      fPreviewTags.push_back(fPreviews->Preview(index).AddTagSet(fDirectories.emplace_back()));
    }
    // Comes after both steps, when the number of directories is known.
    if (!fDirectories.empty()) fOffsets = &main.Add(tag_offsets(kTagSubIFDs, fDirectories.size()));
  }

  /// Returns the offset behind the directories.
  uint32_t Locate(uint32_t offset) {
    for (uint32_t index = 0; index < fDirectories.size(); ++index) {
      fOffsets->SetLong(index, offset);
      offset = SafeAdd(offset, fDirectories[index].Size());
    }
    return offset;
  }

  void WritePreviews(dng_host& host, dng_image_writer& writer, dng_stream& stream) {
    for (uint32_t index = 0; index < fPreviewTags.size(); ++index) {
      // Tag sets were added one for each preview, so the same index fits both lists.
      fPreviews->Preview(index).WriteData(host, writer, fPreviewTags[index], stream);
    }
  }

  void WriteMask(dng_host& host, dng_image_writer& writer, dng_stream& stream) {
    if (fMask) writer.WriteImage(host, fMaskIFD, *fMaskTags, stream, *fMask);
  }

  void PutDirectories(dng_stream& stream) const {
    // Nothing may be written between these, since Locate placed them back to back.
    for (const dng_tiff_directory& directory : fDirectories) directory.Put(stream);
  }

 private:
  const dng_image* fMask;
  const dng_preview_list* fPreviews;
  dng_ifd fMaskIFD;
  // A deque, because growing at the end leaves earlier elements where they are, and the tag sets
  // refer to tags inside these directories.
  std::deque<dng_tiff_directory> fDirectories;
  // Set only if there is a mask, which WriteMask checks through fMask.
  std::optional<dng_basic_tag_set> fMaskTags;
  std::vector<dng_basic_tag_set> fPreviewTags;
  tiff_tag* fOffsets = nullptr;
};

void AddNegativeTags(dng_host& host, dng_tiff_directory& main, const dng_negative& negative, const RawLayout& layout,
                     const dng_write_options& options) {
  main.Add(tag_version(kTagDNGVersion, kTypeByte, kDNGVersionCurrent));
  // The oldest version a reader must understand, as opposed to the one the file is written to.
  main.Add(tag_version(kTagDNGBackwardVersion, kTypeByte, BackwardVersion(negative, layout.fIFD)));
  // Finished tiles may keep their tables apart from the tile data, in which case a reader needs
  // them from this tag.
  if (layout.fJPEG && layout.fJPEG->fJPEGTables) {
    main.Add(tag_undefined(kTagJPEGTables, layout.fJPEG->fJPEGTables->Span()));
  }
  AddCropTags(main, negative);
  AddOriginalSizeTags(main, negative);
  AddRangeTagSet(main, negative);
  if (const dng_mosaic_info* mosaic = negative.GetMosaicInfo()) AddMosaicTagSet(main, *mosaic);
  AddColorTagSet(main, negative);
  AddHintTags(main, negative);
  AddOpcodeTags(host, main, negative);
  main.Add(RawDigestTag(host, negative, layout, options));
  AddProvenanceTags(host, main, negative);
}

// The offset and byte count slots were counted from the layout's tile size, which ChooseRawLayout
// took from the same JPEG image; the number of tiles has to match them.
void WriteFinishedTiles(dng_stream& stream, dng_basic_tag_set& tags, const dng_jpeg_image& jpeg) {
  for (uint32_t tile = 0; tile < jpeg.fTiles.size(); ++tile) {
    const uint64_t start = stream.Position();
    stream.Put(jpeg.fTiles[tile]->Span());
    tags.EndTile(stream, tile, start);
  }
}

}  // namespace

void dng_image_writer::WriteDNG(dng_host& host, dng_stream& stream, const dng_negative& negative,
                                const dng_metadata& metadata, const dng_write_options& options) {
  // Cleaning works on a copy, so the caller's metadata keeps what is removed for the file. The
  // orientation and the choice of profile still use the original.
  const auto cleaned = metadata.Clone(host.Allocator());
  CleanUpMetadata(host, *cleaned, {.fMIMEType = kMIMETypeDNG});
  const RawLayout layout = ChooseRawLayout(negative, options);

  dng_tiff_directory main;
  // Holds references to tags in main, which therefore has to stay alive until the raw tiles are
  // written.
  dng_basic_tag_set rawTags(main, layout.fIFD);
  AddNegativeTags(host, main, negative, layout, options);
  main.Add(tag_shorts(kTagOrientation, {negative.ComputeOrientation(metadata).GetTIFF()}));
  main.AddUnlessEmpty(tag_xmp(cleaned->XMP()));
  EmbeddedProfiles profiles(main, negative, metadata);
  SubImages subImages(main, negative, options);
  dng_exif_tag_set exif(main, cleaned.get(), dng_exif_tag_set::Container::kDNG);

  // All tags must have been added by now, since their sizes decide where the data starts. With
  // 1000 bytes for main and 200 for the sub-images, the sub-images start at 1008 and the Exif part
  // at 1208.
  stream.SetWritePosition(exif.Locate(subImages.Locate(SafeAdd(kTIFFHeaderSize, main.Size()))));
  profiles.WriteExtraProfiles(stream);
  subImages.WritePreviews(host, *this, stream);
  if (layout.fJPEG) {
    WriteFinishedTiles(stream, rawTags, *layout.fJPEG);
  } else {
    WriteImage(host, layout.fIFD, rawTags, stream, negative.RawImage(), layout.fFolding);
  }
  subImages.WriteMask(host, *this, stream);

  // Only now are the offsets and byte counts complete. Setting them changed values but no sizes,
  // so the directories still fit the room left for them, provided they are put in the order used
  // for locating: main, sub-images, Exif.
  BeginTIFFDirectories(stream, kErrorDNGTooLarge);
  main.Put(stream);
  subImages.PutDirectories(stream);
  exif.Put(stream);
  stream.Flush();
}

void dng_image_writer::WriteDNGFromNegative(dng_host& host, dng_stream& stream, const dng_negative& negative,
                                            const dng_write_options& options) {
  // WriteDNG cleans a clone, so the negative's own metadata can be passed directly.
  WriteDNG(host, stream, negative, negative.Metadata(), options);
}
