/*
 * Sorts the tags of a file's main and Exif directories into fields, then settles what a DNG left
 * out or contradicts. A tag passes from ParseTag to Parse_ifd0, on to ParseColorTag and from there
 * to the camera profile; what none of them takes is offered to Parse_ifd0_exif. Colour tags are
 * measured against the profile's plane count, so whatever sets that count has to be parsed before
 * them. PostParse belongs after the last tag and before IsValidDNG, which judges the settled
 * versions and matrices.
 */
#include "negative/tiff/shared.h"

#include <algorithm>
#include <utility>

#include "foundation/core/safe_arithmetic.h"
#include "metadata/records/tag_reader.h"
#include "negative/signatures.h"

namespace {

/// Offsets cost a file four bytes each, and may all lead to the same large profile.
constexpr uint32_t kMaxExtraProfiles = 64;

bool IsSquare(const dng_matrix& matrix, uint32_t size) { return matrix.Rows() == size && matrix.Cols() == size; }

// An absent matrix passes because the tags are optional. The inverse itself is thrown away: Invert
// is run to learn whether it raises.
bool IsAbsentOrInvertible(const dng_matrix& matrix, uint32_t size) {
  if (matrix.IsEmpty()) return true;
  if (!IsSquare(matrix, size)) return false;
  try {
    Invert(matrix);
    return true;
  } catch (const dng_exception&) {
    return false;
  }
}

}  // namespace

// A tag of the main directory that Parse_ifd0 does not take gets a second chance as an Exif tag,
// so a maker note is found in either directory. Tags of other directories are left untaken.
bool dng_shared::ParseTag(dng_stream& stream, dng_exif& exif, const TagEntry& tag) {
  if (tag.fParent == kParentIFD0 && Parse_ifd0(stream, exif, tag)) return true;
  return (tag.fParent == kParentIFD0 || tag.fParent == kParentExif) && Parse_ifd0_exif(stream, exif, tag);
}

bool dng_shared::Parse_ifd0(dng_stream& stream, dng_exif&, const TagEntry& tag) {
  const TagReader read(stream, tag);
  switch (tag.fCode) {
    case kTagExifIFD: return read(fExifIFD);
    case kTagGPSInfo: return read(fGPSInfo);
    case kTagKodakKDCPrivateIFD: return read(fKodakKDCPrivateIFD);
    case kTagKodakDCRPrivateIFD: return read(fKodakDCRPrivateIFD);
    case kTagXMP: return read(fXMP);
    // The location is built by hand so that its count is in bytes whatever type the file declares:
    // 10 values of four bytes each become a count of 40.
    case kTagIPTC: fIPTC = {kTypeUndefined, SafeCast<uint32_t>(tag.ByteCount()), tag.fOffset}; return true;
    case kTagDNGPrivateData: return read(fDNGPrivateData);
    case kTagOriginalRawFileData: return read(fOriginalRawFileData);
    case kTagAsShotICCProfile: return read(fAsShotICCProfile);
    case kTagCurrentICCProfile: return read(fCurrentICCProfile);
    case kTagMakerNoteSafety: return read(fMakerNoteSafety);
    case kTagDNGVersion: return read.Packed(fDNGVersion);
    case kTagDNGBackwardVersion: return read.Packed(fDNGBackwardVersion);
    case kTagUniqueCameraModel: return read(fUniqueCameraModel);
    case kTagLocalizedCameraModel: return read(fLocalizedCameraModel);
    // The flag tells an exposure of 0 that the file states from the field's default of 0/1. The
    // shadow scale has a flag for the same reason, its default being 1/1.
    case kTagBaselineExposure: fHasBaselineExposure = true; return read(fBaselineExposure);
    case kTagBaselineNoise: return read(fBaselineNoise);
    case kTagBaselineSharpness: return read(fBaselineSharpness);
    case kTagLinearResponseLimit: return read(fLinearResponseLimit);
    case kTagShadowScale: fHasShadowScale = true; return read(fShadowScale);
    case kTagNoiseReductionApplied: return tag.fType == kTypeRational && read.Exactly(fNoiseReductionApplied);
    case kTagRawDataUniqueID: return read.Digest(fRawDataUniqueID);
    case kTagRawImageDigest: return read.Digest(fRawImageDigest);
    case kTagNewRawImageDigest: return read.Digest(fNewRawImageDigest);
    case kTagOriginalRawFileDigest: return read.Digest(fOriginalRawFileDigest);
    case kTagOriginalRawFileName: return read.Verbatim(fOriginalRawFileName);
    case kTagOriginalDefaultFinalSize: return read.Exactly(fOriginalDefaultFinalSize.h, fOriginalDefaultFinalSize.v);
    case kTagOriginalBestQualityFinalSize:
      return read.Exactly(fOriginalBestQualityFinalSize.h, fOriginalBestQualityFinalSize.v);
    case kTagOriginalDefaultCropSize: return read.Exactly(fOriginalDefaultCropSizeH, fOriginalDefaultCropSizeV);
    default: return ParseColorTag(stream, tag);
  }
}

