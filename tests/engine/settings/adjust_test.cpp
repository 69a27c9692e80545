/*
 * Checks the rules of the develop settings: the catalogue of setting ids, process versions,
 * switches, merging, copying by group, and the arithmetic behind hue bands, tone curves and grain.
 * Most tests build parameter objects, change a few values, run one operation and compare the
 * outcome with literal numbers. The edit table drives one loop that sends the same change through
 * equality, digest and merge, so these three are held in step. Several tests separate plain
 * equality from the digest, because a stored value can differ without affecting the result.
 */
#include <gmock/gmock.h>

#include <functional>
#include <set>
#include <string>

#include "examples.h"
#include "settings/adjust/hue_bands.h"
#include "settings/adjust/selection.h"
#include "settings/digests/settings_digest.h"
#include "settings/effects/grain_params.h"

namespace {

using enum Setting;

TEST(SettingCatalog, IsConsistent) {
  std::set<std::string> names;
  for (const Setting id : kAllSettings) {
    // A name used twice would collapse into one set entry, so the size check after the loop
    // catches duplicates.
    names.insert(SettingName(id));
    EXPECT_TRUE(IsSettingInRange(id, SettingDefault(id, DefaultsMode::kRaw))) << SettingName(id);
    EXPECT_TRUE(IsSettingInRange(id, SettingNeutralValue(id))) << SettingName(id);
    // A setting with a switch must belong to a group that also selects that switch. Otherwise
    // copying the group would carry the value without the state that turns it on or off.
    const zv_params_selection group{GroupOfSetting(id)};
    EXPECT_TRUE(!SettingSwitch(id) || group.IsSwitchSelected(*SettingSwitch(id))) << SettingName(id);
  }
  EXPECT_EQ(names.size(), kSettingCount);
  // The number 95 is pinned to its setting, so inserting an entry earlier in the catalogue, which
  // shifts the ids, fails here.
  EXPECT_EQ(SettingFromId(95), kExposure2012);
  EXPECT_STREQ(SettingName(kDehaze), "Dehaze");
  EXPECT_FALSE(SettingFromId(110));
  // An id past either end of the catalogue has no key and the limits of a plain slider.
  for (const int32_t outside : {-1, 110, 4000}) {
    const auto id = static_cast<Setting>(outside);
    EXPECT_EQ(SettingName(id), nullptr) << outside;
    EXPECT_EQ(std::tuple(SettingMinimum(id), SettingMaximum(id), SettingScale(id), SettingNeutralValue(id)),
              std::tuple(-100, 100, 1, 0))
        << outside;
    EXPECT_FALSE(SettingSwitch(id)) << outside;
    EXPECT_TRUE(IsSettingForProcessVersion(zv_process_version::k2012, id)) << outside;
  }
}

TEST(ProcessVersion, CodesBetweenVersionsBelongToTheOlder) {
  using enum zv_process_version;
  // Each row gives a raw code, the version it resolves to and that version's year. 0x06000000 lies
  // between the 2010 and 2012 codes and resolves to 2010, while 0xFFFFFFFF falls back to 2003
  // rather than to the newest version.
  const std::tuple<uint32_t, zv_process_version, uint32_t> cases[] = {
      {0x04000000, k2003, 2003}, {0x05070000, k2010, 2010}, {0x06000000, k2010, 2010},
      {0x06070001, k2012, 2012}, {0x0B000000, k2017, 2017}, {0xFFFFFFFF, k2003, 2003}};
  for (const auto& [code, supported, year] : cases) {
    EXPECT_EQ(ProcessVersionFromInt(code, true), supported);
    EXPECT_EQ(ProcessVersionYear(zv_process_version{code}), year);
    // Years between versions also resolve downwards: 2011 gives the 2010 version and 2013 the 2012
    // one.
    EXPECT_EQ(ProcessVersionFromYear(year + 1), supported);
  }
}

TEST(AdjustParams, SwitchedOffGroupsBecomeNeutral) {
  zv_adjust_params adjust;
  adjust[kSharpness] = 60, adjust[kSharpenRadius] = 20, adjust[kGrainAmount] = 30;
  adjust.fRetouch.AddArea({{0.5, 0.5}, 0.1, SpotType::kHeal, HealMethod::kGaussian});
  for (const Switch id : {Switch::kEnableDetail, Switch::kEnableToneCurve, Switch::kEnableRetouch})
    adjust.SetSwitch(id, false);
  // An unspecified switch counts as on, so the grain amount of 30 has to survive the resolving
  // below.
  adjust[Switch::kEnableEffects] = SwitchState::kUnspecified;

  // Resolving writes the neutral values into the switched-off groups and then turns their switch
  // back on. Neutral is not the same as zero: sharpness becomes 0, but the radius goes from 20 to
  // 10.
  adjust.ResolveSwitches();
  EXPECT_EQ(adjust[kSharpness], 0);
  EXPECT_EQ(adjust[kSharpenRadius], 10);
  EXPECT_EQ(adjust[kGrainAmount], 30);
  EXPECT_TRUE(adjust.fToneCurve.IsNull() && adjust.fRetouch.IsEmpty() && adjust.IsOn(Switch::kEnableDetail));
}

TEST(AdjustParams, AutoToneUnsetsTheValuesOfItsProcessVersion) {
  // For 2012, automatic tone also unsets saturation, except at -100, which is kept. For 2010,
  // saturation stays at -40.
  for (const auto& [version, saturation, expected] : {std::tuple(zv_process_version::k2012, -100, -100),
                                                      {zv_process_version::k2012, -40, kUnsetValue},
                                                      {zv_process_version::k2010, -40, -40}}) {
    zv_adjust_params adjust;
    adjust.fProcessVersion = version;
    adjust[kSaturation] = saturation;
    adjust.SetAutoTone();
    EXPECT_EQ(adjust[kSaturation], expected);
    // Automatic tone unsets the exposure that its own process version uses and leaves the other
    // one set, hence the crossed conditions in these two checks.
    EXPECT_EQ(adjust.IsSet(kExposure), version == zv_process_version::k2012);
    EXPECT_EQ(adjust.IsSet(kExposure2012), version == zv_process_version::k2010);
  }
}

TEST(AdjustParams, ActiveSettingsFollowTheTreatmentAndTheLook) {
  zv_adjust_params adjust;
  zv_look_params look = test::Look();
  // Captures by reference, so each call sees the current state of the picture's settings and of
  // the look. The pair holds whether vibrance and then the grey mixer are active.
  const auto colorAndMixer = [&] {
    return std::pair(adjust.IsSettingActive(kVibrance, &look), adjust.IsSettingActive(kGrayMixerRed, &look));
  };
  EXPECT_EQ(colorAndMixer(), std::pair(true, false));
  look.fAdjust.SetSwitch(Switch::kConvertToGrayscale, true);
  EXPECT_EQ(colorAndMixer(), std::pair(false, true));
  // Once the look brings its own grey mix, the picture's mixer goes inactive too, although the
  // treatment is still monochrome.
  look.fAdjust[kGrayMixerRed] = 10;
  EXPECT_EQ(colorAndMixer(), std::pair(false, false));
  look = test::Look();
  // A saturation scale of 0 makes the look's table remove colour. Vibrance then has nothing to act
  // on, and without the grayscale switch the mixer is inactive as well.
  look.fAdjust.fLookTable = test::LookTable(0, 0);
  EXPECT_EQ(colorAndMixer(), std::pair(false, false));

  look.fAdjust[kPostCropVignetteAmount] = -20;
  EXPECT_FALSE(adjust.IsSettingActive(kPostCropVignetteAmount, &look));
  // The look's vignette takes precedence over the picture's own until this switch gives control
  // back to the picture.
  adjust.SetSwitch(Switch::kOverrideLookVignette, true);
  EXPECT_TRUE(adjust.IsSettingActive(kPostCropVignetteAmount, &look));

  // The camera profile's name alone is enough to make saturation inactive here; no look is passed
  // and the grayscale switch is untouched.
  adjust.fCameraProfile.fName = "camera acros +R";
  EXPECT_FALSE(adjust.IsSettingActive(kSaturation));
}

// One named change to the settings, applied by the test below both to full parameters and to a set
// that starts out unset.
struct Edit {
  const char* fName;
  std::function<void(zv_adjust_params&)> fApply;
  // False marks an edit that equality must notice but that leaves the settings digest as it was.
  bool fDigested = true;
};

// When the settings gain a new kind of member, add a row for it here; without one, leaving it out
// of comparison, digest or merge goes unnoticed by the loop below.
const Edit kEdits[] = {
    {"value", [](auto& a) { a[kDehaze] = 5; }},
    {"switch", [](auto& a) { a.SetSwitch(Switch::kConvertToGrayscale, true); }},
    {"white", [](auto& a) { a.SetCustomTempTint({10, -10}); }},
    {"curve", [](auto& a) { a.fToneCurve2012.SetDefault(); }},
    {"profile", [](auto& a) { a.fCameraProfile.fName = "Portrait"; }},
    {"eye", [](auto& a) { a.fRedEye.AddSpot({}, true); }},
    {"open eye", [](auto& a) { a.fOpenEye.AddEye({true, "left"}); }},
    {"spot", [](auto& a) { a.fRetouch.AddArea({{0.5, 0.5}, 0.1, SpotType::kHeal, HealMethod::kGaussian}); }},
    {"frame", [](auto& a) { a.fFrames.AddFrameParam({.frame_style = FrameStyle::kCircle}); }},
    {"other frame", [](auto& a) { a.fFrames.AddFrameParam({.frame_style = FrameStyle::kLine}); }},
    {"correction",
     [](auto& a) {
       a.fLocalCorrections.SetList(CorrectionKind::kGradient, {true, {{test::Gradient(), LocalValue::kBlur, 1}}});
     }},
    {"lens", [](auto& a) { a[kLensProfileEnable] = 1, a.fLensProfile.SetCustom({{"Lens", "lens.lcp", {}}, 80}); }},
    {"perspective", [](auto& a) { a.fTruline = {}, a.fTruline.fTransforms[kTrulineLevel] = MakeRotationZ(0.1); }},
    {"guide", [](auto& a) { a.fTrulineSegments = {{{0, 0}, {1, 1}}}; }},
    {"blur", [](auto& a) { a.fFullBlur.SetRadiusFraction(0.25); }, false},
    {"table", [](auto& a) { a.fLookTable = test::LookTable(3); }, false},
};

// Takes the digest from a snapshot of the parameters, not from the parameters themselves.
dng_fingerprint DigestOf(const zv_params& params) { return ComputeSettingsFingerprint(zv_params_snapshot(params), {}); }

TEST(Params, EveryKindOfEditIsComparedDigestedAndMerged) {
  const zv_params plain;
  // Starts with the digest of unedited parameters, so an edit has to differ from those as well as
  // from the edits before it.
  std::set digests = {DigestOf(plain)};
  for (const Edit& edit : kEdits) {
    SCOPED_TRACE(edit.fName);
    zv_params edited = plain;
    edit.fApply(edited.fAdjust);
    EXPECT_FALSE(edited == plain);
    EXPECT_TRUE(edited == zv_params(edited));
    // The insertion succeeds only for a digest not seen before. Two rows that digest alike, such
    // as the two frame edits if their style were ignored, would fail here; for rows with fDigested
    // false the digest must already be present.
    EXPECT_EQ(digests.insert(DigestOf(edited)).second, edit.fDigested);

    // The edit is applied to a set in which nothing is specified, then merged into plain settings.
    // The result must equal the directly edited settings, which proves that the merge carries this
    // kind of member and touches nothing else.
    zv_adjust_params partial(DefaultsMode::kUnset), merged = plain.fAdjust;
    edit.fApply(partial);
    merged.MergeFrom(partial);
    EXPECT_TRUE(merged == edited.fAdjust);

    // Invalidating must clear whatever the edit specified. Merging the cleared set afterwards must
    // change nothing, so the earlier merge result still stands.
    partial.SetInvalid();
    EXPECT_TRUE(partial == zv_adjust_params(DefaultsMode::kUnset));
    merged.MergeFrom(partial);
    EXPECT_TRUE(merged == edited.fAdjust);
  }
}

TEST(Params, SettingsThatBlendInAnotherPictureAreOtherSettings) {
  // The blended looks change the render, so the history and the question of unsaved changes must see an edit of them.
  zv_params blended;
  blended.fAdjust.fBlendLooks.fSpecified = true;
  blended.fAdjust.fBlendLooks.Append({.fImage = "Leak.jpg", .fAlpha = 0.5f});
  EXPECT_FALSE(blended == zv_params());
}

TEST(Params, WhatHasNoEffectChangesNeitherDigestNorEquivalence) {
  const zv_params plain;
  zv_params other;
  // These values depend on something the plain parameters leave off: grain size needs grain, the
  // feather needs a vignette, and the grey mixer needs the monochrome treatment.
  for (const Setting id : {kClarity, kGrainSize, kPostCropVignetteFeather, kGrayMixerRed}) other[id] = 70;
  EXPECT_EQ(DigestOf(other), DigestOf(plain));
  EXPECT_TRUE(other.fAdjust.IsEquivalent(plain.fAdjust, {.fStrict = true}));
  // Plain equality compares the stored values, so it still reports a difference where the digest
  // and the strict equivalence do not.
  EXPECT_FALSE(other == plain);

  other.fAdjust.fProcessVersion = zv_process_version::k2012;
  EXPECT_EQ(DigestOf(other), DigestOf(plain));
}

TEST(Params, GrainSeedCountsOnlyWithGrain) {
  zv_params a, b;
  // Each new set of parameters gets its own grain seed. The remaining checks mean nothing if the
  // seeds happen to agree, so the test stops here in that case.
  ASSERT_NE(a.fAdjust.fGrainSeed, b.fAdjust.fGrainSeed);
  EXPECT_TRUE(a == b);
  // With an amount of 10 the seed decides the grain pattern, so two otherwise identical sets now
  // differ in equality and in digest.
  a[kGrainAmount] = b[kGrainAmount] = 10;
  EXPECT_FALSE(a == b);
  EXPECT_NE(DigestOf(a), DigestOf(b));
}

TEST(Params, LooksCountOnlyWhileApplied) {
  zv_params plain, other;
  // At a negative amount the look counts as not applied: its contrast of 20 is ignored in both
  // directions of the comparison and its fingerprint is null.
  other.fLook = test::Look(-0.5);
  other.fLook.fAdjust[kContrast2012] = 20;
  EXPECT_TRUE(plain == other && other == plain);
  EXPECT_TRUE(other.fLook.Fingerprint().IsNull());

  other.SetLookAmount(0.5);
  EXPECT_FALSE(plain == other);
  EXPECT_NE(DigestOf(plain), DigestOf(other));
  dng_md5_printer expected;
  // The look's fingerprint is the MD5 of this text: the amount with two decimals, then names and
  // values run together without separators between entries. Changing the format or the order
  // changes the fingerprint of existing looks. The look's name is not part of it.
  expected.Process("LookAmount 0.50WhiteBalance 0 0Contrast2012 20");
  EXPECT_EQ(other.fLook.Fingerprint(), expected.Result());
}

TEST(AdjustParams, MergingSkipsWhatIsMalformedAndKeepsWhatIsAutomatic) {
  zv_adjust_params target, source(DefaultsMode::kUnset);
  // Out of range, so the merge skips it and the target keeps 0 instead of taking a clamped value.
  source[kExposure2012] = 1200;
  // An automatic mix is expressed by unset mixer values. The merge must pass that on, so the
  // target's red mixer value ends up unset, not left at its former number.
  source.SetAutoGrayscaleMix();
  source.fToneCurve2012.fChannels[zv_tone_curve::kRed] = {{0, 10}, {255, 255}};
  // Two points share the input 64, which makes this channel malformed. Channels are judged one by
  // one: green is dropped while red is still merged.
  source.fToneCurve2012.fChannels[zv_tone_curve::kGreen] = {{64, 0}, {64, 255}};

  target.MergeFrom(source);
  EXPECT_EQ(target[kExposure2012], 0);
  EXPECT_FALSE(target.IsSet(kGrayMixerRed));
  EXPECT_FALSE(target.fToneCurve2012.fChannels[zv_tone_curve::kRed].IsNull());
  EXPECT_TRUE(target.fToneCurve2012.fChannels[zv_tone_curve::kGreen].IsNull());
}

TEST(Selection, CopiesOnlyItsGroupsAndMovesTheCurveBetweenVersions) {
  zv_adjust_params source, destination(DefaultsMode::kRendered);
  source.fProcessVersion = zv_process_version::k2010;
  // The source is of version 2010 and keeps its point curve in fToneCurve. Copying moves it to
  // fToneCurve2012 in the destination and leaves fToneCurve null there. Sharpness belongs to
  // neither selected group and keeps the destination's 0.
  zv_params_selection{SettingGroup::kPointCurve, SettingGroup::kColorNoise}.CopySelected(source, destination);
  EXPECT_EQ(destination.fToneCurve2012.BuiltInIndex(), zv_tone_curve::kMediumContrast);
  EXPECT_TRUE(destination.fToneCurve.IsNull());
  EXPECT_EQ(destination[kColorNoiseReduction], 25);
  EXPECT_EQ(destination[kSharpness], 0);

  zv_params_selection monochrome;
  // Saturation and the calibration switch stay unselected even after selecting everything this
  // way, while grain remains included.
  monochrome.SetAll(true);
  EXPECT_FALSE(monochrome.IsSettingSelected(kSaturation) || monochrome.IsSwitchSelected(Switch::kEnableCalibration));
  EXPECT_TRUE(monochrome.IsSettingSelected(kGrainAmount));
}

TEST(HueBands, CurveInterpolatesAndWraps) {
  // The bands are not evenly spaced around the circle. Red sits at 0 degrees, the next band at 30
  // and the last at 330.
  const std::array<int32_t, kHueBandCount> values = {100, 40, 0, 0, 0, 0, 0, -20};
  std::vector<float> table(362);
  SampleHueCurve(MixerHuePoints(values, 100), table, 2);
  // Hue 15 lies halfway between 1.0 and 0.4, giving 0.7. Hue 345 lies halfway between -0.2 and the
  // red band reached by wrapping, giving 0.4. Index 361 repeats hue 1: 1.0 - 0.6 / 30 = 0.98.
  for (const auto& [hue, value] : {std::pair(0, 1.0f), {15, 0.7f}, {330, -0.2f}, {345, 0.4f}, {361, 0.98f}}) {
    EXPECT_FLOAT_EQ(table[hue], value) << hue;
  }

  zv_adjust_params adjust;
  // Magenta falls midway between the last and the first of the six values: (-0.37 + 1.37) / 2 =
  // 0.5, stored as 50. Red would be 137 and is limited to 100. Limiting has to come after
  // interpolation, or magenta would come out near 32.
  ApplyBandWeights(SixToEightHuePoints({1.37, 0, 0, 0, 0, -0.37}), adjust, kGrayMixerRed, 100);
  EXPECT_EQ(adjust[kGrayMixerRed], 100);
  EXPECT_EQ(adjust[kGrayMixerMagenta], 50);
}

TEST(ToneCurve, AnAmountScalesTheDepartureFromTheIdentity) {
  // The channel is taken by value, so scaling it leaves the caller's curve intact for the next
  // amount.
  const auto outputs = [](zv_tone_curve_channel channel, double amount) {
    channel.ApplyAmount(amount);
    std::vector<int32_t> result;
    for (const auto& point : channel.Points()) result.push_back(point.fOutput);
    return result;
  };
  const zv_tone_curve_channel strong = zv_tone_curve::BuiltIn(zv_tone_curve::kStrongContrast).fChannels[0];
  // Each output moves from its input by the amount times its departure. At input 32 the curve
  // gives 16, so 0.5 yields 32 - 8 = 24 and 2 yields 32 - 32 = 0.
  EXPECT_EQ(outputs(strong, 0.5), (std::vector{0, 24, 57, 128, 197, 255}));
  EXPECT_EQ(outputs(strong, 2), (std::vector{0, 0, 36, 128, 212, 255}));
  EXPECT_EQ(outputs(strong, 1), (std::vector{0, 16, 50, 128, 202, 255}));
  // Half of the middle output's departure is 0.5, and a tie rounds away from zero.
  EXPECT_EQ(outputs({{0, 0}, {1, 2}, {255, 255}}, 0.5), (std::vector{0, 2, 255}));

  // The repeated input 64 makes the curve malformed, and applying an amount must then leave it
  // exactly as it was.
  zv_tone_curve_channel falling{{0, 0}, {64, 80}, {64, 90}, {255, 255}};
  const zv_tone_curve_channel before = falling;
  falling.ApplyAmount(0.5);
  EXPECT_EQ(falling, before);
}

TEST(Grain, GrowsWithItsSizeAndThePicture) {
  zv_adjust_params adjust;
  adjust[kGrainAmount] = 100;
  // The radius is linear in the size: 0.3 + 2.2 * 50 / 100 = 1.4. The strength is not, since
  // 3.6833 at size 50 is more than half of 6.6667, and at size 0 it is zero even with the full
  // amount.
  for (const auto& [size, radius, strength] : {std::tuple(0, 0.3, 0.0), {50, 1.4, 3.6833}, {100, 2.5, 6.6667}}) {
    adjust[kGrainSize] = size;
    const zv_grain_params grain(adjust, {3000, 4000}, GrainKind::kOverlay, {{}, {}, 0.5});
    EXPECT_NEAR(grain.fRadius1, radius, 1e-9);
    // The tabulated strengths are halved to match the factor 0.5 passed as the last constructor
    // argument.
    EXPECT_NEAR(grain.fStrength, strength / 2, 1e-4);
  }
}

}  // namespace
