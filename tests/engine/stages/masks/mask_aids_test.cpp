// Range masks, and the overlay that shows a mask.

#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "foundation/host/engine_host.h"
#include "support/masks.h"
#include "support/renders.h"

namespace test {
namespace {

/// From dark on the left to light on the right; bluish above and reddish below.
std::unique_ptr<zv_negative> MakeRamp() {
  // The level runs from 0.02 at column 0 to 0.617 at column 199. The tint multiplies red and
  // divides blue, so green is the same in both halves, and the largest sample, 0.617 / 0.7 = 0.88,
  // stays below 1.
  return MakeTestNegative({100, 200}, [](int32_t row, int32_t col) {
    const float level = 0.02f + 0.003f * static_cast<float>(col), tint = row < 50 ? 0.7f : 1.4f;
    return std::array{level * tint, level, level / tint};
  });
}

/// The first gradient's mask as a picture.
Pixels ShownMask(const zv_negative& negative, zv_params params) {
  // The parameter is a copy, so the caller's settings keep their own output space and view. The
  // linear space lets samples be compared with mask values directly, without an output curve
  // between them.
  params.fOutputSpace.SetBuiltIn(ColorSpaceCode::kProPhotoLinear);
  params.fView.fOverlay.fMode = OverlayMode::kGrayMask;
  params.fView.fOverlay.fSelection = {CorrectionKind::kGradient, 0};
  return Render(negative, params);
}

zv_range_mask& AddRangeMask(zv_params& params, RangeMaskType type) {
  // Both ends of the gradient lie above the picture, from one to two heights away, so it has its
  // full value on every row. What the mask then shows is the factor of the range mask alone. The
  // returned reference points into params, so a later copy of params does not follow changes made
  // through it.
  zv_range_mask& range =
      AddCorrection(params, Gradient({-2, 0}, {-1, 0}), LocalValue::kExposure2012, -0.25f).fRangeMask;
  range.fType = type;
  return range;
}

/// The ramp without its tint: a black-and-white picture, or a colour one whose planes are equal.
std::unique_ptr<zv_negative> MakeGreyRamp(uint32_t channels) {
  return MakeTestNegative({100, 200},
                          [](int32_t, int32_t col) {
                            const float level = 0.02f + 0.003f * static_cast<float>(col);
                            return std::array{level, level, level};
                          },
                          {.fChannels = channels});
}

struct RangeCase {
  const char* fName;
  std::function<std::unique_ptr<zv_negative>()> fMake;
  bool fColored;
};

/// Planes that are constant alone, such as a and b without colour, narrow the mask as well as on a colour picture.
const std::array kRangePictures = {
    RangeCase{"colour", MakeRamp, true},
    RangeCase{"black and white", [] { return MakeGreyRamp(1); }, false},
    RangeCase{"grey", [] { return MakeGreyRamp(3); }, false},
};

/// A version-2 mask either measures the picture at each render, or reads what the settings store.
enum class Statistics { kPicture, kMeasured, kStored };

/// A fresh negative for each case, so that no statistics carry over from another.
void ForEachRangeCase(RangeMaskType type, const std::function<void(zv_range_mask&)>& narrow,
                      const std::function<void(const zv_negative&, zv_params&, bool colored)>& check) {
  // Three pictures times three ways to get statistics make nine runs of check for one call.
  for (const RangeCase& picture : kRangePictures) {
    for (const Statistics statistics : {Statistics::kPicture, Statistics::kMeasured, Statistics::kStored}) {
      SCOPED_TRACE(testing::Message() << picture.fName << ", statistics " << static_cast<int>(statistics));
      const auto negative = picture.fMake();
      zv_params params = SettingsFor(*negative);
      zv_range_mask& range = AddRangeMask(params, type);
      range.fVersion =
          statistics == Statistics::kPicture ? RangeMaskVersion::kImageStatistics : RangeMaskVersion::kStoredStatistics;
      // The range is narrowed before PrepareForRender, so that the limits are measured for
      // settings that already hold the finished mask.
      narrow(range);
      // Here the limits are written into params ahead of the render. In the kMeasured case the
      // version is the same, but params go to check without that step.
      if (statistics == Statistics::kStored) {
        zv_host host;
        negative->PrepareForRender(host, params);
        EXPECT_TRUE(params.fAdjust.fRangeMaskMapInfo.IsValid());
      }
      check(*negative, params, picture.fColored);
    }
  }
}

TEST(RangeMask, SelectsTheLighterHalf) {
  ForEachRangeCase(
      RangeMaskType::kLuminance,
      [](zv_range_mask& range) {
        // The minimum sits at the middle of the lightness range. Column 50, at level 0.17, must
        // fall below it, and column 150, at level 0.47, above it.
        range.fLumMin = 0.5f;
        range.fLumFeather = 0;
      },
      [](const zv_negative& negative, zv_params& params, bool) {
        zv_params plain = params;
        // Clearing the gradients of the copy takes away the whole correction, not just its range
        // mask, so before is the picture with no darkening at all.
        plain.LocalCorrections().List(CorrectionKind::kGradient).fCorrections.clear();
        const Pixels before = Render(negative, plain);
        const Pixels after = Render(negative, params);
        EXPECT_NEAR(after(20, 50, 1), before(20, 50, 1), 0.002);
        EXPECT_LT(after(20, 150, 1), before(20, 150, 1) - 0.1);
        EXPECT_TRUE(RendersAlikeForAnyTiling(negative, params));

        // Under this process version the range does not narrow the mask: column 50, left out
        // above, now shows the full value 1. The step comes last because it changes the params
        // that the earlier checks use.
        params.fAdjust.fProcessVersion = zv_process_version::k2012;
        EXPECT_EQ(ShownMask(negative, params)(20, 50), 1);
      });
}

TEST(RangeMask, SelectsAColourAtAnyLightness) {
  ForEachRangeCase(
      RangeMaskType::kColor,
      [](zv_range_mask& range) {
        range.fColorAmount = 0;
        zv_range_mask_model& reds = range.fModels.emplace_back(zv_range_mask_model{zv_range_mask_model::Kind::kArea});
        // The variable declared in the loop's head lives through all its rounds, and std::exchange
        // hands out the old value while storing the next. The components thus start at 0, 0.25,
        // 0.5 and so on, and share their other three values: one colour at several lightnesses.
        for (float lightness = 0; zv_range_mask_component & component : reds.fComponents) {
          component = {std::exchange(lightness, lightness + 0.25f), 1, 1, 0.5f};
        }
      },
      [](const zv_negative& negative, zv_params& params, bool colored) {
        const Pixels mask = ShownMask(negative, params);
        // These columns have levels 0.2, 0.38 and 0.56, so a mask that depended on lightness would
        // differ between them. Row 80 is in the reddish half and row 20 in the bluish one.
        for (const int32_t col : {60, 120, 180}) {
          if (colored) {
            EXPECT_GT(mask(80, col), 0.8) << col;
          } else {
            // A picture without colour has no reds. Its constant a and b must give a mask near 0,
            // not one that lets everything through.
            EXPECT_LT(mask(80, col), 0.1) << col;
          }
          EXPECT_LT(mask(20, col), 0.1) << col;
        }
      });
}

TEST(RangeMask, StoredLimitsAreMeasuredOnceAndThenObeyed) {
  zv_host host;
  const auto negative = MakeRamp();
  zv_params params = SettingsFor(*negative);
  AddRangeMask(params, RangeMaskType::kLuminance).fLumMin = 0.5f;
  negative->PrepareForRender(host, params);
  // The reference leads into params, so the edits below reach the next ShownMask. That function
  // does not call PrepareForRender, so it works from the edited limits.
  zv_range_mask_map_info& info = params.fAdjust.fRangeMaskMapInfo;
  ASSERT_TRUE(info.IsValid() && info.HasCurve());
  const Pixels measured = ShownMask(*negative, params);

  // On this ramp the stored curve hardly matters: without it the mask stays within 0.002.
  info.fLightnessCurve.Reset();
  EXPECT_LT(MaxDifference(ShownMask(*negative, params), measured), 0.002);
  // With the top limit halved, a given lightness lies higher between the limits, so the mask at
  // column 100 must grow. Had the limits been measured again, it would have stayed as it was.
  info.fLabMax[0] /= 2;
  EXPECT_GT(ShownMask(*negative, params)(20, 100), measured(20, 100) + 0.1);
}

TEST(RangeMask, StoredLimitsOfAFlatPictureStayUnknownAndTheMaskDoesNotNarrow) {
  zv_host host;
  const auto negative = MakeTestNegative({100, 200}, [](int32_t, int32_t) { return std::array{0.2f, 0.2f, 0.2f}; });
  zv_params params = SettingsFor(*negative);
  zv_range_mask& range = AddRangeMask(params, RangeMaskType::kLuminance);
  // If the flat picture were given some lightness, a minimum of 0.9 without feather would be
  // likely to shut it out. The comparison below therefore notices a range mask that acts.
  range.fLumMin = 0.9f;
  range.fLumFeather = 0;
  zv_params unmasked = params;
  // The gradient and its exposure stay; just the range mask goes back to its defaults. Equal
  // renders then mean that the correction acts in full.
  unmasked.LocalCorrections().List(CorrectionKind::kGradient).fCorrections[0].fRangeMask = {};
  negative->PrepareForRender(host, params);
  EXPECT_FALSE(params.fAdjust.fRangeMaskMapInfo.IsValid());
  EXPECT_EQ(MaxDifference(Render(*negative, params), Render(*negative, unmasked)), 0);
}

TEST(RangeMask, TheReservedTypeHasNoEffect) {
  const auto negative = MakeRamp();
  zv_params params = SettingsFor(*negative);
  AddRangeMask(params, RangeMaskType::kReserved);
  EXPECT_EQ(ShownMask(*negative, params)(20, 50), 1);
}

TEST(MaskOverlay, TheGreyViewIsBlackWhereTheMaskDoesNotReach) {
  const auto negative = MakeRamp();
  zv_params params = SettingsFor(*negative);
  params.fOutputSpace.SetBuiltIn(ColorSpaceCode::kProPhotoLinear);
  // The radius is a share of the longer side: 0.1 × 200 = 20 pixels around row 50, column 50. Row
  // 90, column 190 is far outside.
  AddCorrection(params, Stroke({{0.5, 0.25}}, 0.1f), LocalValue::kExposure2012, 0.5f);
  params.fView.fOverlay = {.fMode = OverlayMode::kGrayMask, .fSelection = {CorrectionKind::kPaint, 0}};
  const Pixels shown = Render(*negative, params);
  EXPECT_GT(shown(50, 50, 1), 0.9);
  EXPECT_EQ(shown(90, 190, 1), 0);
  EXPECT_TRUE(RendersAlikeForAnyTiling(*negative, params));
}

TEST(MaskOverlay, TintsTheMaskInPlaceOfItsEffect) {
  const auto negative = MakeRamp();
  zv_params params = SettingsFor(*negative);
  params.fOutputSpace.SetBuiltIn(ColorSpaceCode::kProPhotoLinear);
  // This has to be rendered before the correction is added, as it stands for the picture without
  // the effect.
  const Pixels plain = Render(*negative, params);
  AddCorrection(params, Stroke({{0.5, 0.25}}, 0.1f), LocalValue::kExposure2012, 0.5f);
  zv_overlay_request& overlay = params.fView.fOverlay;
  overlay.fMode = OverlayMode::kTintedMask;
  overlay.fSelection = {CorrectionKind::kPaint, 0};
  for (const bool invert : {false, true}) {
    overlay.fColor.fInvert = invert;
    const Pixels shown = Render(*negative, params);
    // Column 50 is under the dab and column 180 is not; inverting swaps which of them gets the
    // tint.
    const int32_t tinted = invert ? 180 : 50, untouched = invert ? 50 : 180;
    // The tint covers half: a plain sample of 0.2 becomes 0.5 × 0.2 + 0.5 = 0.6. Starting from
    // plain also shows that the exposure is left out while its mask is on view.
    EXPECT_NEAR(shown(50, tinted), 0.5 * plain(50, tinted) + 0.5, 0.002);
    EXPECT_NEAR(shown(50, untouched), plain(50, untouched), 0.002);
    EXPECT_TRUE(RendersAlikeForAnyTiling(*negative, params));
  }
  // There is one paint correction, so index 1 selects none. No tint is drawn, and the exposure
  // acts again.
  overlay.fSelection.fIndex = 1;
  EXPECT_GT(Render(*negative, params)(50, 50), 2 * plain(50, 50));
}

TEST(MaskOverlay, OutlinesCirclesSolidAndStrokesDashed) {
  const auto negative = MakeTestNegative({100, 200}, [](int32_t, int32_t) { return std::array{0.0f, 0.0f, 0.0f}; });
  zv_params params = SettingsFor(*negative);
  zv_overlay_request& overlay = params.fView.fOverlay;
  overlay.fMode = OverlayMode::kSpotOutline;
  overlay.fSelection.fIndex = 0;
  overlay.fColor = overlay.fSourceColor = {.fGreen = 0, .fOpacity = 1};
  // Counts the bright samples of one plane. The list of spots is emptied on each call, but
  // fShowSource keeps its value from one call to the next.
  const auto countLit = [&](const zv_retouch_area& spot, uint32_t plane) {
    overlay.fSpots.Reset();
    overlay.fSpots.AddArea(spot);
    const Pixels pixels = Render(*negative, params);
    int lit = 0;
    // The samples of a pixel lie side by side, so steps of 3 from the plane's number stay in that
    // plane. The picture is black, so a lit sample belongs to an outline.
    for (size_t i = plane; i < pixels.samples.size(); i += 3) lit += pixels.samples[i] > 0.5f;
    return lit;
  };

  // A circle of radius 20 has about 113 pixels on its edge.
  zv_retouch_area spot({0.5, 0.25}, 0.1, SpotType::kClone, HealMethod::kPoisson);
  // The source circle is centred on column 150 and the spot on column 50. With radius 20 they do
  // not touch, so showing both doubles the count to 226.
  spot.fSource = {0.5, 0.75};
  spot.fSourceState = SpotSourceState::kSetExplicitly;
  EXPECT_NEAR(countLit(spot, 0), 113, 8);
  EXPECT_EQ(countLit(spot, 1), 0);
  overlay.fShowSource = true;
  EXPECT_NEAR(countLit(spot, 0), 226, 16);
  spot.fMasks = {Stroke({{0.5, 0.25}}, 0.1f)};
  // The outline colour has no green, so the solid circles light nothing in plane 1. Dashes do, on
  // about half of the 226 edge pixels, as the source is still shown.
  EXPECT_NEAR(countLit(spot, 1), 113, 40);
}

}  // namespace
}  // namespace test