bool dng_shared::ParseColorTag(dng_stream& stream, const TagEntry& tag) {
  // Raw formats other than DNG use these two without a colour matrix before them.
  if ((tag.fCode == kTagAnalogBalance || tag.fCode == kTagAsShotNeutral) && !IsDNG() && ColorPlanes() == 0) {
    // The number of values becomes the number of planes, so a neutral of three values makes three
    // planes. This happens while the count is still 0; the second of the two tags is then measured
    // against what the first one set. It must come before the count is read below, so that it
    // already holds for this tag.
    fCameraProfile.fColorPlanes = std::min(tag.fCount, kMaxColorPlanes);
  }

  const TagReader read(stream, tag);
  const uint32_t planes = ColorPlanes();
  const bool isColor = IsColorImage(planes);
  // The matrix may have three rows or as many as there are planes, and the count decides: with 4
  // planes, 12 values make 3 rows and 16 make 4.
  const uint32_t preProfileRows = tag.fCount == 3 * planes ? 3 : planes;
  switch (tag.fCode) {
    case kTagCameraCalibration1: return isColor && read.Matrix(fCameraCalibration1, planes, planes);
    case kTagCameraCalibration2: return isColor && read.Matrix(fCameraCalibration2, planes, planes);
    case kTagCameraCalibrationSignature: return read.Verbatim(fCameraCalibrationSignature);
    case kTagAnalogBalance: return isColor && read.Vector(fAnalogBalance, planes);
    case kTagAsShotNeutral: return isColor && read.Vector(fAsShotNeutral, planes);
    case kTagAsShotWhiteXY: return isColor && read.Exactly(fAsShotWhiteXY.x, fAsShotWhiteXY.y);
    case kTagAsShotPreProfileMatrix: return isColor && read.Matrix(fAsShotPreProfileMatrix, preProfileRows, planes);
    case kTagCurrentPreProfileMatrix: return isColor && read.Matrix(fCurrentPreProfileMatrix, preProfileRows, planes);
    case kTagColorimetricReference: return read(fColorimetricReference);
    case kTagAsShotProfileName: return read.Verbatim(fAsShotProfileName);
    case kTagExtraCameraProfiles: ParseExtraCameraProfiles(stream, tag); return true;
    default: return fCameraProfile.ParseTag(stream, tag);
  }
}

void dng_shared::ParseExtraCameraProfiles(dng_stream& stream, const TagEntry& tag) {
  // The counter is a member and is not reset here, so the limit spans repeated tags. It counts
  // attempts, including offsets that are skipped and profiles that fail to parse.
  for (uint32_t i = 0; i < tag.fCount && fExtraProfilesTried < kMaxExtraProfiles; ++i, ++fExtraProfilesTried) {
    // Parsing a profile moves the stream, so the position of each offset is worked out afresh. The
    // index is widened first so that the product cannot wrap at 32 bits.
    stream.SetReadPosition(tag.fOffset + uint64_t{i} * TagTypeSize(tag.fType));
    const uint32_t offset = stream.TagValue_uint32(tag.fType);
    if (offset >= stream.Length()) continue;

    stream.SetReadPosition(offset);
    // Each attempt fills a new profile, so one that fails halfway leaves nothing in the list.
    if (dng_camera_profile_info profile; profile.ParseExtended(stream)) {
      fExtraCameraProfiles.push_back(std::move(profile));
    }
  }
}

bool dng_shared::Parse_ifd0_exif(dng_stream& stream, dng_exif&, const TagEntry& tag) {
  const TagReader read(stream, tag);
  switch (tag.fCode) {
    case kTagMakerNote: return read(fMakerNote);
    case kTagInteroperabilityIFD: return read(fInteroperabilityIFD);
    default: return false;
  }
}

