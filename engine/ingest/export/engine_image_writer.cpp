/*
 * Replaces two steps of the DNG image writer. Metadata first loses marks that carry no information
 * and gains the engine's name where no software is given, then goes through the base class's own
 * clean-up. Pixel data with lossy JPEG compression goes to the engine's encoder, and data with
 * another compression stays with the base class.
 */
#include "ingest/export/engine_image_writer.h"

#include <utility>

#include "foundation/host/config.h"
#include "foundation/host/host.h"
#include "ingest/export/jpeg_export.h"
#include "jpeg/codec.h"
#include "metadata/xmp/xmp.h"
#include "negative/metadata.h"
#include "negative/tiff/ifd.h"
#include "settings/adjust/setting.h"

namespace {

constexpr int32_t kDefaultTileQuality = 10;

/// What only says that there is nothing to say.
void RemoveEmptyMarks(dng_xmp& xmp) {
  // An absent rating equals neither number, so only a stored 0 or unset value is removed.
  if (const auto rating = xmp.GetReal64(kNamespaceXMP, "Rating"); rating == 0.0 || rating == double{kUnsetValue}) {
    xmp.Remove(kNamespaceXMP, "Rating");
  }
  if (xmp.GetString(kNamespaceXMP, "Label") == "") xmp.Remove(kNamespaceXMP, "Label");
}

int32_t ColorSpaceOf(const dng_pixel_buffer& pixels) {
  if (pixels.Planes() == 1) return eZQJPEGColorSpaceGrey;
  return pixels.Planes() == 3 ? eZQJPEGColorSpaceRGB : eZQJPEGColorSpaceNative;
}

}  // namespace

void zv_image_writer::CleanUpMetadata(dng_host& host, dng_metadata& metadata, const dng_clean_up_options& options) {
  RemoveEmptyMarks(metadata.XMP());
  // Without the mark, settings count as applied in a finished picture and as pending in a raw one.
  const bool isRaw = options.fMIMEType == kMIMETypeDNG;
  // The mark goes only where it states the default: true in a finished picture, false in a DNG.
  // The opposite value must stay, since its absence would reverse the meaning.
  if (metadata.XMP().GetBoolean(kNamespaceZVS, "AlreadyApplied") == !isRaw) {
    metadata.XMP().Remove(kNamespaceZVS, "AlreadyApplied");
  }

  dng_clean_up_options named = options;
  if (named.fSoftware.empty()) named.fSoftware = EngineConfigOrDefaults().fFullName;
  dng_image_writer::CleanUpMetadata(host, metadata, named);
}

void zv_image_writer::WriteData(dng_host& host, const dng_ifd& ifd, dng_stream& stream, dng_pixel_buffer& pixels,
                                TileBuffers& buffers) {
  if (ifd.fCompression != kCompressionLossyJPEG) return dng_image_writer::WriteData(host, ifd, stream, pixels, buffers);

  const int32_t quality = ifd.fCompressionQuality;
  // Levels run from 0 to 12, so -1 or 13 gives the default of 10 instead.
  const bool isLevel = quality >= 0 && std::cmp_less_equal(quality, zv_jpeg_quality::kMaxLevel);
  ZQJPEG::Encoder encoder(stream, isLevel ? quality : kDefaultTileQuality, host.PerformAreaTaskThreads());
  encoder.WriteContent(ColorSpaceOf(pixels), pixels);
}
