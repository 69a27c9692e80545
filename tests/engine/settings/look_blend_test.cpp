/*
 * Checks how a look is folded into a picture's own settings, and how a preset's amount is worked
 * into its values. Most tests set up the settings and the look separately, pass them through
 * Flattened and inspect the settings that come out. Kinds of value blend differently: some add,
 * some replace, some are left alone, and curves, tables and gradients have rules of their own. The
 * parametric curve is also tested by itself, because blended curves are compared against it.
 */
#include "settings/looks/look_blend.h"

#include <gmock/gmock.h>

#include "examples.h"
#include "foundation/color/gamma.h"
#include "foundation/math/spline.h"
#include "settings/adjust/parametric_curve.h"

namespace {

using enum Setting;

// Runs FlattenLook on fresh parameters and returns the settings that absorbed the look. The look
// must no longer be applied afterwards, or its effect would count twice.
zv_adjust_params Flattened(const zv_adjust_params& adjust, const zv_look_params& look,
                           const zv_look_target& picture = {}) {
  zv_params params;
  params.fAdjust = adjust;
  params.fLook = look;
  params.FlattenLook(picture);
  EXPECT_FALSE(params.fLook.IsApplied());
  return params.fAdjust;
}

TEST(LookBlend, ValuesFollowTheirKind) {
  // Contrast adds but is compressed at high values: 40 at amount 2 gives 57, not 80, and 30 with
  // 40 gives 64, not 70. An unset own value counts as 0. Sharpness ignores the look, and tone map
  // strength takes the look's 2 whole despite the amount of 0.5. A look's feather of 50 leaves the
  // picture's 20 alone, while 80 replaces it even at amount 0.1.
  const struct {
    Setting id;
    int32_t own, look;
    double amount;
    int32_t expected;
  } cases[] = {
      {kContrast2012, 0, 40, 0.5, 20},
      {kContrast2012, 0, 40, 1, 40},
      {kContrast2012, 0, 40, 2, 57},
      {kContrast2012, 30, 40, 1, 64},
      {kContrast2012, 30, 0, 2, 30},
      {kContrast2012, kUnsetValue, 40, 1, 40},
      {kExposure2012, 10, 700, 1, 10},
      {kSharpness, 40, 90, 1, 40},
      {kToneMapStrength, 0, 2, 0.5, 2},
      {kPostCropVignetteFeather, 20, 50, 1, 20},
      {kPostCropVignetteFeather, 20, 80, 0.1, 80},
  };
  for (const auto& [id, own, value, amount, expected] : cases) {
    zv_adjust_params adjust;
    zv_look_params look = test::Look(amount);
    adjust[id] = own;
    look.fAdjust[id] = value;
    EXPECT_EQ(Flattened(adjust, look)[id], expected)
        << SettingName(id) << " " << own << " + " << value << " x " << amount;
  }
}

TEST(LookBlend, LeavesAloneWhatTheLookDoesNotChange) {
  zv_adjust_params adjust;
  // With the override on, the look's vignette of -50 is dropped. A look set to as-shot white asks
  // for no change either, so the settings come back equal.
  adjust.SetSwitch(Switch::kOverrideLookVignette, true);
  zv_look_params look = test::Look();
  look.fAdjust[kPostCropVignetteAmount] = -50;
  look.fAdjust.SetWhiteBalanceMode(WhiteBalanceMode::kAsShot);
  EXPECT_TRUE(Flattened(adjust, look) == adjust);
}

TEST(LookBlend, WhiteBalanceMovesFromThePicturesOwnWhite) {
  zv_look_params look = test::Look(0.5);
  look.fAdjust.SetCustomTempTint({40, 0});
  zv_look_target picture;
  picture.fAsShotWhite = TemperatureTintToXY(3200, 0);
  // The look's 40 at amount 0.5 is a shift of 20, measured from the picture's as-shot white rather
  // than from a fixed one.
  EXPECT_EQ(Flattened({}, look, picture).WhiteBalanceTempTint(*picture.fAsShotWhite), (zv_temp_tint{20, 0}));

  // With no as-shot white to start from, the mode stays as shot instead of becoming a custom
  // white.
  picture.fAsShotWhite.reset();
  EXPECT_EQ(Flattened({}, look, picture).fWhiteBalanceMode, WhiteBalanceMode::kAsShot);

  // Half of 41 is rounded away from zero for a picture, and truncated toward it without one.
  look.fAdjust.SetCustomTempTint({41, -41});
  const zv_look_target withoutPicture;
  zv_look_target ofPicture;
  ofPicture.fOfPicture = true;
  EXPECT_EQ(Flattened({}, look, withoutPicture).WhiteBalanceTempTint(), (zv_temp_tint{20, -20}));
  EXPECT_EQ(Flattened({}, look, ofPicture).WhiteBalanceTempTint(), (zv_temp_tint{21, -21}));
}

TEST(LookBlend, ToningColoursAddAsVectors) {
  // Hue is the angle and saturation the length. Equal lengths at 180 and 0 degrees cancel, leaving
  // the default colour.
  EXPECT_EQ(CombineSplitToning({180, 50}, {0, 50}), zv_toning_color());

  zv_adjust_params adjust;
  adjust[kSplitToningShadowSaturation] = 30;
  zv_look_params look = test::Look(0.5);
  look.fAdjust[kSplitToningShadowHue] = 270, look.fAdjust[kSplitToningShadowSaturation] = 80;
  look.fAdjust[kSplitToningBalance] = 70;
  // The look's shadow saturation is halved to 40. A vector of 30 at 0 degrees plus 40 at 270 has
  // length 50 and angle 307. The balance of 40 agrees with a mean weighted by saturation: (30 * 0
  // + 40 * 70) / 70.
  const zv_adjust_params result = Flattened(adjust, look);
  EXPECT_EQ(result[kSplitToningShadowHue], 307);
  EXPECT_EQ(result[kSplitToningShadowSaturation], 50);
  EXPECT_EQ(result[kSplitToningBalance], 40);
}

TEST(LookBlend, CurvesMoveIntoFreePlacesAndAreOtherwiseComposed) {
  zv_look_params look = test::Look(0.5);
  look.fAdjust.fToneCurve2012 = zv_tone_curve::BuiltIn(zv_tone_curve::kStrongContrast);
  look.fAdjust[kParametricDarks] = 60;
  const zv_tone_curve_channel half = {{0, 0}, {32, 24}, {64, 57}, {128, 128}, {192, 197}, {255, 255}};

  // Nothing occupies the curve or the parametric values yet, so the scaled look moves straight in
  // and stays editable: 60 * 0.5 = 30.
  const zv_adjust_params once = Flattened({}, look);
  EXPECT_EQ(once.fToneCurve2012.fChannels[zv_tone_curve::kMaster], half);
  EXPECT_EQ(once[kParametricDarks], 30);

  // Both places are now taken. The parametric value stays 30, and the look's share is composed
  // into the master point curve, while the red channel stays null.
  const zv_adjust_params twice = Flattened(once, look);
  EXPECT_EQ(twice[kParametricDarks], 30);
  EXPECT_TRUE(twice.fToneCurve2012.fChannels[zv_tone_curve::kRed].IsNull());
  dng_spline_solver points, merged;
  half.ToSpline(points);
  twice.fToneCurve2012.ChannelToCurve(merged, zv_tone_curve::kMaster);
  const dng_1d_function& gamma = dng_function_GammaEncode_sRGB::Get();
  const zv_curve_parametric darks({.fDarks = 30});
  for (double x = 0; x <= 1; x += 0.05) {
    // The parametric curve works on linear values, so x is decoded, lifted and encoded again
    // before it passes twice through the point curve, once for each flattening.
    const double lifted = gamma.Evaluate(darks.Evaluate(gamma.EvaluateInverse(x)));
    EXPECT_NEAR(merged.Evaluate(x), points.Evaluate(points.Evaluate(lifted)), 0.005);
  }
}

TEST(ParametricCurve, RisesFromBlackToWhiteAndEachRegionBrightensItsOwnTones) {
  // With the four region amounts at 0 the curve is the identity, even though the remaining three
  // fields are out of order.
  EXPECT_TRUE(Is1DNearIdentity(zv_curve_parametric({0, 0, 0, 0, 70, 20, 30}), 1e-12, 100));
  using Values = zv_parametric_values;
  for (const auto& [region, x] : {std::pair(&Values::fShadows, 0.02),
                                  {&Values::fDarks, 0.1},
                                  {&Values::fLights, 0.4},
                                  {&Values::fHighlights, 0.7}}) {
    for (const double amount : {-100, -60, -20, 50, 100}) {
      Values values;
      values.*region = amount;
      const zv_curve_parametric curve(values);
      // The product is positive when the curve moves in the direction of the amount's sign, so one
      // check covers brightening and darkening.
      EXPECT_GT((curve.Evaluate(x) - x) * amount, 0);
      EXPECT_NEAR(curve.Evaluate(1) - curve.Evaluate(0), 1, 1e-12);
      for (int i = 0; i < 200; ++i) ASSERT_LE(curve.Evaluate(i / 200.0), curve.Evaluate((i + 1) / 200.0));
    }
  }
}

TEST(LookBlend, TablesTakeTheAmountWithinTheirLimits) {
  // The amount is rounded to two decimals, 0.333 to 0.33, and limited to the table's maximum, 2 to
  // 1.5.
  for (const auto& [amount, expected] : {std::pair(0.333, 0.33), {2, 1.5}}) {
    zv_look_params look = test::Look(amount);
    look.fAdjust.fLookTable = test::LookTable(5, 1, 1.5);
    EXPECT_EQ(Flattened({}, look).fLookTable.Amount(), expected);
  }
}

TEST(LookBlend, GradientsAreRelativeToTheCropAsItIsShown) {
  zv_look_params look = test::Look(0.5);
  // Its value is 0, so this correction has no effect and must not appear in the result.
  zv_local_correction idle(test::Gradient(), LocalValue::kTint, 0);
  look.fAdjust.fLocalCorrections.SetList(CorrectionKind::kGradient,
                                         {true, {idle, {test::Gradient({0, 0}, {1, 0}), LocalValue::kTint, 1}}});
  look.fAdjust.fLocalCorrections.SetList(CorrectionKind::kPaint,
                                         {true, {{test::Stroke({{0, 0}}), LocalValue::kTint, 1}}});
  zv_look_target picture;
  picture.fFrame = {{0.25, 0.125, 0.75, 0.5}, dng_orientation::kRotate90CW};

  const zv_local_corrections result = Flattened({}, look, picture).fLocalCorrections;
  // Painted strokes are neither moved into the crop nor scaled by the look's amount; the list is
  // carried over as it is.
  EXPECT_EQ(result.List(CorrectionKind::kPaint), look.fAdjust.fLocalCorrections.List(CorrectionKind::kPaint));
  // Turned clockwise, the left edge that is shown is the crop's bottom edge.
  zv_local_correction expected(test::Gradient({0.75, 0.125}, {0.75, 0.5}), LocalValue::kTint, 1);
  // The look's amount goes into the correction's own amount, and the tint value of 1 is left
  // untouched.
  expected.fAmount = 0.5;
  EXPECT_EQ(result.List(CorrectionKind::kGradient).fCorrections, std::vector{expected});
}

TEST(Preset, BakesItsAmountIn) {
  zv_preset_params preset;
  preset.fAmount = 1.5;
  preset.fLook = test::Look(1.5);
  preset.fAdjust[kContrast2012] = 21, preset.fAdjust[kExposure2012] = 400, preset.fAdjust[kGrainSize] = 40;
  // Scaling rounds and limits: 21 * 1.5 = 31.5 becomes 32, and 400 * 1.5 = 600 stops at 500
  // without the extended range. Grain size is not scaled, and unset values stay unset. The nested
  // look reaches 1.5 * 1.5 = 2.25 and is held at 2. The preset's amount returns to 1, so applying
  // it again scales nothing further.
  preset.ApplyAmount(/*extendedExposure=*/false);
  EXPECT_EQ(preset.fAdjust[kContrast2012], 32);
  EXPECT_EQ(preset.fAdjust[kExposure2012], 500);
  EXPECT_EQ(preset.fAdjust[kGrainSize], 40);
  EXPECT_FALSE(preset.fAdjust.IsSet(kVibrance));
  EXPECT_EQ(preset.fLook.fAmount, 2);
  EXPECT_EQ(preset.fAmount, 1);
}

}  // namespace
