// The perspective analysis on synthetic pictures of a facade, seen by a camera whose tilt and roll are known.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/core/memory.h"
#include "foundation/host/host.h"
#include "geometry/perspective/analysis.h"
#include "geometry/perspective/camera_geometry.h"
#include "geometry/perspective/solver.h"
#include "metadata/xmp/xmp.h"
#include "settings/params.h"
#include "settings/xmp/settings_xmp.h"

namespace {

using trla::Mat3;
using trla::Vec3;

// Angles are in degrees and the distance is in the units of the world, where the facade is the
// plane z = 6.
constexpr double kTilt = 10;
constexpr double kRoll = 3;
constexpr double kFacadeDistance = 6;

/// World to camera: x right, y down, z along the view.
Mat3 CameraRotation(double tilt, double roll) {
  // The tilt about x acts first and the roll about the view axis second. The roll therefore only
  // turns the finished picture about its centre, which is why a horizontal of the facade leans by
  // exactly the roll.
  return trla::RotationFromAngles(0, 0, roll) * trla::RotationFromAngles(tilt, 0, 0);
}

// Tests give the width and height and leave tilt and roll at their defaults unless they set them
// afterwards.
struct Scene {
  int32_t width;
  int32_t height;
  double tilt = kTilt;
  double roll = kRoll;
  // Tied to the longer side, so 960 by 640 and 640 by 960 both get 864 pixels.
  double Focal() const { return 0.9 * std::max(width, height); }
  Mat3 Rotation() const { return CameraRotation(tilt, roll); }

