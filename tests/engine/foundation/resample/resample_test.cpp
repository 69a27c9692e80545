/*
 * Tests the weight tables of the resampler, then whole images. The scene is a formula over the
 * unit square, so it can be evaluated at any size: it is painted at one size, resampled by several
 * threads, and compared with the formula at the new size. Integer weights are checked for an exact
 * sum, since an error there would change the brightness of flat areas.
 */
#include "foundation/resample/resample.h"

#include <gmock/gmock.h>

#include <cmath>
#include <numeric>

#include "foundation/host/engine_host.h"
#include "foundation/image/simple_image.h"
#include "foundation/resample/weights.h"
#include "support/raises.h"

namespace {

TEST(ResampleWeights, EveryIntegerSetSumsToOne) {
  dng_resample_weights weights;
  for (const double scale : {0.013, 0.37, 4.0}) {
    weights.Initialize(scale, dng_resample_bicubic::Get());
    for (int32_t phase = 0; phase < kResamplePhases; ++phase) {
      const auto set = weights.Weights16().At(phase);
      ASSERT_EQ(std::accumulate(set.begin(), set.end(), 0), kResampleWeightOne);
    }
  }
  // Uses the set left by the last scale, 4.0, where enlarging needs just four weights. They are
  // symmetric because the point lies midway between two samples, and sum to 2 * (9728 - 1536) =
  // 16384.
  const auto halfWay = weights.Weights16().At(64);
  EXPECT_THAT(std::vector(halfWay.begin(), halfWay.end()), testing::ElementsAre(-1536, 9728, 9728, -1536));
}

TEST(ResampleWeights, SquareSetsAreProductsOfTheAxes) {
  dng_resample_weights line;
  dng_resample_weights_2d square;
  line.Initialize(1, dng_resample_bicubic::Get());
  square.Initialize(dng_resample_bicubic::Get());
  for (int i = 0; i < 16; ++i) {
    // The square table has a quarter as many phases per axis, hence the factor 4. Its sixteen
    // weights run row by row, so i / 4 picks the vertical weight and i % 4 the horizontal one.
    EXPECT_NEAR(square.Weights32(5, 22)[i], line.Weights32().At(4 * 5)[i / 4] * line.Weights32().At(4 * 22)[i % 4],
                1e-6);
  }
  EXPECT_EQ(std::accumulate(square.Weights16(5, 22), square.Weights16(5, 22) + 16, 0), kResampleWeightOne);
}

/// A smooth picture over the unit square, level at its edges.
float Scene(const dng_rect& bounds, int32_t row, int32_t col, uint32_t plane) {
  // Adding 0.5 takes the value at the centre of the pixel, which keeps scenes of different sizes
  // aligned.
  const double v = (row - bounds.t + 0.5) / bounds.H(), h = (col - bounds.l + 0.5) / bounds.W();
  // Values stay between 0.05 and 0.75, so no pixel type clips them.
  return 0.4 + 0.2 * std::cos(M_PI * v) + (plane == 0 ? 0.1 : -0.15) * std::cos(2 * M_PI * h);
}

template <class Visitor>
void ForEachSample(dng_simple_image& image, Visitor visit) {
  const dng_rect& bounds = image.Bounds();
  for (int32_t row = bounds.t; row < bounds.b; ++row) {
    for (int32_t col = bounds.l; col < bounds.r; ++col) {
      for (uint32_t plane = 0; plane < 2; ++plane) {
        // The sample is passed by reference, so the same walk can paint an image or measure it.
        // The image must hold floats in two planes.
        visit(*image.Buffer().Pixel<float>(row, col, plane), Scene(bounds, row, col, plane));
      }
    }
  }
}

TEST(Resample, ThreadsReproduceASmoothSceneAtAnySizeAndDepth) {
  using enum PixelType;
  // Bounds away from zero would reveal code that takes the origin for granted. At 150 x 600, the
  // larger target enlarges the height while it shrinks the width.
  const dng_rect srcBounds(-7, 11, 143, 611);
  dng_simple_image scene(srcBounds, 2, kFloat);
  ForEachSample(scene, [](float& sample, float expected) { sample = expected; });

  zv_host host;
  host.SetThreadCount(3);
  const std::pair<PixelType, PixelType> depths[] = {
      {kUint16, kUint16}, {kFloat, kFloat}, {kUint8, kUint8}, {kUint8, kInt16}};
  for (const dng_rect& dstBounds : {dng_rect(0, 0, 37, 53), dng_rect(5, -9, 275, 391)}) {
    for (const auto& [srcType, dstType] : depths) {
      dng_simple_image src(srcBounds, 2, srcType), dst(dstBounds, 2, dstType), result(dstBounds, 2, kFloat);
      src.CopyArea(scene, srcBounds, 0, 2);
      // The qualified name calls the base class's version even if zv_host overrides it.
      host.dng_host::ResampleImage(src, dst);
      result.CopyArea(dst, dstBounds, 0, 2);

      float worst = 0;
      ForEachSample(result,
                    [&](float sample, float expected) { worst = std::max(worst, std::abs(sample - expected)); });
      // An 8-bit source is already rounded to steps of 1/255 before it is resampled, so it is
      // allowed a wider error.
      EXPECT_LT(worst, srcType == kUint8 ? 1.6 / 255 : 6e-4) << dstBounds.W() << " wide, type " << int(dstType);
    }
  }
  EXPECT_RAISES(kErrorProgram, ResampleImageByTask(host, scene, scene, {}, srcBounds, dng_resample_bicubic::Get()));
}

}  // namespace
