/*
 * Checks steps that prepare a raw picture: camera profiles, the sensor's pixel pitch, packed
 * samples, the default crop and the choice of a preview. The tests build their profiles, negatives
 * and sample bytes in memory, run one step and compare the outcome with numbers fixed beforehand.
 * They share one camera matrix and two helpers, and keep no changing state at file level.
 */
#include <gmock/gmock.h>

#include "foundation/color/color_space.h"
#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "metadata/records/exif.h"
#include "negative/engine_negative.h"
#include "raw/camera_data/built_in_profiles.h"
#include "raw/camera_data/pixel_pitch.h"
#include "raw/camera_data/profile_rows.h"
#include "raw/previews.h"
#include "raw/reader_steps.h"
#include "support/raises.h"
#include "support/temporary_folder.h"

namespace {

using testing::ElementsAre;

constexpr Matrix3by3Values kCameraMatrix = {0.47, 0.06, -0.08, -0.78, 1.55, 0.25, -0.15, 0.19, 0.67};

void ExpectNear(const dng_matrix& a, const dng_matrix& b, double tolerance) {
  // The index k runs row by row, so that 5 is row 1, column 2, and a failure prints it to name the
  // element.
  for (uint32_t k = 0; k < 9; ++k) EXPECT_NEAR(a[k / 3][k % 3], b[k / 3][k % 3], tolerance) << k;
}

TEST(ProfileRows, AnAdjustedProfileShiftsProPhotoAndKeepsGreys) {
  const zv_calibration_adjustment adjustment = {.fRedHue = 10, .fRedSaturation = -10, .fBlueHue = 4};
  const dng_matrix shift = MakeCalibrationAdjustmentMatrix(adjustment);
  // A row that sums to 1 takes equal red, green and blue to that same value, which is what keeps
  // greys grey.
  for (uint32_t row = 0; row < 3; ++row) EXPECT_NEAR(shift[row][0] + shift[row][1] + shift[row][2], 1, 1e-12);

  const dng_matrix toProPhoto = dng_space_ProPhoto::Get().MatrixFromPCS();
  dng_camera_profile profile;
  SetUnknownIlluminantColorMatrix(profile, kCameraMatrix);
  // The color matrix leads from the profile connection space to the camera, so its inverse
  // followed by toProPhoto leads from camera to ProPhoto. It has to be taken before the
  // adjustment, which changes the profile in place.
  const dng_matrix before = toProPhoto * Invert(profile.ColorMatrix1());
  ApplyCalibrationAdjustments(profile, adjustment);
  ExpectNear(toProPhoto * Invert(profile.ColorMatrix1()), shift * before, 2e-3);
}

TEST(ProfileRows, TheForwardMatrixOfAnSRGBCameraIsThatOfSRGB) {
  dng_camera_profile profile;
  SetStandardAColorMatrix(profile, kCameraMatrix);
  // These are the usual factors from XYZ to linear sRGB under D65, so the camera's own colors are
  // those of sRGB. The second forward matrix, which belongs to this illuminant, must then lead
  // back as sRGB does.
  SetD65ColorMatrix(profile, {3.2406, -1.5372, -0.4986, -0.9689, 1.8758, 0.0415, 0.0557, -0.2040, 1.0570});
  EnsureForwardMatrices(profile);
  ExpectNear(profile.ForwardMatrix2(), dng_space_sRGB::Get().MatrixToPCS(), 1e-3);
}

TEST(BuiltInProfiles, AreInstalledByTheirNames) {
  const test::TemporaryHome home;
  const auto installed = [](const char* mainName, SourceKind source, bool withSecond) {
    zv_host host;
    const auto negative = zv_negative::Make(host);
    negative->SetColorChannels(3);
    negative->SetSource(source);
    zv_built_in_profiles profiles;
    profiles.fMain.SetName(mainName);
    profiles.fSecond.SetName("Second");
    SetUnknownIlluminantColorMatrix(profiles.fMain, kCameraMatrix);
    // A second profile without a color matrix keeps its name but is not installed, as the cases
    // with false show.
    if (withSecond) SetUnknownIlluminantColorMatrix(profiles.fSecond, kCameraMatrix);
    InstallCameraProfiles(profiles, *negative);

    std::vector<std::string> names;
    for (uint32_t i = 0; i < negative->ProfileCount(); ++i) names.push_back(negative->ProfileByIndex(i).Name().Str());
    return names;
  };
  using enum SourceKind;
  // The list is in the order of installation. An older Tvq profile gets a 4.4 one ahead of it,
  // while 4.5 stands alone. A main profile named Matrix gives way to a second one, and Beta is
  // left out for a DNG but kept for a camera's raw file.
  EXPECT_THAT(installed("Tvq 2.4", kDNG, true), ElementsAre("Tvq 4.4", "Tvq 2.4", "Second"));
  EXPECT_THAT(installed("Tvq 4.5", kDNG, false), ElementsAre("Tvq 4.5"));
  EXPECT_THAT(installed("Matrix", kDNG, false), ElementsAre("Matrix"));
  EXPECT_THAT(installed("Matrix", kDNG, true), ElementsAre("Second"));
  EXPECT_THAT(installed("Beta", kDNG, false), ElementsAre());
  EXPECT_THAT(installed("Beta", kCameraRaw, false), ElementsAre("Beta"));
}

TEST(PixelPitch, DependsOnTheModelAndTheWidth) {
  // Model, width in pixels and expected pitch in micrometers, where 0 means that none is known.
  // Names match in any case. For one model the width tells the reduced sizes apart: 6001 still
  // gives 5.5556 and 6000 already 8.3333, and the D4S doubles its 7.3052 to 14.6104 at 2000.
  const std::tuple<const char*, int32_t, double> cases[] = {
      {"canon eos 5ds r", 8688, 4.1436}, {"Canon EOS 5DS R", 6001, 5.5556},
      {"Canon EOS 5DS R", 6000, 8.3333}, {"Nikon D4S", 4928, 7.3052},
      {"Nikon D4S", 2000, 14.6104},      {"Leaf Credo 40", 7000, 12},
      {"Canon EOS 10D", 3072, 0},        {"Canon EOS", 3072, 0}};
  for (const auto& [model, width, pitch] : cases) {
    EXPECT_NEAR(SensorPixelPitch(model, {1000, width}).fMicrometers, pitch, 1e-4) << model;
  }

  // The Sony keeps the 1234 it came with. The Canon's is replaced: 5792 columns mean a pitch of
  // 8.3333 micrometers, and 10000 / 8.3333 gives 1200 pixels per centimeter.
  for (const auto& [model, perCentimeter] : {std::pair("Sony ILCE-7", 1234.0), std::pair("Canon EOS 5DS", 1200.0)}) {
    zv_host host;
    const auto negative = zv_negative::Make(host);
    negative->SetModelName(model);
    negative->SetDefaultCropSize(5792, 3000);
    negative->ExifRecord().fFocalPlaneXResolution = {1234, 1};
    negative->ApplySensorPixelPitch();
    EXPECT_NEAR(negative->ExifRecord().fFocalPlaneXResolution.As_real64(), perCentimeter, 0.01);
  }
}

/// `unused` of the bytes' last are not needed: they follow the last sample.
std::vector<uint16_t> Unpacked(dng_point size, const std::vector<uint8_t>& bytes, auto unpack, size_t unused = 0) {
  zv_host host;
  const auto image = MakeImage(host, dng_rect(size), 1, PixelType::kUint16);
  unpack(host, std::span(bytes).first(bytes.size() - unused), *image);
  // Each needs every byte up to its last sample.
  EXPECT_RAISES(kErrorEndOfFile, unpack(host, std::span(bytes).first(bytes.size() - unused - 1), *image));

  // The buffer only wraps this vector, so Get writes the samples straight into it, row by row.
  std::vector<uint16_t> samples(image->Bounds().PixelCount());
  dng_pixel_buffer buffer(image->Bounds(), 0, 1, PixelType::kUint16, PlanarConfiguration::kPlanar, samples.data());
  image->Get(buffer);
  return samples;
}

TEST(ReaderSteps, UnpackTwelveBitsAtOddWidths) {
  // Two samples share three bytes, and the low half of the middle byte holds the top bits of the
  // first: 0x23 and 0x61 give 0x123. The other sample of each pair, 0x456 in the first row, lies
  // past the width of 1 and is dropped.
  const auto pairs = [](auto& host, auto bytes, auto& image) { UnpackPacked12(host, bytes, image, 0, 1); };
  // The skip after the last row is passed over, as the data of a file may end with the last sample.
  EXPECT_THAT(Unpacked({2, 1}, {0x23, 0x61, 0x45, 0, 0xBC, 0xFA, 0xDE, 0}, pairs, 1), ElementsAre(0x123, 0xABC));
  // An odd width is rounded up to a whole pair: 3 bytes and 1 skipped make 4 a row, 8 for both.
  EXPECT_EQ(Packed12Bytes({2, 1}, 1), 8u);

  // Two blocks of 16 bytes, each with ten samples in its first 15 bytes, so the eleventh sample
  // opens the second block. With the high bits first, 0x12, 0x34, 0x56 give 0x123 and 0x456.
  std::vector<uint8_t> groups(32);
  groups[0] = groups[16] = 0x12, groups[1] = groups[17] = 0x34, groups[2] = 0x56;
  const auto blocks = [](auto& host, auto bytes, auto& image) {
    UnpackPacked12Blocks(host, bytes, image, BitOrder::kHighFirst);
  };
  EXPECT_THAT(Unpacked({1, 11}, groups, blocks), ElementsAre(0x123, 0x456, 0, 0, 0, 0, 0, 0, 0, 0, 0x123));
  EXPECT_EQ(Packed12BlocksBytes({1, 11}), groups.size());
}

TEST(ReaderSteps, ACropLargerThanTheImageIsRefused) {
  zv_host host;
  const auto negative = zv_negative::Make(host);
  negative->SetDefaultCropSize(100, 50);
  // The margins are halved and rounded down: (61 - 50) / 2 and (110 - 100) / 2 both give 5. A
  // height of 49 cannot hold the 50 rows of the crop.
  CenterDefaultCrop(*negative, {61, 110});
  EXPECT_EQ(negative->DefaultCropArea(), dng_rect(5, 5, 55, 105));
  EXPECT_RAISES(kErrorBadFormat, CenterDefaultCrop(*negative, {49, 110}));
}

TEST(PreviewChoice, TakesTheFirstNearestWithinTheLimits) {
  zv_host host;
  host.SetMinimumSize(450);
  host.SetPreferredSize(500);
  host.SetCropFactor(0.5);
  const auto best = [&](zv_preview_choice::Sizes sizes) {
    zv_preview_choice choice(host, sizes);
    // As given, 440 is nearer to 500 than 700 is but falls below the minimum of 450. Scaled by
    // 0.5, 1100 counts as 550 and 900 as 450, equally far from 500, and the one added first is
    // taken.
    for (const uint32_t size : {440, 700, 1100, 900, 65001}) choice.Add(size, size);
    return choice.Best();
  };
  EXPECT_EQ(best(zv_preview_choice::Sizes::kAsGiven), 700u);
  EXPECT_EQ(best(zv_preview_choice::Sizes::kScaledByCropFactor), 1100u);
}

}  // namespace