  /// In pixels of the picture.
  std::array<double, 2> Project(const Vec3& world) const {
    const Vec3 c = Rotation() * world;
    // The principal point is the middle of the picture. The world point must lie in front of the
    // camera, with c[2] above 0.
    return {Focal() * c[0] / c[2] + width / 2.0, Focal() * c[1] / c[2] + height / 2.0};
  }
};

/// Windows of 0.5 by 0.6 on a grid of 1 by 1.2 in a wall that fills the view, anti-aliased by supersampling.
trla::GrayImage RenderFacade(const Scene& scene) {
  // 4 by 4 samples a pixel. A pixel half covered by a window gets 0.45, midway between 0.2 and
  // 0.7, which keeps slanted edges smooth.
  constexpr int32_t kSamples = 4;
  trla::GrayImage image{scene.width, scene.height, std::vector<float>(size_t(scene.width) * scene.height)};
  // A rotation's inverse is its transpose, so toWorld takes camera rays back to the world without
  // a matrix inversion.
  const Mat3 r = scene.Rotation();
  Mat3 toWorld;  // The transpose.
  for (size_t i = 0; i < 3; ++i) {
    for (size_t j = 0; j < 3; ++j) toWorld(i, j) = r(j, i);
  }
  const double f = scene.Focal();
  for (int32_t y = 0; y < scene.height; ++y) {
    for (int32_t x = 0; x < scene.width; ++x) {
      double sum = 0;
      for (int32_t sy = 0; sy < kSamples; ++sy) {
        for (int32_t sx = 0; sx < kSamples; ++sx) {
          // Undoes Project for a depth of 1. The samples sit at 0.125, 0.375, 0.625 and 0.875 of
          // the pixel on each axis.
          const Vec3 ray{(x + (sx + 0.5) / kSamples - scene.width / 2.0) / f,
                         (y + (sy + 0.5) / kSamples - scene.height / 2.0) / f, 1};
          const Vec3 d = toWorld * ray;
          // Stretches the ray until it meets the wall at z = 6. This needs d[2] above 0, which
          // holds as the corners lie less than 35 degrees off the view axis and the tilt adds only
          // 10.
          const double t = kFacadeDistance / d[2];
          const double u = t * d[0] + 0.25, v = t * d[1] + 0.1;
          // floor rather than truncation keeps the pattern regular left of and above the origin: u
          // = -0.3 gives cu = 0.7. The band from 0.2 to 0.7 of a 1.2 period makes a window 0.6
          // high.
          const double cu = u - std::floor(u), cv = v / 1.2 - std::floor(v / 1.2);
          const bool window = cu > 0.25 && cu < 0.75 && cv > 0.2 && cv < 0.7;
          sum += window ? 0.2 : 0.7;
        }
      }
      image.at(x, y) = float(sum / (kSamples * kSamples));
    }
  }
  return image;
}

// Applies the homography to the column (x, y, 1) and divides by the third coordinate, which must
// not be 0 for the points passed in.
std::array<double, 2> Mapped(const dng_matrix& h, std::array<double, 2> p) {
  const double z = h[2][0] * p[0] + h[2][1] * p[1] + h[2][2];
  return {(h[0][0] * p[0] + h[0][1] * p[1] + h[0][2]) / z, (h[1][0] * p[0] + h[1][1] * p[1] + h[1][2]) / z};
}

/// In degrees, of the image of a world line under the homography, which acts on coordinates of 0 to 1. Counted from
/// the vertical for a vertical world line, else from the horizontal.
double AngleAfter(const Scene& scene, const dng_matrix& h, const Vec3& from, const Vec3& to, bool vertical) {
  // Width and height are divided out separately because the transforms act on the unit square. An
  // angle measured there would be distorted in any picture that is not square.
  const auto normalised = [&](std::array<double, 2> p) { return std::array{p[0] / scene.width, p[1] / scene.height}; };
  const auto a = Mapped(h, normalised(scene.Project(from))), b = Mapped(h, normalised(scene.Project(to)));
  // Back to square pixels, so that angles mean what they show.
  const double dx = (b[0] - a[0]) * scene.width, dy = (b[1] - a[1]) * scene.height;
  // For a vertical the arguments are swapped, so a line running straight down the picture gives 0
  // rather than 90.
  return (vertical ? std::atan2(dx, dy) : std::atan2(dy, dx)) * 180 / std::numbers::pi;
}

std::vector<double> VerticalAngles(const Scene& scene, const dng_matrix& h) {
  std::vector<double> angles;
  // Five uprights, from 2 left to 2 right of the axis. Their spread shows convergence, which a
  // single line could not.
  for (double u = -2; u <= 2; u += 1) {
    double angle = AngleAfter(scene, h, {u, -1.5, kFacadeDistance}, {u, 1.5, kFacadeDistance}, true);
    // A line has no direction, so an angle is folded into -90 to 90: 178 becomes -2. Otherwise a
    // transform that turns the picture over would count as a large lean.
    if (angle > 90) angle -= 180;
    if (angle < -90) angle += 180;
    angles.push_back(angle);
  }
  return angles;
}

zv_truline_params Analyse(const Scene& scene) {
  zv_truline_params part;
  zv_truline_knowledge known;
  // Only the aspect is filled in. The tilt, roll and focal length of the scene are not handed
  // over, so the solver has to work from the picture.
  known.fAspect = double(scene.width) / scene.height;
  SolveTruline(RenderFacade(scene), known, part);
  return part;
}

class FacadeAtAspect : public testing::TestWithParam<std::array<int32_t, 2>> {};

TEST_P(FacadeAtAspect, VerticalAndFullModesStraightenTheVerticalsAndLevelRemovesTheRoll) {
  const Scene scene{GetParam()[0], GetParam()[1]};
  const zv_truline_params part = Analyse(scene);
  // Stops here if there is no result, since the transforms are read below.
  ASSERT_TRUE(part.HasAutoTransforms());

  const std::vector<double> before = VerticalAngles(scene, dng_matrix::Identity(3));
  ASSERT_GT(std::ranges::max(before) - std::ranges::min(before), 3) << "the scene itself has converging verticals";
  for (const TrulineMode mode : {kTrulineVertical, kTrulineFull}) {
    SCOPED_TRACE(mode);
    const std::vector<double> after = VerticalAngles(scene, part.GetTransform(mode));
    // The spread catches verticals that still converge, and the loop after it catches a lean
    // common to all of them.
    EXPECT_LT(std::ranges::max(after) - std::ranges::min(after), 0.5);
    for (const double angle : after) EXPECT_LT(std::abs(angle), 0.5);
  }
  // A horizontal of the facade leans by the roll, whatever the tilt.
  const auto horizontal = [&](const dng_matrix& h) {
    return AngleAfter(scene, h, {-2, 0, kFacadeDistance}, {2, 0, kFacadeDistance}, false);
  };
  EXPECT_NEAR(horizontal(dng_matrix::Identity(3)), kRoll, 0.2);
  // Level is held to the horizontal alone: with the camera tilted, the verticals may go on
  // converging in this mode.
  EXPECT_LT(std::abs(horizontal(part.GetTransform(kTrulineLevel))), 0.5);
}

// Each entry is a width and a height: landscape 3:2 and 4:3, and portrait 2:3.
INSTANTIATE_TEST_SUITE_P(Truline, FacadeAtAspect,
                         testing::Values(std::array{960, 640}, std::array{960, 720}, std::array{640, 960}));

TEST(Truline, ALevelCameraKeepsItsVerticalsAndLosesItsRoll) {
  Scene scene{720, 480};
  // Without tilt the verticals are parallel and merely lean by the roll of 3 degrees. Levelling is
  // then enough to set them upright, so both modes below meet the same limit.
  scene.tilt = 0;
  const zv_truline_params part = Analyse(scene);
  for (uint32_t mode = 0; mode < kTrulineModeCount; ++mode) {
    EXPECT_TRUE(zv_truline_params::IsUsableTransform(part.fTransforms[mode])) << mode;
  }
  for (const double angle : VerticalAngles(scene, part.GetTransform(kTrulineFull))) EXPECT_LT(std::abs(angle), 0.5);
  for (const double angle : VerticalAngles(scene, part.GetTransform(kTrulineLevel))) EXPECT_LT(std::abs(angle), 0.5);
}

TEST(Truline, AnalysesOfOnePictureGiveIdenticalMatrices) {
  const Scene scene{600, 400};
  // Each call starts from a new solver state, so the random draws repeat and the comparison can be
  // exact.
  EXPECT_EQ(Analyse(scene), Analyse(scene));
}

/// A level sea under a sky, with a few horizontal bands: nothing upright to calibrate by, only a horizon.
trla::GrayImage RenderSeascape(int32_t width, int32_t height, double rollDegrees) {
  trla::GrayImage image{width, height, std::vector<float>(size_t(width) * height)};
  const double slope = std::tan(rollDegrees * std::numbers::pi / 180);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // Measures height from a line turned by the roll about the middle column. At 2 degrees and a
      // width of 900 the horizon drops by about 15.7 pixels from the middle to the right edge.
      const double level = y - (x - width / 2.0) * slope;
      const int32_t band = int32_t(std::floor(level / (height / 7.0)));
      // In a picture 600 high the sea starts at level 300, inside band 3, and the bands from there
      // have values 0.3, 0.35, 0.4 and 0.3.
      image.at(x, y) = level < height / 2.0 ? 0.8f : 0.3f + 0.05f * float(band % 3);
    }
  }
  return image;
}

