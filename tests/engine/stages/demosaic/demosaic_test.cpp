/*
 * Tests how a sensor's mosaic becomes a full-colour picture, for Bayer, X-Trans, four-colour and
 * staggered patterns, together with the repairs and curves around that step. Sensor samples a
 * scene function through a colour pattern into a stage 2 image and interpolates it, either by the
 * engine or by the plain bilinear method that serves as the yardstick. Since the scene is a
 * function, a result can be compared with the truth at any pixel. Other cases run single stages on
 * small mosaics, or check layout recognition, pixel squaring and stripe removal.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/host/engine_host.h"
#include "negative/engine_negative.h"
#include "render/pipe/image_stages.h"
#include "render/stages/function_ids.h"
#include "render/stages/functions.h"
#include "render/stages/log_curves.h"
#include "render/stages/table.h"
#include "stages/demosaic/bayer.h"
#include "stages/demosaic/bayer_repair.h"
#include "stages/demosaic/double_height.h"
#include "stages/demosaic/engine_mosaic_info.h"
#include "stages/demosaic/green_balance.h"
#include "stages/demosaic/log_gamma.h"
#include "stages/demosaic/notch_filter.h"
#include "stages/demosaic/sites.h"
#include "stages/demosaic/xtrans_cleanup.h"
#include "stages/demosaic/xtrans_core.h"
#include "support/files.h"
#include "support/stages.h"
#include "support/test_negative.h"

namespace {

using test::Pixels;
using test::SampleFunction;

const dng_rect kBounds(0, 0, 120, 150);

/// Rings with sharp edges in every direction, under a colour that changes slowly.
double Rings(int32_t row, int32_t col, uint32_t plane) {
  // The rings repeat about every 12.6 pixels around row 50, column 70. The product stays between
  // about 0.06 and 0.68, so nothing clips in 16 bits.
  const double edge = std::tanh(3 * std::sin(std::hypot(row - 50, col - 70) / 2));
  return (0.5 + 0.35 * edge) * (0.6 + 0.2 * std::sin(row / 40.0 + col / 50.0 + plane));
}

/// A negative that is ready to interpolate the scene, as a sensor with that pattern records it.
class Sensor {
 public:
  Sensor(const dng_rect& bounds, const SampleFunction& scene, const CFAPattern& pattern, dng_point period = {2, 2},
         uint32_t colors = 3, double baselineNoise = 1, uint32_t layout = kCFALayoutRectangular)
      : negative(test::MakeTestNegative({8, 8}, [](int32_t, int32_t) { return std::array{0.f, 0.f, 0.f}; })) {
    negative->SetBaselineNoise(baselineNoise);
    // A staggered sensor's samples lie between the rows of its full-size picture.
    const int32_t rowScale = layout == kCFALayoutStaggeredA ? 2 : 1;
    // A mosaic sample takes the scene's value in the plane that the pattern names at its place. In
    // the staggered layout odd columns lie one picture row lower: sensor row 3, column 5 reads
    // scene row 7.
    negative->SetStage2Image(test::ImageOf(bounds, 1, PixelType::kUint16, [&](int32_t row, int32_t col, uint32_t) {
      return scene(rowScale * row + (rowScale == 2 && col % 2 == 1), col, pattern[row % period.v][col % period.h]);
    }));
    mosaic.fCFAPatternSize = period;
    mosaic.fCFAPattern = pattern;
    mosaic.fColorPlanes = colors;
    mosaic.fCFAPlaneColor = {0, 1, 2, 3};
    mosaic.fCFALayout = layout;
    mosaic.fSrcSize = bounds.Size();
    // PostParse comes last, once the pattern, planes, layout and size are set and the negative
    // holds its mosaic.
    mosaic.PostParse(host, *negative);
  }

  // `transforms`, if given, receives one matrix for each plane, which tells where that plane's
  // samples lie against the source.
  Pixels Interpolated(dng_point downScale = {1, 1}, std::span<dng_matrix> transforms = {}) {
    const auto dst = MakeDestination(downScale);
    mosaic.Interpolate(host, *negative, *negative->Stage2Image(), *dst, downScale, 0, transforms);
    return Pixels(*dst);
  }

  Pixels Bilinear() {
    const auto dst = MakeDestination({1, 1});
    // The qualified name calls the base class's interpolation even where zv_mosaic_info has its
    // own.
    mosaic.dng_mosaic_info::InterpolateGeneric(host, *negative, *negative->Stage2Image(), *dst, 0);
    return Pixels(*dst);
  }

  zv_host host;
  std::unique_ptr<zv_negative> negative;
  zv_mosaic_info mosaic;

 private:
  std::unique_ptr<dng_image> MakeDestination(dng_point downScale) {
    // DstSize accounts for the scale, so a reduced result gets a correspondingly smaller image.
    return host.Make_dng_image(dng_rect(mosaic.DstSize(downScale)), mosaic.fColorPlanes, PixelType::kUint16);
  }
};

// Red is 0, green 1 and blue 2. The four entries are the same 2 by 2 cell started at each of its
// pixels.
const CFAPattern kBayerPhases[] = {{{{0, 1}, {1, 2}}}, {{{1, 0}, {2, 1}}}, {{{1, 2}, {0, 1}}}, {{{2, 1}, {1, 0}}}};

void ExpectBetterThanBilinear(const dng_rect& bounds, const SampleFunction& scene) {
  for (const CFAPattern& pattern : kBayerPhases) {
    for (const double noise : {1, 6}) {
      Sensor sensor(bounds, scene, pattern, {2, 2}, 3, noise);
      // A lead of 4 dB means a mean squared error about 2.5 times smaller. The margin must hold at
      // a low and at a high baseline noise.
      EXPECT_GT(test::PSNR(sensor.Interpolated(), scene), test::PSNR(sensor.Bilinear(), scene) + 4) << noise;
    }
  }
}

/// A flat mosaic with some samples changed, after the stages.
Pixels Repaired(double level, const std::vector<std::pair<dng_point, double>>& changes, const test::Appender& append) {
  const auto image = test::ImageOf({0, 0, 40, 40}, 1, PixelType::kUint16, [&](int32_t row, int32_t col, uint32_t) {
    // The projection compares positions only, so the first change listed for a pixel decides its
    // value.
    const auto change = std::ranges::find(changes, dng_point(row, col), &std::pair<dng_point, double>::first);
    return change == changes.end() ? level : change->second;
  });
  return test::RunStages(*image, append);
}

TEST(Demosaic, BeatsBilinearInEveryPhase) { ExpectBetterThanBilinear(kBounds, Rings); }

TEST(Demosaic, BeatsBilinearOnAPhotograph) {
  SKIP_WITHOUT_SAMPLES();
  const Pixels photograph = test::ReadPicture(test::Sample("kodak/kodim19.png"),
                                              {"-crop", "300x300+200+350", "+repage", "-colorspace", "RGB"});
  ExpectBetterThanBilinear(photograph.area, photograph);
}

TEST(Demosaic, KeepsAFlatColourUpToTheEdgesWhateverTheThreadsAndTiles) {
  const SampleFunction flat = test::Flat({0.2, 0.7, 0.05});
  // The small sizes are a single cell and an odd size that cuts cells at its edges, where an
  // interpolator has few neighbours to read.
  for (const dng_rect& bounds : {kBounds, dng_rect(0, 0, 2, 2), dng_rect(0, 0, 3, 5)})
    EXPECT_LT(test::MaxDifference(Sensor(bounds, flat, kBayerPhases[3]).Interpolated(), flat), 1e-3);

  Sensor sensor(kBounds, Rings, kBayerPhases[1], {2, 2}, 3, 6);
  // Rendered before the options change, which lasts until `smallTiles` goes out of scope. The odd
  // side of 37 makes tiles begin at both phases of the cell, and the results must match bit for
  // bit.
  const Pixels whole = sensor.Interpolated();
  const test::ScopedPipeOptions smallTiles({.fBaseTileSide = 37});
  EXPECT_TRUE(sensor.Interpolated() == whole);
}

TEST(Demosaic, AveragesBlocksAndTellsWhereEachColourLies) {
  const auto cell = [](int32_t row, int32_t, uint32_t color) {
    // Green differs between even and odd rows. Each block holds as many of one as of the other, so
    // the mean is 102.5, which rounds to the 103 expected below.
    return (color == 0 ? 100 : color == 2 ? 50 : row % 2 == 0 ? 101 : 104) / 65535.0;
  };
  for (const dng_point block : {dng_point(2, 2), dng_point(2, 4), dng_point(6, 6)}) {
    const Pixels result = Sensor(kBounds, cell, kBayerPhases[0]).Interpolated(block);
    EXPECT_EQ(std::tuple(result.Level16(3, 3, 0), result.Level16(3, 3, 1), result.Level16(3, 3, 2)),
              std::tuple(100, 103, 50));
  }

  // A ramp's value tells the position that it was taken from.
  const auto ramp = [](int32_t row, int32_t col, uint32_t) { return (row + 0.5 + 2 * (col + 0.5)) / 500; };
  for (const CFAPattern& pattern : kBayerPhases) {
    for (const int32_t side : {2, 3, 4}) {
      std::array<dng_matrix, 3> transforms;
      const Pixels result = Sensor(kBounds, ramp, pattern).Interpolated({side, side}, transforms);
      for (uint32_t plane = 0; plane < 3; ++plane) {
        // Pixel (10, 12) has its centre at (10.5, 12.5), and the inverse transform takes that back
        // to the source. With red at the cell's start and side 2, red comes from source pixel (20,
        // 24), whose centre gives (20.5 + 2 * 24.5) / 500 = 0.139.
        const dng_point_real64 source = MapAffine(Invert(transforms[plane]), {10.5, 12.5});
        EXPECT_NEAR(result(10, 12, plane), (source.v + 2 * source.h) / 500, 1e-4);
      }
    }
  }
}

TEST(Demosaic, PutsFourColoursIntoTheirPlanes) {
  const CFAPattern square = {{{2, 0}, {3, 1}}};
  const CFAPattern tall = {{{0, 1}, {2, 3}, {1, 0}, {2, 3}}};
  // Four distinct levels make two swapped planes show up at once.
  const SampleFunction flat = test::Flat({0.2, 0.7, 0.05, 0.4});
  for (const auto& [pattern, period] : {std::pair(square, dng_point(2, 2)), std::pair(tall, dng_point(4, 2))}) {
    // Holds for the rest of this round, so the quality comparison runs on odd tiles as well.
    const test::ScopedPipeOptions oddTiles({.fBaseTileSide = 37});
    EXPECT_LT(test::MaxDifference(Sensor(kBounds, flat, pattern, period, 4).Interpolated(), flat), 1e-3);
    Sensor sensor(kBounds, Rings, pattern, period, 4);
    EXPECT_GT(test::PSNR(sensor.Interpolated(), Rings), test::PSNR(sensor.Bilinear(), Rings) + 1) << period.v;
  }
  // A 3 by 3 block holds unequal numbers of the four colours, so a mean has to divide by each
  // colour's own count.
  EXPECT_LT(test::MaxDifference(Sensor(kBounds, flat, square, {2, 2}, 4).Interpolated({3, 3}), flat), 1e-4);
}

/// The reference X-Trans pattern, started `phase` into its cell.
CFAPattern XTrans(dng_point phase) {
  constexpr uint8_t kReference[6][6] = {{1, 2, 1, 1, 0, 1}, {0, 1, 0, 2, 1, 2}, {1, 2, 1, 1, 0, 1},
                                        {1, 0, 1, 1, 2, 1}, {2, 1, 2, 0, 1, 0}, {1, 0, 1, 1, 2, 1}};
  CFAPattern pattern{};
  for (int32_t row = 0; row < 6; ++row) {
    // The remainder wraps around the cell: phase (2, 3) begins with reference row 2 from column 3,
    // which reads 1, 0, 1, 1, 2, 1. Entries beyond 6 by 6 stay zero.
    for (int32_t col = 0; col < 6; ++col) pattern[row][col] = kReference[(row + phase.v) % 6][(col + phase.h) % 6];
  }
  return pattern;
}

Pixels Photograph() {
  return test::ReadPicture(test::Sample("photos/landscape-stones.jpg"),
                           {"-resize", "50%", "-crop", "240x240+300+200", "+repage", "-colorspace", "RGB"});
}

/// Away from the edges, where each interpolator continues a photograph's mosaic in its own way.
double InteriorPSNR(const Pixels& result, const Pixels& photograph) {
  // Leaves out a border of eight pixels on each side before comparing.
  return test::PSNR(Pixels(result.area.Padded(-8), 3, result), photograph);
}

TEST(XTransDemosaic, BeatsBilinearInEveryPhase) {
  for (const dng_point phase : {dng_point(0, 0), dng_point(2, 3), dng_point(5, 1)}) {
    for (const double noise : {1, 6}) {
      Sensor sensor(kBounds, Rings, XTrans(phase), {6, 6}, 3, noise);
      EXPECT_GT(test::PSNR(sensor.Interpolated(), Rings), test::PSNR(sensor.Bilinear(), Rings) + 3) << noise;
    }
  }
}

TEST(XTransDemosaic, BeatsBilinearOnAPhotograph) {
  SKIP_WITHOUT_SAMPLES();
  const Pixels photograph = Photograph();
  Sensor sensor(photograph.area, photograph, XTrans({1, 4}), {6, 6});
  EXPECT_GT(InteriorPSNR(sensor.Interpolated(), photograph), InteriorPSNR(sensor.Bilinear(), photograph) + 4);
}

TEST(XTransDemosaic, KeepsAFlatColourFlatWhateverTheThreadsAndTiles) {
  const SampleFunction flat = test::Flat({0.2, 0.7, 0.05});
  // Besides the large picture, a single cell and a size that is no multiple of six in either
  // direction.
  for (const dng_rect& bounds : {kBounds, dng_rect(0, 0, 6, 6), dng_rect(0, 0, 13, 7)})
    EXPECT_LT(test::MaxDifference(Sensor(bounds, flat, XTrans({3, 2}), {6, 6}).Interpolated(), flat), 2e-3);

  Sensor sensor(kBounds, Rings, XTrans({4, 1}), {6, 6}, 3, 6);
  // One thread with the usual blocks sets the reference; eight threads with blocks of 37 by 53,
  // which do not line up with the six-pixel cell, must repeat it exactly.
  sensor.host.SetThreadCount(1);
  const Pixels whole = sensor.Interpolated();
  const test::ScopedPipeOptions smallTiles({.fBlockSize = {37, 53}});
  sensor.host.SetThreadCount(8);
  EXPECT_TRUE(sensor.Interpolated() == whole);
}

/// The direction that a pixel is interpolated along must stand out from its perpendicular by more than the noise at
/// zero signal of the plane that the noise model finds noisiest, whatever the offsets of the quieter planes.
TEST(XTransDemosaic, TellsDirectionsApartByTheNoiseOfTheNoisiestPlane) {
  const auto interpolated = [](double noisiestOffset, double quieterOffset) {
    Sensor sensor(kBounds, Rings, XTrans({0, 0}), {6, 6});
    sensor.negative->SetSource(SourceKind::kCameraRaw);
    sensor.negative->SetColorimetricReference(kSceneReferred);
    // Red's slope makes it the noisiest plane at every offset here.
    sensor.negative->SetNoiseProfile(
        dng_noise_profile({{1e-2, noisiestOffset}, {1e-5, quieterOffset}, {1e-5, quieterOffset}}));
    return sensor.Interpolated();
  };
  const Pixels quiet = interpolated(1e-6, 1e-6);
  // Here the quieter planes have the larger offset, 1e-4, yet red's variance of 1e-2 times the
  // signal exceeds theirs above a signal of about 0.01. The result must not change, whereas the
  // next line raises red's own offset and must change it.
  EXPECT_TRUE(interpolated(1e-6, 1e-4) == quiet);
  EXPECT_FALSE(interpolated(1e-4, 1e-6) == quiet);
}

/// A ramp down the rows leads the horizontal direction over the vertical by 10.5 times its step, at every pixel: the
/// direction is taken only where that lead passes 13 times the noise at zero signal.
TEST(XTransDemosaic, TakesADirectionThatLeadsByThirteenTimesTheNoise) {
  constexpr double kStep = 0.005, kLead = 10.5 * kStep;
  const auto interpolated = [](double noises) {
    Sensor sensor(kBounds, [](int32_t row, int32_t, uint32_t) { return 0.1 + kStep * row; }, XTrans({0, 0}), {6, 6});
    sensor.negative->SetSource(SourceKind::kCameraRaw);
    sensor.negative->SetColorimetricReference(kSceneReferred);
    // At zero signal the variance is the offset, so its square root makes the noise exactly the
    // lead divided by `noises`.
    const double offset = std::pow(kLead / noises, 2);
    sensor.negative->SetNoiseProfile(dng_noise_profile({{1e-5, offset}, {1e-5, offset}, {1e-5, offset}}));
    return sensor.Interpolated();
  };
  // With noise a hundred times the lead, no direction can stand out, so this is the result without
  // directions.
  const Pixels flat = interpolated(0.01);
  // At 12.5 the noise is 0.0525 / 12.5 = 0.0042, and 13 times that is 0.0546, more than the lead,
  // so no direction is taken. At 13.5 the limit falls to about 0.0506 and the lead passes it.
  EXPECT_TRUE(interpolated(12.5) == flat);
  EXPECT_FALSE(interpolated(13.5) == flat);
}

TEST(XTransDemosaic, BalancesByTheNeutral) {
  // Gains are the reciprocals of the neutral. A zero entry or a neutral without three planes gives
  // gains of 1 throughout, so no division by zero can reach the picture.
  EXPECT_EQ(ComputeXTransGains(dng_vector_3(0.5, 1, 0.8)), dng_vector_3(2, 1, 1.25));
  EXPECT_EQ(ComputeXTransGains(dng_vector_3(0.5, 0, 0.8)), dng_vector_3(1, 1, 1));
  EXPECT_EQ(ComputeXTransGains(dng_vector(2)), dng_vector_3(1, 1, 1));
}

TEST(XTransCleanup, CurvesMeetAtTheEndsAndInvertEachOther) {
  const auto& encode = zv_encode_log_gamma_cfa_fuji::Get();
  const auto& decode = zv_decode_log_gamma_cfa_fuji::Get();
  // The curve's fixed point: the level 32768 of 65535 encodes to itself.
  constexpr double kHalfWhite = 32768.0 / 65535;
  EXPECT_NEAR(encode.Evaluate(0), 0, 1e-15);
  EXPECT_NEAR(encode.Evaluate(kHalfWhite), kHalfWhite, 1e-15);
  // Logarithmic: a twentieth of white lies well above a twentieth of the way.
  EXPECT_GT(encode.Evaluate(kHalfWhite / 20), kHalfWhite / 2);
  for (const double x : {0.0, 1e-4, 0.1, 0.3, 0.5, 0.9})
    EXPECT_NEAR(decode.Evaluate(encode.Evaluate(x)), x, 1e-12) << x;
  EXPECT_EQ(FunctionIDForEncode(encode), FunctionID::kEncodeXTransLog);
  EXPECT_EQ(FunctionIDForEncode(decode), FunctionID::kDecodeXTransLog);
  // Asked for a decoder, the lookup turns the encoding curve into the ID of its inverse, so the
  // caller hands over the same function for both ways.
  EXPECT_EQ(FunctionIDForDecode(encode), FunctionID::kDecodeXTransLog);
}

TEST(XTransCleanup, StagesKeepWhatIsFlatAndTheBlackLevel) {
  // The distance from black is scaled and black added back: with a scale of 3 and black at 0.1,
  // 0.2 becomes 0.1 + 3 * 0.1 = 0.4. The 1.3 shows that the result is not clipped at 1.
  EXPECT_THAT(test::RunOnColor({0.25, 0.5, 0.75}, [](zv_pipe& pipe) { AppendStage_ScaleAroundBlack(pipe, 2, 0); }),
              testing::Pointwise(testing::FloatNear(1e-6), {0.5, 1.0, 1.5}));
  EXPECT_THAT(test::RunOnColor({0.1, 0.2, 0.5}, [](zv_pipe& pipe) { AppendStage_ScaleAroundBlack(pipe, 3, 0.1); }),
              testing::Pointwise(testing::FloatNear(1e-6), {0.1, 0.4, 1.3}));

  // Plane 0 is lightness. The two colour planes step in opposite directions after column 70 and
  // carry a ripple of 0, 0.001 and 0.002 down the rows, whose mean explains the 0.501, 0.701 and
  // 0.301 below.
  const auto steps = test::ImageOf(kBounds, 3, PixelType::kFloat, [](int32_t row, int32_t col, uint32_t plane) {
    return plane == 0 ? 0.4 : 0.5 + 0.2 * (col > 70) * (plane == 1 ? 1 : -1) + 0.001 * (row % 3);
  });
  const Pixels smoothed = test::RunStages(*steps, AppendStage_SmoothColor);
  // Lightness passes; colour is evened out on either side of the step, which stays.
  EXPECT_NEAR(smoothed(20, 20, 0), 0.4, 1e-7);
  // Evened out, the ripple leaves its mean of 0.001 on top of 0.5.
  EXPECT_NEAR(smoothed(20, 20, 1), 0.501, 1e-3);
  EXPECT_NEAR(smoothed(20, 20, 1), smoothed(21, 20, 1), 5e-4);  // From 2e-3.
  EXPECT_NEAR(smoothed(20, 90, 1), 0.701, 1e-3);
  EXPECT_NEAR(smoothed(20, 90, 2), 0.301, 1e-3);
  EXPECT_TRUE(test::SameForAnyTiling(*steps, AppendStage_SmoothColor));

  const auto lines = test::ImageOf(kBounds, 3, PixelType::kFloat, [](int32_t row, int32_t col, uint32_t plane) {
    return plane == 0 ? 0.3 + 0.2 * (col == 40) : 0.2 * plane + 0.01 * ((row + col) % 5);
  });
  const Pixels cleaned = test::RunStages(*lines, AppendStage_CleanupYCC);
  EXPECT_NEAR(cleaned(10, 10, 0), 0.3, 1e-6);
  // The line of height 0.2 keeps 804/908 of it, about 0.177, and the column beside it gains
  // 99/908, about 0.022.
  EXPECT_NEAR(cleaned(10, 40, 0), 0.3 + 0.2 * 804 / 908, 1e-6);
  EXPECT_NEAR(cleaned(10, 41, 0), 0.3 + 0.2 * 99 / 908, 1e-6);
  // At row 10, column 40 the ripple is (10 + 40) % 5 = 0, so the input is exactly 0.2 * plane.
  // Averaging over the ripple would add about 0.02, so the stage has to pass this sample's colour
  // unchanged.
  for (uint32_t plane = 1; plane < 3; ++plane) EXPECT_NEAR(cleaned(10, 40, plane), 0.2 * plane, 1e-7);
}

// Green fills the odd columns; red and blue alternate in the even ones and change places from row
// to row.
const CFAPattern kStaggered = {{{0, 1, 2, 1}, {2, 1, 0, 1}}};

// `bounds` are the sensor's, with half the rows of the interpolated picture.
Sensor StaggeredSensor(const dng_rect& bounds, const SampleFunction& scene) {
  return Sensor(bounds, scene, kStaggered, {2, 4}, 3, 1, kCFALayoutStaggeredA);
}

TEST(StaggeredDemosaic, BeatsBilinearOnRingsAndAPhotograph) {
  Sensor rings = StaggeredSensor({0, 0, 60, 150}, Rings);
  EXPECT_GT(test::PSNR(rings.Interpolated(), Rings), test::PSNR(rings.Bilinear(), Rings) + 3);

  // Returns instead of skipping, since the rings above have already been tested.
  if (!test::HasSamples()) return;
  const Pixels photograph = Photograph();
  // The sensor gets half of the photograph's rows, so that its doubled result covers the same area
  // as the photograph.
  Sensor sensor = StaggeredSensor(dng_rect::OfSize(photograph.area.H() / 2, photograph.area.W()), photograph);
  EXPECT_GT(InteriorPSNR(sensor.Interpolated(), photograph), InteriorPSNR(sensor.Bilinear(), photograph) + 2);
}

TEST(StaggeredDemosaic, KeepsAFlatColourFlatWhateverTheThreadsTilesAndScale) {
  const SampleFunction flat = test::Flat({0.2, 0.7, 0.05});
  for (const dng_rect& bounds : {dng_rect(0, 0, 60, 150), dng_rect(0, 0, 3, 9)}) {
    // The scales cover the full picture, halved columns and a whole cell for a pixel.
    for (const dng_point downScale : {dng_point(1, 1), dng_point(1, 2), dng_point(2, 4)})
      EXPECT_LT(test::MaxDifference(StaggeredSensor(bounds, flat).Interpolated(downScale), flat), 2e-3) << downScale.h;
  }

  Sensor sensor = StaggeredSensor({0, 0, 60, 150}, Rings);
  sensor.host.SetThreadCount(1);
  const Pixels whole = sensor.Interpolated();
  const test::ScopedPipeOptions smallTiles({.fBlockSize = {37, 53}});
  sensor.host.SetThreadCount(8);
  EXPECT_TRUE(sensor.Interpolated() == whole);
}

TEST(StaggeredDemosaic, PreviewsTakeTheirColoursFromOneCell) {
  // Red 10, blue 20, and the greens of a cell 1, 2, 2, 2, of which the mean rounds to 2. The scene has twice the
  // sensor's rows.
  const auto cell = [](int32_t row, int32_t col, uint32_t color) {
    if (color != 1) return (color == 0 ? 10 : 20) / 65535.0;
    // An odd column's scene row is 2 * row + 1, so row / 2 gives back the sensor row. The single 1
    // of a cell lies in its even row, second column.
    return (row / 2 % 2 == 0 && col % 4 == 1 ? 1 : 2) / 65535.0;
  };
  Sensor sensor(dng_rect(0, 0, 8, 16), cell, kStaggered, {2, 4}, 3, 1, kCFALayoutStaggeredA);
  std::array<dng_matrix, 3> transforms;
  const Pixels quarter = sensor.Interpolated({2, 4}, transforms);
  EXPECT_EQ(std::tuple(quarter.Level16(1, 1, 0), quarter.Level16(1, 1, 1), quarter.Level16(1, 1, 2)),
            std::tuple(10, 2, 20));
  // Three arguments make a diagonal matrix: rows shrink to a half and columns to a quarter, with
  // no offset for green.
  EXPECT_EQ(transforms[1], dng_matrix_3by3(0.5, 0.25, 1));
  // At this scale a pixel takes its green from one sensor sample, so the 1 and the 2 of
  // neighbouring rows stay apart: pixel (2, 2) reads sensor row 2, column 5.
  const Pixels half = sensor.Interpolated({1, 2});
  EXPECT_EQ(std::tuple(half.Level16(2, 3, 0), half.Level16(2, 2, 1), half.Level16(3, 2, 1), half.Level16(3, 3, 2)),
            std::tuple(10, 1, 2, 20));
}

TEST(DoubleHeight, SplitsRowsWithinTheirNeighboursAndColumnsTheSameWay) {
  zv_host host;
  // A step from 0 to 1000 between rows 4 and 5, and a constant column.
  const auto step = test::ImageOf({0, 0, 10, 6}, 2, PixelType::kUint16, [](int32_t row, int32_t, uint32_t plane) {
    return (plane == 0 ? 1000 * (row >= 5) : 777) / 65535.0;
  });
  const auto tall = host.Make_dng_image({0, 0, 20, 6}, 2, PixelType::kUint16);
  DoubleHeightStage3(host, *step, *tall);
  const Pixels doubled(*tall);
  for (int32_t row = 0; row < 20; ++row) {
    EXPECT_EQ(doubled.Level16(row, 3, 1), 777);
    const int32_t level = doubled.Level16(row, 3, 0);
    EXPECT_TRUE(level >= 0 && level <= 1000) << row;
    // Rows 0 to 7 and 12 to 19 are out of the step's reach and keep the exact levels. The four
    // rows between may blend but may not overshoot 0 or 1000, which the filter's negative weights
    // could cause. For row 9 the weights give 773.
    if (row <= 7 || row >= 12) {
      EXPECT_EQ(level, row >= 10 ? 1000 : 0) << row;
    }
  }
  // Row 9 lies three quarters of the way from source row 4 to row 5, by weights in 2.14.
  EXPECT_EQ(doubled.Level16(9, 0, 0), (14400 * 1000 - 1728 * 1000 + 8192) >> 14);

  const auto wide = host.Make_dng_image({0, 0, 10, 12}, 2, PixelType::kFloat);
  const auto across = test::ImageOf({0, 0, 10, 6}, 2, PixelType::kFloat,
                                    [](int32_t, int32_t col, uint32_t) { return col >= 3 ? 0.5 : 0.25; });
  DoubleWidthStage3(host, *across, *wide);
  const Pixels widened(*wide);
  // The step lies between source columns 2 and 3, so between columns 5 and 6 of the doubled
  // picture. Columns 3 and 8 are far enough to stay exact, and column 5 must fall strictly between
  // the levels.
  EXPECT_FLOAT_EQ(widened(4, 3, 0), 0.25f);
  EXPECT_FLOAT_EQ(widened(4, 8, 1), 0.5f);
  EXPECT_GT(widened(4, 5, 0), 0.25f);
  EXPECT_LT(widened(4, 5, 0), 0.5f);

  // A plain host's images hold their pixels in one block, which turns only as a copy.
  dng_host plain;
  const auto plainAcross = plain.Make_dng_image(across->Bounds(), 2, PixelType::kFloat);
  plainAcross->CopyArea(*across, across->Bounds(), 0, 2);
  const auto plainWide = plain.Make_dng_image(wide->Bounds(), 2, PixelType::kFloat);
  DoubleWidthStage3(plain, *plainAcross, *plainWide);
  EXPECT_TRUE(Pixels(*plainWide) == widened);
}

TEST(DoubleHeight, SquaresThePixelsOfANegative) {
  zv_host host;
  // The default scale, in quarters, tells how wide a pixel is against its height.
  for (const auto& [quartersH, quartersV, size, aspect] :
       {std::tuple(4u, 1u, dng_point(8, 24), 1.0), std::tuple(12u, 4u, dng_point(8, 12), 1.5),
        std::tuple(4u, 9u, dng_point(16, 6), 8.0 / 9), std::tuple(6u, 4u, dng_point(8, 6), 1.5)}) {
    // The pixel aspect starts as the horizontal scale over the vertical. 4 / 1 doubles the width
    // twice and ends at 1; 12 / 4 = 3 doubles it once and leaves 1.5; 4 / 9 doubles the height and
    // gives 8 / 9; 6 / 4 = 1.5 is near enough to square to stay.
    auto negative = test::MakeTestNegative({8, 8}, [](int32_t, int32_t) { return std::array{0.f, 0.f, 0.f}; });
    negative->SetStage2Image(test::ImageOf({0, 0, 8, 6}, 3, PixelType::kUint16, test::Flat({0.1, 0.2, 0.3})));
    negative->SetDefaultScale(dng_urational(quartersH, 4), dng_urational(quartersV, 4));
    negative->BuildStage3Image(host);
    EXPECT_EQ(negative->Stage3Image()->Size(), size) << quartersH;
    EXPECT_NEAR(negative->PixelAspectRatio(), aspect, 1e-9) << quartersH;
  }
}

TEST(MosaicLayout, IsRecognisedWithItsPhaseAndOrientation) {
  // Reduces what was found to a tuple that can be compared at once. FlipD tells whether the layout
  // was recognised with rows and columns exchanged.
  const auto classify = [](const CFAPattern& pattern, dng_point period, uint32_t layout = kCFALayoutRectangular) {
    dng_mosaic_info mosaic;
    mosaic.fCFAPattern = pattern;
    mosaic.fCFAPatternSize = period;
    mosaic.fColorPlanes = 3;
    mosaic.fCFALayout = layout;
    mosaic.fSrcSize = {100, 100};
    const zv_mosaic_layout found = ClassifyPattern(mosaic);
    return std::tuple(found.fKind, found.fPhase.v, found.fPhase.h, found.fOrientation.FlipD());
  };
  using enum LayoutKind;
  // The phase is the place in the reference cell at which the mosaic starts. In this function
  // `kStaggered` names the layout kind, because the using declaration hides the pattern of the
  // same name.
  EXPECT_EQ(classify(kBayerPhases[1], {2, 2}), std::tuple(kBayer, 0, 1, false));
  // Two reds on the diagonal with one green fit no known layout.
  EXPECT_EQ(classify({{{0, 1}, {2, 0}}}, {2, 2}), std::tuple(kOther, 0, 0, false));
  const CFAPattern sixBySix = {{{1, 0, 1, 1, 2, 1},
                                {1, 2, 1, 1, 0, 1},
                                {0, 1, 0, 2, 1, 2},
                                {1, 2, 1, 1, 0, 1},
                                {1, 0, 1, 1, 2, 1},
                                {2, 1, 2, 0, 1, 0}}};
  // This cell is the reference pattern that XTrans builds, started at row 2 and column 3.
  EXPECT_EQ(classify(sixBySix, {6, 6}), std::tuple(kXTrans, 2, 3, false));
  EXPECT_EQ(classify({{{2, 1, 0, 1}, {0, 1, 2, 1}}}, {2, 4}, kCFALayoutStaggeredA),
            std::tuple(kStaggered, 1, 0, false));
  const auto transposed = classify({{{0, 2}, {1, 1}, {2, 0}, {1, 1}}}, {4, 2}, kCFALayoutStaggeredC);
  EXPECT_TRUE(std::get<0>(transposed) == kStaggered && std::get<3>(transposed));
}

TEST(BayerRepair, MendsDefectsAndSparesWhatMayBeDetail) {
  const auto single = [](zv_pipe& pipe) { AppendStage_BayerHotPixel(pipe, 8000, 6000); };
  const auto pair = [](zv_pipe& pipe) { AppendStage_BayerHotPixelPair(pipe, 1000, 8000); };
  const auto dark = [](zv_pipe& pipe) { AppendStage_BayerFixDarkCurrent(pipe, 0.1); };
  // Compares against a level in the only plane; the tolerance admits 16-bit rounding.
  const auto isFlat = [](const Pixels& pixels, double level) {
    return test::MaxDifference(pixels, test::Flat({level})) < 1e-4;
  };
  // One defect is too bright and one too dark, and they lie at different colours of the mosaic.
  EXPECT_TRUE(isFlat(Repaired(0.3, {{{10, 10}, 0.9}, {{21, 20}, 0.0}}, single), 0.3));
  EXPECT_TRUE(isFlat(Repaired(0.3, {{{10, 10}, 0.9}, {{10, 11}, 0.9}, {{21, 20}, 0.0}}, pair), 0.3));
  // Three bright samples in a row may be a line of the scene: the end is mended, but the middle,
  // bright on both sides, keeps its value.
  const Pixels line = Repaired(0.3, {{{10, 10}, 0.9}, {{10, 11}, 0.9}, {{10, 12}, 0.9}}, pair);
  EXPECT_NEAR(line(10, 10), 0.3, 1e-4);
  EXPECT_NEAR(line(10, 11), 0.9, 1e-4);
  // The same bright sample is mended on a level of 0.05 and kept on 0.3, as the stage acts only in
  // surroundings darker than its 0.1.
  EXPECT_TRUE(isFlat(Repaired(0.05, {{{10, 10}, 0.9}}, dark), 0.05));
  EXPECT_NEAR(Repaired(0.3, {{{10, 10}, 0.9}}, dark)(10, 10), 0.9, 1e-4);

  const Pixels moved = Repaired(0, {{{11, 11}, 0.8}, {{20, 20}, 0.8}}, AppendStage_BayerResample);
  // The bright sample at odd row and column is spread with weights of 3/4 and 1/4 each way: 0.8 *
  // 9/16 = 0.45 stays, and the neighbour of its colour two rows up gets 0.8 * 3/16 = 0.15. The one
  // at even row and column stays put.
  EXPECT_NEAR(moved(11, 11), 0.45, 1e-4);
  EXPECT_NEAR(moved(9, 11), 0.15, 1e-4);
  EXPECT_NEAR(moved(20, 20), 0.8, 1e-4);
}

TEST(BayerRepair, GainsAndMeansGoByColour) {
  EXPECT_EQ(ComputeBayerGains(dng_vector_3(2, 1, 1)), dng_vector_3(0.5, 1, 1));
  // A red and blue gain this far from green's is taken as implausible and gives the same gains as
  // an empty neutral.
  EXPECT_EQ(ComputeBayerGains(dng_vector_3(1, 10, 1)), ComputeBayerGains({}));
  // No sample is changed, so this is a flat 0.75. The gains act on the distance from black at
  // 0.25: red becomes 0.25 + 0.5 * 0.5 = 0.5 and blue 0.25 + 0.25 * 0.5 = 0.375.
  const Pixels scaled = Repaired(0.75, {}, [](zv_pipe& pipe) {
    AppendStage_BayerGain(pipe, dng_vector_3(0.5, 1, 0.25), 1, GainDirection::kApply, 0.25);
  });
  zv_host host;
  const dng_vector means = GetMeanBayer(host, *scaled.ToImage(PixelType::kUint16), 0);
  // The means come back on the 16-bit scale, hence the factor.
  for (const auto& [color, expected] : {std::pair(0, 0.5), {1, 0.75}, {2, 0.375}})
    EXPECT_NEAR(means[color], expected * 65535, 1);
}

// The gain and the log curve of the mosaic, and the curve's inverse and the gain of the colours, each in one stage.
TEST(BayerRepair, GainAndCurveInOneStageGiveTheLevelsOfTheTwo) {
  const dng_vector gains = dng_vector_3(0.45, 1, 0.7);
  const double black = 0.06;
  const zv_function_log_encode encode(black, LogEncodeOffset(black));
  // The inverse keeps referring to `encode`, which therefore has to outlive it.
  const dng_1d_inverse decode(encode);
  for (const uint32_t planes : {1u, 3u}) {
    // An odd origin puts green first.
    const auto image = test::ImageOf({3, 1, 60, 47}, planes, PixelType::kUint16, test::Noise);
    const auto separate = [&](zv_pipe& pipe) {
      if (planes == 1) {
        AppendStage_BayerGain(pipe, gains, 1, GainDirection::kApply, black);
        AppendStage_1dFunction(pipe, encode, 1);
      } else {
        // The colours take the steps of the mosaic in reverse: first the curve is undone, then the
        // gain.
        AppendStage_1dFunction(pipe, decode, 3);
        AppendStage_BayerGain(pipe, gains, 3, GainDirection::kUndo, black);
      }
    };
    const auto together = [&](zv_pipe& pipe) {
      if (planes == 1) {
        AppendStage_BayerGainThenFunction(pipe, gains, 1, GainDirection::kApply, black, encode);
      } else {
        AppendStage_FunctionThenBayerGain(pipe, decode, gains, 3, GainDirection::kUndo, black);
      }
    };
    for (const BufferType type : {BufferType::k16, BufferType::k32}) {
      const Pixels expected = test::RunStages(*image, separate, {.bufferType = type});
      EXPECT_EQ(test::RunStages(*image, together, {.bufferType = type}), expected) << planes << " planes";
      // Guards against an empty success: if the stages did nothing, both ways would agree as well.
      EXPECT_GT(test::MaxDifference(
                    expected, [&](int32_t row, int32_t col, uint32_t plane) { return test::Noise(row, col, plane); }),
                0.01);
    }
  }
}

TEST(GreenBalance, ClosesTheSplitAsFarAsTheCameraIsKnownToHaveOne) {
  const auto image = test::ImageOf(kBounds, 1, PixelType::kUint16, [](int32_t row, int32_t col, uint32_t) {
    // Only the greens of odd rows are raised, which makes a split of 0.04 between the two greens
    // of a cell.
    return IsGreen({row, col}) && !IsEven(row) ? 0.54 : 0.5;
  });
  const auto remainingSplit = [&](const zv_green_split_params& params) {
    const Pixels result = test::RunStages(
        *image, [&](zv_pipe& pipe) { AppendStage_BayerBalance(pipe, params, dng_vector_3(1, 1, 1), 0); });
    EXPECT_NEAR(result(50, 50), 0.5, 1e-4);
    // Positions (51, 50) and (50, 51) are the two greens, while (50, 50) above belongs to another
    // colour and must keep its 0.5.
    return result(51, 50) - result(50, 51);
  };
  const auto predicted = [](double ratio) {
    return zv_green_split_params(zv_green_split_params::Mode::kRatios, 0.5, 2, dng_vector_3(0, 0, ratio));
  };
  EXPECT_NEAR(remainingSplit({}), 0, 1e-4);
  // A known ratio limits the correction: about 0.0295 of the split stays here. A predicted ratio
  // of 1 means that the camera has no split, so all of the 0.04 is taken for detail, and a
  // predicted 1.05 leaves about 0.019.
  EXPECT_NEAR(remainingSplit(zv_green_split_params(1.05)), 0.04 - 2 * 0.005243, 1e-4);
  EXPECT_NEAR(remainingSplit(predicted(1)), 0.04, 1e-4);
  EXPECT_NEAR(remainingSplit(predicted(1.05)), 0.04 - 4 * 0.005243, 1e-4);

  const auto lookUp = [](std::string_view model, uint32_t iso, double noiseReduction) {
    return GetGreenSplitParams(dng_string(model), iso, noiseReduction, 50);
  };
  // The model's name matches whatever its case. Strong noise reduction, a high ISO or an unlisted
  // camera turns the correction off.
  EXPECT_EQ(lookUp("sony ilce-9", 100, 0), zv_green_split_params(1.22));
  EXPECT_FALSE(lookUp("Sony ILCE-9", 100, 0.6).IsActive());
  EXPECT_TRUE(lookUp("S2", 320, 0).HasModel());
  EXPECT_FALSE(lookUp("S2", 640, 0).IsActive());
  EXPECT_FALSE(lookUp("Canon EOS", 100, 0).IsActive());
  // A large back's prediction holds only with a lens that gives its focal length.
  EXPECT_TRUE(lookUp("Phase One IQ180", 100, 0).HasModel());
  // Without a focal length the same camera falls back to a fixed ratio.
  EXPECT_EQ(GetGreenSplitParams(dng_string("Phase One IQ180"), 100, 0, 0), zv_green_split_params(1.15));
}

TEST(NotchFilter, WeakensStripesAndLeavesAPictureWithoutThem) {
  zv_host host;
  const auto filtered = [&](double amplitude) -> std::optional<Pixels> {
    const auto src = test::ImageOf({0, 0, 9, 100}, 1, PixelType::kUint16, [&](int32_t, int32_t col, uint32_t) {
      // Stripes seven columns wide swing by `amplitude` around level 2000. An amplitude of 0 gives
      // an all-black picture, not a flat 2000.
      return amplitude ? (2000 + amplitude * std::sin(col * 2 * M_PI / 7 + 1)) / 65535 : 0;
    });
    const auto dst = host.Make_dng_image(src->Bounds(), 1, PixelType::kUint16);
    // The result counts only when the filter reports that it wrote one; otherwise `dst` is
    // dropped.
    return NotchFilterA2(host, *src, *dst, 4095) ? std::optional(Pixels(*dst)) : std::nullopt;
  };
  // The output is scaled so that 4095 becomes full white, which puts 2000 at about 0.488. Of the
  // swing of 40 levels, less than 1.5 may remain.
  EXPECT_LT(test::MaxDifference(filtered(40).value(), test::Flat({2000.0 / 4095})), 1.5 / 4095);
  EXPECT_FALSE(filtered(0));
}

}  // namespace
