/*
 * Checks the kernels that paint, blend, select and heal masks, using closed formulas evaluated for
 * each pixel or short results worked by hand. Most tests start from random or flat samples, call a
 * kernel through its global table, and also verify that pixels outside the ellipse or mask keep
 * their values. The combined ellipse gain kernels are instead held to the result of two separate
 * passes. That test installs each kernel level in turn and restores the full set at its end,
 * because the tables are shared.
 */
#include "engine/kernels/expect.h"
#include "kernels/kernel_setup.h"
#include "kernels/mask/ellipse.h"
#include "kernels/mask/heal.h"
#include "kernels/mask/paint.h"
#include "kernels/mask/range.h"
#include "kernels/tone/vignette.h"
#include "support/kernel_levels.h"

namespace test {
namespace {

using std::pow;

TEST(PaintKernels, DabsFollowTheirProfilesInsideTheEllipse) {
  constexpr AreaSize kSize{14, 37};
  // Radii come first, then the first pixel's offset from the centre, which puts the centre at
  // (6.5, 27). The ellipse reaches column 41.5, so the right edge of the area cuts it.
  constexpr EllipseFrame kFrame{5, 14.5f, -6.5f, -27};
  auto old = Random<float>(1, 1, kSize), mask = old;
  const auto holds = [&](auto profile) {
    const auto result = Holds(
        mask,
        [&](int y, int x) {
          const double squared = pow((y - 6.5) / 5, 2) + pow((x - 27) / 14.5, 2);
          return squared < 1 ? std::lerp<double>(old(y, x), 0.9, 0.5 * profile(squared)) : old(y, x);
        },
        1e-5);
    // Kernels paint in place, so the mask is reset here for the next one.
    mask = old;
    return result;
  };
  gPaintKernels.RadialFeatherMask32(mask, kSize, {0.9f, 0.5f}, kFrame, 0);
  EXPECT_TRUE(holds([](double r2) { return (pow(1 - r2, 6) + r2 / 2) * pow(1 - r2, 3); }));
  gPaintKernels.RadialPowerMask32(mask, kSize, {0.9f, 0.5f}, kFrame, 2.5f, 1.5f);
  EXPECT_TRUE(holds([](double r2) { return pow(1 - pow(r2, 2.5), 1.5); }));

  auto colors = Samples<float>(kSize, 1, 0.5f);
  // The null third plane must be skipped, and its 9s with it. The other two each lie 0.5 from
  // their reference, giving 1 - 0.25 = 0.75, cubed for each plane and so to the sixth power
  // together.
  const PlaneSet<const float, 3> twoPlanes{{&colors(0, 0), &colors(0, 0), nullptr}, colors[0].fRowStep};
  gPaintKernels.RangeBrushMask32(mask, kSize, {0.9f, 0.5f}, kFrame, 1, {twoPlanes, {0, 1, 9}, {1, 1, 9}});
  EXPECT_TRUE(holds([](double r2) { return pow(1 - pow(r2, 9), 2) * pow(0.75, 6); }));
}

TEST(PaintKernels, BlendsMoveOnlyWhereTheyMay) {
  const float coverage[] = {1, 0.5f};
  // Each call gets a fresh mask. Coverage 1 reaches the target and 0.5 goes halfway, so 0.75
  // towards 0.5 gives 0.625; the raising and lowering forms keep a value that would move the wrong
  // way.
  const auto blended = [&](auto kernel, auto paint) {
    std::array mask{0.25f, 0.75f};
    kernel({coverage}, {mask.data()}, {1, 2}, paint);
    return mask;
  };
  using testing::ElementsAre;
  EXPECT_THAT(blended(gPaintKernels.MaskBlendToward32, MaskPaint{0.5f, 1}), ElementsAre(0.5, 0.625));
  EXPECT_THAT(blended(gPaintKernels.MaskRaiseToward32, MaskPaint{0.5f, 1}), ElementsAre(0.5, 0.75));
  EXPECT_THAT(blended(gPaintKernels.MaskLowerToward32, MaskPaint{0.5f, 1}), ElementsAre(0.25, 0.625));
  EXPECT_THAT(blended(gPaintKernels.MaskAddBlend32, 1.0f), ElementsAre(1, 0.875));
  EXPECT_THAT(blended(gPaintKernels.MaskAddBlend32, -1.0f), ElementsAre(-1, -0.125));

  std::array<float, 6> ramp;
  // The ramp starts at -0.5 and grows by 0.5 per column and 1 per row, so 0.5 occurs at the end of
  // the first row and the start of the second. Values below 0 and above 1 are held.
  gPaintKernels.SmoothRampFill32({ramp.data(), 3}, {2, 3}, {-0.5, 0.5, 1});
  EXPECT_THAT(ramp, ElementsAre(0, 0, 0.4375, 0.4375, 1, 1));
  // A ramp that is not a number is full, on a row wide enough for the vector loop.
  ForEachKernelLevel([&](bool useVector) {
    Samples<float> undefined({1, 40});
    gPaintKernels.SmoothRampFill32(undefined, undefined.Size(), {kNaN, 0, 0});
    EXPECT_TRUE(IsFlat(undefined, {1})) << useVector;
  });
}

TEST(RangeMaskKernels, MatchColorsAndLightness) {
  const RangeMaskSample tube{
      {0.2f, 0.3f, 0.4f, 0.5f, 0.6f}, {0, 0.1f, 0.3f, 0.3f, 0.3f}, {}, {0.1f, 0.1f, 0.2f, 0.2f, 0.2f}, 10, 10};
  // A negative radius keeps the spare samples from matching, so only the tube decides the result.
  const RangeMaskSample spare{.fRadius = {-9, -9, -9, -9, -9}, .fScale = 1};
  const zv_range_mask_kernel_params params{{spare, spare, tube, spare, spare}, 0.2f, 0.6f, 10, 5};
  const auto masks = [&](Color c) {
    std::array result{0.5f, 0.5f};
    // Source and destination are the same mask, which starts at 0.5, so a full match leaves 0.5
    // and a half match 0.25.
    gRangeMaskKernels.ColorRangeMask32({&result[0]}, {&result[0]}, {{&c[0], &c[1], &c[2]}}, {1, 1}, params);
    gRangeMaskKernels.LuminanceRangeMask32({&result[1]}, {&result[1]}, {&c[0]}, {1, 1}, params);
    return result;
  };
  const auto near = [](float color, float lightness) {
    return testing::Pointwise(testing::FloatNear(1e-5f), {color, lightness});
  };
  // At lightness 0.35, midway between nodes, the tube has centre 0.2 and radius 0.15, so this
  // colour lies right on its edge and still matches in full.
  EXPECT_THAT(masks({0.35f, 0.2f, 0.15f}), near(0.5f, 0.5f));
  EXPECT_THAT(masks({0.35f, 0.2f, 0.25f}), near(0.25f, 0.5f));
  // Lightness 0.25 is 0.05 above the lower end 0.2, and the slope of 10 makes that a half match.
  EXPECT_THAT(masks({0.25f, 0.05f, 0.3f}), near(0, 0.25f));
  EXPECT_THAT(masks({0.9f, 0.3f, 0}), near(0.25f, 0));
}

TEST(RangeMaskKernels, SpreadBecomesSharpness) {
  auto colors = Flat<float, 3>({0.75f, 0.5f, 0.5f});
  Color sharpness{7, 7, 7};
  gRangeMaskKernels.ColorSpreadInEllipse32(colors, kPatch, {3, 9, -3, -9}, {0.75f, 0.5f, 0.5f}, sharpness);
  // With no spread in any plane the sharpness is not written, so the 7s stay.
  EXPECT_THAT(sharpness, testing::Each(7));
  // The corner's squared distance is 1 + 1 = 2, outside the ellipse, so this 9 must not count.
  colors(0, 0, 1) = 9;
  gRangeMaskKernels.ColorSpreadInEllipse32(colors, kPatch, {3, 9, -3, -9}, {0.25f, 0.5f, 0.5f}, sharpness);
  // A spread of 0.5 gives nearly 1 / 0.5, while a plane without spread gets 32 once another plane
  // has some.
  EXPECT_THAT(sharpness, testing::ElementsAre(testing::FloatNear(1.996f, 1e-3f), 32, 32));
}

TEST(EllipseKernels, FollowTheQuadraticForm) {
  // The last two values are added to the coordinates: with the origin {10, -10}, row 3 and column
  // 18 become the centre. The middle coefficient belongs to the product of x and y.
  constexpr QuadraticForm kForm{0.0625f, 0.015625f, 0.0078125f, -13, -8};
  const auto form = [](int row, int col) {
    const double y = row - 3, x = col - 18;
    return std::min(y * y / 16 + x * y / 64 + x * x / 128, 1.0);
  };
  Samples<uint8_t> inside(kPatch);
  gEllipseKernels.EllipseMask8(inside, {10, -10}, kPatch, kForm);
  EXPECT_TRUE(Holds(inside, [&](int y, int x) { return form(y, x) < 1 ? 255 : 0; }));

  Samples<uint16_t> falloff(kPatch);
  // The table counts 32768 as one, so 1 - q / 2 falls from 32768 at the centre to 16384 at the
  // edge and stays there outside.
  gEllipseKernels.EllipseFalloff16(falloff, {10, -10}, kPatch, kForm, TableOf([](double q) { return 1 - q / 2; }));
  EXPECT_TRUE(Holds(falloff, [&](int y, int x) { return 32768 - 16384 * form(y, x); }));

  auto src = Random<float>(2), old = Random<float>(2, 2), dst = old;
  gEllipseKernels.EllipseClone32(src, dst, {10, -10}, kPatch, 2, kForm, 0.8f, 1);
  EXPECT_TRUE(Holds(
      dst[1], kPatch,
      [&](int y, int x) {
        // Outside the ellipse the form is capped at 1, which makes the weight 0 and keeps the old
        // sample.
        return std::lerp<double>(old(y, x, 1), src(y, x, 1), 0.8 * pow(1 - pow(form(y, x), std::sqrt(2)), 2));
      },
      1e-6));
}

TEST(EllipseKernels, BrightenWithTheGainsOfTheirFalloff) {
  // Rows longer than a run, and gains from 0.3 to 1.8, beyond which a distance from white comes past black.
  constexpr AreaSize kRows{3, 600};
  constexpr QuadraticForm kForm{0.0001f, 0, 0.0000125f, -10, -290};
  const auto table = TableOf([](double q) { return 0.3 + 1.5 * q; });
  for (int32_t level = 0; level <= int32_t(ProcessorKernelLevel()); ++level) {
    SCOPED_TRACE(level);
    SetupKernelSuite(level > 0, level);
    Samples<uint16_t> gain(kRows);
    // The reference takes two passes: this one writes the gains, and the next applies them. A gain
    // of 1.8 is stored as about 58982, which still fits 16 bits.
    gEllipseKernels.EllipseFalloff16(gain, {10, -10}, kRows, kForm, table);
    auto image = Random<int16_t>(3, 1, kRows), expected = image;
    gVignetteKernels.ApplyInverseGain16(expected, gain, kRows, 15);
    // Kept because the next call overwrites image, and the level variants below need the original.
    auto source = image;
    gEllipseKernels.EllipseInverseGain16(image, {10, -10}, kRows, kForm, table, 15);
    EXPECT_TRUE(SameImage(image, expected));
    // From levels of either form into either form, and in place, as a copy and the pass in place give them.
    for (const auto& [srcFlip, dstFlip] : {std::pair<uint16_t, uint16_t>{0x8000, 0x8000}, {0, 0x8000}, {0x8000, 0}}) {
      const auto flipped = [](auto& from, uint16_t flip) {
        Samples<uint16_t> levels(kRows, 3);
        for (size_t k = 0; k < 3; ++k) {
          // A flip of 0x8000 cancels the constant and keeps the signed bits; 0 gives unsigned
          // levels, so that -32768 becomes 0 and 0 becomes 32768.
          levels.Set([&](int y, int x) { return uint16_t(uint16_t(from(y, x, k)) ^ 0x8000 ^ flip); }, k);
        }
        return levels;
      };
      Samples<uint16_t> levels = flipped(source, srcFlip), inPlace = levels, result(kRows, 3);
      gEllipseKernels.EllipseInverseGainLevels16({levels, result, srcFlip, dstFlip}, {10, -10}, kRows, kForm, table,
                                                 15);
      gEllipseKernels.EllipseInverseGainLevels16({inPlace, inPlace, srcFlip, dstFlip}, {10, -10}, kRows, kForm, table,
                                                 15);
      Samples<uint16_t> wanted = flipped(expected, dstFlip);
      EXPECT_TRUE(HoldsPixels(result, [&](int y, int x) { return wanted.Pixel(y, x); })) << srcFlip << " " << dstFlip;
      EXPECT_TRUE(HoldsPixels(inPlace, [&](int y, int x) { return wanted.Pixel(y, x); })) << srcFlip << " " << dstFlip;
    }
  }
  SetupKernelSuite(true);
}

TEST(HealKernels, RelaxOnlyUnderTheMask) {
  // The biharmonic of x^4 + 3 x^2 y^2 is 48, and the mean of the diagonals of x^2 + y^2 is 2 more.
  Samples<float> src({6, 9}), dst({6, 9});
  auto mask = Samples<uint8_t>({6, 9}).Randomize(0, 2);
  src.Set([](int y, int x) { return pow(x, 4) + 3 * x * x * y * y; });
  gHealKernels.BiharmonicStepMasked32(src, dst, mask, src.Size());
  // The step subtracts 1/32 of the biharmonic, 48 / 32 = 1.5, and has to copy the pixels outside
  // the mask, since dst held no source values before.
  EXPECT_TRUE(Holds(dst, [&](int y, int x) { return src(y, x) - (mask(y, x) ? 1.5 : 0); }));
  // Now every pixel takes the step and the copy puts the source back under the mask, so the
  // expected condition is reversed.
  gHealKernels.BiharmonicStep32(src, dst, src.Size());
  gHealKernels.MaskedCopy32(src, dst, mask, src.Size());
  EXPECT_TRUE(Holds(dst, [&](int y, int x) { return src(y, x) - (mask(y, x) ? 0 : 1.5); }));
  src.Set([](int y, int x) { return x * x + y * y; });
  gHealKernels.DiagonalMeanMasked32(src, dst, mask, src.Size());
  EXPECT_TRUE(Holds(dst, [&](int y, int x) { return src(y, x) + (mask(y, x) ? 2 : 0); }));
}

TEST(HealKernels, RatioIsLimited) {
  const float target[] = {0.75f, 0.03125f, 1}, reference[] = {0.5f, 0, 0.25f};
  std::array plane{0.25f, 0.5f, 0.5f};
  gHealKernels.RatioTransfer32({target}, {reference}, {plane.data()}, {1, 3});
  // The first ratio is 1.5 and gives 0.375. A zero reference must still give a finite result, and
  // a ratio of 4 would take the last sample to 2, but it stops at 1.
  EXPECT_THAT(plane, testing::ElementsAre(0.375, 0.75, 1));
}

}  // namespace
}  // namespace test
