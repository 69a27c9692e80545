/*
 * Recognises a Hasselblad raw file, patches its parsed directories until they pass as a valid DNG,
 * and then builds the negative through the ordinary DNG path. The shared tags and the raw
 * directory are edited in place, so the corrections have to come before the DNG post-parse and
 * validity check, which work on the edited values. The sensor's table row, looked up by model
 * code, steers the crop, exposure, naming and colour matrix, and each step has a fallback for when
 * there is no row. The sensor crop found during the corrections is carried to the end, where the
 * opcodes are built from it. Reading stops early once a preview has been read or when raw pixels
 * are not needed.
 */
#include "raw/hasselblad/reader.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "negative/profiles/camera_profile.h"
#include "negative/tiff/engine_ifd.h"
#include "negative/tiff/engine_shared.h"
#include "raw/camera_data/built_in_profiles.h"
#include "raw/camera_data/hasselblad_bodies.h"
#include "raw/file_info.h"
#include "raw/hasselblad/calibration.h"
#include "raw/previews.h"
#include "raw/vendor_reader.h"

namespace {

constexpr const char* kMIME = "image/x-hasselblad-raw";
// Index into the list of directories, not a tag value. The corrections are skipped when this
// directory is absent or is not a main image.
constexpr uint32_t kRawDirectory = 1;
constexpr uint32_t kLastCalibrationFormat = 49;
/// A calibration format after the last that is read is refused by name; one of three digits is none that a camera
/// writes.
constexpr uint32_t kLastWrittenCalibrationFormat = 99;
constexpr uint32_t kDefaultGreenSplit = 250;

dng_matrix ToMatrix(const Matrix3by3Values& m) {
  return dng_matrix_3by3(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]);
}

// Both codes select the coated matrix, but RenameCamera also tells them apart, since code 5 adds a
// digit to the name.
bool IsCoated(uint32_t coating) { return coating == 4 || coating == 5; }

/// The sensor's row, of the number that the maker note gives.
const zv_hasselblad_sensor* SensorOf(const zv_shared& shared) {
  // Null when the model code has no row, so callers test the result before using it.
  return FindHasselbladSensor(shared.fHasselblad.fModelCode);
}

/// Whether the file is a Hasselblad raw file; one of a calibration format that is not read is refused by name, and one
/// of a format that no camera writes is damaged.
bool IsHasselbladRaw(const zv_info& info) {
  if (info.fMagic != kMagicTIFF || !info.fShared || info.fShared->IsDNG()) return false;
  const zv_shared& shared = info.Shared();
  const zv_hasselblad_values& values = shared.fHasselblad;
  // A matching name is not enough: the maker note must also have given calibration data or a model
  // code, otherwise the file is left to be treated as some other kind.
  if (!shared.fUniqueCameraModel.StartsWith("Hasselblad") ||
      (values.fCalibration.fCount == 0 && values.fModelCode == 0)) {
    return false;
  }
  // Formats up to 49 go on, 50 to 99 are refused as unsupported, and 100 or more count as damage.
  // This test has to come first, or a damaged number would be reported as an unsupported format.
  RequireFormat(values.fCalibrationFormat <= kLastWrittenCalibrationFormat,
                "The file's calibration format is not one that a camera writes");
  if (values.fCalibrationFormat > kLastCalibrationFormat) {
    ThrowDngError(kErrorUnsupportedRawFormat,
                  "Hasselblad's calibration format " + std::to_string(values.fCalibrationFormat) + " is not read");
  }
  return true;
}

int32_t Rounded(const dng_urational& value) { return static_cast<int32_t>(std::lround(value.As_real64())); }

void AddToBaselineExposure(zv_shared& shared, double stops) {
  // Stops add up as a rational with denominator 10000, so each call rounds to a ten-thousandth of
  // a stop.
  shared.fBaselineExposure.Set_real64(shared.fBaselineExposure.As_real64() + stops, 10000);
}

/// The area of the raw directory that is kept: the sensor's own, or else the default crop with a margin of four pixels,
/// from even rows and columns.
dng_rect SensorCrop(const dng_ifd& raw, const zv_hasselblad_sensor* sensor) {
  if (sensor && sensor->fSensorCrop) return *sensor->fSensorCrop;
  const int64_t originV = Rounded(raw.fDefaultCropOriginV);
  const int64_t originH = Rounded(raw.fDefaultCropOriginH);
  const int64_t sizeV = Rounded(raw.fDefaultCropSizeV);
  const int64_t sizeH = Rounded(raw.fDefaultCropSizeH);
  // Rounding down to an even number keeps the mosaic's two-by-two phase at the crop's corner. An
  // origin of 51 gives 47 with the margin and then 46, while an origin below 4 gives 0.
  const int64_t top = std::max<int64_t>(originV - 4, 0) & ~int64_t{1};
  const int64_t left = std::max<int64_t>(originH - 4, 0) & ~int64_t{1};
  const int64_t bottom = std::min<int64_t>(originV + sizeV + 4, raw.fImageLength);
  const int64_t right = std::min<int64_t>(originH + sizeH + 4, raw.fImageWidth);
  const auto clamp = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  dng_rect crop;
  crop.t = clamp(top);
  crop.l = clamp(left);
  crop.b = clamp(bottom);
  crop.r = clamp(right);
  return crop;
}

