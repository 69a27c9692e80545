// Fills dng_negative from a parsed DNG.

#include <utility>

#include "foundation/image/image.h"
#include "negative/jpeg_image.h"
#include "negative/negative.h"
#include "negative/opcodes/stored_lists.h"
#include "negative/profiles/camera_profile.h"
#include "negative/read_block.h"
#include "negative/sensor/linearization_info.h"
#include "negative/sensor/mosaic_info.h"
#include "negative/tiff/info.h"
#include "negative/tiff/read_image.h"

namespace {

// Moves the stream's read position and does not put it back, so a caller must seek again before it
// reads anything else.
std::unique_ptr<dng_memory_block> ReadBlockAt(dng_host& host, dng_stream& stream, const TagLocation& location) {
  stream.SetReadPosition(location.fOffset);
  return ReadBlock(host, stream, location.fCount);
}

// Parses one profile and checks it against the channel count, so ParseColor must set
// fColorChannels before it calls this. The mark set at the end is what ProfileToEmbed looks for
// first, and Supersede hands it on when an equal profile takes this one's place.
std::unique_ptr<dng_camera_profile> ReadProfile(dng_stream& stream, const dng_camera_profile_info& info,
                                                uint32_t channels) {
  auto profile = std::make_unique<dng_camera_profile>();
  profile->Parse(stream, info);
  RequireFormat(profile->IsValid(channels), "The camera profile does not suit the camera");
  profile->SetWasReadFromDNG();
  return profile;
}

bool IsPositive(dng_point size) { return size.v > 0 && size.h > 0; }

}  // namespace

// Runs before PostParse, which relies on the colour reference and channel count that ParseColor
// stores here. Levels and crop come from the main IFD, the orientation from the first one.
void dng_negative::Parse(dng_host& host, dng_stream& stream, dng_info& info) {
  const dng_ifd& raw = info.MainIFD();
  const dng_ifd& first = *info.fIFD.front();
  const dng_shared& shared = *info.fShared;

  SetModelName(shared.fUniqueCameraModel);
  SetLocalName(shared.fLocalizedCameraModel);
  // TIFF orientations run from 1 to 8; with a value such as 0 or 9 the base orientation stays as
  // it was.
  if (first.fOrientation >= 1 && first.fOrientation <= 8) {
    fMetadata.SetBaseOrientation(dng_orientation::FromTIFF(first.fOrientation));
  }

  ParseRawIFD(raw, first);
  ParseHints(shared);
  ParseColor(host, stream, shared);
  ParseProvenance(host, stream, shared);
  // This takes the Exif data out of `info`, so nothing later may look for it there.
  fMetadata.ResetExif(std::move(info.fExif));

  // Creates the linearization info for every picture, so from here on WhiteLevel answers from it
  // and no longer from the pixel type.
  NeedLinearizationInfo().Parse(host, stream, info);
  // NeedMosaicInfo creates the object it returns, so it is called only if the picture really is a
  // colour filter array.
  if (IsCFAImage(raw.fPhotometricInterpretation)) NeedMosaicInfo().Parse(host, stream, info);
}

void dng_negative::ParseRawIFD(const dng_ifd& raw, const dng_ifd& first) {
  SetDefaultCropSize(raw.fDefaultCropSizeH, raw.fDefaultCropSizeV);
  SetDefaultCropOrigin(raw.fDefaultCropOriginH, raw.fDefaultCropOriginV);
  SetDefaultUserCrop(raw.fDefaultUserCropT, raw.fDefaultUserCropL, raw.fDefaultUserCropB, raw.fDefaultUserCropR);
  SetDefaultScale(raw.fDefaultScaleH, raw.fDefaultScaleV);
  fBestQualityScale = raw.fBestQualityScale;
  fChromaBlurRadius = raw.fChromaBlurRadius;
  fAntiAliasStrength = raw.fAntiAliasStrength;
  fFloatingPoint = raw.IsFloatingPoint();
  // The raw IFD's own noise profile wins; the first IFD's is the fallback and is copied without a
  // check of its validity.
  fNoiseProfile = raw.fNoiseProfile.IsValid() ? raw.fNoiseProfile : first.fNoiseProfile;
}