/// The whole solver on one thread and on eight.
void ExpectTheSameOnAnyThreads(const trla::GrayImage& image, bool calibrated) {
  zv_truline_data one, eight;
  one.threads = 1;
  eight.threads = 8;
  for (zv_truline_data* state : {&one, &eight}) {
    state->image = image;
    state->max_size = uint64_t(std::max(image.width, image.height));
    trla::TrulineSolve(*state);
  }
  // Guards the comparisons that follow, which would hold trivially for two empty results.
  ASSERT_GT(one.seg_p1.size(), 3u);
  // A rot1 other than zero is taken as the sign that calibration ran, so a change to the scene
  // that moves it to the other path is noticed.
  EXPECT_EQ(one.rot1 != Vec3{}, calibrated) << "the scene takes the path it was drawn for";
  // Exact equality, order included: results must be gathered in an order that does not depend on
  // which thread finishes first.
  EXPECT_EQ(one.seg_p1, eight.seg_p1);
  EXPECT_EQ(one.seg_p2, eight.seg_p2);
  EXPECT_EQ(one.circle_P, eight.circle_P);
  EXPECT_EQ(one.V, eight.V);
  // The form with both ends also fails when the two arrays differ in size.
  EXPECT_TRUE(std::equal(one.V_res.data(), one.V_res.data() + one.V_res.size(), eight.V_res.data(),
                         eight.V_res.data() + eight.V_res.size()));
  EXPECT_EQ(one.Vc, eight.Vc);
  EXPECT_EQ(one.Mcell, eight.Mcell);
  EXPECT_EQ(one.A_idx, eight.A_idx);
  EXPECT_EQ(one.eval_ratios, eight.eval_ratios);
  EXPECT_EQ(one.M, eight.M);
  EXPECT_EQ(one.k0, eight.k0);
  EXPECT_EQ(one.rot0, eight.rot0);
  EXPECT_EQ(one.rot1, eight.rot1);
  EXPECT_EQ(one.K, eight.K);
  // Equal final states mean that both runs drew equally many random numbers, so no draw may depend
  // on the threads.
  EXPECT_EQ(one.fRandomState, eight.fRandomState);
}