void CorrectWhiteLevel(dng_ifd& raw, zv_shared& shared, const dng_exif* exif) {
  const double white = raw.fWhiteLevel[0];
  // The white level moves to full range and the exposure makes up for it: a white of 32768 becomes
  // 65535 and adds just under one stop. The bounds keep the logarithm finite and positive.
  if (exif && HasFullRangeWhite(exif->fModel.Str()) && white >= 1 && white <= 65534) {
    AddToBaselineExposure(shared, std::log2(65535 / white));
    raw.fWhiteLevel[0] = 65535;
    return;
  }
  // Adding 0.5 before truncating rounds to the nearest whole code: 10000 becomes 9600.
  raw.fWhiteLevel[0] = std::trunc(std::max(0.0, 0.96 * white + 0.5));
}

/// Makes the raw directory one that the DNG reader reads as the camera meant. Returns the sensor crop.
dng_rect CorrectRawDirectory(dng_ifd& raw, zv_shared& shared, const dng_exif* exif, uint64_t streamLength) {
  const zv_hasselblad_values& values = shared.fHasselblad;
  const zv_hasselblad_sensor* sensor = SensorOf(shared);
  raw.fLosslessJPEGBug16 = true;
  // Only a missing pattern is filled in, as red and green over green and blue.
  if (raw.fCFARepeatPatternRows == 0) {
    raw.fCFARepeatPatternRows = 2;
    raw.fCFARepeatPatternCols = 2;
    raw.fCFAPattern[0][0] = 0;
    raw.fCFAPattern[0][1] = 1;
    raw.fCFAPattern[1][0] = 1;
    raw.fCFAPattern[1][1] = 2;
  }
  // Cameras that write the size of the samples alone leave out what follows them.
  if (uint64_t{raw.fTileByteCount[0]} == uint64_t{raw.fImageWidth} * raw.fImageLength * 2 &&
      raw.fTileOffset[0] <= streamLength) {
    // The count now runs to the end of the stream, capped at 32 bits. The offset test above keeps
    // the subtraction from wrapping.
    raw.fTileByteCount[0] = static_cast<uint32_t>(std::min<uint64_t>(streamLength - raw.fTileOffset[0], UINT32_MAX));
  }

  // Must be computed before the default crop origin is rewritten below, because the fallback crop
  // is derived from that origin.
  const dng_rect crop = SensorCrop(raw, sensor);
  // The origin is now counted from the sensor crop: 51 with a crop top of 46 becomes 5. It stops
  // at zero if the crop begins further in.
  raw.fDefaultCropOriginV = {static_cast<uint32_t>(std::max(Rounded(raw.fDefaultCropOriginV) - crop.t, 0)), 1};
  raw.fDefaultCropOriginH = {static_cast<uint32_t>(std::max(Rounded(raw.fDefaultCropOriginH) - crop.l, 0)), 1};
  const int64_t height = int64_t{crop.b} - crop.t;
  const int64_t width = int64_t{crop.r} - crop.l;
  Require(height >= 0 && width >= 0, "The sensor crop ends before it begins");
  raw.fActiveArea = dng_rect(0, 0, static_cast<int32_t>(height), static_cast<int32_t>(width));

  // Zero is taken as not given and becomes minus a quarter stop. This has to precede the gain and
  // white level steps, whose additions would otherwise hide the zero.
  if (shared.fBaselineExposure.As_real64() == 0) shared.fBaselineExposure = {-25, 100};
  const double gain = values.fExposureGain;
  if (sensor && sensor->fGainSetsExposure && gain >= 4096 && gain <= 65535) {
    // A gain of 16384 is neutral; 32768 adds one stop and 4096 takes two away.
    AddToBaselineExposure(shared, std::log2(gain / 16384));
  }
  CorrectWhiteLevel(raw, shared, exif);
  if (raw.fBayerGreenSplit == 0) raw.fBayerGreenSplit = kDefaultGreenSplit;
  return crop;
}

/// Names the camera by its sensor and cover glass; the name that the file gave becomes the localized one.
void RenameCamera(zv_shared& shared) {
  const zv_hasselblad_values& values = shared.fHasselblad;
  const zv_hasselblad_sensor* sensor = SensorOf(shared);
  if (!sensor) return;
  std::string name(sensor->fName);
  name += IsCoated(values.fCoatingCode) ? "-Coated" : "-Uncoated";
  if (values.fCoatingCode == 5) name += "5";
  // The suffix is added only once, and before the copy below, so that the localized name carries
  // it too.
  if (!shared.fUniqueCameraModel.EndsWith(sensor->fSuffix)) {
    shared.fUniqueCameraModel.Append(sensor->fSuffix);
  }
  shared.fLocalizedCameraModel = shared.fUniqueCameraModel;
  shared.fUniqueCameraModel.Set(name);
}

