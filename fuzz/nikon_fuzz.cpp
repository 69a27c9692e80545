// The decoders of Nikon raw data, driven by a header of parameters before the data that they read.

#include <algorithm>
#include <array>

#include "foundation/core/errors.h"
#include "foundation/host/engine_host.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/streams/stream.h"
#include "raw/nikon/compressed.h"
#include "raw/nikon/curves.h"
#include "raw/nikon/even_odd_image.h"
#include "raw/nikon/small_raw.h"

namespace {

constexpr size_t kHeaderSize = 8;
constexpr uint32_t kLargestSide = 256;

/// Reads every sample, so that the sanitisers see them all.
uint32_t Sum(const dng_image& image) {
  std::vector<uint16_t> samples(size_t{image.Width()} * image.Height() * image.Planes());
  dng_pixel_buffer buffer(image.Bounds(), 0, image.Planes(), PixelType::kUint16, PlanarConfiguration::kInterleaved,
                          samples.data());
  image.Get(buffer);
  uint32_t sum = 0;
  for (const uint16_t sample : samples) sum += sample;
  return sum;
}

void DecodeCompressed(zv_host& host, const uint8_t* header, std::span<const uint8_t> data) {
  const uint32_t width = 1 + header[0] % kLargestSide;
  const uint32_t height = 1 + header[1] % kLargestSide;
  const NikonCodedData coded{.fPredictorOffset = 0,
                             .fDataOffset = 8,
                             .fTableIndex = header[2] % 7u,
                             .fSplitRow = header[3] % 4 == 0 ? 0u : header[3] % height,
                             .fBits = header[4] % 2 == 0 ? 12u : 14u + header[4] % 5 / 4,
                             .fLastCropRow = static_cast<int32_t>(header[5] % height)};
  dng_stream stream(data);
  stream.SetBigEndian(header[6] % 2 == 0);
  auto image = host.Make_dng_image(dng_rect::OfSize(height, width), 1, PixelType::kUint16);
  ReadNikonCompressed(host, stream, coded, *image);
  (void)Sum(*image);

  // The same samples as the two halves of a small raw.
  auto rgb = host.Make_dng_image(image->Bounds(), 3, PixelType::kUint16);
  ConvertNikonSmallRaw(host, *image, *image, *rgb);
  (void)Sum(*rgb);

  EvenOddImage field(*rgb, header[7] % 2 == 0);
  field.Put(dng_pixel_buffer(field.Bounds(), 0, 1, PixelType::kUint16, PlanarConfiguration::kPlanar,
                             std::vector<uint16_t>(size_t{field.Width()} * field.Height()).data()));
}

void InterpolateCurve(std::span<const uint8_t> data) {
  if (data.size() < 2 * kNikonCurvePoints) return;
  std::array<uint16_t, kNikonCurvePoints> points{};
  for (size_t i = 0; i < points.size(); ++i) points[i] = static_cast<uint16_t>(data[2 * i] << 8 | data[2 * i + 1]);
  const std::vector<uint16_t> table = InterpolateNikonCurve(points, 12 + data[0] % 5);
  if (table.size() < 2) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeaderSize) return 0;
  zv_host host;
  try {
    DecodeCompressed(host, data, {data + kHeaderSize, size - kHeaderSize});
  } catch (const dng_exception&) {
  }
  InterpolateCurve({data + kHeaderSize, size - kHeaderSize});
  return 0;
}
