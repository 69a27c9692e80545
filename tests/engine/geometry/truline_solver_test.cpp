// The pieces of the perspective solver, each against a closed form or a picture drawn for it.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <set>

#include "foundation/host/engine_host.h"
#include "foundation/image/simple_image.h"
#include "geometry/perspective/analysis.h"
#include "geometry/perspective/calibration.h"
#include "geometry/perspective/camera_geometry.h"
#include "geometry/perspective/horizon.h"
#include "geometry/perspective/segment_detector.h"
#include "geometry/perspective/solver.h"
#include "geometry/perspective/vanishing_points.h"

namespace {

using trla::GrayImage;
using trla::Vec3;

// Spoils coordinates, weights and the camera in the test of loops that must end.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

/// A bright bar along the segment from a to b, `depth` pixels wide on its left, anti-aliased by supersampling; a
/// depth of 0 makes it a half-plane across the picture.
void DrawBar(GrayImage& image, double ax, double ay, double bx, double by, double depth = 12, float light = 0.7f) {
  constexpr int32_t kSamples = 4;
  // The two ends must differ, as the length divides below.
  const double length = std::hypot(bx - ax, by - ay), mx = (ax + bx) / 2, my = (ay + by) / 2;
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) {
      int32_t inside = 0;
      for (int32_t s = 0; s < kSamples * kSamples; ++s) {
        const int32_t column = s % kSamples, row = s / kSamples;
        const double px = x + (column + 0.5) / kSamples, py = y + (row + 0.5) / kSamples;
        // Signed distance from the line, negative on the side that gets filled. For a bar from
        // (40, 80) to (180, 80) it is py - 80, so a depth of 12 fills rows 68 to 79 and leaves the
        // lower edge at y = 80.
        const double side = ((bx - ax) * (py - ay) - (by - ay) * (px - ax)) / length;
        const double along = ((px - mx) * (bx - ax) + (py - my) * (by - ay)) / length;
        // A half-plane ignores the ends as well as the depth, so its edge runs on to the borders
        // of the picture.
        inside += depth == 0 ? side < 0 : side < 0 && side > -depth && std::abs(along) < length / 2;
      }
      // Light is added to what is there: the default bar on a blank of 0.1 gives 0.8, and
      // overlapping bars would add up.
      image.at(x, y) += light * float(inside) / (kSamples * kSamples);
    }
  }
}

/// The segments of the detector whose extent along x, or along y, exceeds `least`.
size_t LongSegments(const trla::SegmentDetector& detector, float least, bool (*where)(float x, float y)) {
  size_t count = 0;
  for (size_t i = 0; i < detector.SegmentCount(); ++i) {
    const trla::FloatPoint a = detector.seg_start[i], b = detector.seg_end[i];
    // The length is the straight distance between the ends, and `where` judges the midpoint. As a
    // plain function pointer it takes only lambdas without captures, so the tests write their
    // limits as literals.
    if (std::hypot(b.x - a.x, b.y - a.y) > least && where((a.x + b.x) / 2, (a.y + b.y) / 2)) ++count;
  }
  return count;
}

GrayImage Blank(int32_t width, int32_t height, float level = 0.1f) {
  return {width, height, std::vector<float>(size_t(width) * height, level)};
}