// The order matters: SettleVersions may replace the illuminants that SettleColor compares, and the
// plane count needs its default before it decides whether there is colour to settle.
void dng_shared::PostParse(dng_host&, dng_exif&) {
  if (!IsDNG()) return;
  SettleVersions();
  if (fUniqueCameraModel.IsEmpty()) fUniqueCameraModel = "Digital Negative";

  if (ColorPlanes() == 0) fCameraProfile.fColorPlanes = 1;
  if (IsColorImage(ColorPlanes())) SettleColor();

  for (dng_urational* factor : {&fBaselineNoise, &fBaselineSharpness, &fShadowScale}) {
    if (factor->As_real64() <= 0) *factor = {1, 1};
  }
  // A limit outside 0.5 to 1 is replaced: 2/5 becomes 1/1, while 3/4 stays.
  if (const double limit = fLinearResponseLimit.As_real64(); limit < 0.5 || limit > 1) fLinearResponseLimit = {1, 1};
}

void dng_shared::SettleVersions() {
  // Drafts of the format had fixed illuminants.
  if (fDNGVersion < kDNGVersion1_0) {
    fDNGVersion = kDNGVersion1_0;
    fCameraProfile.fCalibration[0].fIlluminant = kLightStandardA;
    fCameraProfile.fCalibration[1].fIlluminant = kLightD65;
  }
  constexpr uint32_t kMajorAndMinor = 0xFFFF0000;
  // The mask keeps the upper two bytes, so version 0x01040200 gives a backward version of
  // 0x01040000.
  if (fDNGBackwardVersion == kDNGVersionNone) fDNGBackwardVersion = fDNGVersion & kMajorAndMinor;
  // std::clamp needs its lower bound not to exceed the upper, which the raising of old versions
  // above ensures. A backward version newer than the file's own is lowered to it.
  fDNGBackwardVersion = std::clamp<uint32_t>(fDNGBackwardVersion, kDNGVersion1_0, fDNGVersion);
}

void dng_shared::SettleColor() {
  const uint32_t light1 = fCameraProfile.fCalibration[0].fIlluminant;
  const uint32_t light2 = fCameraProfile.fCalibration[1].fIlluminant;
  // Two calibrations are of use only under two known, different lights. Otherwise the second
  // colour matrix is dropped and the first stands alone.
  if (light1 == kLightUnknown || light2 == kLightUnknown || light1 == light2) {
    fCameraProfile.fCalibration[1].fColorMatrix.Clear();
  }

  // At most one description of the white survives: output-referred data get D50, and elsewhere a
  // neutral wins over a chromaticity.
  if (fColorimetricReference == kOutputReferred) {
    fAsShotNeutral.Clear();
    fAsShotWhiteXY = D50_xy();
  } else if (fAsShotNeutral.NotEmpty() && fAsShotWhiteXY.IsValid()) {
    fAsShotWhiteXY = {};
  }

  // Files from before there were signatures are taken as ours when they are calibrated the way ours are.
  if (light1 == kLightStandardA && light2 == kLightD65 && IsSquare(fCameraCalibration1, ColorPlanes()) &&
      IsSquare(fCameraCalibration2, ColorPlanes()) && fCameraCalibrationSignature.IsEmpty() &&
      fCameraProfile.fProfileCalibrationSignature.IsEmpty()) {
    // Both signatures get the same value because DNG applies a camera's calibration only to
    // profiles whose signature matches.
    fCameraCalibrationSignature.Set(kCalibrationSignature);
    fCameraProfile.fProfileCalibrationSignature.Set(kCalibrationSignature);
  }
}

bool dng_shared::IsValidDNG() const {
  // PostParse has raised every DNG's version to at least 1.0, so after it only a file without a
  // DNG version can fail here.
  if (fDNGVersion < kDNGVersion1_0) return false;
  if (fDNGBackwardVersion > kDNGVersionCurrent) ThrowDngError(kErrorUnsupportedDNG);
  if (!IsColorImage(ColorPlanes())) return true;
  // The analog balance is tested as a diagonal matrix, which a single gain of zero, as in 1, 0, 1,
  // makes impossible to invert.
  return IsAbsentOrInvertible(fCameraCalibration1, ColorPlanes()) &&
         IsAbsentOrInvertible(fCameraCalibration2, ColorPlanes()) &&
         (fAnalogBalance.IsEmpty() || IsAbsentOrInvertible(fAnalogBalance.AsDiagonal(), fAnalogBalance.Count()));
}