TEST(TrulineThreads, OneThreadAndEightFindTheSameCamera) {
  {
    SCOPED_TRACE("facade");
    // The two scenes go down different paths: the facade has uprights and is calibrated, the
    // seascape is not.
    ExpectTheSameOnAnyThreads(RenderFacade(Scene{900, 600}), true);
  }
  {
    SCOPED_TRACE("seascape");
    ExpectTheSameOnAnyThreads(RenderSeascape(900, 600, 2), false);
  }
}

TEST(Truline, TransformsSurviveTheirStoredText) {
  zv_params params;
  params.fAdjust.fTruline = Analyse(Scene{600, 400});
  params.fAdjust[Setting::kPerspectiveTruline] = kTrulineVertical;
  dng_xmp xmp(DefaultAllocator());
  WriteSettingsToXMP(xmp, params, 0);
  const auto packet = xmp.Serialize();
  dng_host host;
  dng_xmp parsed(DefaultAllocator());
  // Only the logical size is parsed, since that is the length of the text in the packet.
  parsed.Parse(host, std::span(packet->Buffer<uint8_t>(), packet->LogicalSize()));
  zv_adjust_params read;
  ReadAdjustParamsFromXMP(parsed, read, {});
  // The rounding of the rows makes the matrices survive the text exactly.
  EXPECT_EQ(read.fTruline.fTransforms, params.fAdjust.fTruline.fTransforms);
  // Makes sure that the comparison was about a real matrix, because identities would match as well
  // if nothing had been stored.
  EXPECT_FALSE(read.fTruline.IsIdentity(kTrulineVertical));
}

TEST(Truline, FlatPictureGivesIdentities) {
  zv_truline_params part;
  zv_truline_knowledge known;
  known.fAspect = 1.5;
  SolveTruline({300, 200, std::vector<float>(300 * 200, 0.5f)}, known, part);
  // Checked first, since the loop below would pass on an empty list.
  ASSERT_EQ(part.fTransforms.size(), size_t{kTrulineModeCount});
  for (const dng_matrix& transform : part.fTransforms) EXPECT_TRUE(transform.IsIdentity());
  EXPECT_EQ(part.fFocalLength, 35);
}

}  // namespace
