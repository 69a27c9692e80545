/*
 * Makes DNG negatives from a synthetic camera, writes them to memory and reads them back.
 * Photograph turns a scene function into stored sensor levels and hands the image to
 * MakeRawNegative, which adds the profile and the levels needed to interpret it. DNGOf serialises
 * a negative, and both MakeTestDNG overloads end there; ReadRawNegative goes the other way, from
 * bytes to stage 1.
 */
#include "support/dng_files.h"

#include <cmath>

#include "foundation/color/color_space.h"
#include "foundation/host/engine_host.h"
#include "foundation/streams/memory_stream.h"
#include "metadata/records/exif.h"
#include "negative/profiles/camera_profile.h"
#include "negative/tiff/info.h"

namespace test {

std::unique_ptr<dng_negative> MakeRawNegative(dng_host& host, std::unique_ptr<dng_image> stage1,
                                              const TestCamera& camera) {
  constexpr uint32_t kPhaseRGGB = 1;
  const auto [red, green, blue] = camera.fNeutral;

  auto profile = std::make_unique<dng_camera_profile>();
  profile->SetName("Test profile");
  profile->SetWasReadFromDNG();
  profile->SetCalibrationIlluminant1(kLightD50);
  // Scales the ProPhoto values by the neutral, so D50 white, equal parts in ProPhoto, comes out as
  // exactly the camera neutral.
  profile->SetColorMatrix1(dng_matrix_3by3(red, green, blue) * dng_space_ProPhoto::Get().MatrixFromPCS());

  auto negative = dng_negative::Make(host);
  negative->SetModelName("Test Camera");
  negative->GetExif()->SetMake("Test");
  negative->GetExif()->SetModel("Camera");
  negative->SetColorChannels(3);
  negative->AddProfile(std::move(profile));
  negative->SetCameraNeutral(dng_vector::Of({red, green, blue}));
  if (camera.fMosaic) negative->SetBayerMosaic(kPhaseRGGB);
  negative->SetBlackLevel(camera.fBlackLevel);
  negative->SetWhiteLevel(camera.fWhiteLevel);
  // The area, crop and pixel type are read from stage1, which must not be null, before the last
  // setter takes ownership of it.
  negative->SetActiveArea(stage1->Bounds());
  negative->SetDefaultCropSize(stage1->Width(), stage1->Height());
  negative->SetFloatingPoint(stage1->GetPixelType() == PixelType::kFloat);
  negative->SetStage1Image(std::move(stage1));
  return negative;
}

std::unique_ptr<dng_negative> Photograph(dng_host& host, dng_point size, const SampleFunction& scene,
                                         const TestCamera& camera) {
  const auto stored = [&](int32_t row, int32_t col, uint32_t plane) {
    // The sum gives the RGGB pattern: 0 at the top left, 1 on both greens, 2 diagonally below.
    const uint32_t color = camera.fMosaic ? row % 2 + col % 2 : plane;
    const double light = Clamp01(scene(row, col, color) * camera.fNeutral[color]);
    // Stored as a fraction of the 16-bit range. With the default camera, a red scene value of 1
    // gives light 0.5, level 8319.5, then divided by 65535. Red clips only at a scene value of 2,
    // green already at 1.
    return Lerp<double>(camera.fBlackLevel, camera.fWhiteLevel, light) / UINT16_MAX;
  };
  return MakeRawNegative(host, ImageOf(dng_rect(size), camera.fMosaic ? 1 : 3, PixelType::kUint16, stored), camera);
}

Bytes DNGOf(const dng_negative& negative, const dng_write_options& options, ByteOrder order) {
  zv_host host;
  dng_memory_stream stream;
  // Set before writing, as it governs the numbers written from then on.
  stream.SetBigEndian(order == ByteOrder::kBigEndian);
  dng_image_writer().WriteDNGFromNegative(host, stream, negative, options);
  return stream.AsVector();
}

Bytes MakeTestDNG(dng_point size, const SampleFunction& scene, const TestCamera& camera) {
  zv_host host;
  return DNGOf(*Photograph(host, size, scene, camera));
}

Bytes MakeTestDNG(const BytePicture& picture) {
  constexpr double kWhite = 0.7;
  constexpr double kGamma = 2.2;
  std::array<double, 256> linear;
  // Tabulated once per level instead of per pixel: 255 becomes 0.7 and 128 about 0.154.
  for (size_t level = 0; level < linear.size(); ++level)
    linear[level] = kWhite * std::pow(double(level) / UINT8_MAX, kGamma);
  // Points take the row count first, while picture.At takes the column first.
  return MakeTestDNG({int32_t(picture.height), int32_t(picture.width)},
                     [&](int32_t row, int32_t col, uint32_t plane) { return linear[picture.At(col, row, plane)]; });
}

std::unique_ptr<dng_negative> ReadRawNegative(dng_host& host, std::span<const uint8_t> file) {
  dng_stream stream(file);
  dng_info info;
  info.Parse(host, stream);
  info.PostParse(host);
  // Validity is judged after both parsing passes and before a negative is built from the result.
  RequireFormat(info.IsValidDNG(), "Not a valid DNG");

  auto negative = dng_negative::Make(host);
  negative->Parse(host, stream, info);
  negative->PostParse(host, stream, info);
  negative->ReadStage1Image(host, stream, info);
  negative->ReadTransparencyMask(host, stream, info);
  // Comes after the pixels are read, since the digest is checked against them.
  negative->ValidateRawImageDigest(host);
  return negative;
}

}  // namespace test