TEST(TrulineArray, ResizesByItsExtentsAndRunsItsFirstIndexFastest) {
  trla::array<double> a(3, 2, 1);
  a(2, 1) = 5;
  // The extents are unchanged, so the contents must survive.
  a.resize(3, 2, 1);
  EXPECT_EQ(a(2, 1), 5);
  // Still six elements but in another shape, so all of them must be reset to zero rather than
  // reinterpreted.
  a.resize(2, 3, 1);
  EXPECT_EQ(std::count(a.data(), a.data() + a.size(), 0.0), 6);
  a.resize(0, 5, 1);
  EXPECT_EQ(a.size(), 0u);
  // An empty array still remembers its other extents.
  EXPECT_EQ(a.d1(), 5u);

  trla::array<uint8_t> b(4, 3, 2);
  // The offset is i + 4 * (j + 3 * k): 1 + 4 * 2 = 9 in the first layer and 1 + 4 * 5 = 21 in the
  // second.
  EXPECT_EQ(&b(1, 2, 0) - b.data(), 9);
  EXPECT_EQ(&b(1, 2, 1) - b.data(), 21);
  b(1, 2, 1) = 7;
  trla::array<uint8_t> copy;
  copy = b;
  EXPECT_EQ(copy(1, 2, 1), 7);
  // Unlike resize, this must clear the data even though the extents are the same.
  copy.resize_and_clear(4, 3, 2);
  EXPECT_EQ(copy(1, 2, 1), 0);
}

TEST(Truline, RandomIndicesFollowTheMinimalStandardGenerator) {
  zv_truline_data state;
  // Fixed values pin down both the seed and the way a draw is reduced to the range. A change in
  // either would alter the solver's results.
  EXPECT_EQ(state.RandomIndex(100), 27u);
  EXPECT_EQ(state.RandomIndex(100), 78u);
  EXPECT_EQ(state.RandomIndex(100), 13u);
  // Against the plain recurrence of 16807 modulo 2^31 - 1.
  uint64_t s = zv_truline_data::kSeed % 2147483647u;
  // Catches up with the three draws made above. The product stays below 2^46, so 64 bits hold it.
  for (int32_t i = 0; i < 3; ++i) s = s * 16807 % 2147483647u;
  for (int32_t i = 0; i < 1000; ++i) {
    s = s * 16807 % 2147483647u;
    // The bound is above every state of the generator, so the index returned is the state itself.
    ASSERT_EQ(state.RandomIndex(1u << 31), s);
  }
}

TEST(TrulineImages, ResizeAndConvert) {
  GrayImage image = Blank(5, 3);
  GrayImage half;
  trla::ResizeGray(image, half, 0.5f);
  // Halves round up: 2.5 becomes 3 and 1.5 becomes 2.
  EXPECT_EQ(half.width, 3);
  EXPECT_EQ(half.height, 2);

  const GrayImage pair{2, 1, {0, 1}};
  GrayImage doubled;
  // Output x reads source position x / 2, that is 0, 0.5, 1 and 1.5. The last lies past the end
  // and repeats the edge, which gives 0, 0.5, 1, 1.
  trla::ResizeGray(pair, doubled, 2);
  ASSERT_EQ(doubled.width, 4);
  EXPECT_EQ(std::vector<float>(doubled.pixels.begin(), doubled.pixels.begin() + 4),
            (std::vector<float>{0, 0.5f, 1, 1}));

  // Reducing weighs each source pixel by its distance, 0.5, 1 and 0.5 for a half.
  const GrayImage row{6, 1, {0, 0, 4, 0, 0, 0}};
  GrayImage reduced;
  trla::ResizeGray(row, reduced, 0.5f);
  ASSERT_EQ(reduced.width, 3);
  EXPECT_FLOAT_EQ(reduced.pixels[1], 4 * 1.0f / 2.0f);

  GrayImage same = row;
  // Source and destination are the same object here, so at a scale of 1 the pixels must survive
  // being written over themselves.
  trla::ResizeGray(same, same, 1);
  EXPECT_EQ(same.pixels, row.pixels);

  dng_simple_image source(dng_rect(0, 0, 1, 2), 1, PixelType::kUint16);
  *source.Buffer().Pixel<uint16_t>(0, 0) = 65535;
  *source.Buffer().Pixel<uint16_t>(0, 1) = 0;
  GrayImage converted;
  trla::ToFloatImage(source, converted);
  EXPECT_FLOAT_EQ(converted.pixels[0], 1);
  EXPECT_EQ(converted.pixels[1], 0);
  // Eight-bit pictures are refused with an exception and not converted.
  dng_simple_image bytes(dng_rect(0, 0, 1, 2), 1, PixelType::kUint8);
  EXPECT_THROW(trla::ToFloatImage(bytes, converted), dng_exception);
}

