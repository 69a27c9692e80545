/*
 * Steps that the readers of camera makers' files share: starting the negative, checking the sizes,
 * data ranges and crops that a file gives, and taking an embedded preview in place of the raw
 * data. The negative from MakeRawNegative is handed to the later steps, which fill it in. Bad
 * sizes, ranges and crops raise, whereas an unusable orientation or sensor border leaves the
 * negative as it was.
 */
#include "raw/vendor_reader.h"

#include <algorithm>

#include "foundation/core/errors.h"
#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "negative/picture_limits.h"
#include "negative/sensor/linearization_info.h"
#include "raw/camera_data/camera_models.h"
#include "raw/file_info.h"
#include "raw/previews.h"
#include "render/operations/statistics.h"

namespace {

constexpr uint32_t kMaxRawWhite = 4095;

}  // namespace

std::unique_ptr<zv_negative> MakeRawNegative(zv_host& host, zv_info& info, const char* mimeType, uint32_t code,
                                             uint32_t colorChannels) {
  auto negative = zv_negative::Make(host);
  negative->SetSource(SourceKind::kCameraRaw);
  // Before the model's profiles are looked for, which must have a matrix row for each channel.
  negative->SetColorChannels(colorChannels);
  negative->Metadata().SetSourceMIME(mimeType);
  negative->AdoptExif(info);
  ApplyCameraModelInfo(host, *negative, code);
  return negative;
}

void SetBaseOrientation(zv_negative& negative, const zv_info& info) {
  if (info.fIFD.empty()) return;
  const uint32_t tiff = info.fIFD[0]->fOrientation;
  // TIFF defines orientations 1 to 8; a 0 or a 9 sets nothing.
  if (tiff >= 1 && tiff <= 8) negative.Metadata().SetBaseOrientation(dng_orientation::FromTIFF(tiff));
}

dng_point CheckedRawSize(uint64_t height, uint64_t width) { return CheckedPictureSize(height, width); }

dng_point CheckedRawSize(const dng_ifd& ifd, dng_stream& stream) {
  const dng_point size = CheckedPictureSize(ifd.fImageLength, ifd.fImageWidth);
  const uint32_t tiles = std::min(ifd.TilesPerImage(), dng_ifd::kMaxTileInfo);
  for (uint32_t tile = 0; tile < tiles; ++tile) RequireRoom(stream, ifd.fTileOffset[tile], ifd.fTileByteCount[tile]);
  return size;
}

void RequireRoom(dng_stream& stream, uint64_t offset, uint64_t bytes) {
  // Comparing with what is left after the offset avoids a sum that could wrap, and the first test
  // keeps the subtraction from wrapping. In a stream of 1000 bytes, 200 from 900 on fail, since
  // only 100 remain.
  RequireFormat(offset <= stream.Length() && bytes <= stream.Length() - offset,
                "The data run past the end of the file");
}

void RequireCropWithin(const zv_negative& negative, dng_point size) {
  const dng_rect crop = negative.DefaultCropArea();
  RequireFormat(crop.NotEmpty() && crop.t >= 0 && crop.l >= 0 && crop.b <= size.v && crop.r <= size.h,
                "Crop outside the image");
}

bool NeedsRawPixels(zv_host& host, zv_negative& negative) { return host.NeedsImage() && !host.ReadRawCache(negative); }

std::unique_ptr<dng_image> MakeStage1Image(zv_host& host, dng_point size, uint32_t planes) {
  // A negative side becomes a huge unsigned one, -1 turning into 4294967295, which the size limit
  // refuses.
  const dng_point checked = CheckedPictureSize(static_cast<uint32_t>(size.v), static_cast<uint32_t>(size.h));
  return host.Make_dng_image(dng_rect(checked), planes, PixelType::kUint16);
}

void SetWhiteLevelFromMaximum(zv_host& host, zv_negative& negative, const dng_image& image, const dng_rect& area,
                              uint32_t floor) {
  const uint32_t found = FindMaxValue(host, image, area, 0, 1);
  // The floor comes last and so wins over the limit. With a floor of 1000, a maximum of 300 gives
  // 1000 and one of 5000 gives 4095.
  negative.SetWhiteLevel(std::max(std::min(found, kMaxRawWhite), floor));
}

bool ReadPreviewFromDirectories(zv_host& host, zv_negative& negative, dng_stream& stream, const zv_info& info,
                                const zv_preview_options& options) {
  if (!host.fReadPreviews) return false;
  zv_preview_choice choice(host, zv_preview_choice::Sizes::kAsGiven);
  for (uint32_t index = 0; index < info.fIFD.size(); ++index) {
    choice.Add(index, ReadPreviewFromIFD(host, negative, stream, *info.fIFD[index], options));
  }
  const auto best = choice.Best();
  // The loop only gathers candidates; the winner is found again by its directory index and read
  // here.
  return best && ReadEmbeddedPreview(host, negative, stream, *info.fIFD[*best], options);
}

bool SetDefaultCropFromSensorInfo(zv_negative& negative, const zv_shared& shared, const dng_rect& activeArea) {
  const zv_canon_values& canon = shared.fCanon;
  if (!canon.fHasSensorInfo) return false;
  const zv_edges& border = canon.fSensorBorder;
  // The border's bottom and right are inclusive.
  const int64_t width = int64_t{border.fRight} - border.fLeft + 1;
  // Widened before subtracting, so that extreme values cannot overflow. A top of 10 and a bottom
  // of 29 make 20 rows.
  const int64_t height = int64_t{border.fBottom} - border.fTop + 1;
  // The crop's origin counts from the active area's corner: a border from column 100 in an area
  // from column 84 begins at 16.
  const int64_t left = int64_t{border.fLeft} - activeArea.l;
  const int64_t top = int64_t{border.fTop} - activeArea.t;
  // All tests precede the first setter, so a refusal changes nothing and the casts below never
  // meet a negative value.
  if (width <= 0 || height <= 0 || left < 0 || top < 0 || left + width > activeArea.W() ||
      top + height > activeArea.H()) {
    return false;
  }
  negative.SetDefaultCropOrigin(static_cast<uint32_t>(left), static_cast<uint32_t>(top));
  negative.SetDefaultCropSize(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  return true;
}
