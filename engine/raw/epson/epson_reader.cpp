/*
 * Turns a parsed TIFF-built raw file into a negative, in steps that stop as early as the host
 * allows. Tests that tell the file's kind give null, while a file of the right kind whose sizes
 * can't be right raises an error. Crop and orientation are set before the preview, so a negative
 * returned with only a preview has them too. The neutral is corrected, and the pixels unpacked,
 * only when the preview did not end the reading.
 */
#include "raw/epson/epson_reader.h"

#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "negative/tiff/engine_ifd.h"
#include "raw/camera_data/epson_bodies.h"
#include "raw/file_info.h"
#include "raw/kit/block_bytes.h"
#include "raw/previews.h"
#include "raw/reader_steps.h"
#include "raw/vendor_reader.h"

namespace {

constexpr const char* kMIME = "image/x-epson-raw";
constexpr uint32_t kRawDirectory = 1;
constexpr uint32_t kCompressionPacked12 = 32769;
constexpr uint32_t kWhite = 4095;
constexpr uint32_t kLightSourceFluorescent = 2;

/// The camera measured its neutral under a light that its own profile did not expect.
void CorrectAsShotNeutral(zv_info& info, const dng_exif& exif) {
  auto& shared = static_cast<zv_shared&>(*info.fShared);
  if (shared.fAsShotNeutral.Count() < 3) return;
  const bool fluorescent = exif.fLightSource == kLightSourceFluorescent;
  // The middle entry stays as the reference: without fluorescent light a neutral of 0.5, 1, 0.6
  // becomes 0.485, 1, 0.582. The change is made in place, so a second call on the same info would
  // scale it again.
  const double factor = fluorescent ? 1.1627906976744187 : 0.97;
  shared.fAsShotNeutral[0] *= factor;
  shared.fAsShotNeutral[2] *= factor;
}

// Wraps the maker's offset and count in a directory made up here, so that the common preview code
// can read them.
bool ReadPreview(zv_host& host, zv_negative& negative, dng_stream& stream, const zv_epson_values& epson) {
  if (!host.fReadPreviews || epson.fPreview.fOffset == 0 || epson.fPreview.fCount == 0) return false;
  zv_ifd jpeg;
  jpeg.fJPEGInterchangeFormat = epson.fPreview.fOffset;
  // A count beyond 32 bits is clamped, as a plain cast would wrap it to a small length.
  jpeg.fJPEGInterchangeFormatLength = static_cast<uint32_t>(std::min<uint64_t>(epson.fPreview.fCount, UINT32_MAX));
  return ReadEmbeddedPreview(host, negative, stream, jpeg, {.fScanForHeader = true, .fPatchFirstByte = true});
}

}  // namespace

std::unique_ptr<zv_negative> ReadEpson(zv_host& host, dng_stream& stream, zv_info& info) {
  if (info.fMagic != kMagicTIFF || !info.fShared || info.fIFD.size() <= kRawDirectory) return nullptr;
  const zv_shared& shared = info.Shared();
  const uint32_t code = shared.fCameraCode;
  const zv_epson_values& epson = shared.fEpson;
  const dng_ifd& raw = *info.fIFD[kRawDirectory];
  const zv_epson_body* body = FindEpsonBody(code);
  if (!body || raw.fPhotometricInterpretation != kPhotometricCFA || raw.fSamplesPerPixel != 1 ||
      raw.fCompression != kCompressionPacked12) {
    return nullptr;
  }
  RequireFormat(
      epson.fWidth != 0 && epson.fHeight != 0 && raw.fImageWidth >= epson.fWidth && raw.fImageLength >= epson.fHeight,
      "The raw data are smaller than the camera's frame");
  const dng_point size = CheckedRawSize(raw.fImageLength, raw.fImageWidth);

  auto negative = MakeRawNegative(host, info, kMIME, code);
  negative->SetDefaultCropSize(epson.fWidth, epson.fHeight);
  if (body->fCropOrigin) {
    negative->SetDefaultCropOrigin(body->fCropOrigin->fLeft, body->fCropOrigin->fTop);
  } else {
    CenterDefaultCrop(*negative, size);
  }
  // A frame can fit by size and still overrun once shifted: 3008 columns from column 40 end at
  // 3048, beyond raw data 3040 wide.
  RequireCropWithin(*negative, size);
  SetBaseOrientation(*negative, info);
  if (ReadPreview(host, *negative, stream, epson)) return negative;
  CorrectAsShotNeutral(info, negative->ExifRecord());
  if (!NeedsRawPixels(host, *negative)) return negative;

  const BlockBytes data = DataUpTo(host, stream, raw.fTileOffset[0], Packed12BlocksBytes(size));
  auto image = MakeStage1Image(host, size);
  UnpackPacked12Blocks(host, data.Bytes(), *image, BitOrder::kHighFirst);
  const auto& black = epson.fBlackLevels;
  negative->SetQuadBlacks(black[0], black[1], black[2], black[3]);
  negative->SetWhiteLevel(kWhite);
  negative->AdoptStage1Image(std::move(image));
  negative->SetBayerMosaic(1);
  return negative;
}