TEST(TrulineSegments, PerfectLinesFitAtTheMiddleOfALargePicture) {
  // Thirteen pixels exactly on a line, near (512, 512) and in the four directions that a chain can run straight.
  for (int32_t offset = 0; offset < 40; ++offset) {
    // The coordinates stay around 512, where a square is about 262144. A fit that takes the
    // difference of large sums loses digits there, although the true error is 0.
    for (const auto& [dx, dy] : {std::pair{1, 0}, {0, 1}, {1, 1}, {1, -1}}) {
      trla::PixelList pixels;
      for (int32_t i = 0; i < 13; ++i) pixels.push_back({490 + offset + i * dx, 530 - offset + i * dy});
      const trla::LineFit fit = trla::FitLine(pixels.data(), pixels.size());
      EXPECT_LT(fit.error, 1e-6) << offset << " along " << dx << ", " << dy;
    }
  }
}

TEST(TrulineSegments, FindsEqualSegmentsInEveryCornerOfALargePicture) {
  GrayImage image = Blank(1024, 1024);
  constexpr double kInset = 30, kLength = 120;
  for (const auto& [cx, cy] :
       {std::pair{kInset, kInset}, {1024 - kInset, kInset}, {kInset, 1024 - kInset}, {1024 - kInset, 1024 - kInset}}) {
    // Keeps each bar 30 pixels inside its corner: columns 30 to 150 on the left and 874 to 994 on
    // the right.
    const double x0 = cx < 512 ? cx : cx - kLength;
    DrawBar(image, x0, cy + 0.3, x0 + kLength, cy - 0.3);
  }
  trla::SegmentDetector detector(image);
  detector.Detect(0);
  // Both long sides of each bar.
  EXPECT_EQ(LongSegments(detector, 0.8 * kLength, [](float x, float y) { return x < 512 && y < 512; }), 2u);
  // The limit is 0.8 * 120 = 96 pixels, so a side may lose a fifth of its length, while the short
  // ends of 12 pixels do not count.
  EXPECT_EQ(LongSegments(detector, 0.8 * kLength, [](float x, float y) { return x > 512 && y < 512; }), 2u);
  EXPECT_EQ(LongSegments(detector, 0.8 * kLength, [](float x, float y) { return x < 512 && y > 512; }), 2u);
  EXPECT_EQ(LongSegments(detector, 0.8 * kLength, [](float x, float y) { return x > 512 && y > 512; }), 2u);
}

TEST(TrulineSegments, JoinsBrokenEdges) {
  GrayImage image = Blank(400, 300);
  // A bar broken by a gap of 4 pixels, and another by one of 40.
  DrawBar(image, 40, 80.4, 180, 80.6);
  // Continues the first bar after columns 180 to 184. Joined, each long side spans about 320
  // pixels and passes the limit of 300 below, which neither piece could reach alone.
  DrawBar(image, 184, 80.6, 360, 80.9);
  DrawBar(image, 40, 200, 150, 200);
  DrawBar(image, 190, 200, 360, 200);
  trla::SegmentDetector detector(image);
  detector.Detect(0);
  EXPECT_EQ(LongSegments(detector, 300, [](float, float y) { return y < 140; }), 2u);
  // The gap of 40 must stay open: the pieces are 110 and 170 long, so none exceeds 200, and their
  // two long sides each make four above 90.
  EXPECT_EQ(LongSegments(detector, 200, [](float, float y) { return y > 140; }), 0u);
  EXPECT_EQ(LongSegments(detector, 90, [](float, float y) { return y > 140; }), 4u);
}

