/*
 * Writes Photoshop image resources, the tagged records that TIFF and JPEG files can carry. Each
 * goes through PutImageResource, which frames the data and pads it to an even length.
 * WriteImageResources fixes their order and skips what the caller does not have.
 */
#include "negative/writer/image_resources.h"

#include "foundation/core/safe_arithmetic.h"
#include "foundation/streams/memory_stream.h"
#include "metadata/xmp/xmp.h"
#include "negative/metadata.h"
#include "negative/writer/directory.h"
#include "negative/writer/preview.h"

namespace {

void PutRightsResources(dng_stream& stream, const dng_xmp& xmp) {
  // A flag that is present but false is still written, as zero; only a missing property writes
  // nothing.
  if (const auto marked = xmp.GetBoolean(kNamespaceXMPRights, "Marked")) {
    const uint8_t flag[] = {*marked};
    PutImageResource(stream, kResourceCopyrightFlag, flag);
  }
  const std::string address = xmp.GetString(kNamespaceXMPRights, "WebStatement").value_or("").GetSystemEncoding();
  if (!address.empty()) PutImageResource(stream, kResourceURL, AsBytes(address));
}

}  // namespace

void PutImageResource(dng_stream& stream, ImageResourceID id, std::span<const uint8_t> data) {
  // The stream may be little-endian, as in many TIFF files, so the order is changed for this scope
  // only.
  const TempBigEndian bigEndian(stream);
  stream.PutText(kImageResourceSignature);
  stream.Put_uint16(id);
  stream.Put_uint16(0);  // An empty name, padded.
  // The length leaves out the padding: 5 bytes of data are recorded as 5 but followed by one more
  // byte.
  stream.Put_uint32(SafeCast<uint32_t>(data.size()));
  stream.Put(data);
  PadToEven(stream, data.size());
}

void WriteImageResources(dng_stream& stream, const dng_metadata* metadata, const dng_jpeg_preview* thumbnail,
                         std::span<const uint8_t> extraResources) {
  if (metadata) PutRightsResources(stream, metadata->XMP());
  if (thumbnail) thumbnail->WriteThumbnailResource(stream);
  if (const auto digest = metadata ? metadata->IPTCDigest() : dng_fingerprint(); digest.IsValid()) {
    PutImageResource(stream, kResourceIPTCDigest, digest.data);
  }
  // Copied without a frame, so these bytes must already be complete resources.
  stream.Put(extraResources);
  PadToEven(stream, extraResources.size());
}

void dng_jpeg_preview::WriteThumbnailResource(dng_stream& stream) const {
  constexpr uint32_t kFormatJPEG = 1;
  constexpr uint16_t kBitsPerPixel = 24;
  const dng_rect bounds(fPreviewSize);
  // Rows are counted as 24-bit pixels padded to 4 bytes: a width of 101 gives 303, rounded up to
  // 304.
  const uint32_t rowBytes = RoundUpToMultiple(SafeUnsignedMult(bounds.W(), kBitsPerPixel / 8), 4);

  // Collected in memory first, because the resource's length precedes its data.
  dng_memory_stream data;
  data.SetBigEndian();
  for (const uint32_t value : {kFormatJPEG, bounds.W(), bounds.H(), rowBytes, SafeUnsignedMult(rowBytes, bounds.H()),
                               fCompressedData->LogicalSize()}) {
    data.Put_uint32(value);
  }
  data.Put_uint16(kBitsPerPixel);
  data.Put_uint16(1);  // Planes.
  data.Put(fCompressedData->Span());
  data.Flush();
  PutImageResource(stream, kResourceThumbnail, data.AsVector());
}
