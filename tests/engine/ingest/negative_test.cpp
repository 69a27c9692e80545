/*
 * Checks the negative and the caches used in rendering: its pyramid of halved levels, output
 * sizes, profiles, default settings and camera names, and how cached results are computed, kept
 * and shared. The negatives are made in memory, from a synthetic scene where pixels matter and
 * from plain gray where they do not. The level tests read samples back and compare them with means
 * worked out here or with a second build under other tile sizes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

#include "foundation/color/color_space.h"
#include "foundation/host/engine_host.h"
#include "foundation/host/parallel_for.h"
#include "foundation/scratch/scratch.h"
#include "negative/phone_models.h"
#include "negative/profiles/camera_profile.h"
#include "negative/profiles/color_spec.h"
#include "settings/params.h"
#include "support/byte_picture.h"
#include "support/raises.h"
#include "support/test_negative.h"

namespace test {
namespace {

// The same 0.18 in all three components at every position, for tests that depend on sizes, names
// or profiles and not on content.
std::unique_ptr<zv_negative> GrayNegative(dng_point size, const TestNegativeOptions& options = {}) {
  return MakeTestNegative(size, [](int32_t, int32_t) { return std::array{0.18f, 0.18f, 0.18f}; }, options);
}

// Positions beyond the last row or column are moved back onto it. The mean of a level with odd
// sides needs this, as its last samples have no neighbor.
uint16_t SampleAt(const dng_image& image, int32_t row, int32_t col, uint32_t plane) {
  uint16_t sample = 0;
  row = std::min(row, image.Bounds().b - 1);
  col = std::min(col, image.Bounds().r - 1);
  dng_pixel_buffer buffer({row, col, row + 1, col + 1}, plane, 1, PixelType::kUint16, PlanarConfiguration::kPlanar,
                          &sample);
  image.Get(buffer);
  return sample;
}

TEST(NegativeLevels, EachIsTheMeanOfTheOneBeforeUpToTheOddEdges) {
  const auto negative = MakeTestNegative(MakeScene(1031, 77));
  // Sizes are rows by columns, and each side is halved and rounded up: 1031 goes to 516, 258, 129
  // and 65, and 77 to 39, 20, 10 and 5.
  const dng_point sizes[] = {{77, 1031}, {39, 516}, {20, 258}, {10, 129}, {5, 65}};
  for (uint32_t level = 1; level < std::size(sizes); ++level) {
    ASSERT_EQ(negative->GetLevelBounds(level), dng_rect(sizes[level]));
    const dng_image& finer = *negative->LevelImage(level - 1);
    for (const int32_t row : {0, 3, sizes[level].v - 1}) {
      for (int32_t col = 0; col < sizes[level].h; ++col) {
        double sum = 0;
        // The four values of k visit a square of 2 by 2 samples. At column 515 of level 1 they ask
        // for columns 1030 and 1031; the second does not exist, so 1030 counts twice. Planes take
        // turns by column to keep the test short.
        for (int32_t k = 0; k < 4; ++k) sum += SampleAt(finer, 2 * row + k / 2, 2 * col + k % 2, col % 3);
        ASSERT_NEAR(SampleAt(*negative->LevelImage(level), row, col, col % 3), sum / 4, 1) << level << " " << col;
      }
    }
  }
  EXPECT_FALSE(negative->HasLevel(5));
  EXPECT_RAISES(kErrorProgram, negative->GetLevelBounds(5));
  // The result is the number of halvings that keep the long side at the request, not the number of
  // levels. Level 2 is 258 long, so 258 gives 2, while 516 is already below 600, which gives 0.
  EXPECT_EQ(negative->LevelCountAtLeast(258), 2u);
  EXPECT_EQ(negative->LevelCountAtLeast(600), 0u);
  EXPECT_DOUBLE_EQ(negative->LevelToOriginalScale(2), 0.25);
}

// Reads all planes at once, interleaved, into one vector, so that two images can be compared with
// a single equality.
std::vector<uint16_t> SamplesOf(const dng_image& image) {
  std::vector<uint16_t> samples(size_t(image.Bounds().PixelCount()) * image.Planes());
  dng_pixel_buffer buffer(image.Bounds(), 0, image.Planes(), PixelType::kUint16, PlanarConfiguration::kInterleaved,
                          samples.data());
  image.Get(buffer);
  return samples;
}

TEST(NegativeLevels, TheFirstIsMadeAlikeWhereverTheTilesOfThePictureMeet) {
  // Tiles of odd height split pairs of rows; tiles of odd width cannot be halved one by one.
  const dng_point tileSizes[] = {{7, 64}, {16, 9}, {}};
  std::vector<std::vector<uint16_t>> levels;
  for (const dng_point& tileSize : tileSizes) {
    // The tile size is a setting shared by the whole process, so it is put back to the default as
    // soon as the negative is made.
    zv_scratch::SetSettings({.fixedTileSize = tileSize});
    const auto negative = MakeTestNegative(MakeScene(1031, 77));
    zv_scratch::SetSettings({});
    levels.push_back(SamplesOf(*negative->LevelImage(0)));
    levels.push_back(SamplesOf(*negative->LevelImage(1)));
  }
  // The list alternates level 0 and level 1, so an even index is compared with entry 0 and an odd
  // one with entry 1, both from the first tile size.
  for (size_t i = 2; i < levels.size(); ++i) EXPECT_TRUE(levels[i] == levels[i % 2]) << "level " << i % 2 << ", " << i;
}

TEST(Negative, ARenderedPictureIsExactlyProPhotoAsShot) {
  const auto negative = GrayNegative({8, 8});
  zv_host host;
  zv_params params = negative->DefaultSettings();
  // The checks below read the profile name and the resolved white from the settings after this
  // call.
  negative->PrepareForRender(host, params);
  EXPECT_EQ(params.fAdjust.fCameraProfile.fName, "Embedded");
  EXPECT_EQ(params.fAdjust.fResolvedWhite, D50_xy());
  EXPECT_EQ(params[Setting::kSharpness], 0);

  const dng_matrix toProPhoto =
      dng_space_ProPhoto::Get().MatrixFromPCS() * negative->ColorSpecForParams(host, params.fAdjust)->CameraToXYZD50();
  // From camera to XYZ and on to ProPhoto must give the identity: k % 4 is 0 at entries 0, 4 and
  // 8, the diagonal, where 1 is expected.
  for (uint32_t k = 0; k < 9; ++k) EXPECT_NEAR(toProPhoto[k / 3][k % 3], k % 4 == 0, 1e-9);
  // Two negatives of equal content still get different identifiers.
  EXPECT_NE(negative->UniqueID(), GrayNegative({8, 8})->UniqueID());
}

TEST(Negative, SizesFollowTheCropAndTheRequest) {
  const auto negative = GrayNegative({200, 300});
  zv_params params = negative->DefaultSettings();
  EXPECT_EQ(negative->ComputeScaledSize(params), dng_point(200, 300));
  params.fCrop = {.fTop = 0.25, .fLeft = 0, .fBottom = 0.75, .fRight = 2.0 / 3};
  // The crop keeps half of 200 rows and two thirds of 300 columns, so 100 by 200, and the scale of
  // 0.5 makes 50 by 100. A limit of 1000 below enlarges the same crop until its long side reaches
  // it.
  EXPECT_EQ(negative->ComputeScaledSize(params.fCrop, 0.5), dng_point(50, 100));
  EXPECT_EQ(negative->ScaledSizeForParams(params, 1000), dng_point(500, 1000));

  zv_output_size_params& request = params.fOutputSize;
  request.fEnabled = true;
  request.fLength1 = 60;
  request.fLength2 = 400;
  request.fPixelCount = 800;
  request.fPercentage = 10;
  using enum OutputSizeKind;
  // All sizes start from the crop of 100 by 200. A width of 60 gives 30 by 60, since the height of
  // 400 is not reached; as dimensions, 60 bounds the short side and gives 60 by 120. A count of
  // 800 pixels is 20 by 40.
  const std::pair<OutputSizeKind, dng_point> cases[] = {{kWidthAndHeight, {30, 60}}, {kDimensions, {60, 120}},
                                                        {kLongEdge, {30, 60}},       {kShortEdge, {60, 120}},
                                                        {kPixelCount, {20, 40}},     {kPercentage, {10, 20}}};
  for (const auto& [kind, size] : cases) {
    request.fKind = kind;
    EXPECT_EQ(negative->ComputeScaledSize(params), size) << static_cast<int>(kind);
  }
}

TEST(Negative, OriginalSizeSplitsPixelsThatAreFarFromSquare) {
  zv_host host;
  const auto negative = zv_negative::Make(host);
  // The size is an error until a crop size has been set.
  EXPECT_RAISES(kErrorProgram, negative->OriginalFinalSize());
  negative->SetDefaultCropSize(4000, 1300);
  negative->SetDefaultScale({1, 1}, {2, 1});
  // The vertical scale of 2 is applied by doubling the rows, 1300 to 2600, and the 4000 columns
  // are kept.
  EXPECT_EQ(negative->OriginalFinalSize(), dng_point(2600, 4000));

  EXPECT_RAISES(kErrorBadFormat, negative->SetCenteredUserCrop(4001, 10, 4000, 1300));
  negative->SetCenteredUserCrop(2000, 1300, 4000, 1300);
  // A crop of 2000 centered in 4000 leaves 1000 on the left, a quarter of the width.
  EXPECT_DOUBLE_EQ(negative->DefaultSettings().fCrop.fLeft, 0.25);
}

TEST(Negative, TheDefaultProfileIsAsShotElseTheNewestStandardOne) {
  const auto negative = GrayNegative({4, 4}, {.fSceneReferred = true});
  for (const char* name : {"Corvane Standard", "Corvane Standard v2", "Camera Monotone"}) {
    auto profile = std::make_unique<dng_camera_profile>();
    profile->SetName(name);
    profile->SetColorMatrix1(dng_space_sRGB::Get().MatrixFromPCS());
    negative->AddProfile(std::move(profile));
  }
  // Of the two standard profiles the one marked v2 wins. An as-shot name then changes the default
  // but not the standard profile.
  EXPECT_EQ(negative->DefaultProfileID().fName, "Corvane Standard v2");
  negative->SetAsShotProfileName("Camera Monotone");
  EXPECT_EQ(negative->StandardProfileID().fName, "Corvane Standard v2");

  // Taken after the as-shot name is set, so the settings start from the monotone profile. A toned
  // shadow brings color back, and the render no longer counts as monochrome.
  zv_params params = negative->DefaultSettings();
  EXPECT_TRUE(negative->IsMonochromeRender(params));
  params[Setting::kSplitToningShadowSaturation] = 20;
  EXPECT_FALSE(negative->IsMonochromeRender(params));
  EXPECT_FALSE(GrayNegative({4, 4}, {.fChannels = 1})->DefaultProfileID().IsValid());
}

TEST(Negative, KnowsPhonesByTheirWholeNames) {
  const auto negative = GrayNegative({4, 4}, {.fSceneReferred = true});
  negative->SetModelName("IPHONE10,3 BACK CAMERA");
  EXPECT_TRUE(negative->IsIPhone10PlusCamera());
  EXPECT_FALSE(negative->IsIPhone10Camera());
  EXPECT_GT(negative->DefaultSettings()[Setting::kLuminanceSmoothing], 0);
  // Case is ignored, but the space at the end is enough to spoil an iPhone name. The Samsung check
  // accepts the letter F after the model number.
  EXPECT_FALSE(IsIPhone9CameraName("iPhone9,2 back camera "));
  EXPECT_TRUE(IsSamsungSMG935("samsung sm-g935F"));
  EXPECT_FALSE(IsSamsungSMG930("samsung sm-g935F"));
}

// Each cache entry has a type of its own, by which the tests address it: Square holds a value for
// its latest key, Constant one computed once.
struct Square : zv_keyed_entry<int, int> {};
struct Constant : zv_once_entry<int> {};

TEST(RenderCaches, RecomputeOnlyForANewKeyAndSurviveFailures) {
  zv_render_caches caches;
  const auto square = [&](int key, bool keepStale = false) {
    return caches.Run<Square>([&](Square& entry) {
      // Require raises for a negative key before there is a value to store. The entry must then
      // still hold 9 for key 3 at generation 1, as the next call shows.
      entry.Update(key, [&] { return Require(key >= 0), key * key; }, keepStale);
      return std::pair(entry.Value(), entry.Generation());
    });
  };
  EXPECT_EQ(square(3, true), std::pair(9, uint64_t{1}));
  // With keepStale the old 9 is returned for the new key and the generation stays at 1. Without
  // it, key 4 gives 16 and generation 2.
  EXPECT_EQ(square(4, true), std::pair(9, uint64_t{1}));
  EXPECT_RAISES(kErrorProgram, square(-1));
  EXPECT_EQ(square(3), std::pair(9, uint64_t{1}));
  EXPECT_EQ(square(4), std::pair(16, uint64_t{2}));
  caches.Clear();
  // After Clear there is no stale value to keep, so the key is computed even though staleness is
  // allowed.
  EXPECT_EQ(square(5, true).first, 25);
}

TEST(RenderCaches, ThreadsShareOneComputation) {
  zv_render_caches caches;
  std::atomic<int> computations = 0;
  zv_host host;
  // Of 64 calls that may run at the same time, one computes and the others must get its result; a
  // second computation would return 2.
  ParallelFor(host, 64, [&](uint32_t, uint32_t) {
    const int value = caches.Once<Constant>([&] {
      EXPECT_TRUE(caches.IsRunningOnThisThread<Constant>());
      return ++computations;
    });
    EXPECT_EQ(value, 1);
  });
}

}  // namespace
}  // namespace test