TEST(TrulineSegments, JoinPiecesOfALineAcrossUpToTenUncoveredPixels) {
  // The lower edges of two bars on one line, on row 79, the second bar starting `gap` columns after the first ends.
  const auto onEdge = [](const trla::SegmentDetector& detector) {
    std::vector<trla::SegmentInfo> pieces;
    for (const trla::SegmentInfo& record : trla::BuildSegmentInfo(detector)) {
      // Both ends must lie within a pixel of row 79, which leaves out the upper edges near row 68,
      // and the length rules out scraps.
      if (record.length > 100 && std::abs(record.p1.y - 79) < 1 && std::abs(record.p2.y - 79) < 1) {
        pieces.push_back(record);
      }
    }
    // From left to right, so that the gap can be measured from the first piece to the second.
    std::ranges::sort(pieces, {}, &trla::SegmentInfo::lo);
    return pieces;
  };
  std::set<int32_t> uncoveredSeen;
  for (int32_t gap = 6; gap <= 14; ++gap) {
    GrayImage image = Blank(400, 200);
    DrawBar(image, 40, 80, 180, 80);
    DrawBar(image, 180 + gap, 80, 360, 80);
    trla::SegmentDetector found(image);
    // Only the search, without the joining done by Detect, so that the pieces can be measured
    // before they are merged.
    found.FindSegments();
    const std::vector<trla::SegmentInfo> pieces = onEdge(found);
    ASSERT_EQ(pieces.size(), 2u) << gap;
    // The gap is measured on the pieces found, as they need not end where the bars were drawn. A
    // piece ending at 178 and another starting at 189 leave 10 pixels uncovered.
    const int32_t uncovered = pieces[1].lo - pieces[0].hi - 1;
    uncoveredSeen.insert(uncovered);

    trla::SegmentDetector detector(image);
    detector.Detect(0);
    EXPECT_EQ(onEdge(detector).size(), uncovered <= 10 ? 1u : 2u) << uncovered << " uncovered";
  }
  // Shows that the loop met both sides of the limit, the last gap that is joined and the first
  // that is not. Otherwise it could pass without testing the limit.
  EXPECT_TRUE(uncoveredSeen.contains(10) && uncoveredSeen.contains(11));
}

TEST(TrulineHorizon, LevelsByTheHorizonAndNotByAnEquallyLongVerticalEdge) {
  GrayImage image = Blank(640, 480);
  // A horizon tilted by 3 degrees across most of the width, and a post as long, upright.
  const double tilt = 3 * std::numbers::pi / 180, half = 220;
  DrawBar(image, 300 - half * std::cos(tilt), 240 - half * std::sin(tilt), 300 + half * std::cos(tilt),
          240 + half * std::sin(tilt), 40);
  // 440 pixels long like the horizon, so length alone cannot decide between them.
  DrawBar(image, 600, 460, 600, 460 - 2 * half, 10);
  trla::SegmentDetector detector(image);
  detector.Detect(0);
  const trla::Horizon horizon = trla::DetectHorizon(detector, 2);
  // The normal of a line running 3 degrees downhill is (-sin 3, cos 3) or its negative. The ratio
  // of its parts is the same for both, so the angle checked next is -3 either way.
  ASSERT_TRUE(horizon.found);
  // Without the post, since a normal's sign is free.
  EXPECT_NEAR(std::atan(horizon.normal[0] / horizon.normal[1]) * 180 / std::numbers::pi, -3, 0.3);

  const GrayImage blank = Blank(64, 64);
  trla::SegmentDetector empty(blank);
  empty.Detect(0);
  // With no segments at all, the answer must be that nothing was found.
  EXPECT_FALSE(trla::DetectHorizon(empty, 2).found);
}

