/*
 * Checks the stage that converts from an ICC profile to a colour space, using the built-in colour
 * space stage as the reference where both can do the work. It also covers sources given without a
 * profile, a profile that does not fit its colour model, and how long finished transforms are
 * kept.
 */
#include "render/stages/icc_conversion.h"

#include "color/services.h"
#include "foundation/color/output_space.h"
#include "render/stages/color_space.h"
#include "render/stages/icc_transforms.h"
#include "support/raises.h"
#include "support/stages.h"

namespace test {
namespace {

using enum zv_color_model;

const dng_rect kArea(0, 0, 40, 300);

TEST(ICCConversion, AgreesWithTheBuiltInSpacesAndKeepsTheExtraPlane) {
  const std::pair<const dng_color_space*, const dng_color_space*> pairs[] = {
      {&dng_space_sRGB::Get(), &dng_space_ProPhoto_Linear::Get()},
      {&dng_space_GrayGamma18::Get(), &dng_space_DisplayP3::Get()},
      {&dng_space_DisplayP3::Get(), &dng_space_Gray_Linear::Get()}};
  for (const auto& [src, dst] : pairs) {
    const zv_color_model model = src->IsMonochrome() ? kGray : kRGB;
    const uint32_t channels = ChannelsOfModel(model);
    const Pixels expected =
        RunStages(*ImageOf(kArea, channels, PixelType::kFloat, SmoothScene),
                  [&, src = src, dst = dst](zv_pipe& pipe) { AppendStage_ConvertColorSpace(pipe, *src, *dst); });
    // The extra plane follows the colour planes, so its index changes with their number. From grey
    // to RGB, source plane 1 becomes result plane 3; from RGB to grey, source plane 3 becomes
    // result plane 1.
    const auto withExtra = [&](int32_t row, int32_t col, uint32_t plane) {
      return plane < expected.planes ? expected(row, col, plane) : SmoothScene(row, col, channels);
    };
    const auto convert = [&, src = src, dst = dst](zv_pipe& pipe) {
      AppendProfileToSpaceStage(pipe, model, src->ICCProfile(), *dst, {.fExtraPlane = true});
    };
    const auto image = ImageOf(kArea, channels + 1, PixelType::kUint16, SmoothScene);
    for (const BufferType type : {BufferType::k16, BufferType::k32}) {
      EXPECT_LT(MaxDifference(RunStages(*image, convert, {type}), withExtra), 1e-3);
    }
    EXPECT_TRUE(SameForAnyTiling(*image, convert));
  }
}

TEST(ICCConversion, TakesLabAndCMYKInFloatPipesToo) {
  const auto toSRGB = [](zv_color_model model, bool inverted) {
    return [=](zv_pipe& pipe) {
      AppendProfileToSpaceStage(pipe, model, {}, dng_space_sRGB::Get(), {.fSrcInverted = inverted});
    };
  };
  // A lightness of 0.5 is L* 50, a luminance of about 0.184, which the sRGB curve encodes as
  // 0.4663.
  EXPECT_NEAR(RunOnColor({0.5, 0.5, 0.5}, toSRGB(kLab, false))[1], 0.4663, 1e-3);
  EXPECT_NEAR(RunOnColor({0, 0, 0, 0}, toSRGB(kCMYK, false))[1], 1, 1e-3);
  // Inverted samples count 1 as no ink, so this is paper white, like the zeros above.
  EXPECT_NEAR(RunOnColor({1, 1, 1, 1}, toSRGB(kCMYK, true))[1], 1, 1e-3);

  zv_pipe pipe("Test");
  toSRGB(kLab, false)(pipe);
  EXPECT_NEAR(MapColorThroughStage(*pipe.LastStage(), dng_vector_3(0.5, 0.5, 0.5))[1], 0.4663, 1e-3);
  EXPECT_RAISES(kErrorBadFormat,
                AppendProfileToSpaceStage(pipe, kGray, dng_space_sRGB::Get().ICCProfile(), dng_space_sRGB::Get()));
  // Only the Lab stage is there: the append that failed left the pipe as it was.
  EXPECT_EQ(pipe.StageCount(), 1u);
}

TEST(ICCConversion, KeepsTheTenLatestTransforms) {
  const zv_profile_side sRGB = SideOfSpace(zv_output_color_space());
  const auto make = [&](double gamma) {
    zv_output_color_space space;
    SetOutputICCProfile(space, MakeGrayICCProfile(gamma));
    // The caller gets only a weak pointer, so a transform lives on just as long as the cache keeps
    // it. The first and nine more fill the ten places, and the eleventh pushes the first out.
    return std::weak_ptr(FindOrMakeTransform(sRGB, SideOfSpace(space), {}));
  };
  const auto oldest = make(1.05);
  for (int i = 1; i < 10; ++i) make(1.05 + 0.1 * i);
  EXPECT_FALSE(oldest.expired());
  make(3);
  EXPECT_TRUE(oldest.expired());
}

}  // namespace
}  // namespace test