void SetFocalPlaneResolution(dng_exif& exif, double pitch) {
  if (exif.fFocalPlaneXResolution.d != 0 || exif.fFocalPlaneYResolution.d != 0) return;
  // Unit 3 is the centimetre, which holds 10000 micrometres, so a pitch of 5 gives 2000 pixels per
  // centimetre. If the file gave either axis, both are left alone.
  exif.fFocalPlaneXResolution.Set_real64(10000 / pitch);
  exif.fFocalPlaneYResolution.Set_real64(10000 / pitch);
  exif.fFocalPlaneResolutionUnit = 3;
}

void InstallProfiles(zv_negative& negative, const zv_shared& shared) {
  const zv_hasselblad_sensor* sensor = SensorOf(shared);
  const Matrix3by3Values* matrix = nullptr;
  if (sensor) matrix = IsCoated(shared.fHasselblad.fCoatingCode) ? sensor->fCoatedMatrix : sensor->fUncoatedMatrix;
  auto profile = std::make_unique<dng_camera_profile>();
  profile->SetName("Matrix");
  if (matrix) profile->SetColorMatrix1(ToMatrix(*matrix));
  // The sensor's matrix is used only in place of a lone embedded profile; with any other set of
  // profiles it is dropped. This is decided before the built-in profiles are added, since they
  // would change the count.
  const bool replacesEmbedded = matrix && profile->IsValid(3) && negative.ProfileCount() == 1 &&
                                negative.ProfileByIndex(0).Name().Matches("Embedded");
  if (replacesEmbedded) negative.ClearProfiles();
  AddBuiltInCameraProfiles(negative, kNoCameraCode);
  if (replacesEmbedded) negative.AddProfile(std::move(profile));
}

bool ReadPreview(zv_host& host, zv_negative& negative, dng_stream& stream, const zv_info& info) {
  zv_preview_choice choice(host, zv_preview_choice::Sizes::kAsGiven);
  for (uint32_t index = 0; index < info.fIFD.size(); ++index) {
    const dng_ifd& ifd = *info.fIFD[index];
    if (ifd.fNewSubFileType != kSubFilePreview) continue;
    // Directory 0 is checked as IFD 0 and the others as sub-IFDs, so index 1 is the first of
    // those.
    if (!ifd.IsValidDNG(*info.fShared, index == 0 ? uint32_t{kParentIFD0} : kParentFirstSubIFD + index - 1)) continue;
    choice.Add(index, static_cast<uint32_t>(std::max(ifd.fActiveArea.H(), ifd.fActiveArea.W())));
  }
  const auto best = choice.Best();
  return best && ReadEmbeddedPreview(host, negative, stream, *info.fIFD[*best]);
}

}  // namespace

std::unique_ptr<zv_negative> ReadHasselblad(zv_host& host, dng_stream& stream, zv_info& info) {
  if (!IsHasselbladRaw(info)) return nullptr;
  auto& shared = static_cast<zv_shared&>(*info.fShared);

  shared.fDNGVersion = kDNGVersion1_2;
  dng_rect sensorCrop;
  if (info.fIFD.size() > kRawDirectory && info.fIFD[kRawDirectory]->fNewSubFileType == kSubFileMainImage) {
    sensorCrop = CorrectRawDirectory(*info.fIFD[kRawDirectory], shared, info.fExif.get(), stream.Length());
  }
  RenameCamera(shared);
  dng_camera_profile_info& profile = shared.fCameraProfile;
  // A matrix that the file supplies is kept; the default only fills an empty one, with three
  // colour planes if no number was given.
  if (profile.fCalibration[0].fColorMatrix.IsEmpty()) {
    if (profile.fColorPlanes == 0) profile.fColorPlanes = 3;
    profile.fCalibration[0].fColorMatrix = ToMatrix(kHasselbladDefaultMatrix);
  }

  // The qualified name calls the base class's version directly, bypassing any override.
  info.dng_info::PostParse(host);
  if (!info.IsValidDNG()) return nullptr;
  const zv_hasselblad_sensor* sensor = SensorOf(shared);
  if (sensor && info.fExif) SetFocalPlaneResolution(*info.fExif, sensor->fPitch);
  CheckedRawSize(info.MainIFD().fImageLength, info.MainIFD().fImageWidth);

  auto negative = zv_negative::Make(host);
  negative->Metadata().SetSourceMIME(kMIME);
  negative->Parse(host, stream, info);
  negative->SetSource(SourceKind::kCameraRaw);
  // Follows Parse, because the choice of profiles depends on those already in the negative.
  if (host.NeedsMetadata()) InstallProfiles(*negative, shared);

  if (host.fReadPreviews && ReadPreview(host, *negative, stream, info)) return negative;
  if (!NeedsRawPixels(host, *negative)) return negative;
  negative->ReadStage1Image(host, stream, info);
  BuildHasselbladOpcodes(host, *negative, stream, info, sensorCrop);
  return negative;
}
