/*
 * Renders pictures with flash-lit eyes with and without repair spots, and compares the pixels or
 * the spots that a search returns. Drawn eyes give known centres and radii, while sample
 * photographs give real faces, and tests that need those are skipped when the samples are absent.
 * A spot's geometry is kept in fractions of the picture at level 0, so the helpers divide pixels
 * by the width or height on the way in and multiply on the way out. Most checks go through a full
 * render of the settings, so they also cover how spots are stored in them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "develop/level_choice.h"
#include "foundation/core/errors.h"
#include "foundation/core/orientation.h"
#include "foundation/host/abort_sniffer.h"
#include "foundation/host/engine_host.h"
#include "geometry/warp/warp_mapping.h"
#include "render/context/level_geometry.h"
#include "render/context/render.h"
#include "stages/eyes/red_eye_search.h"
#include "stages/eyes/red_eye_stage.h"
#include "support/byte_picture.h"
#include "support/files.h"
#include "support/renders.h"

namespace {

using test::Pixels;

// The pupil is a radius, and the picture and the spot both take their scale from it. The default
// colour has far more red than green, which is what the checks measure.
struct Eye {
  double x, y, pupil;  ///< In pixels.
  std::array<uint8_t, 3> color = {176, 38, 34};
};

/// Skin with flash-lit eyes: white, grey iris, a coloured pupil and its catch-light.
test::BytePicture PictureWithEyes(uint32_t width, uint32_t height, const std::vector<Eye>& eyes) {
  test::BytePicture picture(width, height, 3);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      std::array<uint8_t, 3> color{196, 140, 118};
      for (const Eye& eye : eyes) {
        // Distance in pupil radii. The tests below run from the outermost ring inward and each
        // later match overwrites the earlier one, so their order matters. For a pupil of 6 pixels
        // the white ends at 15.6, the iris at 10.8 and the pupil at 6.
        const double d = std::hypot(x - eye.x, y - eye.y) / eye.pupil;
        if (d < 2.6) color = {228, 222, 216};
        if (d < 1.8) color = {96, 104, 110};
        if (d < 1) color = eye.color;
        // The catch-light lies 0.3 radii to the right of the centre and 0.3 above it, since rows
        // grow downwards. It is tested last so that it stays on top of the pupil.
        if (std::hypot(x - eye.x - 0.3 * eye.pupil, y - eye.y + 0.3 * eye.pupil) < 0.25 * eye.pupil) {
          color = {250, 250, 250};
        }
      }
      for (uint32_t c = 0; c < 3; ++c) picture.At(x, y, c) = color[c];
    }
  }
  return picture;
}

// Takes an eye in pixels to a spot in fractions. Width and height are divided by different sides,
// so a round pupil gets unequal numbers: a radius of 7 in 300 by 200 pixels becomes 0.0233 wide
// and 0.035 high.
zv_redeye_spot SpotAt(const zv_negative& negative, const Eye& eye, bool pet = false) {
  const dng_point size = negative.LevelBounds(0).Size();
  zv_redeye_spot spot;
  spot.geometry = {eye.x / size.h, eye.y / size.v, eye.pupil / size.h, eye.pupil / size.v, 0};
  spot.pupilSize = 0.5;
  spot.pupilDarkenAmount = 0.5;
  spot.adaptivePupilColor = pet;
  spot.gammaEncodeCorrection = true;
  return spot;
}

// The gamma choice is handed to AddSpot separately, so it is taken from the spot itself; a test
// that changes the field then changes the render as well.
zv_params WithSpots(const zv_negative& negative, const std::vector<zv_redeye_spot>& spots) {
  zv_params params = test::SettingsFor(negative);
  for (const zv_redeye_spot& spot : spots) params.fAdjust.fRedEye.AddSpot(spot, spot.gammaEncodeCorrection);
  return params;
}

/// The sample as 0..255 in the rendered sRGB.
double Level(const Pixels& pixels, double x, double y, uint32_t plane) {
  // The row comes first in the pixel access. Halves round away from zero, so column 137.5 reads
  // pixel 138. Nothing is clamped, and the point has to lie inside the picture.
  return 255 * pixels(int32_t(std::lround(y)), int32_t(std::lround(x)), plane);
}

TEST(RedEyeStage, DarkensThePupilAndTouchesNothingBeyondItsArea) {
  const Eye eye{140.5, 96.25, 7};
  const auto negative = test::MakeTestNegative(PictureWithEyes(300, 200, {eye}));
  const Pixels before = test::Render(*negative, test::SettingsFor(*negative));
  const Pixels after = test::Render(*negative, WithSpots(*negative, {SpotAt(*negative, eye)}));

  // These offsets stay within the pupil of 7 pixels but miss the catch-light, whose centre is 2.1
  // pixels right and 2.1 up with a radius of 1.75. A bright sample there would spoil the
  // comparison of red with green.
  for (const auto& [dx, dy] : {std::pair{-3.0, 0.0}, {3.0, 0.0}, {0.0, -4.0}, {0.0, 3.0}}) {
    const double red = Level(after, eye.x + dx, eye.y + dy, 0), green = Level(after, eye.x + dx, eye.y + dy, 1);
    // The added 4 levels leave room for very dark pupils, where a ratio alone would fail on a
    // difference of one or two levels.
    EXPECT_LT(red, 1.25 * green + 4) << dx << ", " << dy;
    // Neutral colour is not enough, because lifting green to meet red would pass the check above;
    // red itself has to fall.
    EXPECT_LT(red, 0.6 * Level(before, eye.x + dx, eye.y + dy, 0)) << dx << ", " << dy;
  }
  // The work area is six times the pupil's box: a little more than 3 pupils on each side.
  for (int32_t row = 0; row < 200; ++row) {
    for (int32_t col = 0; col < 300; ++col) {
      // For a pupil of 7 this skips the square within 25.87 pixels of the centre, columns 115 to
      // 166. Outside it the samples must be equal exactly, not merely close.
      if (std::max(std::abs(col - eye.x), std::abs(row - eye.y)) < 3.1 * eye.pupil * 1.1 + 2) continue;
      for (uint32_t plane = 0; plane < 3; ++plane) ASSERT_EQ(after(row, col, plane), before(row, col, plane));
    }
  }
}

// The pupil covers about columns 120 to 137 and rows 56 to 73, so a tile border at column 128 or
// row 64 cuts straight through it.
TEST(RedEyeStage, ATileEdgeThroughTheEyeLeavesNoSeam) {
  const Eye eye{128.5, 64.5, 9};
  const auto negative = test::MakeTestNegative(PictureWithEyes(256, 160, {eye}));
  // Both settings of the gamma correction are rendered, so neither path may depend on where a tile
  // begins.
  for (const bool gamma : {true, false}) {
    zv_redeye_spot spot = SpotAt(*negative, eye);
    spot.gammaEncodeCorrection = gamma;
    EXPECT_TRUE(test::RendersAlikeForAnyTiling(*negative, WithSpots(*negative, {spot}))) << gamma;
  }
}

// The drawn pupil is green, as in an animal's eye shine, so a repair that only looks for red would
// leave it as it was.
TEST(RedEyeStage, PaintsAPetsPupilNeutralAndDark) {
  const Eye eye{100, 80, 12, {80, 230, 120}};
  const auto negative = test::MakeTestNegative(PictureWithEyes(200, 160, {eye}));
  for (const bool highlight : {true, false}) {
    zv_redeye_spot spot = SpotAt(*negative, eye, true);
    spot.showPetEyeHighlight = highlight;
    const Pixels after = test::Render(*negative, WithSpots(*negative, {spot}));
    // Three pixels below the centre is well inside the pupil of 12 and clear of the drawn
    // catch-light, which lies above the centre.
    const double r = Level(after, eye.x, eye.y + 3, 0), g = Level(after, eye.x, eye.y + 3, 1);
    EXPECT_LT(g, 90);
    EXPECT_NEAR(r, g, 6);
    // The catch-light sits up and to the right of the middle.
    const double light = Level(after, eye.x + 0.09 * 2 * 1.1 * eye.pupil, eye.y - 0.08 * 2 * 1.1 * eye.pupil, 1);
    // The sample falls at column 102, row 78, which the picture already drew as catch-light at
    // 250. With the highlight off it must come out nearly as dark as the pupil, so the repair has
    // to cover the old light and not just refrain from adding one.
    if (highlight) {
      EXPECT_GT(light, g + 60);
    } else {
      EXPECT_LT(light, g + 30);
    }
  }
}

// Geometry can come from stored settings with any values in it, so the repair must cope with what
// no search would produce. Useless spots must leave every sample as it was, while an excessive
// slant is limited and still repaired.
TEST(RedEyeStage, StoredSpotsThatMakeNoSenseRepairNothing) {
  const Eye eye{60, 60, 6};
  const auto negative = test::MakeTestNegative(PictureWithEyes(120, 120, {eye}));
  const Pixels before = test::Render(*negative, test::SettingsFor(*negative));
  // Swaps only the geometry and keeps the other fields of a working spot, so a difference between
  // renders can come from nothing else.
  const auto renderWith = [&](const zv_ellipse_geometry& geometry) {
    zv_redeye_spot spot = SpotAt(*negative, eye);
    spot.geometry = geometry;
    return test::Render(*negative, WithSpots(*negative, {spot}));
  };
  // An ellipse without size, one whose width is not a number, and one centred at five times the
  // picture's width and height.
  for (const zv_ellipse_geometry geometry :
       {zv_ellipse_geometry{0.5, 0.5, 0, 0, 0}, {0.5, 0.5, NAN, 0.1, 0}, {5, 5, 0.05, 0.05, 0}}) {
    EXPECT_EQ(renderWith(geometry), before);
  }
  // The settings keep a slant beyond the limit as it was stored, and the repair holds it there.
  const Pixels slanted = renderWith({0.5, 0.5, 0.05, 0.05, 0.95});
  // Shows that the slant has an effect at all; if the repair ignored it, the equalities that
  // follow would hold for the wrong reason.
  EXPECT_NE(slanted, renderWith({0.5, 0.5, 0.05, 0.05, 0}));
  for (const double alpha : {0.97, 7.0}) EXPECT_EQ(renderWith({0.5, 0.5, 0.05, 0.05, alpha}), slanted) << alpha;
  // The limit has to keep the sign, or an ellipse that leans one way would be repaired as if it
  // leaned the other.
  for (const double alpha : {-0.97, -7.0}) {
    EXPECT_EQ(renderWith({0.5, 0.5, 0.05, 0.05, alpha}), renderWith({0.5, 0.5, 0.05, 0.05, -0.95})) << alpha;
  }
}

// Looks at the mapped geometry directly, without rendering, so the picture needs no eyes and only
// its size counts.
TEST(RedEyeStage, ReadsASpotAsThePixelIndexOverTheSizeAndHoldsTheSlantThatTheWarpsGiveIt) {
  const auto negative = test::MakeTestNegative(PictureWithEyes(300, 200, {}));
  // The settings come in by value because the warp mapping is given a pointer to them; it then
  // points at this copy and not at the caller's settings.
  const auto mapped = [&](zv_params params, const zv_ellipse_geometry& geometry) {
    const dng_point size = negative->ComputeScaledSize(params);
    const zv_level_geometry level = SetupLevelGeometry(*negative, params, {size, size});
    // The eye passed here is a placeholder, as its geometry is replaced at once.
    zv_redeye_spot spot = SpotAt(*negative, {0, 0, 1});
    spot.geometry = geometry;
    return MakeRedEyeStageSpot(spot, zv_warp_mapping(*negative, &params, level, true), level.fLevelBounds)
        .fSpot.geometry;
  };
  // Without a warp the fractions must return to the very pixels they were made from. A half pixel
  // added on the way would show at this tolerance.
  const zv_ellipse_geometry plain = mapped(test::SettingsFor(*negative), {140.5 / 300, 96.25 / 200, 0.02, 0.03, 0});
  EXPECT_NEAR(plain.x, 140.5, 1e-9);
  EXPECT_NEAR(plain.y, 96.25, 1e-9);

  // Ten pixels by one, turned by 20 degrees, slants beyond the repair's limit.
  const zv_params turned = test::SettingsFor(*negative, {{Setting::kPerspectiveRotate, 200}});
  // The setting counts tenths of a degree, hence 200 for 20 degrees. The fractions stand for 10
  // and 1 pixels, long and thin enough that the turn alone would give more slant than is allowed.
  EXPECT_NEAR(mapped(turned, {0.5, 0.5, 10.0 / 300, 1.0 / 200, 0}).alpha, zv_ellipse_geometry::kMaxAlpha, 1e-6);
}

// The spot found must match the drawn eye to half a pixel, so a shift between picture, search and
// stored fractions cannot hide.
TEST(RedEyeSearch, ATapFindsThePupilWhereTheRenderShowsIt) {
  struct Case {
    uint32_t width, height;
    std::vector<Eye> eyes;
  };
  // A picture far wider than high tells the half pixels of the two axes apart.
  const Case cases[] = {{520, 360, {{210.5, 150.5, 6}, {330.5, 148, 6}}},
                        {1040, 180, {{410.5, 90.5, 6}, {700, 88, 6}}}};
  zv_host host;
  for (const auto& [width, height, eyes] : cases) {
    const auto negative = test::MakeTestNegative(PictureWithEyes(width, height, eyes));
    zv_params params = test::SettingsFor(*negative);
    params.fCrop = {.fTop = 0.1, .fLeft = 0.2, .fBottom = 0.9, .fRight = 0.95};  // a tap ignores the crop
    for (const Eye& eye : eyes) {
      const double x = eye.x / width, y = eye.y / height;
      zv_redeye_spot found;
      // The area is given as top, left, bottom, right. A tenth of the width is 52 or 104 pixels to
      // each side, which is less than the distance between the two eyes, so only the tapped one
      // lies inside.
      ASSERT_TRUE(SearchForRedEyeInArea(host, *negative, {y - 0.1, x - 0.1, y + 0.1, x + 0.1}, params, false, found));
      EXPECT_NEAR(found.geometry.x * width, eye.x, 0.5) << width;
      EXPECT_NEAR(found.geometry.y * height, eye.y, 0.5) << width;
      // The radius is held far more loosely than the centre: for a pupil of 6 it may lie between
      // 2.5 and 9.5.
      EXPECT_NEAR(found.geometry.width * width, eye.pupil, 3.5) << width;
      EXPECT_FALSE(found.adaptivePupilColor);
    }
    zv_redeye_spot none;
    // This area holds nothing but skin in both pictures, so a tap there must report failure and
    // not the nearest eye.
    EXPECT_FALSE(SearchForRedEyeInArea(host, *negative, {0.7, 0.1, 0.9, 0.3}, params, false, none)) << width;
    std::vector<zv_redeye_spot> faces;
    EXPECT_FALSE(FindRedEyes(host, *negative, params, faces)) << width;  // eyes without faces
  }
}

TEST(RedEyeSearch, ACancelPassesThroughAndEndsTheTask) {
  // Cancels in the middle of the search and counts open tasks, so that the test can see whether
  // each start is matched by an end when an exception unwinds the stack.
  struct Impatient : dng_abort_sniffer {
    void Sniff() override {
      // Calls outside a task are not counted, because the condition stops at its first half. The
      // 41st call within a task is the first that throws.
      if (fTasks > 0 && ++fCalls > 40) ThrowDngError(kErrorCancelled);
    }
    void StartTask(const char*, double) override { ++fTasks; }
    void EndTask() override { --fTasks; }
    int fCalls = 0;
    int fTasks = 0;
  } sniffer;
  const auto negative = test::MakeTestNegative(PictureWithEyes(520, 360, {{210.5, 150.5, 6}}));
  // The host holds a pointer to the sniffer, which is declared earlier and therefore outlives it.
  zv_host host(nullptr, &sniffer);
  zv_redeye_spot found;
  EXPECT_THROW(SearchForRedEyeInArea(host, *negative, {0.3, 0.3, 0.5, 0.5}, test::SettingsFor(*negative), false, found),
               dng_exception);
  // Shows that the count was reached, so the exception above came from the cancel and not from
  // some other error in the search.
  EXPECT_GT(sniffer.fCalls, 40);
  EXPECT_EQ(sniffer.fTasks, 0);
}

/// Each spot lies on a pupil that was red and is no longer, out to `reach` pixels from its centre.
void ExpectOnRedPupils(const zv_negative& negative, const std::vector<zv_redeye_spot>& spots, int32_t reach = 4) {
  // Both renders use the default settings, even for spots found under a crop or a turn, because
  // spots refer to the whole picture.
  zv_params params = negative.DefaultSettings();
  const Pixels before = test::Render(negative, params);
  for (const zv_redeye_spot& spot : spots) params.fAdjust.fRedEye.AddSpot(spot, true);
  const Pixels after = test::Render(negative, params);
  const dng_point size = negative.LevelBounds(0).Size();
  for (const zv_redeye_spot& spot : spots) {
    const double x = spot.geometry.x * size.h, y = spot.geometry.y * size.v;
    // Redness is the largest excess of red over green in the disc. Taking the maximum lets one
    // leftover red pixel fail the repair, and starting at zero keeps greenish discs from going
    // negative.
    double redBefore = 0, redAfter = 0;
    for (int32_t dy = -reach; dy <= reach; ++dy) {
      for (int32_t dx = -reach; dx <= reach; ++dx) {
        // Cuts the square to a disc: with a reach of 4, the offset 3, 3 gives 18 against 16 and is
        // left out.
        if (dx * dx + dy * dy > reach * reach) continue;
        redBefore = std::max(redBefore, Level(before, x + dx, y + dy, 0) - Level(before, x + dx, y + dy, 1));
        redAfter = std::max(redAfter, Level(after, x + dx, y + dy, 0) - Level(after, x + dx, y + dy, 1));
      }
    }
    // Guards the next check, which means little where there was no red to remove. A redness of 120
    // before has to drop below 36 after.
    EXPECT_GT(redBefore, 40) << x << ", " << y;
    EXPECT_LT(redAfter, 0.3 * redBefore) << x << ", " << y;
  }
}

/// The pupils of the couple, in pixels of the whole picture: his, then hers.
constexpr std::array<std::array<double, 2>, 4> kCouplesEyes{{{640, 426}, {746, 388}, {591, 654}, {678, 623}}};

TEST(RedEyeSearch, FindsTheRedEyesOfFlashPortraitsAndNothingElse) {
  SKIP_WITHOUT_SAMPLES();
  for (const char* name : {"flash-red-clothes.jpg", "portrait-woman.jpg", "saturated-red-car.jpg",
                           "landscape-mountains.jpg", "converging-chapel.jpg"}) {
    const auto negative = test::OpenNegative(test::Sample("photos") / name);
    zv_host host;
    std::vector<zv_redeye_spot> found;
    EXPECT_FALSE(FindRedEyes(host, *negative, negative->DefaultSettings(), found)) << name;
  }

  // Each of the four eyes once, and nothing else: two of them are dim, and her face is tilted.
  const auto negative = test::OpenNegative(test::Sample("photos/redeye-couple.jpg"));
  const dng_point size = negative->LevelBounds(0).Size();
  zv_host host;
  std::vector<zv_redeye_spot> found;
  ASSERT_TRUE(FindRedEyes(host, *negative, negative->DefaultSettings(), found));
  ASSERT_EQ(found.size(), kCouplesEyes.size());
  for (const auto& [x, y] : kCouplesEyes) {
    // Counting exactly one spot per eye catches two spots on the same pupil, which the total alone
    // would miss if another eye had none.
    EXPECT_EQ(std::ranges::count_if(found,
                                    [&](const zv_redeye_spot& spot) {
                                      return std::hypot(spot.geometry.x * size.h - x, spot.geometry.y * size.v - y) < 4;
                                    }),
              1)
        << x << ", " << y;
  }
  ExpectOnRedPupils(*negative, found);

  // The spots come back to the whole picture also from a crop that is turned.
  zv_params params = negative->DefaultSettings();
  // The crop is turned by 9 degrees, so its axes no longer run along the picture's and the way
  // back needs a rotation as well as a shift.
  params.fCrop = {.fTop = 0.08, .fLeft = 0.1, .fBottom = 0.45, .fRight = 0.9, .fAngle = -9};
  std::vector<zv_redeye_spot> turned;
  ASSERT_TRUE(FindRedEyes(host, *negative, params, turned));
  // Only a lower bound is asked here; that each spot lies on a real red pupil is left to the check
  // that follows.
  EXPECT_GE(turned.size(), 2U);
  ExpectOnRedPupils(*negative, turned);
}

/// The spots that lie on the given eyes of the couple, one each, within a pupil's radius of where the search of the
/// whole picture puts them; and no others.
void ExpectOnTheseEyes(const std::vector<zv_redeye_spot>& found, const std::vector<zv_redeye_spot>& whole,
                       const std::vector<size_t>& eyes) {
  EXPECT_EQ(found.size(), eyes.size());
  for (const size_t eye : eyes) {
    // Needs an entry in `whole` for each index asked for, so callers assert its size first.
    const zv_ellipse_geometry& there = whole[eye].geometry;
    EXPECT_EQ(std::ranges::count_if(found,
                                    [&](const zv_redeye_spot& spot) {
                                      return std::hypot(spot.geometry.x - there.x, spot.geometry.y - there.y) <
                                             there.MeanRadius();
                                    }),
              1)
        << "eye " << eye;
  }
}

/// The couple's spots of the search of the whole picture, in the order of `kCouplesEyes`.
std::vector<zv_redeye_spot> CouplesEyesInWholePicture(const zv_negative& negative, const zv_params& params) {
  const dng_point size = negative.LevelBounds(0).Size();
  zv_host host;
  std::vector<zv_redeye_spot> found;
  // An ASSERT macro returns without a value and cannot stand in a function that returns one, so a
  // failed search is recorded here and the callers check the size.
  EXPECT_TRUE(FindRedEyes(host, negative, params, found));
  std::vector<zv_redeye_spot> ordered;
  for (const auto& [x, y] : kCouplesEyes) {
    const auto nearest = std::ranges::min_element(found, {}, [&](const zv_redeye_spot& spot) {
      return std::hypot(spot.geometry.x * size.h - x, spot.geometry.y * size.v - y);
    });
    // The nearest element is the end only when nothing was found; the list then stays empty.
    if (nearest != found.end()) ordered.push_back(*nearest);
  }
  return ordered;
}

// Crops, angles and orientations change what the detector gets to see, but must not move the
// stored spots. The search of the whole picture is therefore the reference for every case.
TEST(RedEyeSearch, ACropFindsTheEyesThatItShowsWhereTheWholePictureFindsThem) {
  SKIP_WITHOUT_SAMPLES();
  const auto negative = test::OpenNegative(test::Sample("photos/redeye-couple.jpg"));
  const std::vector<zv_redeye_spot> whole = CouplesEyesInWholePicture(*negative, negative->DefaultSettings());
  ASSERT_EQ(whole.size(), kCouplesEyes.size());

  struct Case {
    zv_crop_params crop;
    // Empty braces leave the picture unturned.
    dng_orientation turn;
    std::vector<size_t> shown;  ///< Of `kCouplesEyes`.
  };
  const Case cases[] = {
      {{.fTop = 0.05, .fLeft = 0.05, .fBottom = 0.95, .fRight = 0.95}, {}, {0, 1, 2, 3}},
      {{.fTop = 0.1, .fLeft = 0.1, .fBottom = 0.9, .fRight = 0.9}, {}, {0, 1, 2, 3}},
      {{.fTop = 0.1, .fLeft = 0.2, .fBottom = 0.5, .fRight = 0.7}, {}, {0, 1, 2, 3}},
      {{.fTop = 0, .fLeft = 0, .fBottom = 1, .fRight = 1, .fAngle = 2}, {}, {0, 1, 2, 3}},
      {{.fTop = 0, .fLeft = 0, .fBottom = 1, .fRight = 1, .fAngle = 5}, {}, {0, 1, 2, 3}},
      {{.fTop = 0.1, .fLeft = 0.1, .fBottom = 0.9, .fRight = 0.9, .fAngle = 8.9}, {}, {0, 1, 2, 3}},
      {{.fTop = 0.1, .fLeft = 0.1, .fBottom = 0.9, .fRight = 0.9, .fAngle = 8.9},
       dng_orientation::kMirror,
       {0, 1, 2, 3}},
      {{.fTop = 0.1, .fLeft = 0.2, .fBottom = 0.5, .fRight = 0.7}, dng_orientation::kRotate90CW, {0, 1, 2, 3}},
      {{.fTop = 0, .fLeft = 0, .fBottom = 1, .fRight = 1, .fAngle = -8}, dng_orientation::kMirror180, {0, 1, 2, 3}},
      // The crop's edge runs between his eyes, and above them.
      {{.fTop = 0.2, .fLeft = 0.35, .fBottom = 0.35, .fRight = 0.55}, {}, {0, 2, 3}},
      {{.fTop = 0.25, .fLeft = 0.3, .fBottom = 0.4, .fRight = 0.55}, {}, {2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.crop.fTop << " " << c.crop.fLeft << " " << c.crop.fBottom << " "
                                    << c.crop.fRight << " " << c.crop.fAngle << ", turned " << c.turn.Code());
    zv_params params = negative->DefaultSettings();
    params.fCrop = c.crop;
    // The turn belongs to the view. The spots are still compared with those of the unturned
    // search, so the search has to undo it.
    params.fView.fOrientation = c.turn;
    zv_host host;
    std::vector<zv_redeye_spot> found;
    ASSERT_TRUE(FindRedEyes(host, *negative, params, found));
    ExpectOnTheseEyes(found, whole, c.shown);
    ExpectOnRedPupils(*negative, found);
  }
}

TEST(RedEyeSearch, APictureStoredOnItsSideIsSearchedTheWayUpThatItIsSeen) {
  SKIP_WITHOUT_SAMPLES();
  const std::optional<test::BytePicture> upright =
      test::JudgeDecodeJPEG(test::ReadFile(test::Sample("photos/redeye-couple.jpg")));
  ASSERT_TRUE(upright);
  // Stored a quarter turn to the left, so that a quarter turn to the right sets it upright.
  test::BytePicture stored(upright->height, upright->width, 3);
  for (uint32_t y = 0; y < upright->height; ++y) {
    for (uint32_t x = 0; x < upright->width; ++x) {
      // Column x of row y goes to column y of row W - 1 - x, so the top right corner becomes the
      // top left one.
      for (uint32_t c = 0; c < 3; ++c) stored.At(y, upright->width - 1 - x, c) = upright->At(x, y, c);
    }
  }
  // The reference is made from the same decoded pixels as the turned copy, so the two searches
  // differ only in how the picture is stored.
  const auto upstanding = test::MakeTestNegative(*upright);
  const std::vector<zv_redeye_spot> whole = CouplesEyesInWholePicture(*upstanding, upstanding->DefaultSettings());
  ASSERT_EQ(whole.size(), kCouplesEyes.size());
  std::vector<zv_redeye_spot> turned = whole;
  // Applies the same quarter turn to the spots: a centre at 0.6, 0.3 goes to 0.3, 0.4, the two
  // radii trade places and the slant changes sign.
  for (zv_redeye_spot& spot : turned)
    spot.geometry = {spot.geometry.y, 1 - spot.geometry.x, spot.geometry.height, spot.geometry.width,
                     -spot.geometry.alpha};

  zv_host host;
  std::vector<zv_redeye_spot> found;
  for (const bool byTheCamera : {true, false}) {
    SCOPED_TRACE(byTheCamera ? "the camera's orientation" : "the user's turn");
    auto negative = test::MakeTestNegative(stored);
    zv_params params = negative->DefaultSettings();
    if (byTheCamera) {
      negative->Metadata().SetBaseOrientation(dng_orientation::kRotate90CW);
    } else {
      params.fView.fOrientation = dng_orientation::kRotate90CW;
    }
    // The list is shared by both rounds, and spots of the first must not count for the second.
    found.clear();
    ASSERT_TRUE(FindRedEyes(host, *negative, params, found));
    ExpectOnTheseEyes(found, turned, {0, 1, 2, 3});
    ExpectOnRedPupils(*negative, found);
  }
}

TEST(RedEyeSearch, APictureLargerThanItsSearchPutsEachSpotAtThePlaceOfItsEye) {
  SKIP_WITHOUT_SAMPLES();
  const std::optional<test::BytePicture> couple =
      test::JudgeDecodeJPEG(test::ReadFile(test::Sample("photos/redeye-couple.jpg")));
  ASSERT_TRUE(couple);
  // Their faces, each pixel made a block of `scale` by `scale`. At a scale of 2 the picture is as large as the search
  // renders, and at 4 the search renders its first reduction, which holds the very same pixels; so the detector finds
  // the same eyes in both, and only the size of the picture that the spots are stored over differs.
  const auto faces = [&](uint32_t scale) {
    // The cut-out starts at column 380 and row 270 and is 512 pixels square, which takes in all
    // four listed pupils.
    test::BytePicture picture(512 * scale, 512 * scale, 3);
    for (uint32_t y = 0; y < picture.height; ++y) {
      for (uint32_t x = 0; x < picture.width; ++x) {
        for (uint32_t c = 0; c < 3; ++c) picture.At(x, y, c) = couple->At(380 + x / scale, 270 + y / scale, c);
      }
    }
    return test::MakeTestNegative(picture);
  };
  const auto eyes = [&](uint32_t scale) {
    const auto negative = faces(scale);
    zv_host host;
    std::vector<zv_redeye_spot> found;
    EXPECT_TRUE(FindRedEyes(host, *negative, negative->DefaultSettings(), found)) << scale;
    return found;
  };
  const std::vector<zv_redeye_spot> searched = eyes(2), reduced = eyes(4);
  ASSERT_GE(searched.size(), 3U);
  // The loop pairs spots by index, so both searches must give the same number, and in the same
  // order.
  ASSERT_EQ(reduced.size(), searched.size());
  // A pixel's centre lies half a pixel beyond its index, and those of the larger picture lie twice as far out.
  for (size_t i = 0; i < searched.size(); ++i) {
    // Index 400 of 1024 has its centre at 400.5, which doubles to 801, so the larger picture must
    // have index 800.5. That is the middle of pixels 800 and 801, the two that pixel 400 was
    // doubled into.
    EXPECT_NEAR(reduced[i].geometry.x * 2048 + 0.5, 2 * (searched[i].geometry.x * 1024 + 0.5), 0.1) << i;
    EXPECT_NEAR(reduced[i].geometry.y * 2048 + 0.5, 2 * (searched[i].geometry.y * 1024 + 0.5), 0.1) << i;
  }
}

// Each eye is tapped and repaired alone, so no neighbouring spot can help to remove its red.
TEST(RedEyeSearch, ATapRepairsTheWholePupilOfEachEyeOfARealFlashPortrait) {
  SKIP_WITHOUT_SAMPLES();
  const auto negative = test::OpenNegative(test::Sample("photos/redeye-couple.jpg"));
  const dng_point size = negative->LevelBounds(0).Size();
  for (const auto& [x, y] : kCouplesEyes) {
    const double u = x / size.h, v = y / size.v;
    zv_host host;
    zv_redeye_spot tapped;
    // The tap's centre is the listed pupil, with a tenth of the picture's width and height around
    // it to search.
    ASSERT_TRUE(SearchForRedEyeInArea(host, *negative, {v - 0.1, u - 0.1, v + 0.1, u + 0.1},
                                      negative->DefaultSettings(), false, tapped))
        << x << ", " << y;
    EXPECT_NEAR(tapped.geometry.x * size.h, x, 3);
    EXPECT_NEAR(tapped.geometry.y * size.v, y, 3);
    ExpectOnRedPupils(*negative, {tapped});
  }
}

}  // namespace
