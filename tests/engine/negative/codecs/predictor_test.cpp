#include <gtest/gtest.h>

#include <bit>

#include "foundation/host/host.h"
#include "foundation/streams/memory_stream.h"
#include "negative/tiff/ifd.h"
#include "negative/writer/image_writer.h"
#include "support/files.h"
#include "support/images.h"
#include "support/raises.h"

namespace {

using test::Bytes;

/// What the writer stores of an image in a single uncompressed tile.
Bytes Written(const dng_image& image, uint32_t predictor) {
  dng_ifd ifd;
  ifd.fImageWidth = ifd.fTileWidth = image.Width();
  ifd.fImageLength = ifd.fTileLength = image.Height();
  ifd.fSamplesPerPixel = image.Planes();
  ifd.fBitsPerSample.fill(8 * image.PixelSize());
  if (image.GetPixelType() == PixelType::kFloat) ifd.fSampleFormat.fill(kSampleFormatFloat);
  ifd.fPredictor = predictor;
  dng_host host;
  dng_memory_stream stream(host.Allocator());
  TileBuffers buffers;
  dng_image_writer().WriteTile(host, ifd, stream, image, image.Bounds(), 1, buffers);
  return stream.AsVector();
}

/// The floating-point predictor by its definition: each row's bytes sorted into planes by significance, the most
/// significant first, then each byte less the one `distance` samples before it in that sequence.
Bytes ByteDeltas(const dng_image& image, uint32_t distance) {
  const uint32_t width = image.PixelSize(), planes = image.Planes();
  const size_t rowSamples = size_t{image.Width()} * planes;
  Bytes expected;
  for (int32_t row = 0; row < static_cast<int32_t>(image.Height()); ++row) {
    dng_pixel_buffer pixels(dng_rect(row, 0, row + 1, image.Width()), 0, planes, image.GetPixelType(),
                            PlanarConfiguration::kInterleaved, nullptr);
    Bytes stored(rowSamples * width);
    pixels.fData = stored.data();
    image.Get(pixels);
    Bytes sorted(stored.size());
    for (size_t sample = 0; sample < rowSamples; ++sample) {
      for (uint32_t plane = 0; plane < width; ++plane) {
        // Little-endian in memory: byte `width - 1` is the most significant.
        sorted[plane * rowSamples + sample] = stored[sample * width + width - 1 - plane];
      }
    }
    const size_t stride = size_t{planes} * distance;
    for (size_t i = sorted.size(); i-- > stride;) sorted[i] = uint8_t(sorted[i] - sorted[i - stride]);
    expected.insert(expected.end(), sorted.begin(), sorted.end());
  }
  return expected;
}

TEST(FloatingPointPredictor, SortsAndDifferencesTheBytesOfIntegerSamplesToo) {
  static_assert(std::endian::native == std::endian::little);
  const dng_rect area(0, 0, 3, 7);
  for (const PixelType type : {PixelType::kUint8, PixelType::kUint16, PixelType::kUint32}) {
    for (const auto& [predictor, distance] :
         {std::pair(kPredictorFloatingPoint, 1u), {kPredictorFloatingPointX2, 2u}, {kPredictorFloatingPointX4, 4u}}) {
      SCOPED_TRACE(testing::Message() << "pixel type " << int(type) << ", predictor " << predictor);
      const auto image = test::ImageOf(area, 2, type, test::Noise);
      EXPECT_TRUE(Written(*image, predictor) == ByteDeltas(*image, distance));
    }
  }
  // The horizontal predictors take integers alone.
  EXPECT_RAISES(kErrorProgram, Written(*test::ImageOf(area, 1, PixelType::kFloat, test::Noise), kPredictorHorizontal));
}

}  // namespace
