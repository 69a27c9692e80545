#include "raw/leaf/reader.h"

#include <algorithm>
#include <array>

#include "foundation/color/color_space.h"
#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "negative/profiles/camera_profile.h"
#include "negative/tiff/engine_ifd.h"
#include "negative/tiff/read_image.h"
#include "raw/camera_data/leaf_bodies.h"
#include "raw/file_info.h"
#include "raw/previews.h"
#include "raw/reader_steps.h"
#include "raw/vendor_reader.h"
#include "render/operations/statistics.h"

namespace {

constexpr const char* kMIME = "image/x-leaf-raw";
constexpr uint32_t kMinSide = 16;
constexpr uint32_t kBorder = 4;
/// The bounds of a white that is measured in the picture.
constexpr uint32_t kLeastWhite = 15000;
constexpr uint32_t kMostWhite = 16383;
constexpr uint32_t kColorKindMatrices = 3;
constexpr uint32_t kStandardLightA = 17;
constexpr uint32_t kD65 = 20;

/// Names the back where the EXIF record does not, and returns its row. A back of a type that no row gives is still
/// Leaf's, though its model has no name.
const zv_leaf_body& NameBack(dng_exif& exif, uint32_t type) {
  const auto [body, back] = FindLeafBackOfType(type);
  constexpr LeafBackType kUnknown;
  const LeafBackType& names = back ? *back : kUnknown;
  if (back && exif.fModel.IsEmpty()) exif.fModel.Set(back->fModel.empty() ? body.fModel : back->fModel);
  if (names.fReplacesMake || exif.fMake.IsEmpty()) exif.fMake.Set(names.fMake);
  return body;
}

void SetISO(dng_exif& exif, uint32_t index, const zv_leaf_body& body) {
  constexpr std::array<uint32_t, 7> kISO = {12, 25, 50, 100, 200, 400, 800};
  if (index >= kISO.size()) return;
  uint32_t iso = kISO[index];
  if (body.fISOThirdStopUp) {
    if (iso == 100) iso = 125;
    if (iso == 200) iso = 250;
  }
  exif.fISOSpeedRatings[0] = iso;
}

/// The Bayer phase of the stored colour codes seen through the capture rotation, or -1 for one that is no Bayer
/// arrangement.
int32_t MosaicPhase(const std::array<uint8_t, 4>& stored, uint32_t rotation) {
  const auto [c0, c1, c2, c3] = stored;
  std::array<uint8_t, 4> codes;
  switch (rotation) {
    case 90: codes = stored; break;
    case 180: codes = {c2, c0, c3, c1}; break;
    case 270: codes = {c3, c2, c1, c0}; break;
    default: codes = {c1, c3, c0, c2}; break;
  }
  for (uint8_t& code : codes) {
    if (code == 3) code = 2;
  }
  constexpr std::array<std::array<uint8_t, 4>, 4> kPhases = {{{2, 1, 0, 2}, {1, 2, 2, 0}, {0, 2, 2, 1}, {2, 0, 1, 2}}};
  for (int32_t phase = 0; phase < 4; ++phase) {
    if (codes == kPhases[phase]) return phase;
  }
  return -1;
}

/// The crop in the stored image's frame. A crop that does not fit, wherever its arithmetic goes below zero or past the
/// image, is the whole raw.
dng_rect MapCrop(const zv_leaf_values& leaf, uint32_t rotation, dng_point size) {
  int64_t t = leaf.fCrop.fTop, l = leaf.fCrop.fLeft;
  // An edge of 0 leaves the crop open on that side.
  int64_t w = leaf.fCrop.fRight == 0 ? 0 : int64_t{leaf.fCrop.fRight} - l;
  int64_t h = leaf.fCrop.fBottom == 0 ? 0 : int64_t{leaf.fCrop.fBottom} - t;
  int64_t sw = leaf.fSensorWidth, sh = leaf.fSensorHeight;
  if (rotation == 90 || rotation == 270) {
    std::swap(t, l);
    std::swap(w, h);
    std::swap(sw, sh);
  }
  const int64_t e = sw - w - l;
  if (rotation == 90) l = e;
  if (rotation == 180) {
    t = sh - h - t;
    l = e;
  }
  if (rotation == 270) t = sh - h - t;
  if (w == 0) w = size.h;
  if (h == 0) h = size.v;
  if (t < 0 || l < 0 || w < 0 || h < 0 || l + w > size.h || t + h > size.v) return dng_rect(size);
  return dng_rect(int32_t(t), int32_t(l), int32_t(t + h), int32_t(l + w));
}

void SetSensorOrientation(zv_negative& negative, uint32_t sensorRotation, uint32_t rotation) {
  const uint32_t turn = (sensorRotation % 360 + 360 - rotation) % 360;
  if (turn == 90) negative.SetSensorOrientation(dng_orientation::kRotate90CW);
  if (turn == 180) negative.SetSensorOrientation(dng_orientation::kRotate180);
  if (turn == 270) negative.SetSensorOrientation(dng_orientation::kRotate90CCW);
}

/// The profile that the back measured, where its colour data hold both illuminants' matrices. One that cannot be
/// built, such as one with a matrix that has no inverse, is left out.
void AddEmbeddedProfile(zv_negative& negative, const zv_leaf_values& leaf) {
  if (leaf.fColorKind != kColorKindMatrices) return;
  if (std::ranges::any_of(leaf.fColorMatrices, &dng_matrix::IsEmpty)) return;
  if (std::ranges::any_of(leaf.fColorVectors, [](const auto& v) { return v == std::array<double, 3>{}; })) return;
  try {
    auto profile = std::make_unique<dng_camera_profile>();
    profile->SetName("Embedded");
    profile->SetCalibrationIlluminant1(kStandardLightA);
    profile->SetCalibrationIlluminant2(kD65);
    const dng_matrix& toXYZ = dng_space_ProPhoto::Get().MatrixToPCS();
    std::array<dng_matrix, 2> colour, forward;
    for (size_t i = 0; i < 2; ++i) {
      const auto& v = leaf.fColorVectors[i];
      dng_vector_3 scale;
      for (uint32_t j = 0; j < 3; ++j) scale[j] = v[j];
      colour[i] = scale.AsDiagonal() * Invert(leaf.fColorMatrices[i]);
      forward[i] = toXYZ * leaf.fColorMatrices[2 + i];
      dng_camera_profile::NormalizeForwardMatrix(forward[i]);
    }
    // Setting a colour matrix scales it to the white and rounds it.
    profile->SetColorMatrix1(colour[0]);
    profile->SetColorMatrix2(colour[1]);
    profile->SetForwardMatrix1(forward[0]);
    profile->SetForwardMatrix2(forward[1]);
    if (profile->IsValid(3)) negative.AddProfile(std::move(profile));
  } catch (const dng_exception&) {
  }
}

/// The JPEG that the back's private data hold.
bool ReadPreview(zv_host& host, zv_negative& negative, dng_stream& stream, const zv_block& preview) {
  if (!host.fReadPreviews || !preview.IsPresent()) return false;
  return ReadEmbeddedPreview(host, negative, stream, OneStrip(preview), {.fScanForHeader = true});
}

}  // namespace

