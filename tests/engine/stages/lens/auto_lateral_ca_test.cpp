// The measurement of lateral chromatic aberration, which the automatic warp corrects.

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/host/area_task_runner.h"
#include "foundation/host/engine_host.h"
#include "geometry/aberration/auto_ca_encoding.h"
#include "geometry/lens/lens_profile_manager.h"
#include "geometry/warp/warp_stage.h"
#include "render/stages/range.h"
#include "render/stages/table.h"
#include "stages/lens/auto_lateral_ca.h"
#include "stages/noise/rank_filters.h"
#include "support/dng_files.h"
#include "support/files.h"
#include "support/renders.h"
#include "support/stages.h"
#include "support/temporary_folder.h"

namespace {

// Points are given as rows, then columns, so the picture is 700 high and 1000 wide.
// Misregistration and ShiftDifference read this constant and so suit only pictures of this size.
constexpr dng_point kSize(700, 1000);

/// Texture with slopes everywhere, within 0.1..0.9.
double Scene(double row, double col) {
  // The amplitudes add up to 0.2 + 0.15 + 0.05 = 0.4, which keeps every value between 0.1 and 0.9,
  // so nothing clips.
  return 0.5 + 0.2 * std::sin(col / 7.0) * std::cos(row / 9.0) + 0.15 * std::sin((col + row) / 5.3) +
         0.05 * std::cos(col / 2.9 - row / 3.7);
}

/// Red is the scene magnified by `red` about the centre, blue by `blue`; green is the scene itself.
std::unique_ptr<zv_negative> Fringed(double red, double blue) {
  const double cv = (kSize.v - 1) / 2.0, ch = (kSize.h - 1) / 2.0;
  const auto at = [&](int32_t row, int32_t col, double scale) {
    // Dividing the distance from the centre magnifies the plane. With 1.001, column 0 lies 499.5
    // from the centre and reads the scene at 499.001, so the fringe is about half a pixel at the
    // sides and vanishes in the middle.
    return float(Scene(cv + (row - cv) / scale, ch + (col - ch) / scale));
  };
  return test::MakeTestNegative(
      kSize,
      [&](int32_t row, int32_t col) { return std::array{at(row, col, red), at(row, col, 1), at(row, col, blue)}; },
      {.fSceneReferred = true});
}

/// The mean difference of a plane from green, away from the border.
double Misregistration(const test::Pixels& pixels, uint32_t plane) {
  double sum = 0;
  int64_t count = 0;
  // A margin of 20 pixels on each side is left out, which leaves 660 x 960 samples to average.
  for (int32_t row = 20; row < kSize.v - 20; ++row) {
    for (int32_t col = 20; col < kSize.h - 20; ++col) {
      sum += std::abs(pixels(row, col, plane) - pixels(row, col, 1));
      ++count;
    }
  }
  return sum / double(count);
}

// The returned function holds the warp by reference, so the warp must outlive it. Every call
// prepares a clone of its own, because the pipe takes ownership of what it is given and the tiling
// check needs to build the pipe more than once.
test::Appender Unwarp(const zv_warp_transform& warp) {
  return [&warp](zv_pipe& pipe) {
    zv_host host;
    auto prepared = warp.Clone();
    const dng_rect bounds(kSize);
    prepared->PreparePixelMapping(host, {bounds, GrowRectByHalf(bounds), bounds, bounds, bounds, bounds, true});
    AppendStage_Warp(pipe, std::move(prepared), bounds, 3);
  };
}

TEST(AutoLateralCA, BringsScaledPlanesBackIntoRegister) {
  // Red grows and blue shrinks, so the two need shifts in opposite directions. A correction with
  // the wrong sign would widen the difference rather than halve it.
  const auto negative = Fringed(1.001, 0.999);
  zv_host host;
  const auto warp = MakeAutoLateralCAWarp(host, *negative);
  ASSERT_TRUE(warp);
  const dng_image& image = *negative->LevelImage(0);
  const test::Pixels before(image);
  const test::Pixels after = test::RunStages(image, Unwarp(*warp));
  // Green is left out because it is what the others are measured against: its difference is 0
  // before and after, and 0 < 0 would fail.
  for (const uint32_t plane : {0u, 2u}) {
    EXPECT_LT(Misregistration(after, plane), 0.5 * Misregistration(before, plane)) << plane;
  }
  EXPECT_TRUE(test::SameForAnyTiling(image, Unwarp(*warp)));

  // Measured again under another tiling, the warp is the same.
  const zv_params params = test::SettingsFor(*negative, {{Setting::kAutoLateralCA, 1}});
  EXPECT_TRUE(test::RendersAlikeForAnyTiling(*negative, params));
}

// The study's pieces are summed in one order, so the warp does not depend on how many threads measured it.
TEST(AutoLateralCA, MeasuresAlikeOnAnyNumberOfThreads) {
  const auto negative = Fringed(1.002, 0.998);
  const dng_image& image = *negative->LevelImage(0);
  std::vector<zv_auto_lateral_ca_warp::Measurement> measured;
  for (const uint32_t threads : {1u, 8u, 3u}) {
    SetEngineThreadLimits(threads, threads);
    zv_host host;
    // The warp is built directly and not through MakeAutoLateralCAWarp, which may hand out a
    // cached warp; later runs would then repeat the first result without measuring.
    const auto warp = BuildAutoLateralCAWarp(host, image, negative->DefaultCropArea(), 1, 1, 0.001, 0);
    ASSERT_TRUE(warp);
    measured.push_back(warp->Measured());
  }
  // The limits belong to the engine and not to one host, so they are widened again for the tests
  // that follow.
  SetEngineThreadLimits(1, kMaxThreads);
  for (size_t run = 1; run < measured.size(); ++run) {
    for (const size_t plane : {0, 2}) {
      // The floats must be equal to the last bit. Floating-point sums depend on the order of their
      // terms, so pieces added in whatever order the threads finish could differ here.
      EXPECT_EQ(measured[run].fShiftsH[plane], measured[0].fShiftsH[plane]) << run;
      EXPECT_EQ(measured[run].fShiftsV[plane], measured[0].fShiftsV[plane]) << run;
    }
  }
  // Without this, a measurement that found nothing, with all shifts 0, would pass the comparison
  // above.
  EXPECT_NE(measured[0].fShiftsH[0], std::vector<float>(measured[0].fShiftsH[0].size(), 0.0f));
}

TEST(AutoLateralCA, LeavesAPictureWithoutFringesAlone) {
  const auto negative = Fringed(1, 1);
  zv_host host;
  // A warp is still returned when there is nothing to correct; it just has to move the picture by
  // next to nothing.
  const auto warp = MakeAutoLateralCAWarp(host, *negative);
  ASSERT_TRUE(warp);
  const dng_image& image = *negative->LevelImage(0);
  EXPECT_LT(test::MaxDifference(test::RunStages(image, Unwarp(*warp)), test::Pixels(image)), 0.002);
}

// The warp is kept under the picture's identity, so that the same file opened again is not measured again.
TEST(AutoLateralCA, APictureOpenedAgainTakesItsWarpFromTheCache) {
  // The manager is one object for the whole process, and another test may have started it already.
  if (!zv_lens_profile_manager::IsInitialized()) zv_lens_profile_manager::Initialize();
  zv_lens_profile_manager& manager = zv_lens_profile_manager::Get();
  const test::TemporaryFolder folder;
  const std::string path = folder / "picture.dng", other = folder / "other.dng";
  test::WriteFile(path, test::MakeTestDNG(test::MakeScene(300, 200)));
  // One more pixel along one side gives this file a different content and so an identity of its
  // own.
  test::WriteFile(other, test::MakeTestDNG(test::MakeScene(300, 201)));
  zv_host host;
  // This call measures the picture and leaves the warp in the cache, where the lookup below finds
  // it through a second negative opened from the same file.
  ASSERT_TRUE(MakeAutoLateralCAWarp(host, *test::OpenNegative(path)));

  // A warp that no measurement gives stands in for the measured one, so that only the cache can hand it out.
  const auto again = test::OpenNegative(path);
  const zv_auto_ca_key key(again->UniqueID());
  ASSERT_NE(manager.FindAutoCAWarp(key), nullptr);
  zv_auto_lateral_ca_warp::Measurement marked;
  // A single tile with a shift in one plane. SplitAxisIntoTiles cuts any side of the lengths
  // tested below into two or more tiles from 4 pixels on, so a picture of 300 x 200 would not
  // measure to this.
  marked.fRows = marked.fCols = 1;
  marked.fTiles = {{0, 0, 1, 1}};
  marked.fShiftsH[0] = {0.25f};
  const zv_auto_lateral_ca_warp marker(1, 3, marked);
  // This replaces the measured warp under the same key.
  manager.AddAutoCAWarp(key, marker);
  const auto isMarker = [&](const zv_negative& negative) {
    const auto warp = MakeAutoLateralCAWarp(host, negative);
    return warp && warp->IsSame(marker);
  };
  EXPECT_TRUE(isMarker(*again));
  EXPECT_FALSE(isMarker(*test::OpenNegative(other)));
  manager.ForgetAutoCAWarps();
  // The lookup must come before the next isMarker, which measures again and fills the entry anew.
  // Forgetting the warps also keeps the marker from later tests.
  EXPECT_EQ(manager.FindAutoCAWarp(key), nullptr);
  EXPECT_FALSE(isMarker(*again));
}

/// The median length of the tiles' shifts in the compared planes, in pixels of the picture.
double TypicalShift(const zv_warp_transform& warp, const dng_rect& crop) {
  const auto& measured = dynamic_cast<const zv_auto_lateral_ca_warp&>(warp).Measured();
  std::vector<double> lengths;
  for (const size_t plane : {0, 2}) {
    for (size_t tile = 0; tile < measured.fShiftsH[plane].size(); ++tile) {
      // Shifts are stored as fractions of the crop, so each is multiplied by the side it runs
      // along: 0.0005 across 4000 pixels is 2 pixels.
      lengths.push_back(
          std::hypot(measured.fShiftsH[plane][tile] * crop.W(), measured.fShiftsV[plane][tile] * crop.H()));
    }
  }
  // Only the middle element needs to be in place, so a full sort is not required. With an even
  // count it is the upper of the two middle values: the third smallest of four. The list must not
  // be empty.
  std::nth_element(lengths.begin(), lengths.begin() + lengths.size() / 2, lengths.end());
  return lengths[lengths.size() / 2];
}

TEST(AutoLateralCA, LeavesLessToCorrectInRealPhotographs) {
  SKIP_WITHOUT_SAMPLES();
  for (const char* name : {"dng/canon-kiss-x4-magic-lantern.dng", "photos/converging-tower.jpg"}) {
    const auto negative = test::OpenNegative(test::Sample(name).string());
    zv_host host;
    const auto warp = MakeAutoLateralCAWarp(host, *negative);
    ASSERT_TRUE(warp) << name;
    const dng_image& image = *negative->LevelImage(0);
    const dng_rect crop = negative->DefaultCropArea();
    const auto unwarp = [&](zv_pipe& pipe) {
      auto prepared = warp->Clone();
      const dng_rect& bounds = image.Bounds();
      prepared->PreparePixelMapping(host, {bounds, bounds, bounds, bounds, bounds, bounds, true});
      AppendStage_Warp(pipe, std::move(prepared), bounds, image.Planes());
    };
    const auto corrected = test::RunStages(image, unwarp).ToImage(image.GetPixelType());
    // The corrected image is measured afresh with the negative's own parameters. Going through the
    // negative would measure the uncorrected level, or fetch its cached warp.
    const auto again = BuildAutoLateralCAWarp(host, *corrected, crop, negative->DefaultCropAspectRatio(),
                                              negative->LevelToOriginalScale(0), negative->FlareForLog(),
                                              negative->Stage3BlackLevelNormalized());
    const double before = TypicalShift(*warp, crop), after = TypicalShift(*again, crop);
    RecordProperty(name, std::to_string(before) + " px before, " + std::to_string(after) + " px after");
    // Half of the former shift is asked for, but never less than 0.05 pixels: 0.4 must fall below
    // 0.2, while 0.06 only has to fall below 0.05.
    EXPECT_LT(after, std::max(0.5 * before, 0.05)) << name << ": " << before;
  }
}

// The black level is taken away after the medians, in one table with the encoding: a median commutes with every map
// that never decreases, so the levels are those of taking it away first.
TEST(AutoLateralCA, EncodesAfterTheMediansAsBeforeThem) {
  SKIP_WITHOUT_SAMPLES();
  const auto negative = test::OpenNegative(test::Sample("raw/canon-eos-30d.cr2").string());
  const dng_image& image = *negative->LevelImage(0);
  const uint32_t planes = image.Planes();
  ASSERT_EQ(image.GetPixelType(), PixelType::kUint16);
  const dng_point corner(image.Bounds().H() / 3, image.Bounds().W() / 3);
  const dng_rect centre(corner.v, corner.h, corner.v + 1024, corner.h + 1024);
  for (const double black : {negative->Stage3BlackLevelNormalized(), 0.0}) {
    const auto inTurn = [&](zv_pipe& pipe) {
      // Clamping at 0 flattens the map below the black level but never makes it decrease, so the
      // argument above still holds.
      AppendStage_AffineToLinear(pipe, planes, black, /*clamp=*/true);
      const std::vector<double> medians(planes, 4);
      AppendStage_Rank(pipe, medians);
      AppendStage_Rank(pipe, medians);
      AppendStage_1dFunction(pipe, zv_function_log_encode_auto_ca::Get(), planes);
    };
    const auto combined = [&](zv_pipe& pipe) { AppendStages_MedianAndEncode16(pipe, planes, black); };
    const test::RunOptions options{.bufferType = BufferType::k16, .area = centre};
    // Exact equality is possible because a median picks one of its inputs and does not average.
    // With levels 3, 5, 9 and black 4, taking black away first gives 0, 1, 5 and the median 1;
    // taking it away from the median 5 gives 1 too.
    EXPECT_EQ(test::RunStages(image, combined, options), test::RunStages(image, inTurn, options)) << black;
  }
}

/// The largest difference between the shifts of two warps, in pixels of the picture.
double ShiftDifference(const zv_auto_lateral_ca_warp& a, const zv_auto_lateral_ca_warp& b) {
  double largest = 0;
  for (size_t plane = 0; plane < 4; ++plane) {
    // Planes without tiles are skipped by the inner loop. The sizes are taken from the first warp,
    // so both must have been measured on pictures split alike.
    for (size_t tile = 0; tile < a.Measured().fShiftsH[plane].size(); ++tile) {
      largest = std::max(
          largest, double(std::abs(a.Measured().fShiftsH[plane][tile] - b.Measured().fShiftsH[plane][tile])) * kSize.h);
      largest = std::max(
          largest, double(std::abs(a.Measured().fShiftsV[plane][tile] - b.Measured().fShiftsV[plane][tile])) * kSize.v);
    }
  }
  return largest;
}

TEST(AutoLateralCA, TakesTheBlackLevelOfAFloatPictureAwayOnce) {
  constexpr double kBlack = 0.05;
  const double cv = (kSize.v - 1) / 2.0, ch = (kSize.h - 1) / 2.0;
  const auto image = [&](double black) {
    return test::ImageOf(dng_rect(kSize), 3, PixelType::kFloat, [&](int32_t row, int32_t col, uint32_t plane) {
      const double scale = plane == 0 ? 1.001 : plane == 2 ? 0.999 : 1;
      // Dark enough that a black level taken away twice would leave much of it below 0.
      return black + (1 - black) * 0.1 * Scene(cv + (row - cv) / scale, ch + (col - ch) / scale);
    });
  };
  zv_host host;
  const dng_rect crop(kSize);
  const auto clean = BuildAutoLateralCAWarp(host, *image(0), crop, 1, 1, 0x1p-12, 0);
  const auto lifted = BuildAutoLateralCAWarp(host, *image(kBlack), crop, 1, 1, 0x1p-12, kBlack);
  ASSERT_TRUE(clean && lifted);
  EXPECT_LT(ShiftDifference(*clean, *lifted), 1e-3);
}

TEST(AutoLateralCA, TilesSplitAndSmoothAsMeasured) {
  const std::vector<int32_t> split = SplitAxisIntoTiles(0, 6016);
  ASSERT_EQ(split.size(), 31u);
  // Thirty tiles of 200 hold 6000 pixels, and the 16 left over widen some of them by one. The
  // first, eighth and last are 201 wide, the ninth 200.
  EXPECT_EQ(split[1] - split[0], 201);
  EXPECT_EQ(split[8] - split[7], 201);
  EXPECT_EQ(split[9] - split[8], 200);
  EXPECT_EQ(split[30] - split[29], 201);
  for (const auto& [length, tiles] : {std::pair{3, 1}, {4, 2}, {15, 2}, {16, 2}, {600, 3}}) {
    // There is one more edge than there are tiles. Starting at 10 shows that the count follows the
    // length and not the position.
    EXPECT_EQ(SplitAxisIntoTiles(10, 10 + length).size(), size_t(tiles + 1)) << length;
  }

  // An outlier among equal neighbours takes their value.
  std::vector<float> shifts(9, 2), weights(9, 1);
  shifts[4] = 50;
  EXPECT_NEAR(SmoothShiftGrid(shifts, weights, 3, 3)[4], 2, 1e-3);
  // A lone tile has no neighbours to lean on, but the small term in the divisor still pulls it
  // down: 24 / 8.0001 = 2.99996. The tolerance is tight enough to tell this from 3.
  EXPECT_NEAR(SmoothShiftGrid({3}, {1}, 1, 1)[0], 8 * 3 / (8 + 0.0001), 1e-5);

  // Tiles with too few unclipped pixels lean on their neighbours.
  const std::vector<dng_vector> means(4, dng_vector::Of({0.5, 0.5, 0.5}));
  std::vector<dng_vector> own = means;
  own[0] = dng_vector::Of({0.9, 0.9, 0.9});
  // Below a share of 0.95 unclipped pixels the tile is blended: 0.94 of its own 0.9 and 0.06 of
  // the neighbours' 0.5 give 0.876. At 0.95 its own mean is kept exactly, and at 0 the neighbours'
  // mean replaces it.
  EXPECT_NEAR(FillClippedTileMeans(2, 2, 3, {0.94, 1, 1, 1}, own)[0][0], 0.5 + 0.4 * 0.94, 1e-6);
  EXPECT_EQ(FillClippedTileMeans(2, 2, 3, {0.95, 1, 1, 1}, own)[0][0], 0.9);
  EXPECT_NEAR(FillClippedTileMeans(2, 2, 3, {0, 1, 1, 1}, own)[0][0], 0.5, 1e-6);
}

}  // namespace
