/*
 * Builds the negative of a Contax raw file from a table row that gives the frame's size and the
 * default crop. A host that wants no pixels gets the negative once the crop is set. Otherwise the
 * samples are read as one strip, and the white level is set from them before the negative takes
 * over the image.
 */
#include "raw/contax/contax_reader.h"

#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "negative/tiff/engine_ifd.h"
#include "negative/tiff/read_image.h"
#include "raw/camera_data/contax_bodies.h"
#include "raw/file_info.h"
#include "raw/reader_steps.h"
#include "raw/vendor_reader.h"

namespace {

constexpr const char* kMIME = "image/x-contax-raw";
constexpr uint32_t kBits = 12;
constexpr uint64_t kDataOffset = 2048;

/// The header names the body; a file whose model no row holds is read as the first row's, since the container is
/// Contax's alone.
const zv_contax_body& BodyOf(const zv_info& info) {
  // Without shared data there is no camera code to look up, so the first row serves then too.
  const zv_contax_body* body = info.fShared ? FindContaxBody(info.Shared().fCameraCode) : nullptr;
  return body ? *body : ContaxBodies().front();
}

}  // namespace

std::unique_ptr<zv_negative> ReadContax(zv_host& host, dng_stream& stream, zv_info& info) {
  if (info.fMagic != kMagicContax) return nullptr;
  const zv_contax_body& body = BodyOf(info);
  auto negative = MakeRawNegative(host, info, kMIME, body.fCode);
  negative->SetDefaultCropOrigin(body.fCrop.fLeft, body.fCrop.fTop);
  negative->SetDefaultCropSize(body.fCrop.fWidth, body.fCrop.fHeight);
  if (!host.NeedsImage()) return negative;

  const dng_point size(body.fHeight, body.fWidth);
  const zv_ifd frame = OneStripFrame(size, kBits, kDataOffset);
  // Checked before the image is made, so a file too short for the frame fails early.
  RequireRoom(stream, kDataOffset, frame.fTileByteCount[0]);
  auto image = MakeStage1Image(host, size);
  ReadImageWithin(host, stream, frame, *image);
  // Leaves out the first and last rows: the bottom is exclusive, so a height of 100 keeps rows 1
  // to 98.
  const dng_rect active(1, 0, size.v - 1, size.h);
  // Must precede the move below, which leaves `image` null.
  SetWhiteLevelFromMaximum(host, *negative, *image, active, body.fWhiteFloor);
  negative->AdoptStage1Image(std::move(image));
  negative->SetBayerMosaic(0);
  negative->SetActiveArea(active);
  return negative;
}
