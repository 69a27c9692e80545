/*
 * Unpacks two one-plane images of 12-bit samples that lie one after the other, then turns their
 * luma and chroma into one RGB picture. UnpackNikonSmallRaw has to fill both planes before
 * ConvertNikonSmallRaw reads them. The conversion runs NikonYCbCrRowsToRGB once for each image and
 * row parity, each call filling one quarter of a shared pixel array that is put into the output at
 * the end. The curve stands apart: no step here applies it.
 */
#include "raw/nikon/small_raw.h"

#include <algorithm>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/image/image.h"
#include "foundation/image/pixel_buffer.h"
#include "raw/reader_steps.h"

namespace {

constexpr uint32_t kRGB = 3;
constexpr uint32_t kSamplesPerGroup = 4;
/// Both chroma values are centred on 2048, which the constant terms take out.
constexpr int32_t kRedOffset = 47368192;
// With both chroma values at 2048 the green sum is 2048 * (5460 + 11751) = 35248128, so grey stays
// grey; a changed weight needs a new offset.
constexpr int32_t kGreenOffset = 35248128;
constexpr int32_t kBlueOffset = 59267072;
constexpr int32_t kChromaShift = 9;
// A neutral luma of 2048 gives 65536, which Clamp16 lowers to 65535, so anything brighter is white
// too.
constexpr int32_t kLumaScale = 32;

uint16_t Clamp16(int32_t value) { return static_cast<uint16_t>(std::clamp(value, 0, 65535)); }

std::vector<uint16_t> ReadPlane(const dng_image& image) {
  std::vector<uint16_t> samples(size_t{image.Width()} * image.Height());
  dng_pixel_buffer buffer(image.Bounds(), 0, 1, PixelType::kUint16, PlanarConfiguration::kInterleaved, samples.data());
  image.Get(buffer);
  return samples;
}

}  // namespace

double zv_nikon_small_raw_linearization_curve::Evaluate(double x) const {
  // The coefficients add up to 1, so 1 maps to 1.
  const double x2 = x * x;
  return std::clamp(x * (0.170893 + x2 * (1.37209 + x2 * (-1.10165 + x2 * 0.558667))), 0.0, 1.0);
}

void NikonYCbCrRowsToRGB(std::span<const uint16_t> source, std::span<uint16_t> destination, uint32_t width,
                         uint32_t parity, uint32_t rowOffset, uint32_t columnOffset) {
  const size_t height = source.size() / width;
  for (size_t y = parity; y < height; y += 2) {
    const uint16_t* in = &source[y * width];
    // With width 8 and height 4, row 3 of the second image (parity 1, offsets 2 and 4) lands in
    // row 3 from column 4.
    uint16_t* out = &destination[((y >> 1) + rowOffset) * width * kRGB + size_t{columnOffset} * kRGB];
    for (uint32_t x = 0; x + kSamplesPerGroup <= width; x += kSamplesPerGroup, in += kSamplesPerGroup) {
      const int32_t cb = in[2];
      const int32_t cr = in[3];
      // Arithmetic shifts: the sums are negative for chroma below the centre.
      const int32_t r = (cr * 22929 + cb * 200 - kRedOffset) >> kChromaShift;
      // Green holds the amount to take away from the luma, unlike red and blue, which are added.
      const int32_t g = (cb * 5460 + cr * 11751 - kGreenOffset) >> kChromaShift;
      const int32_t b = (cb * 29040 - cr * 101 - kBlueOffset) >> kChromaShift;
      for (uint32_t k = 0; k < 2; ++k) {
        const int32_t luma = kLumaScale * in[k];
        *out++ = Clamp16(luma + r);
        *out++ = Clamp16(luma - g);
        *out++ = Clamp16(luma + b);
      }
    }
  }
}

void UnpackNikonSmallRaw(dng_host& host, std::span<const uint8_t> bytes, dng_image& first, dng_image& second,
                         uint32_t rowPadding) {
  UnpackPacked12(host, bytes, first, 0, rowPadding);
  const uint64_t secondStart = Packed12Bytes(first.Size(), rowPadding);
  // subspan needs a start within the data, so this test comes first.
  if (bytes.size() < secondStart) ThrowDngError(kErrorEndOfFile, "Packed samples end too soon");
  UnpackPacked12(host, bytes.subspan(size_t(secondStart)), second, 0, rowPadding);
}

void ConvertNikonSmallRaw(dng_host& /*host*/, const dng_image& first, const dng_image& second, dng_image& rgb) {
  Require(first.Bounds() == second.Bounds() && first.Bounds() == rgb.Bounds() && rgb.Planes() == kRGB,
          "Small raw images differ in size");
  const uint32_t width = first.Width();
  const uint32_t height = first.Height();
  std::vector<uint16_t> pixels(size_t{width} * height * kRGB);
  const std::vector<uint16_t> top = ReadPlane(first);
  const std::vector<uint16_t> bottom = ReadPlane(second);
  NikonYCbCrRowsToRGB(top, pixels, width, 0, 0, 0);
  NikonYCbCrRowsToRGB(top, pixels, width, 1, 0, width / 2);
  NikonYCbCrRowsToRGB(bottom, pixels, width, 0, height / 2, 0);
  NikonYCbCrRowsToRGB(bottom, pixels, width, 1, height / 2, width / 2);
  const dng_pixel_buffer buffer(rgb.Bounds(), 0, kRGB, PixelType::kUint16, PlanarConfiguration::kInterleaved,
                                pixels.data());
  rgb.Put(buffer);
}
