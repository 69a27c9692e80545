#include "ingest/embedded_metadata.h"

#include "foundation/streams/stream.h"
#include "negative/engine_negative.h"
#include "negative/tiff/info.h"

namespace {

void InstallExif(dng_host& host, std::span<const uint8_t> block, zv_negative& negative) {
  dng_stream stream(block);
  dng_info info;
  // What was read before a fault is still good.
  TryOptionalStep(host, [&] { info.Parse(host, stream); });
  if (info.fIFD.empty()) return;

  TryOptionalStep(host, [&] { info.PostParse(host); });
  SetOrientationFromTag(info.fIFD.front()->fOrientation, negative);
  negative.AdoptExif(info);
}

}  // namespace

void InstallMetadata(dng_host& host, const zv_embedded_metadata& blocks, zv_negative& negative) {
  if (!blocks.fExif.empty()) InstallExif(host, blocks.fExif, negative);
  if (!host.NeedsMetadata()) return;
  if (!blocks.fXMP.empty()) negative.Metadata().SetEmbeddedXMP(host, blocks.fXMP);
  if (!blocks.fIPTC.empty()) negative.Metadata().SetIPTC(host.Allocator().AllocateCopy(blocks.fIPTC));
}

void SetOrientationFromTag(uint32_t value, zv_negative& negative) {
  if (value >= 1 && value <= 8) negative.Metadata().SetBaseOrientation(dng_orientation::FromTIFF(value));
}

std::span<const uint8_t> FindImageResource(std::span<const uint8_t> resources, ImageResourceID id) {
  std::span<const uint8_t> found;
  dng_stream stream(resources);
  stream.SetBigEndian();
  // The search ends, at the latest, with the error of reading beyond the block.
  ErrorCodeOf([&] {
    while (found.empty() && stream.GetText(kImageResourceSignature.size()) == kImageResourceSignature) {
      const uint16_t thisID = stream.Get_uint16();
      // A name and the data are each padded to an even length, the name with its count.
      stream.Skip(stream.Get_uint8() | 1u);
      const uint32_t length = stream.Get_uint32();
      stream.RequireBytesLeft(length);
      if (thisID == id) found = resources.subspan(stream.Position(), length);
      stream.Skip(uint64_t{length} + length % 2);
    }
  });
  return found;
}
