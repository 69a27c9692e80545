/*
 * Tests the removal of coloured fringes and of moire by rendering small synthetic negatives.
 * MakeLines draws a purple, a green and an orange line on grey; the defringe cases read pixels on
 * those lines to see which colour was removed, protected or shown by a slider's display. Orange
 * serves as the colour that neither amount slider may touch. The moire case renders coloured
 * stripes and compares them with the grey that they should become.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support/masks.h"
#include "support/renders.h"

namespace test {
namespace {

using Color = std::array<float, 3>;

// Row 20 is the middle of the 40 rows, and the lines run down the picture, so one row speaks for a
// whole line. Grey gives 0.
double Colourfulness(const Pixels& pixels, int32_t col) {
  const auto [least, most] = std::minmax({pixels(20, col, 0), pixels(20, col, 1), pixels(20, col, 2)});
  return most - least;
}

constexpr int32_t kPurple = 40, kGreen = 100, kOrange = 160;

/// Three thin lines on grey.
std::unique_ptr<zv_negative> MakeLines() {
  // The lines are three pixels wide and 60 columns apart, which keeps one line's correction away
  // from the next.
  return MakeTestNegative({40, 200}, [](int32_t, int32_t col) {
    if (std::abs(col - kPurple) <= 1) return Color{0.24f, 0.16f, 0.34f};
    if (std::abs(col - kGreen) <= 1) return Color{0.15f, 0.23f, 0.18f};
    return std::abs(col - kOrange) <= 1 ? Color{0.3f, 0.2f, 0.1f} : Color{0.2f, 0.2f, 0.2f};
  });
}

TEST(Defringe, EachSliderRemovesItsOwnColourOnly) {
  const auto negative = MakeLines();
  const Pixels before = Render(*negative, SettingsFor(*negative));
  for (const auto& [id, fringe] :
       {std::pair{Setting::kDefringePurpleAmount, kPurple}, {Setting::kDefringeGreenAmount, kGreen}}) {
    const zv_params params = SettingsFor(*negative, {{id, 8}});
    const Pixels after = Render(*negative, params);
    for (const int32_t col : {kPurple, kGreen, kOrange}) {
      // The ratio is 0 where the colour is gone and 1 where it is untouched.
      EXPECT_NEAR(Colourfulness(after, col) / Colourfulness(before, col), col == fringe ? 0 : 1, 0.1) << col;
    }
    EXPECT_TRUE(RendersAlikeForAnyTiling(*negative, params));
  }
}

TEST(Defringe, ANegativeCorrectionProtects) {
  const auto negative = MakeLines();
  const Pixels before = Render(*negative, SettingsFor(*negative));
  zv_params params = SettingsFor(*negative, {{Setting::kDefringePurpleAmount, 8}});
  // The local -1 has to cancel the global amount of 8 at the purple line, which then keeps its
  // first colour.
  AddCorrection(params, Gradient({0, 0.5}, {0, 0.4}), LocalValue::kDefringe, -1);
  EXPECT_NEAR(Colourfulness(Render(*negative, params), kPurple), Colourfulness(before, kPurple), 0.005);
}

TEST(Defringe, ShowsWhatASliderSelects) {
  const auto negative = MakeLines();
  zv_params params = SettingsFor(*negative);
  params.fView.fVisualized[Setting::kDefringePurpleHueLo] = true;
  const Pixels rest = Render(*negative, params);
  EXPECT_LT(rest(20, kPurple, 2), 0.1);
  EXPECT_GT(rest(20, kGreen, 1), 0.5);
  // The hue range's flag is still set, so this also shows that the amount's display wins over it:
  // the green line turns from its own colour to white.
  params.fView.fVisualized[Setting::kDefringePurpleAmount] = true;
  const Pixels fringes = Render(*negative, params);
  EXPECT_LT(fringes(20, kPurple, 1), 0.6);
  EXPECT_GT(fringes(20, kGreen, 0), 0.99);
}

// A range's display blacks out the lines of its own colour and keeps the others; with both colours' ranges shown, it is
// purple's. The amount's display shows the fringes on white in the colour that is left of them.
TEST(Defringe, ShowsEachColoursOwnSelectionAndPurplesFirst) {
  using enum Setting;
  const auto negative = MakeLines();
  const auto brightest = [](const Pixels& pixels, int32_t col) {
    return std::max({pixels(20, col, 0), pixels(20, col, 1), pixels(20, col, 2)});
  };
  // The settings whose display is on, then the column that must go dark and the one that must
  // stay.
  const std::tuple<std::vector<Setting>, int32_t, int32_t> ranges[] = {
      {{kDefringeGreenHueLo}, kGreen, kPurple},
      {{kDefringeGreenHueHi}, kGreen, kPurple},
      {{kDefringePurpleHueHi, kDefringeGreenHueLo}, kPurple, kGreen}};
  for (const auto& [shown, dark, kept] : ranges) {
    zv_params params = SettingsFor(*negative);
    for (const Setting id : shown) params.fView.fVisualized[id] = true;
    const Pixels rest = Render(*negative, params);
    EXPECT_LT(brightest(rest, dark), 0.1) << shown.size();
    EXPECT_GT(brightest(rest, kept), 0.5) << shown.size();
  }

  const double before = Colourfulness(Render(*negative, SettingsFor(*negative)), kPurple);
  zv_params removing = SettingsFor(*negative, {{kDefringePurpleAmount, 8}});
  removing.fView.fVisualized[kDefringePurpleAmount] = true;
  EXPECT_LT(Colourfulness(Render(*negative, removing), kPurple), 0.1 * before);
}

TEST(Defringe, ShowsTheHuesOfARangeInThePicturesOwnColoursWhateverItRemoves) {
  const auto negative = MakeLines();
  for (const Setting hue : {Setting::kDefringePurpleHueHi, Setting::kDefringeGreenHueLo}) {
    zv_params untouched = SettingsFor(*negative);
    zv_params removing =
        SettingsFor(*negative, {{Setting::kDefringePurpleAmount, 8}, {Setting::kDefringeGreenAmount, 8}});
    // Both negatives show the same range, so an exact match proves that the display is made
    // without regard to the amounts.
    untouched.fView.fVisualized[hue] = removing.fView.fVisualized[hue] = true;
    EXPECT_EQ(MaxDifference(Render(*negative, removing), Render(*negative, untouched)), 0);
  }
}

TEST(Moire, ColouredStripesTurnGreyAndTheirLightnessStays) {
  const auto negative = MakeTestNegative({40, 200}, [](int32_t, int32_t col) {
    // The swing changes every three columns. At level 0.1 the stripes are (0.08, 0.1, 0.125) and
    // (0.125, 0.1, 0.08), equal in green and opposite in tint.
    const float level = col < 100 ? 0.1f : 0.3f, swing = col / 3 % 2 ? 1.25f : 0.8f;
    return Color{level * swing, level, level / swing};
  });
  zv_params params = SettingsFor(*negative);
  // Linear output lets pixels be compared with the scene's levels directly.
  params.fOutputSpace.SetBuiltIn(ColorSpaceCode::kProPhotoLinear);
  AddCorrection(params, Gradient({-2, 0}, {-1, 0}), LocalValue::kMoire, 0.4f);
  const Pixels pixels = Render(*negative, params);
  const auto grey = [](int32_t, int32_t col, uint32_t) { return col < 100 ? 0.1 : 0.3; };
  // Averaging the stripes gives red and blue 1.025 times the level, 0.3075 for 0.3, which the
  // tolerance admits. The area spans the step at column 100, so a blur across it would fail.
  EXPECT_LT(MaxDifference(Pixels({0, 40, 40, 160}, 3, pixels), grey), 0.015);
}

}  // namespace
}  // namespace test
