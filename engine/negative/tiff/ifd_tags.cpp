// Which tag fills which field of dng_ifd.

#include <algorithm>
#include <utility>

#include "metadata/records/tag_reader.h"
#include "negative/tiff/ifd.h"

namespace {

constexpr uint32_t kMaxBitsPerSample = 32;

/// There is room for four samples, so any further ones must be like the fourth. Returns whether a value was above the
/// limit, which stands in its place.
bool ParsePerSample(dng_stream& stream, const TagEntry& tag, std::array<uint32_t, kMaxSamplesPerPixel>& values,
                    uint32_t limit = UINT32_MAX) {
  // The count comes from the file, so it is checked against the stream before it drives the loop.
  // A type of size 0 is counted as one byte, or any count would pass.
  stream.RequireBytesLeft(tag.fCount, std::max(TagTypeSize(tag.fType), 1U));
  bool wasCut = false;
  for (uint32_t i = 0; i < tag.fCount; ++i) {
    const uint32_t stored = stream.TagValue_uint32(tag.fType);
    wasCut |= stored > limit;
    const uint32_t value = std::min(stored, limit);
    if (i < values.size()) {
      values[i] = value;
    } else {
      // The values are compared after the cut, so with a limit of 32 a fifth depth of 64 matches a
      // fourth of 32. Depths of 8, 8, 8, 8, 16 are refused.
      RequireFormat(value == values.back(), "Samples of different kinds");
    }
  }
  return wasCut;
}

// The location is noted first, because its count decides whether the values are read too. A list
// of 33 entries leaves the array as it was and still counts as taken, so users of the array must
// check the count in the location.
template <class T>
bool ParseTileList(const TagReader& read, TagLocation& location, std::array<T, dng_ifd::kMaxTileInfo>& values) {
  read(location);
  return location.fCount > values.size() || read.UpTo(values);
}

bool ParseLayoutTag(dng_stream& stream, const TagEntry& tag, dng_ifd& ifd) {
  const TagReader read(stream, tag);
  // The flags are set by the presence of a tag, before its value is read, and stay set if the
  // value is then refused. A directory with tags of both kinds gets both flags.
  if (tag.fCode == kTagStripOffsets || tag.fCode == kTagRowsPerStrip || tag.fCode == kTagStripByteCounts) {
    ifd.fUsesStrips = true;
  }
  // TIFF numbers the tile's width, length, offsets and byte counts consecutively, from 322 to 325,
  // so the range covers just these four.
  if (tag.fCode >= kTagTileWidth && tag.fCode <= kTagTileByteCounts) ifd.fUsesTiles = true;

  switch (tag.fCode) {
    case kTagImageWidth: return read(ifd.fImageWidth);
    case kTagImageLength: return read(ifd.fImageLength);
    case kTagTileWidth: return read(ifd.fTileWidth);
    // Strips and tiles share the length, offset and byte count fields. Where a directory has both
    // kinds of tag, the one read later replaces the earlier.
    case kTagRowsPerStrip:
    case kTagTileLength: return read(ifd.fTileLength);
    case kTagStripOffsets:
    case kTagTileOffsets: return ParseTileList(read, ifd.fTileOffsetsTag, ifd.fTileOffset);
    case kTagStripByteCounts:
    case kTagTileByteCounts: return ParseTileList(read, ifd.fTileByteCountsTag, ifd.fTileByteCount);
    case kTagSubTileBlockSize: return read.Exactly(ifd.fSubTileBlockRows, ifd.fSubTileBlockCols);
    case kTagRowInterleaveFactor: return read.Exactly(ifd.fRowInterleaveFactor);
    case kTagSubIFDs: return read(ifd.fSubIFDs);
    case kTagXResolution: return read(ifd.fXResolution);
    case kTagYResolution: return read(ifd.fYResolution);
    case kTagResolutionUnit: return read(ifd.fResolutionUnit);
    case kTagNewSubFileType:
      read(ifd.fNewSubFileType);
      ifd.fHasNewSubFileType = true;
      // Only the exact value kSubFilePreview makes a preview primary; any other stored value
      // clears the flag, which is true while the tag is absent.
      ifd.fPreviewInfo.fIsPrimary = ifd.fNewSubFileType == kSubFilePreview;
      return true;
    case kTagOrientation:
      ifd.fOrientationType = tag.fType;
      // Noted before the value is read, as reading moves the stream past the place where the value
      // stands.
      ifd.fOrientationOffset = stream.PositionInOriginalFile();
      ifd.fOrientationBigEndian = stream.BigEndian();
      return read(ifd.fOrientation);
    default: return false;
  }
}

bool ParseSampleTag(dng_stream& stream, const TagEntry& tag, dng_ifd& ifd) {
  const TagReader read(stream, tag);
  switch (tag.fCode) {
    case kTagSamplesPerPixel: return read(ifd.fSamplesPerPixel);
    case kTagBitsPerSample:
      // A single value cannot be shared out yet: TIFF sorts tags by number, and BitsPerSample
      // (258) comes before SamplesPerPixel (277). The count is kept so that PostParse can do it.
      ifd.fBitsPerSampleCount = tag.fCount;
      ifd.fHasDeeperSamples = ParsePerSample(stream, tag, ifd.fBitsPerSample, kMaxBitsPerSample);
      return true;
    case kTagSampleFormat:
      ifd.fSampleFormatCount = tag.fCount;
      ParsePerSample(stream, tag, ifd.fSampleFormat);
      return true;
    // The count is kept as stored and may be larger than the array, so it must not be used alone
    // as a bound for fExtraSamples.
    case kTagExtraSamples: ifd.fExtraSamplesCount = tag.fCount; return read.UpTo(ifd.fExtraSamples);
    // The number enters the enum unchecked, so later code can meet a value that has no enumerator.
    case kTagPlanarConfiguration: ifd.fPlanarConfiguration = PlanarConfiguration{read.Next<uint32_t>()}; return true;
    case kTagPhotometricInterpretation: return read(ifd.fPhotometricInterpretation);
    case kTagFillOrder: return read(ifd.fFillOrder);
    // A stored 0 becomes kCompressionNone, the lowest code TIFF defines, so TileByteCount treats
    // such data as uncompressed.
    case kTagCompression: ifd.fCompression = std::max<uint32_t>(read.Next<uint32_t>(), kCompressionNone); return true;
    case kTagPredictor: return read(ifd.fPredictor);
    case kTagJPEGTables: return read(ifd.fJPEGTables);
    case kTagJPEGInterchangeFormat: return read(ifd.fJPEGInterchangeFormat);
    case kTagJPEGInterchangeFormatLength: return read(ifd.fJPEGInterchangeFormatLength);
    case kTagYCbCrCoefficients: return read.Exactly(ifd.fYCbCrCoefficients);
    case kTagYCbCrSubSampling: return read.Exactly(ifd.fYCbCrSubSampleH, ifd.fYCbCrSubSampleV);
    case kTagYCbCrPositioning: return read(ifd.fYCbCrPositioning);
    case kTagReferenceBlackWhite: return read.Exactly(ifd.fReferenceBlackWhite);
    default: return false;
  }
}

// Zero is out of range as well. Callers test each factor with this before they multiply, so a
// product such as rows * cols cannot overflow.
bool InRange(uint32_t value, uint32_t maximum) { return value >= 1 && value <= maximum; }

bool ParseCFAPattern(dng_stream& stream, const TagEntry& tag, dng_ifd& ifd) {
  const uint32_t rows = ifd.fCFARepeatPatternRows;
  const uint32_t cols = ifd.fCFARepeatPatternCols;
  // The repeat dimensions must have been read already. They start at 0, so a pattern without them
  // is refused here.
  if (!InRange(rows, kMaxCFAPattern) || !InRange(cols, kMaxCFAPattern)) return false;
  if (tag.fType != kTypeByte || tag.fCount != rows * cols) return false;
  // Each row is read on its own because the array's rows may be longer than the pattern's. The 4
  // bytes of a 2 by 2 pattern fill the first two places of the first two rows.
  for (uint32_t row = 0; row < rows; ++row) stream.Get(ifd.fCFAPattern[row].data(), cols);
  return true;
}

bool ParseBlackLevel(const TagReader& read, const TagEntry& tag, dng_ifd& ifd) {
  const uint32_t rows = ifd.fBlackLevelRepeatRows;
  const uint32_t cols = ifd.fBlackLevelRepeatCols;
  const uint32_t samples = ifd.fSamplesPerPixel;
  if (!InRange(rows, kMaxBlackPattern) || !InRange(cols, kMaxBlackPattern)) return false;
  // This relies on the sample count and repeat dimensions read so far; where no tag gave them,
  // each is 1. A 2 by 2 pattern with 3 samples needs exactly 12 values.
  if (!InRange(samples, kMaxSamplesPerPixel) || tag.fCount != rows * cols * samples) return false;
  for (uint32_t cell = 0; cell < rows * cols; ++cell) {
    // Samples vary fastest, then columns, then rows. With 3 columns, cell 4 lands in row 4 / 3 = 1
    // and column 4 % 3 = 1.
    for (uint32_t sample = 0; sample < samples; ++sample) read(ifd.fBlackLevel[cell / cols][cell % cols][sample]);
  }
  return true;
}

bool ParseMaskedAreas(const TagReader& read, const TagEntry& tag, dng_ifd& ifd) {
  if (tag.fCount % 4 != 0) return false;
  // Areas beyond the maximum are left out, yet the tag counts as taken. Whether the areas are
  // sound is judged in PostParse, when the image size and active area are known.
  ifd.fMaskedAreas.resize(std::min(tag.fCount / 4, kMaxMaskedAreas));
  for (dng_rect& area : ifd.fMaskedAreas) read(area.t, area.l, area.b, area.r);
  return true;
}

bool ParseNoiseProfile(dng_stream& stream, const TagEntry& tag, dng_ifd& ifd) {
  if (tag.fType != kTypeDouble || tag.fCount < 2 || tag.fCount % 2 != 0) return false;
  // Each function takes two doubles, scale first, so a count of 6 gives 3 functions. Pairs beyond
  // kMaxColorPlanes are ignored.
  std::vector<dng_noise_function> functions(std::min(tag.fCount / 2, kMaxColorPlanes));
  for (dng_noise_function& function : functions) {
    const double scale = stream.Get_real64();
    function = {scale, stream.Get_real64()};
  }
  ifd.fNoiseProfile = dng_noise_profile(std::move(functions));
  return true;
}

bool ParseSensorTag(dng_stream& stream, const TagEntry& tag, dng_ifd& ifd) {
  const TagReader read(stream, tag);
  switch (tag.fCode) {
    case kTagCFARepeatPatternDim: return read.Exactly(ifd.fCFARepeatPatternRows, ifd.fCFARepeatPatternCols);
    case kTagCFAPattern: return ParseCFAPattern(stream, tag, ifd);
    case kTagCFALayout: return read(ifd.fCFALayout);
    case kTagBayerGreenSplit: return read(ifd.fBayerGreenSplit);
    case kTagLinearizationTable: return read(ifd.fLinearizationTable);
    case kTagBlackLevelRepeatDim: return read.Exactly(ifd.fBlackLevelRepeatRows, ifd.fBlackLevelRepeatCols);
    case kTagBlackLevel: return ParseBlackLevel(read, tag, ifd);
    case kTagBlackLevelDeltaH: return read(ifd.fBlackLevelDeltaH);
    case kTagBlackLevelDeltaV: return read(ifd.fBlackLevelDeltaV);
    // Entries that the tag does not reach keep their -1, which PostParse replaces with the default
    // white level.
    case kTagWhiteLevel: return tag.fCount == ifd.fSamplesPerPixel && read.UpTo(ifd.fWhiteLevel);
    case kTagActiveArea:
      return read.Exactly(ifd.fActiveArea.t, ifd.fActiveArea.l, ifd.fActiveArea.b, ifd.fActiveArea.r);
    case kTagMaskedAreas: return ParseMaskedAreas(read, tag, ifd);
    case kTagNoiseProfile: return ParseNoiseProfile(stream, tag, ifd);
    case kTagCFAPlaneColor:
      if (tag.fType != kTypeByte || !CheckTagCount(tag, 3, kMaxColorPlanes)) return false;
      // With three colors the fourth entry is not read, so it is cleared first; otherwise a color
      // from an earlier tag of this kind could remain.
      ifd.fCFAPlaneColor.back() = kColorKeyNone;
      return read.UpTo(ifd.fCFAPlaneColor);
    default: return false;
  }
}

bool ParseRenderingTag(dng_stream& stream, const TagEntry& tag, dng_ifd& ifd) {
  const TagReader read(stream, tag);
  switch (tag.fCode) {
    case kTagDefaultScale: return read.Exactly(ifd.fDefaultScaleH, ifd.fDefaultScaleV);
    case kTagBestQualityScale: return read(ifd.fBestQualityScale);
    case kTagDefaultCropOrigin: return read.Exactly(ifd.fDefaultCropOriginH, ifd.fDefaultCropOriginV);
    // PostParse replaces an invalid width or height separately, with that side of the active area.
    case kTagDefaultCropSize: return read.Exactly(ifd.fDefaultCropSizeH, ifd.fDefaultCropSizeV);
    case kTagDefaultUserCrop:
      return read.Exactly(ifd.fDefaultUserCropT, ifd.fDefaultUserCropL, ifd.fDefaultUserCropB, ifd.fDefaultUserCropR);
    case kTagChromaBlurRadius: return read(ifd.fChromaBlurRadius);
    case kTagAntiAliasStrength: return read(ifd.fAntiAliasStrength);
    // Opcode lists are only located here, not read; list 1 goes to index 0.
    case kTagOpcodeList1: return read(ifd.fOpcodeList[0]);
    case kTagOpcodeList2: return read(ifd.fOpcodeList[1]);
    case kTagOpcodeList3: return read(ifd.fOpcodeList[2]);
    default: return false;
  }
}

bool ParsePreviewTag(dng_stream& stream, const TagEntry& tag, dng_preview_record& preview) {
  const TagReader read(stream, tag);
  switch (tag.fCode) {
    case kTagPreviewApplicationName: return read.Verbatim(preview.fApplicationName);
    case kTagPreviewApplicationVersion: return read.Verbatim(preview.fApplicationVersion);
    case kTagPreviewSettingsName: return read.Verbatim(preview.fSettingsName);
    case kTagPreviewSettingsDigest: return read.Digest(preview.fSettingsDigest);
    case kTagPreviewColorSpace: return read(preview.fColorSpace);
    case kTagPreviewDateTime: return read.Verbatim(preview.fDateTime);
    case kTagRawToPreviewGain: return read.Exactly(preview.fRawToPreviewGain);
    case kTagCacheVersion: return read.Exactly(preview.fCacheVersion);
    default: return false;
  }
}

}  // namespace

// The groups are tried in turn until one takes the tag. A tag refused by its own group, for a
// wrong count say, falls through the others, which do not know its code, and the result is false.
// A new tag must therefore be handled in one group only.
bool dng_ifd::ParseTag(dng_stream& stream, const TagEntry& tag) {
  return ParseLayoutTag(stream, tag, *this) || ParseSampleTag(stream, tag, *this) ||
         ParseSensorTag(stream, tag, *this) || ParseRenderingTag(stream, tag, *this) ||
         ParsePreviewTag(stream, tag, fPreviewInfo);
}