void dng_negative::ParseHints(const dng_shared& shared) {
  SetBaselineNoise(shared.fBaselineNoise.As_real64());
  SetBaselineExposure(shared.fBaselineExposure.As_real64());
  SetBaselineSharpness(shared.fBaselineSharpness.As_real64());
  SetLinearResponseLimit(shared.fLinearResponseLimit.As_real64());
  SetShadowScale(shared.fShadowScale);
  fNoiseReductionApplied = shared.fNoiseReductionApplied;

  // A size that is zero or negative in either direction counts as not given.
  if (IsPositive(shared.fOriginalDefaultFinalSize)) SetOriginalSizes(shared.fOriginalDefaultFinalSize);
  if (IsPositive(shared.fOriginalBestQualityFinalSize)) {
    fOriginalBestQualityFinalSize = shared.fOriginalBestQualityFinalSize;
  }
  // Height and width are taken as a pair: 4000 by 0 sets neither.
  if (shared.fOriginalDefaultCropSizeH.As_real64() >= 1 && shared.fOriginalDefaultCropSizeV.As_real64() >= 1) {
    fOriginalDefaultCropSizeH = shared.fOriginalDefaultCropSizeH;
    fOriginalDefaultCropSizeV = shared.fOriginalDefaultCropSizeV;
  }
}

void dng_negative::ParseColor(dng_host& host, dng_stream& stream, const dng_shared& shared) {
  fColorimetricReference = shared.fColorimetricReference;
  // Comes first, because the profiles below are checked against this count and PostParse compares
  // the as-shot neutral with it.
  fColorChannels = shared.ColorPlanes();

  if (shared.fAnalogBalance.NotEmpty()) SetAnalogBalance(shared.fAnalogBalance);
  if (shared.fCameraCalibration1.NotEmpty()) SetCameraCalibration1(shared.fCameraCalibration1);
  if (shared.fCameraCalibration2.NotEmpty()) SetCameraCalibration2(shared.fCameraCalibration2);
  // The signature belongs to the calibration matrices, so it is taken over only if at least one of
  // them is there.
  if (shared.fCameraCalibration1.NotEmpty() || shared.fCameraCalibration2.NotEmpty()) {
    fCameraCalibrationSignature = shared.fCameraCalibrationSignature;
  }
  // Pictures without colour get neither profiles nor an as-shot profile name.
  if (!IsColorImage(fColorChannels)) return;

  if (host.NeedsMetadata() || host.NeedsImage()) {
    // Stands outside the try block, so a bad main profile ends the parse. It is added ahead of the
    // extras and so starts at index 0, the fallback of ProfileByID and ProfileToEmbed, until an
    // equal extra supersedes it.
    AddProfile(ReadProfile(stream, shared.fCameraProfile, fColorChannels));
    for (const dng_camera_profile_info& extra : shared.fExtraCameraProfiles) {
      try {
        // If reading fails, AddProfile is not reached, and the loop goes on with the next profile
        // unless the host calls the error transient.
        AddProfile(ReadProfile(stream, extra, fColorChannels));
      } catch (...) {
        // The picture can do without any but its main profile.
        if (host.IsTransientError(CurrentErrorCode())) throw;
      }
    }
  }
  if (shared.fAsShotProfileName.NotEmpty()) fAsShotProfileName = shared.fAsShotProfileName;
}

void dng_negative::ParseProvenance(dng_host& host, dng_stream& stream, const dng_shared& shared) {
  // These two digests are needed before ReadStage1Image, which digests compressed data only if one
  // of them is valid.
  if (shared.fRawImageDigest.IsValid()) fRawImageDigest = shared.fRawImageDigest;
  if (shared.fNewRawImageDigest.IsValid()) fNewRawImageDigest = shared.fNewRawImageDigest;
  if (shared.fRawDataUniqueID.IsValid()) SetRawDataUniqueID(shared.fRawDataUniqueID);
  if (shared.fOriginalRawFileName.NotEmpty()) fOriginalRawFileName = shared.fOriginalRawFileName;

  if (shared.fOriginalRawFileData.IsPresent()) {
    // Set even if the data itself is not kept, so the negative still knows that the file had some.
    fHasOriginalRawFileData = true;
    if (host.KeepOriginalData()) {
      fOriginalRawFileData = ReadBlockAt(host, stream, shared.fOriginalRawFileData);
      fOriginalRawFileDigest = shared.fOriginalRawFileDigest;
      // Needs both the block and its digest, hence its place after the two assignments.
      ValidateOriginalRawFileDigest();
    }
  }
  // The private data is read only if a DNG version to save is set.
  if (shared.fDNGPrivateData.IsPresent() && host.SaveDNGVersion() != kDNGVersionNone) {
    fDNGPrivateData = ReadBlockAt(host, stream, shared.fDNGPrivateData);
  }
}

