/*
 * Opens encoded pictures with the engine and reduces the result to plain 8-bit samples, so that
 * tests can compare it with what other libraries make of the same bytes. A negative's linear
 * ProPhoto samples, with its transparency mask if there is one, go through a matrix and the sRGB
 * curve to a byte picture. Ink pictures take a separate path through Little CMS. The byte pictures
 * from either path can then be measured against a reference sample by sample.
 */
#include "engine/ingest/pictures.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "color/profiles/built_in.h"
#include "foundation/color/color_space.h"
#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "ingest/read_negative.h"

namespace test {
namespace {

std::vector<float> SamplesOf(const dng_image& image) {
  std::vector<float> samples(image.Bounds().PixelCount() * image.Planes());
  dng_pixel_buffer buffer(image.Bounds(), 0, image.Planes(), PixelType::kFloat, PlanarConfiguration::kInterleaved,
                          samples.data());
  image.Get(buffer);
  return samples;
}

float EncodeSRGB(float linear) {
  linear = std::clamp(linear, 0.0f, 1.0f);
  return linear <= 0.0031308f ? 12.92f * linear : 1.055f * std::pow(linear, 1 / 2.4f) - 0.055f;
}

}  // namespace

std::unique_ptr<zv_negative> Open(std::span<const uint8_t> file) {
  zv_host host;
  dng_stream stream(file);
  return ReadNegative(host, stream);
}

BytePicture ToSRGB(const zv_negative& negative) {
  const dng_image& image = *negative.FullImage();
  const uint32_t planes = image.Planes();
  // The right-hand factor acts first: linear ProPhoto to the connection space, then on to linear
  // sRGB.
  const dng_matrix matrix = dng_space_sRGB::Get().MatrixFromPCS() * dng_space_ProPhoto::Get().MatrixToPCS();
  const std::vector<float> samples = SamplesOf(image);
  const auto alphas = negative.TransparencyMask() ? SamplesOf(*negative.TransparencyMask()) : std::vector<float>();

  BytePicture picture(image.Width(), image.Height(), planes);
  for (size_t pixel = 0; pixel < samples.size() / planes; ++pixel) {
    const float* in = &samples[pixel * planes];
    const float alpha = alphas.empty() ? 1 : alphas[pixel];
    for (uint32_t k = 0; k < planes; ++k) {
      const double linear = planes == 1 ? in[0] : matrix[k][0] * in[0] + matrix[k][1] * in[1] + matrix[k][2] * in[2];
      // The blend with white comes after encoding, as in the judges. An encoded 105 at alpha
      // 51/255 = 0.2 gives 0.412 * 0.2 + 0.8 = 0.882, which is stored as 225.
      const float overWhite = EncodeSRGB(static_cast<float>(linear)) * alpha + 1 - alpha;
      picture.samples[pixel * planes + k] = static_cast<uint8_t>(overWhite * 255 + 0.5f);
    }
  }
  return picture;
}

BytePicture JudgePrint(const BytePicture& inks) {
  cmsHPROFILE press = cmsOpenProfileFromMem(DefaultPressProfile().data(), DefaultPressProfile().size());
  cmsHPROFILE sRGB = cmsCreate_sRGBProfile();
  cmsHTRANSFORM transform = cmsCreateTransform(press, TYPE_CMYK_8, sRGB, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC,
                                               cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOOPTIMIZE);
  BytePicture printed(inks.width, inks.height, 3);
  cmsDoTransform(transform, inks.samples.data(), printed.samples.data(), inks.width * inks.height);
  cmsDeleteTransform(transform);
  cmsCloseProfile(sRGB);
  cmsCloseProfile(press);
  return printed;
}

int LargestDifference(const BytePicture& a, const BytePicture& b) {
  // Samples differ by 255 at most, so 256 fails every tolerance.
  if (a.width != b.width || a.height != b.height || a.channels != b.channels) return 256;
  int largest = 0;
  for (size_t i = 0; i < a.samples.size(); ++i) largest = std::max(largest, std::abs(a.samples[i] - b.samples[i]));
  return largest;
}

Bytes WithSegment(Bytes jpeg, uint8_t marker, std::string_view signature, std::span<const uint8_t> payload) {
  // A JPEG segment's length counts its own two bytes but not the marker: 6 bytes of signature and
  // 26 of payload give 34, stored as 0x00 0x22. The sum must fit in 16 bits.
  const size_t length = 2 + signature.size() + payload.size();
  const uint8_t head[] = {0xFF, marker, uint8_t(length >> 8), uint8_t(length)};
  // The parts go in last to first, since each insertion at offset 2 pushes the earlier ones back.
  jpeg.insert(jpeg.begin() + 2, payload.begin(), payload.end());
  jpeg.insert(jpeg.begin() + 2, signature.begin(), signature.end());
  jpeg.insert(jpeg.begin() + 2, std::begin(head), std::end(head));
  return jpeg;
}

}  // namespace test