TEST(TrulineCamera, RotationsAndFirstCameras) {
  // A positive angle about z turns x towards y, which fixes the sign and the unit, degrees, for
  // the other tests.
  const trla::Mat3 quarter = trla::RotationFromAngles(0, 0, 90);
  EXPECT_NEAR(quarter(1, 0), 1, 1e-15);
  EXPECT_NEAR(quarter(0, 1), -1, 1e-15);

  // The height comes before the width. With no vanishing points the focal length is the longer
  // side, 4000, and the principal point the middle, (2000, 1500).
  const trla::Mat3 none = trla::InitialCamera(3000, 4000, {});
  EXPECT_EQ(none(0, 0), 4000);
  EXPECT_EQ(none(0, 2), 2000);
  EXPECT_EQ(none(1, 2), 1500);
  const trla::Mat3 two = trla::InitialCamera(1000, 2000, {Vec3{2000, 500, 1}, Vec3{0, 500, 1}, Vec3{}});
  // The two points lie 1000 to either side of the centre (1000, 500), and the focal length is the
  // root of 1000 * 1000. The zero vector stands for a point that is missing.
  EXPECT_DOUBLE_EQ(two(0, 0), 1000);
  EXPECT_EQ(two(0, 2), 1000);

  // A level horizon puts two points on one row; the principal point must stay a number.
  const trla::Mat3 level =
      trla::InitialCamera(1000, 2000, {Vec3{3000, 500, 1}, Vec3{1000, 4000, 1}, Vec3{-900, 500, 1}});
  // The first and third points share row 500, so a perpendicular to the line through them has no
  // finite slope. Through the second point it is simply column 1000, the value expected next.
  EXPECT_TRUE(std::isfinite(level(0, 2)) && std::isfinite(level(1, 2)) && std::isfinite(level(0, 0)));
  EXPECT_NEAR(level(0, 2), 1000, 1e-9);

  EXPECT_EQ(trla::FoldedAxisAngle(-1), 0);
  EXPECT_EQ(trla::FoldedAxisAngle(0), 90);
  // Rounding can push a cosine just above 1, where an arc cosine is not a number, so it must be
  // limited first.
  EXPECT_EQ(trla::FoldedAxisAngle(1 + 1e-15), 0);
  // A zero vector has no direction and must come back as zero, not as the result of a division by
  // its length.
  EXPECT_EQ(trla::BackProject(trla::Mat3::Identity(), {0, 0, 0}), (Vec3{0, 0, 0}));
}

TEST(TrulineCamera, AnglesOfTheVanishingPointsOfAKnownCamera) {
  const trla::Mat3 k = trla::CameraMatrix(900, 480, 320);
  for (const Vec3 angles : {Vec3{-10, 5, 3}, Vec3{20, -30, -2}, Vec3{1, 2, 0.5}}) {
    const trla::Mat3 p = k * trla::RotationFromAngles(angles);
    // The images of the three world axes, which are the vanishing points of lines parallel to
    // them, in homogeneous form.
    const trla::Triple triple{p * Vec3{1, 0, 0}, p * Vec3{0, 1, 0}, p * Vec3{0, 0, 1}};
    // The sign rule is off, as the axes point where the rotation says.
    const Vec3 found = trla::AnglesFromVanishingPoints(triple, k, false);
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(found[i], angles[i], 1e-9);
    const trla::Triple completed =
        trla::CompleteVanishingPoints({triple[0], Vec3{}, triple[2]}, k, trla::RotationFromAngles(angles));
    // The second point was left out and rebuilt from the others. Taken back to the world it must
    // be the y axis, up to its sign, hence the absolute value.
    const Vec3 back = trla::Unit(trla::Invert3x3(p) * completed[1]);
    EXPECT_NEAR(std::abs(back[1]), 1, 1e-9);
  }
}

