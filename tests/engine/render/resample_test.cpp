/*
 * Checks resizing, rotation, zoom and box averaging against closed formulas and against
 * ImageMagick. Stage tests hand a function that appends stages to a runner, which applies it to a
 * generated image in 16-bit or float samples; Resized instead fills an image made by the host.
 * Other checks ask for the same pixels whatever the tiling, and for dirty areas that match what
 * each stage reads.
 */
#include <gmock/gmock.h>

#include <cmath>

#include "foundation/core/scalar.h"
#include "foundation/host/engine_host.h"
#include "render/resample/affine.h"
#include "render/resample/box_reduce.h"
#include "render/resample/kernels.h"
#include "render/resample/resize.h"
#include "render/resample/zoom.h"
#include "support/raises.h"
#include "support/stages.h"
#include "support/temporary_folder.h"

namespace {

using namespace test;
using enum BufferType;

/// Turns clockwise about a point.
dng_matrix Rotation(double degrees, dng_point_real64 centre) {
  const double c = std::cos(DegreesToRadians(degrees));
  const double s = std::sin(DegreesToRadians(degrees));
  // Vectors are (v, h) with v pointing down, so at 90 degrees about the origin the point (0, 1)
  // goes to (1, 0), from the right to below. The last column brings the centre back to itself.
  return dng_matrix_3by3(c, s, centre.v - c * centre.v - s * centre.h, -s, c, centre.h + s * centre.v - c * centre.h, 0,
                         0, 1);
}

Pixels Resized(const dng_image& source, dng_point size, PixelType type, BoxReduction box) {
  zv_host host;
  const auto result = host.Make_dng_image(dng_rect(size), source.Planes(), type);
  ResampleImage(host, source, *result, box);
  return Pixels(*result);
}

TEST(ResampleKernels, HaveTheirKnownValues) {
  const auto sharp = MakeBicubicKernelForScale(0.5);
  EXPECT_DOUBLE_EQ(sharp.Evaluate(-0.5), 0.5625);
  EXPECT_DOUBLE_EQ(sharp.Evaluate(1.5), -0.0625);
  // At a distance of 1 a cubic of the B, C family is worth B / 6, so a strong enlargement uses B =
  // 0.5, which is softer than Catmull-Rom with its B = 0.
  EXPECT_DOUBLE_EQ(MakeBicubicKernelForScale(20).Evaluate(1), 0.5 / 6);
  // Four lobes: sinc(0.5) * sinc(0.5 / 4) = 0.63662 * 0.974495.
  EXPECT_NEAR(dng_resample_lanczos::Get().Evaluate(0.5), 0.620383, 1e-6);
}

TEST(Resample, ResizesAndRotatesAsImageMagickDoes) {
  const TemporaryFolder folder;
  const Pixels scene({0, 0, 300, 400}, 3, SmoothScene);
  WritePicture(folder / "scene.ppm", scene);
  const auto source = scene.ToImage(PixelType::kUint16);

  for (const dng_point size : {dng_point(171, 233), dng_point(37, 41), dng_point(450, 300)}) {
    // ImageMagick takes the width first, and the exclamation mark makes it ignore the aspect
    // ratio.
    const std::string geometry = std::to_string(size.h) + "x" + std::to_string(size.v) + "!";
    const Pixels judged = ReadPicture(folder / "scene.ppm", {"-filter", "Catrom", "-resize", geometry});
    EXPECT_GT(PSNR(Resized(*source, size, PixelType::kFloat, BoxReduction::kNever), judged), 55) << geometry;
    EXPECT_GT(PSNR(Resized(*source, size, PixelType::kUint16, BoxReduction::kAllowed), judged), 50) << geometry;
  }

  const Pixels judged = ReadPicture(folder / "scene.ppm", {"-distort", "SRT", "10"});
  const auto rotate = [&](zv_pipe& pipe) { AppendStage_Affine(pipe, Rotation(10, {150, 200}), scene.area, 3); };
  for (const BufferType type : {k16, k32}) {
    // The area keeps 50 pixels from each edge, so that edge handling plays no part: its corner,
    // 100 and 150 from the centre, turns to at most about 125 and 165, within the picture's 150
    // and 200.
    EXPECT_GT(PSNR(RunStages(*source, rotate, {type, scene.area.Padded(-50)}), judged), 60);
  }
}

TEST(Resample, KeepsAConstantAtAnyScale) {
  const auto source = ImageOf({5, 9, 205, 309}, 1, PixelType::kUint16, Flat({0.6}));
  for (const dng_point size : {dng_point(1, 1), dng_point(1, 700), dng_point(199, 301), dng_point(13, 2)}) {
    for (const BoxReduction box : {BoxReduction::kNever, BoxReduction::kAllowed}) {
      // 0.6 is exactly 39321 / 65535, so an error here would come from weights that do not sum to
      // 1.
      EXPECT_LT(MaxDifference(Resized(*source, size, PixelType::kUint16, box), Flat({0.6})), 1e-6);
    }
  }
}

TEST(Resample, ServesTheEnginesHost) {
  zv_host host;
  const auto source = ImageOf({0, 0, 90, 90}, 1, PixelType::kUint16, Noise);
  const auto result = host.Make_dng_image({0, 0, 20, 20}, 1, PixelType::kUint16);
  host.ResampleImage(*source, *result);
  EXPECT_EQ(Pixels(*result), Resized(*source, {20, 20}, PixelType::kUint16, BoxReduction::kNever));
}

TEST(Resample, DoesNotDependOnThreadsOrTiles) {
  const auto source = ImageOf({0, 0, 300, 320}, 2, PixelType::kUint16, Noise);
  const dng_matrix matrices[] = {dng_matrix_3by3(0.37, 1.9, 1), Rotation(-3, {100, 100}),
                                 dng_matrix_3by3(0.6, 0.6, 1) * Rotation(44, {150, 160})};
  for (const dng_matrix& matrix : matrices) {
    const auto append = [&](zv_pipe& pipe) { AppendStage_Affine(pipe, matrix, source->Bounds(), 2); };
    for (const BufferType type : {k16, k32}) {
      EXPECT_TRUE(SameForAnyTiling(*source, append, {type, dng_rect(-40, -40, 330, 350)}));
    }
  }
}

TEST(Resample, OnlyShiftsByWholePixelsAndRefusesDegenerateTransforms) {
  const dng_matrix_3by3 shift(1, 0, 3, 0, 1, -2, 0, 0, 1);
  EXPECT_FALSE(NeedsAffineResampling(shift));
  EXPECT_TRUE(NeedsAffineResampling(dng_matrix_3by3(1, 0, 2.25, 0, 1, 5, 0, 0, 1)));
  EXPECT_TRUE(NeedsAffineResampling(dng_matrix_3by3(1.0001, 1, 1)));

  const auto source = ImageOf({0, 0, 9, 9}, 1, PixelType::kFloat, Noise);
  const auto append = [&](zv_pipe& pipe) { AppendStage_Affine(pipe, shift, source->Bounds(), 1); };
  // The matrix takes source to result, so the pixel read is at row 5 - 3 = 2 and column 5 + 2 = 7.
  EXPECT_EQ(RunStages(*source, append)(5, 5), Pixels(*source)(2, 7));

  zv_pipe pipe("Test");
  EXPECT_RAISES(kErrorMatrixMath, AppendResampleStages(pipe, {9, 9}, {0, 4}, 1));
  EXPECT_RAISES(kErrorMatrixMath, AppendStage_Affine(pipe, dng_matrix_3by3(NAN, 1, 1), source->Bounds(), 1));
  EXPECT_RAISES(kErrorProgram, AppendStage_Affine(pipe, dng_matrix_3by3(-1, 1, 1), source->Bounds(), 1));
}

TEST(Resample, ZoomCopiesAndBoxAverages) {
  const auto source = ImageOf({0, 0, 60, 60}, 2, PixelType::kUint16, Noise);
  const auto zoom = [](zv_pipe& pipe) { AppendStage_Zoom(pipe, {2, 3}, {0, 0, 50, 50}, 2); };
  const auto nearest = [](int row, int col, uint32_t plane) {
    // The zoom is given bounds of 50 by 50 within an image of 60 by 60, so results past row 99 or
    // column 149 repeat index 49 and never show the samples beyond.
    return Noise(std::clamp(row / 2, 0, 49), std::clamp(col / 3, 0, 49), plane);
  };
  const RunOptions beyond{k16, dng_rect(-5, -5, 130, 170)};
  EXPECT_LT(MaxDifference(RunStages(*source, zoom, beyond), nearest), 1e-6);
  EXPECT_TRUE(SameForAnyTiling(*source, zoom, beyond));

  const auto box = [](zv_pipe& pipe) { AppendStage_BoxReduce(pipe, {2, 3}, 2); };
  const auto mean = [](int row, int col, uint32_t plane) {
    double sum = 0;
    for (int i = 0; i < 6; ++i) sum += Noise(2 * row + i / 3, 3 * col + i % 3, plane);
    return sum / 6;
  };
  for (const BufferType type : {k16, k32}) {
    // Half a 16-bit level is the most that rounding can add; 0.51 leaves a little for the
    // arithmetic.
    EXPECT_LT(MaxDifference(RunStages(*source, box, {type, dng_rect(1, 2, 30, 20)}), mean), 0.51 / 65535);
  }
}

TEST(Resample, DirtyAreasCoverEveryPixelThatReadsTheChange) {
  const dng_rect bounds(0, 0, 100, 100);
  const dng_rect change(43, 43, 47, 47);
  const Appender appenders[] = {
      [](zv_pipe& pipe) { AppendStage_BoxReduce(pipe, {2, 2}, 1); },
      [&](zv_pipe& pipe) { AppendStage_Zoom(pipe, {1, 2.5}, bounds, 1); },
      [&](zv_pipe& pipe) { pipe.AppendStage(MakeSkewStages(bounds, {0, 0, 250, 50}, 1, Rotation(5, {})).fVertical); },
      [&](zv_pipe& pipe) {
        pipe.AppendStage(MakeSkewStages(bounds, {0, 0, 250, 50}, 1, Rotation(5, {})).fHorizontal);
      }};
  for (const Appender& append : appenders) {
    zv_pipe pipe("Test");
    append(pipe);
    dng_rect readers;
    for (const dng_rect& pixel : dng_tile_iterator(dng_point(1, 1), {0, 0, 200, 200})) {
      // The true answer is found by brute force: each of the 200 by 200 result pixels is asked
      // what it reads. For the box of 2 by 2, source rows 43 to 46 are read by result rows 21 to
      // 23.
      if ((pipe.LastStage()->SrcArea(pixel) & change).NotEmpty()) readers = readers | pixel;
    }
    std::vector areas{change};
    pipe.LastStage()->AddDirtyAreas(areas, {});
    // The forward mapping must be tight as well as complete: an area too small would leave stale
    // pixels, and one too large fails here too.
    EXPECT_THAT(areas, testing::ElementsAre(readers));
  }
}

}  // namespace
