#include "raw/reader_steps.h"

#include <vector>

#include "foundation/core/scalar.h"
#include "foundation/core/tile_iterator.h"
#include "foundation/host/host.h"
#include "foundation/streams/stream.h"
#include "negative/engine_negative.h"
#include "negative/sensor/linearization_info.h"

namespace {

constexpr int32_t kBandHeight = 16;
constexpr uint32_t kBytesPerPair = 3;

struct Packing {
  BitOrder fOrder;
  uint32_t fPairsPerGroup;
  uint32_t fGroupSkip;
  uint32_t fRowSkip;
};

void UnpackGroups(const uint8_t* bytes, uint32_t groups, const Packing& packing, uint16_t* samples) {
  for (uint32_t group = 0; group < groups; ++group, bytes += packing.fGroupSkip) {
    for (uint32_t pair = 0; pair < packing.fPairsPerGroup; ++pair, bytes += kBytesPerPair) {
      const bool lowFirst = packing.fOrder == BitOrder::kLowFirst;
      const uint32_t shared = (bytes[1] & 0xF) << 8;
      *samples++ = static_cast<uint16_t>(lowFirst ? shared | bytes[0] : bytes[0] << 4 | bytes[1] >> 4);
      *samples++ = static_cast<uint16_t>(lowFirst ? bytes[2] << 4 | bytes[1] >> 4 : shared | bytes[2]);
    }
  }
}

void Unpack(dng_host& host, dng_stream& stream, dng_image& image, uint32_t plane, const Packing& packing) {
  const uint32_t groupWidth = 2 * packing.fPairsPerGroup;
  const uint32_t groups = SafeCeilDivide(image.Width(), groupWidth);
  std::vector<uint8_t> row(groups * (packing.fPairsPerGroup * kBytesPerPair + packing.fGroupSkip));
  const dng_stream_read_buffer_hint hint(stream, host.Allocator(), stream.Position(), row.size() * image.Height());

  const dng_rect area = dng_rect::OfSize(image.Height(), groups * groupWidth) + image.Bounds().TL();
  const auto samples = host.Allocate(sizeof(uint16_t) * kBandHeight * area.W());
  for (const dng_rect& band : dng_tile_iterator(dng_point(kBandHeight, area.Size().h), area)) {
    host.SniffForAbort();
    dng_pixel_buffer buffer(band, plane, 1, PixelType::kUint16, PlanarConfiguration::kPlanar, samples->Buffer());
    for (int32_t v = band.t; v < band.b; ++v) {
      stream.Get(row);
      stream.Skip(packing.fRowSkip);
      UnpackGroups(row.data(), groups, packing, buffer.Pixel<uint16_t>(v, band.l, plane));
    }
    image.Put(buffer);
  }
}

uint32_t CenteredOrigin(dng_urational cropSize, int32_t fullSize) {
  const auto size = RoundTo<int32_t>(cropSize.As_real64());
  RequireFormat(size > 0 && size <= fullSize, "Crop outside the image");
  return static_cast<uint32_t>(fullSize - size) / 2;
}

}  // namespace

void UnpackPacked12(dng_host& host, dng_stream& stream, dng_image& image, uint32_t plane, uint32_t rowSkip) {
  Unpack(host, stream, image, plane,
         {.fOrder = BitOrder::kLowFirst, .fPairsPerGroup = 1, .fGroupSkip = 0, .fRowSkip = rowSkip});
}

void UnpackPacked12Blocks(dng_host& host, dng_stream& stream, dng_image& image, BitOrder order) {
  Unpack(host, stream, image, 0, {.fOrder = order, .fPairsPerGroup = 5, .fGroupSkip = 1, .fRowSkip = 0});
}

void CenterDefaultCrop(dng_negative& negative, dng_point size) {
  negative.SetDefaultCropOrigin(CenteredOrigin(negative.DefaultCropSizeH(), size.h),
                                CenteredOrigin(negative.DefaultCropSizeV(), size.v));
}

void DescribeReducedRaw(zv_negative& negative, dng_point size) {
  negative.SetDefaultOriginalSizes();
  // The picture keeps its shape, whatever that of the reduced pixels.
  const double pixelAspect = negative.DefaultCropAspectRatio() * size.v / size.h;
  negative.SetDefaultScale({1, 1}, dng_urational::FromReal64(1 / pixelAspect));
  negative.SetBestQualityScale({1, 1});
  negative.SetDefaultCropOrigin(0, 0);
  negative.SetDefaultCropSize(size.h, size.v);

  negative.ClearMosaicInfo();
  negative.NeedLinearizationInfo() = {};
  negative.ClearRawImageDigests();
  negative.SetIsPreview(true);
  negative.Facts().fReducedResolution = true;
}