// Runs after Parse. The order at the end decides the white point: output-referred pictures get
// D50, then a fitting neutral is preferred, and the white xy comes last.
void dng_negative::PostParse(dng_host& host, dng_stream& stream, dng_info& info) {
  if (!host.NeedsMetadata()) return;
  const dng_shared& shared = *info.fShared;
  SetDefaultOriginalSizes();

  if (shared.fMakerNote.IsPresent()) {
    // The flag must be set before the next line asks for it; a maker note that is not safe is
    // never read.
    fMetadata.SetMakerNoteSafety(shared.fMakerNoteSafety == 1);
    if (fMetadata.IsMakerNoteSafe()) fMetadata.SetMakerNote(ReadBlockAt(host, stream, shared.fMakerNote));
  }
  if (shared.fIPTC.IsPresent()) {
    stream.SetReadPosition(shared.fIPTC.fOffset);
    // The offset has to be taken between the seek and the read, since reading moves the position.
    // That is why ReadBlockAt is not used here.
    const uint64_t offsetInFile = stream.PositionInOriginalFile();
    fMetadata.SetIPTC(ReadBlock(host, stream, shared.fIPTC.fCount), offsetInFile);
  }
  // The span points into a temporary block that is freed at the end of this statement.
  if (shared.fXMP.IsPresent()) fMetadata.SetEmbeddedXMP(host, ReadBlockAt(host, stream, shared.fXMP)->Span());

  if (IsMonochrome()) return;
  if (fColorimetricReference == kOutputReferred) {
    fCameraNeutral.Clear();
    SetCameraWhiteXY(D50_xy());
    return;
  }
  // A neutral of the wrong length is ignored, for example three values for a camera with four
  // channels.
  if (shared.fAsShotNeutral.Count() == fColorChannels) SetCameraNeutral(shared.fAsShotNeutral);
  if (shared.fAsShotWhiteXY.IsValid() && !HasCameraNeutral()) SetCameraWhiteXY(shared.fAsShotWhiteXY);
}

void dng_negative::ReadStage1Image(dng_host& host, dng_stream& stream, const dng_info& info) {
  const dng_ifd& raw = info.MainIFD();
  // Comes before the allocation, so that a picture refused here costs no image memory.
  RequireRoomForImage(raw, stream);
  fStage1Image = host.Make_dng_image(raw.Bounds(), raw.fSamplesPerPixel, raw.GetPixelType());

  // Decoders differ in their last bit, so the digest of lossy data is taken over the compressed bytes.
  const bool isLossy = raw.fCompression == kCompressionLossyJPEG;
  const bool keepJPEG =
      isLossy && host.SaveDNGVersion() >= kDNGVersion1_4 && host.PreferredSize() == 0 && !host.ForPreview();
  // If the JPEG data is not kept, its digest must be taken while it passes through, but only if
  // the file has a digest to go with it. A lossy file read at a preferred size of 1024 is such a
  // case.
  const bool digestJPEG = isLossy && !keepJPEG && (fRawImageDigest.IsValid() || fNewRawImageDigest.IsValid());
  auto jpeg = keepJPEG ? std::make_unique<dng_jpeg_image>() : nullptr;
  std::vector<dng_fingerprint> tileDigests;
  // The digester is handed `tileDigests` to fill, so the vector has to outlive ReadImage.
  const std::optional<zv_area_function> digestTile = TileDigester(host, raw, tileDigests);
  raw.ReadImage(host, stream, *fStage1Image, jpeg.get(), digestJPEG ? &fRawJPEGImageDigest : nullptr,
                digestTile ? &*digestTile : nullptr);
  // The tiles are combined only after ReadImage has returned. The result is stored with the
  // address and digest pixel type of the image it describes.
  if (digestTile)
    fDecodedDigest = {fStage1Image.get(), NewDigestPixelType(*fStage1Image), CombineTileDigests(tileDigests, nullptr)};

  // Handed over only after the read, so an exception in ReadImage leaves fRawJPEGImage as it was.
  if (jpeg) fRawJPEGImage = std::move(jpeg);
  if (raw.IsFloatingPoint()) fRawFloatBitDepth = raw.fBitsPerSample[0];

  ReadOpcodeLists(host, stream, raw, *this);
}

void dng_negative::ReadTransparencyMask(dng_host& host, dng_stream& stream, const dng_info& info) {
  // Without a mask IFD the negative's mask is left alone.
  if (info.fMaskIndex == dng_info::kNoIndex) return;
  const dng_ifd& ifd = *info.fIFD.at(info.fMaskIndex);
  RequireRoomForImage(ifd, stream);
  auto mask = host.Make_dng_image(ifd.Bounds(), 1, ifd.GetPixelType());
  ifd.ReadImage(host, stream, *mask);
  // The bit depth of the file goes along, as the pixel type of the image alone does not tell it.
  SetTransparencyMask(std::move(mask), ifd.fBitsPerSample[0]);
}
