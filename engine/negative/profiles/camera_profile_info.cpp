/*
 * Turns the tags of a profile directory into fields, reading small values at once and keeping only
 * place and byte order for bulk data. Tag order matters: the first colour matrix sets the channel
 * count that shapes the other matrices, and a table's data are accepted only after its dimensions.
 * ParseExtended handles a stand-alone profile by walking its directory and passing each entry
 * through ParseTag.
 */
#include "negative/profiles/camera_profile_info.h"

#include <algorithm>

#include "foundation/core/safe_arithmetic.h"
#include "metadata/records/tag_reader.h"

namespace {

// A tag with only two values describes a table without a value axis, which is the same as one
// value division.
bool ParseTableSize(const TagReader& read, const TagEntry& tag, dng_camera_profile_info::TableSize& size) {
  read(size.fHues, size.fSats);
  size.fVals = tag.fCount > 2 ? read.Next<uint32_t>() : 1;
  return true;
}

}  // namespace

// Each entry holds three floats. With 90 hues, 30 saturations and 1 value, firstSat 0 gives 8100
// and firstSat 1 gives 7830. The comparison keeps the unsigned subtraction from wrapping.
uint32_t dng_camera_profile_info::TableSize::FloatCount(uint32_t firstSat) const {
  return fSats > firstSat ? SafeUnsignedMult(fHues, fSats - firstSat, fVals, 3) : 0;
}

bool dng_camera_profile_info::ParseTag(dng_stream& stream, const TagEntry& tag) {
  const TagReader read(stream, tag);
  const auto toThreeChannels = [&](dng_matrix& field) {
    return IsColorImage(fColorPlanes) && read.Matrix(field, 3, fColorPlanes);
  };
  switch (tag.fCode) {
    case kTagUniqueCameraModel: return read(fUniqueCameraModel);
    case kTagProfileName: return read.Verbatim(fProfileName);
    case kTagProfileCopyright: return read.Verbatim(fProfileCopyright);
    case kTagProfileCalibrationSignature: return read.Verbatim(fProfileCalibrationSignature);
    case kTagProfileEmbedPolicy: return read(fEmbedPolicy);
    case kTagCalibrationIlluminant1: return read(fCalibration[0].fIlluminant);
    case kTagCalibrationIlluminant2: return read(fCalibration[1].fIlluminant);
    case kTagColorMatrix1:
    case kTagColorMatrix2: return ParseColorMatrix(stream, tag);
    case kTagForwardMatrix1: return toThreeChannels(fCalibration[0].fForwardMatrix);
    case kTagForwardMatrix2: return toThreeChannels(fCalibration[1].fForwardMatrix);
    case kTagReductionMatrix1: return toThreeChannels(fCalibration[0].fReductionMatrix);
    case kTagReductionMatrix2: return toThreeChannels(fCalibration[1].fReductionMatrix);
    case kTagProfileHueSatMapDims: return ParseTableSize(read, tag, fHueSatMapSize);
    case kTagProfileHueSatMapData1: return LocateTable(stream, tag, fHueSatMapSize, fHueSatDeltas[0]);
    case kTagProfileHueSatMapData2: return LocateTable(stream, tag, fHueSatMapSize, fHueSatDeltas[1]);
    case kTagProfileHueSatMapEncoding: return read(fHueSatMapEncoding);
    case kTagProfileLookTableDims: return ParseTableSize(read, tag, fLookTableSize);
    case kTagProfileLookTableData: return LocateTable(stream, tag, fLookTableSize, fLookTable);
    case kTagProfileLookTableEncoding: return read(fLookTableEncoding);
    case kTagBaselineExposureOffset: return read(fBaselineExposureOffset);
    case kTagDefaultBlackRender: return read(fDefaultBlackRender);
    case kTagProfileToneCurve:
      // The curve is stored as input and output pairs, so two points need four floats, and an odd
      // count would leave an input without its output.
      if (tag.fType != kTypeFloat || tag.fCount < 4 || tag.fCount % 2 != 0) return false;
      fBigEndian = stream.BigEndian();
      return read(fToneCurve);
    default: return false;
  }
}

/// The first colour matrix met tells the number of channels, and is matrix 1 whichever tag it has.
bool dng_camera_profile_info::ParseColorMatrix(dng_stream& stream, const TagEntry& tag) {
  const bool isFirst = fColorPlanes == 0;
  // Each channel has a row of three coefficients, so 9 values mean 3 channels and 12 mean 4. Later
  // colour matrices are read with this count and do not change it.
  if (isFirst) fColorPlanes = std::min(tag.fCount / 3, kMaxColorPlanes);
  CameraCalibration& calibration = fCalibration[isFirst || tag.fCode == kTagColorMatrix1 ? 0 : 1];
  return IsColorImage(fColorPlanes) && TagReader(stream, tag).Matrix(calibration.fColorMatrix, fColorPlanes, 3);
}

bool dng_camera_profile_info::LocateTable(dng_stream& stream, const TagEntry& tag, const TableSize& size,
                                          TagLocation& location) {
  // Zero saturations usually mean that the dimensions have not been met yet. Both counts below
  // would then be 0, and an empty tag would match them.
  if (tag.fType != kTypeFloat || size.fSats == 0) return false;
  // A table may leave out its entries for zero saturation, so both lengths are accepted.
  if (tag.fCount != size.FloatCount(1) && tag.fCount != size.FloatCount(0)) return false;
  fBigEndian = stream.BigEndian();
  location = TagLocation::Of(tag);
  return true;
}

// Fields are filled as the directory is walked, so after a failure this object may hold part of a
// profile.
bool dng_camera_profile_info::ParseExtended(dng_stream& stream) {
  try {
    return ParseExtendedDirectory(stream);
  } catch (const std::exception&) {
    return false;
  }
}

/// The layout is that of a TIFF file with one directory and a magic number of its own.
bool dng_camera_profile_info::ParseExtendedDirectory(dng_stream& stream) {
  // Offsets in the profile count from its own start, which need not be the start of the stream: at
  // position 1000, a directory offset of 8 leads to 1008.
  const uint64_t start = stream.Position();
  const auto bigEndian = ReadBigEndianMark(stream);
  if (!bigEndian) return false;
  const TempBigEndian order(stream, *bigEndian);
  if (stream.Get_uint16() != kMagicCameraProfile) return false;

  const uint64_t directory = start + stream.Get_uint32();
  stream.SetReadPosition(directory);
  const uint32_t count = stream.Get_uint16();
  for (uint32_t i = 0; i < count; ++i) {
    // The entry's position is computed from its index, because parsing the previous tag has moved
    // the stream.
    const TagEntry tag = ReadTagEntry(stream, TagEntryPosition(directory, i), static_cast<int64_t>(start), kParentIFD0);
    stream.SetReadPosition(tag.fOffset);
    // The result is ignored on purpose: a tag that is unknown or refused is skipped, and the rest
    // of the profile still counts.
    ParseTag(stream, tag);
  }
  return count > 0;
}