std::unique_ptr<zv_negative> ReadLeaf(zv_host& host, dng_stream& stream, zv_info& info) {
  if (info.fMagic != kMagicTIFF || !info.fShared || !info.fExif || info.fIFD.empty()) return nullptr;
  const zv_leaf_values& leaf = info.Shared().fLeaf;
  if (!leaf.fPresent) return nullptr;
  const dng_ifd& first = *info.fIFD[0];
  if (first.fImageLength < kMinSide || first.fImageWidth < kMinSide || first.fBitsPerSample[0] != 16 ||
      first.fSamplesPerPixel != 1) {
    return nullptr;
  }
  zv_ifd raw;
  static_cast<dng_ifd&>(raw) = first;
  raw.fLosslessJPEGBug16 = true;
  if (!raw.CanRead()) return nullptr;
  const uint32_t rotation = leaf.fCaptureRotation % 360;
  const int32_t phase = MosaicPhase(leaf.fCFAColors, rotation);
  if (phase < 0) return nullptr;
  const dng_point size = CheckedRawSize(raw, stream);

  const zv_leaf_body& body = NameBack(*info.fExif, leaf.fBackType);
  if (host.NeedsMetadata()) SetISO(*info.fExif, leaf.fISOIndex, body);
  const dng_rect crop = MapCrop(leaf, rotation, size);
  auto negative = MakeRawNegative(host, info, kMIME, body.fCode);
  negative->SetDefaultCropOrigin(kBorder, kBorder);
  negative->SetDefaultCropSize(std::max(crop.W(), 2 * kBorder) - 2 * kBorder,
                               std::max(crop.H(), 2 * kBorder) - 2 * kBorder);
  RequireCropWithin(*negative, crop.Size());
  AddEmbeddedProfile(*negative, leaf);
  SetSensorOrientation(*negative, leaf.fSensorRotation, rotation);
  if (ReadPreview(host, *negative, stream, info.Shared().fMakerNotePreview)) return negative;
  if (!NeedsRawPixels(host, *negative)) return negative;

  auto image = MakeStage1Image(host, size);
  ReadImageWithin(host, stream, raw, *image);
  if (crop != dng_rect(size)) image->Trim(crop);
  const uint32_t white = body.fWhite
                             ? *body.fWhite
                             : std::clamp(FindMaxValue(host, *image, image->Bounds(), 0, 1), kLeastWhite, kMostWhite);
  negative->SetWhiteLevel(white);
  negative->AdoptStage1Image(std::move(image));
  negative->SetBayerMosaic(uint32_t(phase));
  return negative;
}