/// Every stage of the solver on one state, which must end.
void SolveAll(trla::TrulineData& state) {
  // The stages build on one another through the state, so the parameters and the size are set
  // before the estimates.
  trla::MakeSolverParams(state, 640);
  state.height = 480, state.width = 640;
  trla::EstimateVanishingPoints(state);
  // The camera estimates run only when there are at least two entries in Vc.
  if (state.Vc.size() > 1) {
    trla::EstimateInitM(state);
    trla::EstimateMKR(state);
  }
}

TEST(TrulineSolver, EveryLoopEndsOnGeometryThatIsNotANumber) {
  zv_truline_data state;
  state.image = Blank(640, 480);
  for (int32_t i = 0; i < 12; ++i) {
    state.seg_p1.push_back({10.0 * i, 20, 1});
    // Segments 0, 3, 6 and 9 get a bad coordinate, and 0, 4 and 8 a bad weight. Six stay usable,
    // so the solver meets good and bad data mixed.
    state.seg_p2.push_back({10.0 * i + (i % 3 == 0 ? kNaN : 5), 300, 1});
    state.seg_weights.push_back(i % 4 == 0 ? kNaN : 1);
  }
  // Returning at all is the check. Comparisons with NaN are false, so a loop that waits for one to
  // come true might never end.
  SolveAll(state);
  // Every candidate of a triple of NaN points.
  state.V = {Vec3{kNaN, 0, 1}, Vec3{1, kNaN, 0}, Vec3{0, 0, 0}};
  // One row for each segment and one column for each of the three points, to match the V set
  // above.
  state.V_res.resize_and_clear(state.seg_p1.size(), 3, 1);
  // Relies on SolveAll having run, since nothing in the test itself sets calib_param.
  const trla::CandidateSet set{state.V, state.V_res, state.seg_weights, *state.calib_param};
  const trla::Mat3 k = trla::CameraMatrix(kNaN, 320, 240);
  EXPECT_LE(trla::SelectHorizontalPoints({0, 1, 2}, k, trla::Mat3::Identity(), set).size(), state.V.size());
  trla::ReassignTriple({0, 1, 2}, k, trla::Mat3::Identity(), set);
}

TEST(TrulineSolver, EndsOnNoiseOneLineAndAThousandParallelLines) {
  // A fixed seed, so that the noise is the same in each run.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> level(0, 1);
  GrayImage noise = Blank(400, 300);
  for (float& value : noise.pixels) value = level(random);
  GrayImage one = Blank(400, 300);
  DrawBar(one, 20, 100, 380, 140, 0);
  GrayImage stripes = Blank(2000, 400, 0);
  for (int32_t x = 0; x < stripes.width; ++x) {
    // Columns alternate in brightness, which makes 1000 bright lines one pixel wide and a great
    // many parallel edges.
    for (int32_t y = 0; y < stripes.height; ++y) stripes.at(x, y) = x % 2 == 0 ? 0.9f : 0.1f;
  }
  for (const GrayImage* image : {&noise, &one, &stripes}) {
    zv_truline_params part;
    zv_truline_knowledge known;
    known.fAspect = double(image->width) / image->height;
    SolveTruline(*image, known, part);
    // Transforms must be there even when the picture offers little to work with.
    EXPECT_TRUE(part.HasAutoTransforms());
  }
}

TEST(TrulineSolver, StopsAfterTooFewSegments) {
  GrayImage image = Blank(640, 480);
  // A half-plane has a single edge across the picture, too little to solve for a camera.
  DrawBar(image, 0, 100, 640, 130, 0);
  zv_truline_data state;
  state.image = image;
  state.max_size = 640;
  trla::TrulineSolve(state);
  EXPECT_LT(state.seg_p1.size(), 3u);
  // After the early stop the results must read as unsolved: no rotation, no success, and an
  // infinite cost that no real solution could be mistaken for.
  EXPECT_EQ(state.rot0, (Vec3{0, 0, 0}));
  EXPECT_FALSE(state.calib_ok);
  EXPECT_EQ(state.calib_cost, std::numeric_limits<double>::infinity());
}

}  // namespace
