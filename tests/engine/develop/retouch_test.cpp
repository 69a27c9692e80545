/*
 * Paints synthetic pictures, lays retouch spots on them and compares the pixels with what they
 * should have become. MakePicture draws a ground with dark dots, SpotAt and SpotFrom describe
 * spots, and WithSpots turns them into settings that RenderLevel renders. Two tests go around the
 * renderer and paste the spots from ComputeRetouch straight into a cloned image, which leaves the
 * negative as it was.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/host/engine_host.h"
#include "stages/retouch/spot_cache.h"
#include "support/renders.h"

namespace {

using test::Pixels;
using Ground = float (*)(int32_t row, int32_t col);

// Rows come first, so the picture is 301 high and 400 wide, and the literal points in the tests
// are {row, column} too.
constexpr dng_point kSize(301, 400);
// In pixels of the full picture; SpotAt passes it on as a share of the width, 12 / 400 = 0.03.
constexpr double kSpotRadius = 12;

float FlatGray(int32_t, int32_t) { return 0.18f; }
// Climbs from 0.1 to about 0.53 in the far corner, so nothing clips, and the slopes differ, so a
// shift by equal rows and columns does not cancel out.
float Gradient(int32_t row, int32_t col) { return 0.1f + 0.0005f * float(row) + 0.0007f * float(col); }

// Pixels are measured from their middles while the centre is a grid corner: for centre {101, 77},
// pixels (100, 76) and (101, 77) are both 0.71 away.
double Distance(int32_t row, int32_t col, dng_point center) {
  return std::hypot(row + 0.5 - center.v, col + 0.5 - center.h);
}

std::unique_ptr<zv_negative> MakePicture(Ground ground, std::vector<dng_point> dots = {},
                                         const test::TestNegativeOptions& options = {}) {
  const auto color = [&](int32_t row, int32_t col) {
    // A dot's radius of 7 leaves a rim of clean ground 5 pixels wide inside a spot of radius 12.
    const bool dark = std::ranges::any_of(dots, [&](dng_point dot) { return Distance(row, col, dot) < 7; });
    const float value = dark ? 0.01f : ground(row, col);
    return std::array{value, 0.9f * value, 0.8f * value};
  };
  return test::MakeTestNegative(kSize, color, options);
}

dng_point_real64 Fraction(dng_point pixel) { return {double(pixel.v) / kSize.v, double(pixel.h) / kSize.h}; }

// Sets no source. WithSpots has one found through AdjustParamsWithRetouch; a list that skips that
// step leaves the spot without effect, which the clone test relies on.
zv_retouch_area SpotAt(dng_point center, SpotType type = SpotType::kHeal, HealMethod method = HealMethod::kGaussian) {
  return {Fraction(center), kSpotRadius / kSize.h, type, method};
}

// The source is the centre of the patch: a pixel at an offset from the spot's centre takes the
// pixel at the same offset from the source.
zv_retouch_area SpotFrom(dng_point source, dng_point center, SpotType type = SpotType::kHeal) {
  zv_retouch_area spot = SpotAt(center, type);
  spot.fSource = Fraction(source);
  spot.fSourceState = SpotSourceState::kSetExplicitly;
  return spot;
}

zv_params WithSpots(const zv_negative& negative, const std::vector<zv_retouch_area>& spots) {
  zv_params params = test::SettingsFor(negative);
  for (const zv_retouch_area& spot : spots) params.fAdjust.fRetouch.AddArea(spot);
  zv_host host;
  // Comes after the last AddArea, since it works on the spots already in the settings.
  negative.AdjustParamsWithRetouch(host, params);
  return params;
}

Pixels RenderLevel(const zv_negative& negative, const zv_params& params, uint32_t level = 0) {
  return test::Render(negative, params, {.size = negative.LevelBounds(level).Size(), .level = level});
}

// Each case compares a dotted picture, healed, with the same picture painted without its dot. The
// edge and corner cases put the dot so near the border that the spot hangs over it.
TEST(Retouch, ADotVanishesAtEveryLevelAndNothingElseChanges) {
  const struct {
    const char* name;
    Ground ground;
    dng_point dot;
    HealMethod method = HealMethod::kGaussian;
    uint32_t version = 2;
    test::TestNegativeOptions options = {};
  } cases[] = {
      {"flat", FlatGray, {101, 77}},
      {"gradient", Gradient, {151, 203}},
      {"left edge", Gradient, {150, 3}},
      {"corner", Gradient, {299, 397}},
      {"plain pyramid", Gradient, {151, 203}, HealMethod::kGaussian, 0},
      {"first normalised pyramid", Gradient, {151, 203}, HealMethod::kGaussian, 1},
      {"float", Gradient, {151, 203}, HealMethod::kGaussian, 2, {.fPixelType = PixelType::kFloat}},
      {"grey", Gradient, {151, 203}, HealMethod::kGaussian, 2, {.fChannels = 1}},
      {"membrane", Gradient, {151, 203}, HealMethod::kPoisson},
      {"membrane at the edge", Gradient, {150, 3}, HealMethod::kPoisson},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    const auto clean = MakePicture(one.ground, {}, one.options);
    const auto dotted = MakePicture(one.ground, {one.dot}, one.options);
    zv_retouch_area spot = SpotAt(one.dot, SpotType::kHeal, one.method);
    spot.fHealVersion = one.version;
    const zv_params params = WithSpots(*dotted, {spot});

    const dng_point_real64 source = params.fAdjust.fRetouch.Area(0).fSource;
    // The source found is a fraction of each side, so it is scaled back to pixels first. It has to
    // lie within 20 * 12 = 240 pixels of the dot.
    EXPECT_LT(Distance(int32_t(source.v * kSize.v), int32_t(source.h * kSize.h), one.dot), 20 * kSpotRadius);
    for (uint32_t level = 0; clean->HasLevel(level); ++level) {
      const Pixels wanted = RenderLevel(*clean, test::SettingsFor(*clean), level);
      EXPECT_LT(test::MaxDifference(RenderLevel(*dotted, params, level), wanted), 2.0 / 255) << level;
    }

    const Pixels before = RenderLevel(*dotted, test::SettingsFor(*dotted)), after = RenderLevel(*dotted, params);
    // Mixes the two renderings: inside the spot it returns the healed pixel itself, so only pixels
    // outside can differ, and those must match exactly. The 0.01 absorbs rounding of the radius,
    // which went through a fraction.
    const auto outside = [&](int32_t row, int32_t col, uint32_t plane) {
      return (Distance(row, col, one.dot) > kSpotRadius + 0.01 ? before : after)(row, col, plane);
    };
    EXPECT_EQ(test::MaxDifference(after, outside), 0);
  }
}

// Pasting spots into a reduced level must give the very pixels that reducing the retouched full
// picture gives. Noise makes a misplaced sample show. The two clones are 25 columns apart with
// radii of 12, so they nearly touch, and the third spot hangs over the lower left corner.
TEST(Retouch, ReducedLevelsEqualThoseOfARetouchedPicture) {
  const auto noise = [](int32_t row, int32_t col) { return float(test::Noise(row, col, 0)); };
  const auto negative = MakePicture(noise);
  const zv_params params = WithSpots(*negative, {SpotFrom({40, 50}, {151, 203}, SpotType::kClone),
                                                 SpotFrom({90, 50}, {151, 228}, SpotType::kClone), SpotAt({297, 5})});
  zv_host host;
  const auto spots = ComputeRetouch(host, *negative, params.fAdjust.fRetouch);
  const auto pasted = [&](uint32_t level) {
    const auto image = negative->LevelImage(level)->Clone();
    spots->CopyInSpots(*image, image->Bounds(), level);
    return Pixels(*image);
  };
  const Pixels full = pasted(0);
  // The pasted full-size pixels become a new negative, whose own reduced levels are the reference.
  const auto retouched = test::MakeTestNegative(kSize, [&](int32_t row, int32_t col) {
    return std::array{full(row, col, 0), full(row, col, 1), full(row, col, 2)};
  });
  for (const uint32_t level : {1, 2}) EXPECT_TRUE(pasted(level) == Pixels(*retouched->LevelImage(level))) << level;
}

// Spots apply in list order, so the dot copied from {50, 50} to {100, 100} is copied on from there
// to {200, 200}. The spot at {250, 100} has no source, and the last one's source lies wholly above
// the picture; both must change nothing.
TEST(Retouch, ACloneCopiesWhatEarlierSpotsLeftAndStopsAtThePicturesEdge) {
  const auto negative = MakePicture(Gradient, {{50, 50}});
  zv_retouch_area half = SpotFrom({50, 50}, {200, 300}, SpotType::kClone);
  half.fOpacity = 0.5;
  zv_retouch_params list;
  for (const auto& spot : {SpotFrom({50, 50}, {100, 100}, SpotType::kClone), half, SpotAt({250, 100}),
                           SpotFrom({100, 100}, {200, 200}, SpotType::kClone),
                           SpotFrom({150, 0}, {150, 150}, SpotType::kClone), SpotFrom({-900, 0}, {20, 300})}) {
    list.AddArea(spot);
  }
  zv_host host;
  const auto image = negative->FullImage()->Clone();
  ComputeRetouch(host, *negative, list)->CopyInSpots(*image, image->Bounds(), 0);

  const Pixels before(*negative->FullImage()), after(*image);
  EXPECT_NEAR(after(200, 200), 0.01, 1e-4);
  // At half opacity the dot's 0.01 and the ground's 0.1 + 0.1 + 0.21 = 0.41 average to 0.21.
  EXPECT_NEAR(after(200, 300), (0.01 + before(200, 300)) / 2, 1e-3);
  // The source {150, 0} sits on the left edge: column 152 reads column 2, but column 147 would
  // read column -3, so it keeps its value.
  EXPECT_NEAR(after(150, 152), before(150, 2), 1e-4);
  EXPECT_EQ(after(150, 147), before(150, 147));
  EXPECT_EQ(after(250, 100), before(250, 100));
  EXPECT_EQ(after(20, 300), before(20, 300));
}

TEST(Retouch, SpotsRenderAlikeOnAnyNumberOfThreads) {
  const auto negative = MakePicture(Gradient, {{150, 3}, {100, 100}});
  const zv_params params = WithSpots(*negative, {SpotAt({150, 3}), SpotAt({100, 100})});
  // The size is about 0.7 of the picture's, so the spots are also scaled here.
  EXPECT_TRUE(test::RendersAlikeForAnyTiling(*negative, params, {.size = dng_point(211, 280)}));
}

}  // namespace
