/*
 * Checks the red-eye detector from its smallest parts up to the whole. Drawn pictures of skin,
 * eyes and pupils with known centres and radii go through the pixel features, integral images,
 * classifiers, pupil fit and template match, and the results are held against the geometry that
 * was drawn. Several pupil tests also read the spot after a failed fit, to show which condition
 * turned it down. The last test runs the complete detector on a sample photograph, edited so that
 * one pupil has lost its red.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "support/byte_picture.h"
#include "support/files.h"

#include "stages/eyes/classifiers.h"
#include "stages/eyes/eye_detector.h"
#include "stages/eyes/eye_images.h"
#include "stages/eyes/pupil_fit.h"
#include "stages/eyes/template_match.h"
#include "stages/eyes/window_scan.h"

namespace {

/// Interleaved RGB that the detector can read.
struct Picture {
  Picture(int32_t width, int32_t height, std::array<uint8_t, 3> color) : width(width), height(height) {
    for (int32_t i = 0; i < width * height; ++i) samples.insert(samples.end(), color.begin(), color.end());
  }
  // Rows are packed without padding, so the step from one to the next is width * 3 bytes.
  RE::Image8 Image() { return {samples.data(), width, height, 3, ptrdiff_t(width) * 3}; }
  void Disc(double cx, double cy, double radius, std::array<uint8_t, 3> color) {
    Ellipse({cx, cy, radius, radius, 0}, color);
  }
  // Later shapes paint over earlier ones, and whatever falls outside the picture is left out,
  // since only its own pixels are visited.
  void Ellipse(const zv_ellipse_geometry& e, std::array<uint8_t, 3> color) {
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        const double u = (x - e.x) / e.width, v = (y - e.y) / e.height;
        // Alpha slants the ellipse without changing its reach: the largest u is 1 for any alpha
        // between -1 and 1. With alpha 0.8, the point u = 1, v = 0.8 gives 1 - 1.28 + 0.64 = 0.36,
        // exactly 1 - 0.64. At 0 this is the plain upright ellipse.
        if (u * u - 2 * e.alpha * u * v + v * v > 1 - e.alpha * e.alpha) continue;
        for (int32_t c = 0; c < 3; ++c) samples[(size_t(y) * width + x) * 3 + c] = color[c];
      }
    }
  }

  int32_t width, height;
  std::vector<uint8_t> samples;
};

constexpr std::array<uint8_t, 3> kSkin{196, 140, 118};
constexpr std::array<uint8_t, 3> kIris{96, 104, 110};
constexpr std::array<uint8_t, 3> kRedPupil{180, 40, 36};

/// A flash photograph's eye: white, grey iris, red pupil with a catch-light.
Picture MakeEye(int32_t side, double cx, double cy, double pupil) {
  Picture picture(side, side, kSkin);
  // The discs go from the largest to the smallest, because each covers what lies beneath it. A
  // pupil of 5 gets a white of radius 13, an iris of 9 and a catch-light of 1.25, up and to the
  // right of the centre.
  picture.Disc(cx, cy, 2.6 * pupil, {228, 222, 216});
  picture.Disc(cx, cy, 1.8 * pupil, kIris);
  picture.Disc(cx, cy, pupil, kRedPupil);
  picture.Disc(cx + 0.3 * pupil, cy - 0.3 * pupil, 0.25 * pupil, {250, 250, 250});
  return picture;
}

TEST(EyeImages, IntegralImageSumsEveryChannelAsBruteForceDoes) {
  Picture picture(23, 17, {0, 0, 0});
  // An uneven pattern, so that a sum over a slightly wrong area is unlikely to match by chance.
  for (size_t i = 0; i < picture.samples.size(); ++i) picture.samples[i] = uint8_t((i * 73 + i / 7 * 31) % 256);
  const RE::DetectorParams params = RE::DefaultDetectorParams();
  const RE::Image8 rgb = picture.Image();
  const RE::IntegralImage integral = RE::BuildIntegralImage(params, rgb);

  const auto features = [&](int32_t x, int32_t y) {
    const uint8_t* p = rgb.Pixel(x, y);
    const RE::PixelFeatures f = RE::FeaturesOfPixel(p[0], p[1], p[2]);
    // Luma comes twice: the last entry is summed over a triangle and not a rectangle. The square
    // is widened to 64 bits before it is multiplied.
    return std::array<int64_t, 5>{f.luma, f.redness, f.skin, int64_t(f.luma) * f.luma, f.luma};
  };
  for (int32_t y = 0; y < rgb.Height(); ++y) {
    for (int32_t x = 0; x < rgb.Width(); ++x) {
      std::array<int64_t, 5> sums{};
      for (int32_t v = 0; v <= y; ++v) {
        for (int32_t u = 0; u < rgb.Width(); ++u) {
          const auto f = features(u, v);
          if (u <= x) {
            for (int32_t c = 0; c < 4; ++c) sums[c] += f[c];
          }
          // The triangle has its tip at (x, y) and gains a pixel on both sides with each row
          // upward, so two rows up it spans x - 2 to x + 2. It reaches past x, which is why the
          // loop over u runs the full width.
          if (std::abs(u - x) <= y - v) sums[4] += f[4];  // the upward triangle
        }
      }
      for (int32_t c = 0; c < 5; ++c) ASSERT_EQ(integral.At(x, y, c), sums[c]) << x << ", " << y << " channel " << c;
    }
  }
}

TEST(EyeImages, PixelFeatures) {
  struct Case {
    std::array<int32_t, 3> rgb;
    RE::PixelFeatures expected;
  };
  // The last case is kSkin, the background of most pictures here. Its redness is 33 and not 0, so
  // plain skin is not neutral to the detector.
  for (const Case& c : std::vector<Case>{
           {{255, 0, 0}, {56, 255, 0}},       // pure red
           {{128, 128, 128}, {128, 0, 255}},  // grey passes every skin test
           {{0, 0, 0}, {0, 0, 0}},            // black is not skin
           {{196, 140, 118}, {150, 33, 255}},
       }) {
    const RE::PixelFeatures f = RE::FeaturesOfPixel(c.rgb[0], c.rgb[1], c.rgb[2]);
    EXPECT_EQ(f.luma, c.expected.luma);
    EXPECT_EQ(f.redness, c.expected.redness);
    EXPECT_EQ(f.skin, c.expected.skin);
  }
}

TEST(EyeClassifiers, LaddersAndGates) {
  const std::vector<float> ladder = RE::ScaleLadder(1, 1.5, 1.1);  // 1.5 itself is not reached
  // The rungs are 1, 1.1, 1.21 and 1.331. The next would be 1.4641, which is not among them
  // although it is below 1.5. Equal ends still give one rung.
  ASSERT_EQ(ladder.size(), 4U);
  EXPECT_FLOAT_EQ(ladder[3], 1.331f);
  EXPECT_EQ(RE::ScaleLadder(2, 2, 1.1).size(), 1U);

  // A flat window has no contrast to normalise, whatever its colour; neither has a window without skin.
  const RE::DetectorParams params = RE::DefaultDetectorParams();
  for (const std::array<uint8_t, 3> color : {kSkin, std::array<uint8_t, 3>{40, 90, 200}}) {
    Picture picture(80, 80, color);
    const RE::IntegralImage integral = RE::BuildIntegralImage(params, picture.Image());
    RE::CascadeModel face = RE::MakeFaceModel();
    RE::ImageFloat map;
    RE::EvaluateFaceCascade(params, integral, RE::ScaleLadder(1, 3, 1.1), face, map);
    // The threshold is barely above 0, so even a trace of a positive score anywhere in the map
    // would yield a candidate.
    EXPECT_TRUE(RE::ExtractCandidates(map, 0.000001f).empty());
  }
}

TEST(EyeClassifiers, BlobModelPrefersARedPupilToRedCloth) {
  const RE::DetectorParams params = RE::DefaultDetectorParams();
  Picture eye = MakeEye(64, 32, 32, 5);
  Picture cloth(64, 64, {170, 30, 34});
  RE::BlobModel model;
  for (Picture* picture : {&eye, &cloth}) {
    const RE::IntegralImage integral = RE::BuildIntegralImage(params, picture->Image());
    // The model is used for both pictures, so it has to be set up again with the new integral
    // image before Score is given a pixel of that image.
    model.SetScale(6, integral);
    const float score = model.Score(integral.Pixel(32, 32));
    if (picture == &eye) {
      EXPECT_GT(score, 2.0f);
    } else {
      EXPECT_LT(score, 0.0f);
    }
  }
}

TEST(PupilFit, FindsARedPupilWithItsCatchLight) {
  const RE::DetectorParams params = RE::DefaultDetectorParams();
  for (const double radius : {3.0, 6.0, 11.0}) {
    Picture picture = MakeEye(160, 83.5, 76.25, radius);
    zv_redeye_spot spot;
    // The search starts at (80, 80), 3.5 columns and 3.75 rows off the true centre, and may try
    // radii from 0.6 to 1.6 of the real one. At radius 3 the centre must still come out within
    // 0.95 pixels.
    ASSERT_EQ(RE::FindPupilNear(params, picture.Image(), 80, 80, 0.6 * radius, 1.6 * radius, spot), RE::kNoError)
        << radius;
    EXPECT_NEAR(spot.geometry.x, 83.5, 0.15 * radius + 0.5);
    EXPECT_NEAR(spot.geometry.y, 76.25, 0.15 * radius + 0.5);
    EXPECT_NEAR(spot.geometry.MeanRadius(), radius, 0.35 * radius + 0.5);
    EXPECT_GT(spot.strength, 0.0045);
  }
}

TEST(PupilFit, FindsNothingWhereNothingIs) {
  const RE::DetectorParams params = RE::DefaultDetectorParams();
  Picture skin(80, 80, kSkin);
  zv_redeye_spot spot;
  EXPECT_EQ(RE::FindPupilNear(params, skin.Image(), 40, 40, 2, 8, spot), RE::kNotFound);
  EXPECT_EQ(RE::FindPupilNear(params, skin.Image(), 40, 40, 8, 8, spot), RE::kNotFound);  // no radius to try
  Picture tiny(9, 40, kSkin);
  EXPECT_EQ(RE::FindPupilNear(params, tiny.Image(), 4, 20, 1, 4, spot), RE::kNotFound);
}

TEST(PupilFit, TheSpotIsTheRefinedEllipseWithItsOwnScore) {
  // Without a catch-light the bright white is the brightest hundredth of the crop, and its ring weighs against the
  // grid's ellipse, which the refinement must move away from rather than toward ellipses that mean nothing.
  const RE::DetectorParams params = RE::DefaultDetectorParams();
  for (const double radius : {5.0, 8.0}) {
    // The side is 8 radii and 4 pixels more, 44 for a radius of 5. The white reaches 13 pixels
    // from the centre, so skin remains on all sides.
    const auto side = static_cast<int32_t>(8 * radius + 4);
    Picture picture(side, side, kSkin);
    picture.Disc(side / 2.0, side / 2.0, 2.6 * radius, {250, 250, 250});
    picture.Disc(side / 2.0, side / 2.0, 1.8 * radius, kIris);
    picture.Disc(side / 2.0, side / 2.0, radius, kRedPupil);
    zv_redeye_spot spot;
    ASSERT_EQ(RE::FitPupilEllipse(params, picture.Image(), 0.6 * radius, 1.6 * radius, spot), RE::kNoError) << radius;
    const RE::Image8 map = RE::BuildRednessGlintMap(params, picture.Image());
    // The returned ellipse is scored again from outside the fit, with the bias that the spot
    // carries. The comparison is exact, so these arguments must stay equal to those the fit uses,
    // and a spot that kept the grid's score would fail.
    const RE::PupilScore score = RE::ScorePupilEllipse(map, spot.redBias, 20, 2, spot.geometry);
    EXPECT_EQ(spot.strength, score.score) << radius;
    EXPECT_EQ(spot.density, score.density) << radius;
    EXPECT_NEAR(spot.geometry.MeanRadius(), radius, 0.15 * radius);
  }
}

TEST(PupilFit, ARefinementThatScoresNothingFindsNoPupil) {
  // The grid finds the slanted red pupil on the redness alone; with the skin as the brightest hundredth of the crop,
  // no ellipse of the refinement scores above 0, and the grid's ellipse does not stand in for it.
  const RE::DetectorParams params = RE::DefaultDetectorParams();
  for (const double slant : {0.5, 0.8, 0.95}) {
    Picture picture(60, 60, kSkin);
    picture.Ellipse({30, 30, 10, 10, slant}, kRedPupil);
    zv_redeye_spot grid;
    // The grid search is run alone, over the same radii as the fit below. Its clear success shows
    // that the fit's kNotFound comes from the refinement.
    RE::SearchPupilGrid(params, RE::BuildRednessMap(params, picture.Image(), 1.2, -0.6), 3, 12, grid);
    EXPECT_GT(grid.strength, 0.02) << slant;
    zv_redeye_spot spot;
    EXPECT_EQ(RE::FitPupilEllipse(params, picture.Image(), 3, 12, spot), RE::kNotFound) << slant;
    // The spot is filled in even when the fit reports no pupil, so callers must go by the result
    // and not by the spot.
    EXPECT_LE(spot.strength, 0) << slant;
  }
}

TEST(PupilFit, ARefinedEllipseThinnerThanAPixelFindsNoPupil) {
  // A red streak in the eye scores well, but its refined ellipse is not a pupil that the repair could draw.
  const RE::DetectorParams params = RE::DefaultDetectorParams();
  // The streak is tried lying and standing, so that both the width and the height are put to the
  // limit.
  for (const auto& [across, down] : {std::pair{3.0, 0.6}, std::pair{0.6, 3.0}}) {
    Picture picture(60, 60, kSkin);
    picture.Disc(30, 30, 20, {228, 222, 216});
    picture.Disc(30, 30, 14, kIris);
    picture.Ellipse({30, 30, across, down, 0}, kRedPupil);
    picture.Disc(31, 29, 1, {250, 250, 250});
    zv_redeye_spot spot;
    EXPECT_EQ(RE::FitPupilEllipse(params, picture.Image(), 0.5, 12, spot), RE::kNotFound) << across << " by " << down;
    // A positive strength beside an axis below 1 shows that the ellipse was refused for its size
    // and not for its score.
    EXPECT_GT(spot.strength, 0) << across << " by " << down;
    EXPECT_LT(std::min(spot.geometry.width, spot.geometry.height), 1) << across << " by " << down;
  }
}

TEST(PupilFit, ARefinementIsAcceptedOnlyUprightEnoughWholeAndScoringAboveNothing) {
  // No pupil of a picture has been seen to refine this slanted, so the decision is put to the test on its own.
  struct Case {
    zv_ellipse_geometry ellipse;
    double score;
    int32_t result;
  };
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  // The limit on the slant is exclusive and the same for both signs: 0.94 passes, 0.95 does not.
  // The score must be above 0, and an axis of 0.9 is too short. NaN compares false with
  // everything, so the conditions have to state what is accepted; written as reasons to refuse,
  // they would let it through.
  for (const auto& [ellipse, score, result] : {
           Case{{30, 30, 8, 6, 0.94}, 0.2, RE::kNoError},
           Case{{30, 30, 8, 6, -0.94}, 0.2, RE::kNoError},
           Case{{30, 30, 8, 6, 0.96}, 0.2, RE::kNotFound},
           Case{{30, 30, 8, 6, -0.96}, 0.2, RE::kNotFound},
           Case{{30, 30, 8, 6, 0.95}, 0.2, RE::kNotFound},
           Case{{30, 30, 8, 6, kNaN}, 0.2, RE::kNotFound},
           Case{{30, 30, 8, 6, 0}, 0, RE::kNotFound},
           Case{{30, 30, 8, 6, 0}, -0.1, RE::kNotFound},
           Case{{30, 30, 8, 6, 0}, kNaN, RE::kNotFound},
           Case{{30, 30, 0.9, 6, 0}, 0.2, RE::kNotFound},
           Case{{30, 30, 8, 0.9, 0}, 0.2, RE::kNotFound},
       }) {
    EXPECT_EQ(RE::AcceptRefinedPupil(ellipse, score), result)
        << ellipse.width << " by " << ellipse.height << " at " << ellipse.alpha << " scoring " << score;
  }
}

TEST(PupilFit, FindsAGlowingPetPupilAndBearsAGreyOne) {
  RE::DetectorParams params = RE::DefaultDetectorParams();
  params.petEye = 1;
  // The second glow is a pure grey, whose redness is 0, so in the mode for pets the pupil must be
  // found by something other than its red.
  for (const std::array<uint8_t, 3> glow :
       {std::array<uint8_t, 3>{90, 220, 120}, std::array<uint8_t, 3>{200, 200, 200}}) {
    Picture picture(120, 120, {60, 48, 40});
    picture.Disc(60, 60, 14, glow);
    zv_redeye_spot spot;
    ASSERT_EQ(RE::FindPupilNear(params, picture.Image(), 60, 60, 3, 30, spot), RE::kNoError);
    EXPECT_NEAR(spot.geometry.x, 60, 2);
    EXPECT_NEAR(spot.geometry.y, 60, 2);
    EXPECT_NEAR(spot.geometry.MeanRadius(), 14, 5);
  }
}

TEST(TemplateMatch, FindsTheOtherEyeAndNotAFlatOne) {
  const RE::DetectorParams params = RE::DefaultDetectorParams();
  Picture picture(200, 100, kSkin);
  for (const double x : {50.0, 147.0}) {
    picture.Disc(x, 47, 11, kIris);
    picture.Disc(x, 47, 5, {30, 20, 20});
  }
  const RE::Image8 rgb = picture.Image();
  zv_redeye_spot eye;
  eye.geometry = {50, 47, 5, 5, 0};
  zv_redeye_spot missing;
  // The guess of (140, 52) is 7 columns and 5 rows off the second eye, and the match must close
  // that gap to within a pixel. The size is not measured: the missing eye takes the width of 5
  // from the eye already found.
  ASSERT_TRUE(RE::MatchMissingEye(params, rgb, eye, 140, 52, missing));
  EXPECT_NEAR(missing.geometry.x, 147, 1);
  EXPECT_NEAR(missing.geometry.y, 47, 1);
  EXPECT_EQ(missing.geometry.width, 5);

  // The same eye near the edge cannot be matched, and a featureless template matches nothing.
  eye.geometry.x = 10;
  EXPECT_FALSE(RE::MatchMissingEye(params, rgb, eye, 140, 52, missing));
  const RE::ImageFloat flat(params, 9, 9);
  EXPECT_EQ(RE::MatchTemplate(params, flat, RE::MakeFilteredPatch(params, rgb, 100, 20, 190, 80)).value, 0);
}

/// The pupils found in the couple's flash portrait, halved as the search sees it, with the red taken out of her left
/// pupil.
std::vector<zv_redeye_spot> EyesOfTheCouple(double searchLevel) {
  const test::BytePicture full =
      test::JudgeDecodeJPEG(test::ReadFile(test::Sample("photos/redeye-couple.jpg"))).value();
  test::BytePicture picture(full.width / 2, full.height / 2, 3);
  for (uint32_t y = 0; y < picture.height; ++y) {
    for (uint32_t x = 0; x < picture.width; ++x) {
      for (uint32_t c = 0; c < 3; ++c) {
        // Four pixels are averaged into one, and the 2 added before the division rounds to
        // nearest: a sum of 7 gives 2, not 1. An odd last row or column is dropped by the halved
        // size.
        const uint32_t sum = full.At(2 * x, 2 * y, c) + full.At(2 * x + 1, 2 * y, c) + full.At(2 * x, 2 * y + 1, c) +
                             full.At(2 * x + 1, 2 * y + 1, c);
        picture.At(x, y, c) = uint8_t((sum + 2) / 4);
      }
    }
  }
  for (uint32_t y = 300; y < 322; ++y) {
    for (uint32_t x = 328; x < 350; ++x) {
      if (std::hypot(x - 338.5, y - 311) > 5) continue;
      // Red falls to the mean of green and blue but is never raised, so (180, 40, 36) becomes (38,
      // 40, 36). The pupil stays dark in its place and loses only its colour.
      picture.At(x, y, 0) = std::min<uint8_t>(picture.At(x, y, 0), (picture.At(x, y, 1) + picture.At(x, y, 2)) / 2);
    }
  }
  RE::DetectorParams params = RE::DefaultDetectorParams();
  params.searchLevel = searchLevel;
  // The detector gets 12 blank slots to fill and reports through count how many it used; the rest
  // are cut off before returning.
  std::vector<zv_redeye_spot> spots(12, RE::BlankResult());
  uint32_t count = 0;
  const RE::Image8 rgb(picture.samples.data(), int32_t(picture.width), int32_t(picture.height), 3,
                       ptrdiff_t(picture.width) * 3);
  // This cannot be an ASSERT, which returns without a value and so does not compile in a function
  // that returns one.
  EXPECT_EQ(RE::DetectRedEyes(params, rgb, spots, count), RE::kNoError);
  spots.resize(count);
  return spots;
}

TEST(EyeDetector, MatchesTheNeighbourOfAFoundEyeOnlyAtTheHighestSearchLevel) {
  // This has to come before the first call of EyesOfTheCouple, which reads the sample and takes
  // the decoded picture without checking that there is one.
  SKIP_WITHOUT_SAMPLES();
  // His two eyes and her right one, the only red one left, whatever the level.
  for (const double level : {0.3, 0.5, 0.7}) {
    const std::vector<zv_redeye_spot> spots = EyesOfTheCouple(level);
    // Kind 4 marks an eye found by matching its neighbour. It must be missing at 0.3 and 0.5, with
    // three spots, and present at 0.7, where it is the fourth.
    const auto matched = std::ranges::find(spots, 4, &zv_redeye_spot::detectionKind);
    EXPECT_EQ(spots.size(), level < 0.667 ? 3U : 4U) << level;
    EXPECT_EQ(matched != spots.end(), level >= 0.667) << level;
    // Without a match the iterator is the end of the list, which the checks below must not
    // dereference.
    if (matched == spots.end()) continue;
    // Her left eye, where its pupil is.
    EXPECT_NEAR(matched->geometry.x, 338.5, 2);
    EXPECT_NEAR(matched->geometry.y, 311, 2);
  }
}

}  // namespace
