/*
 * Supplies the two functions with which raw files' JPEG previews are read: one decodes the picture
 * through ReadJPEGPixels, the other extracts only the IPTC block.
 */
#include "ingest/jpeg/raw_previews.h"

#include <vector>

#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "ingest/jpeg/jpeg_pixels.h"
#include "ingest/jpeg/segments.h"
#include "jpeg/codec.h"
#include "negative/engine_negative.h"

namespace {

void ReadPicture(zv_host& host, dng_stream& stream, std::span<const uint8_t> statedProfile, zv_negative& negative) {
  ZQJPEG::Decoder decoder(stream, host.PerformAreaTaskThreads());
  const std::vector<uint8_t> profile = CollectMetadata(decoder.MetaData()).fICCProfile;
  negative.SetDefaultOriginalSizes();
  // The preview's own profile takes precedence; the one stated by the caller serves only when none
  // is embedded or complete.
  ReadJPEGPixels(host, decoder, stream.Length(), profile.empty() ? statedProfile : profile, negative);
}

std::vector<uint8_t> IPTCOf(dng_stream& stream) { return CollectMetadata(ZQJPEG::Decoder(stream, 1).MetaData()).fIPTC; }

}  // namespace

zv_preview_decoder JPEGPreviewDecoder() { return {.fReadPicture = ReadPicture, .fIPTC = IPTCOf}; }
