#include "raw/reader_steps.h"

#include <algorithm>
#include <span>
#include <vector>

#include "foundation/core/scalar.h"
#include "foundation/core/tile_iterator.h"
#include "foundation/host/host.h"
#include "foundation/streams/stream.h"
#include "negative/engine_negative.h"
#include "negative/sensor/linearization_info.h"
#include "negative/tiff/engine_ifd.h"
#include "negative/tiff/engine_shared.h"
#include "raw/band_writer.h"

namespace {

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
  PutRows(host, image, {.fArea = area, .fPlane = plane}, [&](int32_t, std::span<uint16_t> samples) {
    stream.Get(row);
    stream.Skip(packing.fRowSkip);
    UnpackGroups(row.data(), groups, packing, samples.data());
  });
}

constexpr uint32_t kSamplesPerWordGroup = 8;
constexpr uint32_t kWordsPerGroup = 3;
constexpr uint32_t kBytesPerWordGroup = kWordsPerGroup * sizeof(uint32_t);

/// Three 32-bit words, highest bits first, as eight 12-bit samples.
void UnpackWordGroup(dng_stream& stream, uint16_t* samples) {
  const uint32_t w0 = stream.Get_uint32();
  const uint32_t w1 = stream.Get_uint32();
  const uint32_t w2 = stream.Get_uint32();
  const uint32_t values[kSamplesPerWordGroup] = {
      w0 >> 20,           (w0 >> 8) & 0xfff, ((w0 << 4) & 0xfff) | (w1 >> 28),
      (w1 >> 16) & 0xfff, (w1 >> 4) & 0xfff, ((w1 << 8) & 0xfff) | (w2 >> 24),
      (w2 >> 12) & 0xfff, w2 & 0xfff};
  for (const uint32_t value : values) *samples++ = static_cast<uint16_t>(value);
}

/// The samples of the groups one after another. A row of a width that is no multiple of eight ends inside a group,
/// and the next row begins with that group's remaining samples: the cameras' files run their samples on from row to
/// row, and pad only the last group of the picture.
class WordGroupReader {
 public:
  explicit WordGroupReader(dng_stream& stream) : fStream(stream) {}

  void Read(uint16_t* samples, uint32_t count) {
    while (count > 0) {
      if (fUsed == kSamplesPerWordGroup) {
        if (count >= kSamplesPerWordGroup) {
          UnpackWordGroup(fStream, samples);
          samples += kSamplesPerWordGroup;
          count -= kSamplesPerWordGroup;
          continue;
        }
        UnpackWordGroup(fStream, fGroup);
        fUsed = 0;
      }
      const uint32_t taken = std::min(count, kSamplesPerWordGroup - fUsed);
      std::copy_n(fGroup + fUsed, taken, samples);
      fUsed += taken;
      samples += taken;
      count -= taken;
    }
  }

 private:
  dng_stream& fStream;
  uint16_t fGroup[kSamplesPerWordGroup]{};
  uint32_t fUsed = kSamplesPerWordGroup;
};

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

uint64_t Packed12WordsBytes(dng_point size) {
  const uint64_t samples = uint64_t(uint32_t(size.h)) * uint32_t(size.v);
  return (samples + kSamplesPerWordGroup - 1) / kSamplesPerWordGroup * kBytesPerWordGroup;
}

void UnpackPacked12Words(dng_host& host, dng_stream& stream, dng_image& image) {
  const uint64_t bytes = Packed12WordsBytes(image.Size());
  stream.RequireBytesLeft(bytes);
  const dng_stream_read_buffer_hint hint(stream, host.Allocator(), stream.Position(), bytes);

  WordGroupReader reader(stream);
  PutRows(host, image, {.fArea = image.Bounds()},
          [&](int32_t, std::span<uint16_t> samples) { reader.Read(samples.data(), uint32_t(samples.size())); });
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

zv_ifd StripOf(const zv_block& block) {
  zv_ifd ifd;
  ifd.fTileOffsetsTag = ifd.fTileByteCountsTag = {.fType = kTypeLong, .fCount = 1};
  ifd.fTileOffset[0] = block.fOffset;
  ifd.fTileByteCount[0] = static_cast<uint32_t>(std::min<uint64_t>(block.fCount, UINT32_MAX));
  return ifd;
}
