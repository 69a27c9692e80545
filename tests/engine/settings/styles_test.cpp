// Reading, completing and applying styles, and bringing settings to a picture.

#include "examples.h"
#include "settings/styles/style_file.h"
#include "style_folders.h"
#include "support/raises.h"

namespace {

using enum Setting;

class Styles : public test::StyleFolders {};

// Reads the packet straight from memory. "Unnamed" is the fallback name for a packet that gives
// none.
zv_style Read(const std::string& attributes, const std::string& elements = {}) {
  return ReadStyleFromPacket(test::BytesOf(test::SettingsPacket(attributes, elements)), "Unnamed");
}

// The type is in lower case here and "Look" in the files of other tests; both are accepted.
zv_style ReadLook(const std::string& attributes, const std::string& elements = {}) {
  return Read("zvs:PresetType='look' " + attributes, elements);
}

TEST_F(Styles, ALookKeepsOnlyWhatItCanApply) {
  // Nothing here can act in a look: sharpness is not part of one, a hue needs saturation and a
  // feather needs a vignette. The look is still valid, but with nothing to scale it supports no
  // amount.
  const zv_style sharp = ReadLook("zvs:Sharpness='40' zvs:SplitToningShadowHue='30' zvs:PostCropVignetteFeather='9'");
  EXPECT_EQ(sharp.Name(), "Unnamed");
  EXPECT_FALSE(sharp.Metadata().fSupportsAmount);
  for (const Setting id : kAllSettings) EXPECT_FALSE(sharp.Look().fAdjust.IsSet(id)) << SettingName(id);

  // Converting to grayscale makes Vibrance pointless, so it is dropped. The split toning has
  // saturation and is kept, with the balance that the packet left out filled in as 0.
  const zv_style toned =
      ReadLook("zvs:ConvertToGrayscale='True' zvs:Vibrance='9' zvs:SplitToningShadowSaturation='20'");
  EXPECT_TRUE(toned.IsMonochrome() && toned.Metadata().fSupportsAmount);
  EXPECT_FALSE(toned.Look().fAdjust.IsSet(kVibrance));
  EXPECT_EQ(toned.Look().fAdjust[kSplitToningBalance], 0);
  EXPECT_NE(toned.Fingerprint(), sharp.Fingerprint());

  EXPECT_TRUE(ReadLook("", test::Seq("ToneCurvePV2012", {"0, 30", "255, 255"})).Metadata().fSupportsAmount);
  // Overlong text is cut to 4096 and does not cause a refusal.
  EXPECT_EQ(ReadLook("zvs:Dehaze='1' zvs:Copyright='" + std::string(5000, 'c') + "'").Metadata().fCopyright.Length(),
            4096u);
  // A packet that names no setting at all is an error, unlike the first look above, whose settings
  // were merely dropped.
  EXPECT_RAISES(kErrorNoAdjustParameters, ReadLook("zvs:Name='Empty'"));
}

TEST_F(Styles, APresetSaysNothingOfGroupsThatItSwitchesOff) {
  // With split toning switched off, its balance is dropped and the switch itself becomes
  // unspecified, so the preset leaves the user's split toning alone. The group name "user presets"
  // means no group of its own, and the cluster goes with it.
  const zv_style style = Read(
      "zvs:EnableSplitToning='False' zvs:SplitToningBalance='5' zvs:ConvertToGrayscale='True' "
      "zvs:Group='user presets' zvs:Cluster='Mine'");
  const zv_preset_params& preset = style.Preset();
  EXPECT_FALSE(preset.fAdjust.IsSet(kSplitToningBalance));
  EXPECT_EQ(preset.fAdjust[Switch::kEnableSplitToning], SwitchState::kUnspecified);
  EXPECT_TRUE(preset.fMetadata.fGroup.IsEmpty() && preset.fMetadata.fCluster.IsEmpty());
  EXPECT_EQ(preset.CarriedStyle().Fingerprint(), zv_style({kDefaultProfileName, {}}, true).Fingerprint());
  // A refused preset changes nothing, not even the profile that was missing or the style to toggle back to.
  zv_params params;
  params.fAdjust.fMissingCameraProfile = {"Gone", {}};
  const zv_params before = params;
  // This preset carries a camera profile as its style and can't be applied without a negative.
  // Looks can, as the vignette test below shows.
  EXPECT_RAISES(kErrorProgram, params.ApplyPreset(style, nullptr));
  EXPECT_TRUE(params == before);
  EXPECT_FALSE(params.fAdjust.fToggleStyleDigest.IsValid());
}

TEST_F(Styles, AUsersLookCarriesTheEditToAnotherPicture) {
  const auto raw = test::FlatNegative({.fSceneReferred = true});
  // The white balance set below is relative to the camera's white, so the picture needs one that
  // is known.
  raw->SetCameraWhiteXY({0.42, 0.39});
  zv_params edit = raw->DefaultSettings();
  // The edit mixes a look at half strength with the user's own exposure, curve, white balance and
  // retouching, to see which of them the new look takes along.
  edit.ApplyPreset(ReadLook("zvs:Contrast2012='40'"), raw.get());
  edit.SetLookAmount(0.5);
  edit[kExposure2012] = 75;
  edit.fAdjust.fToneCurve2012.fChannels[0] = {{0, 20}, {255, 235}};
  edit.fAdjust.SetCustomWhiteBalance(WhiteBalanceXYFromTempTint({12, -4}, WhiteBalanceScale::kRelative, {0.42, 0.39}));
  edit.fAdjust.fRetouch.AddArea({{0.5, 0.5}, 0.1, SpotType::kHeal, HealMethod::kGaussian});

  // The name has characters that XML must escape and one outside ASCII, so the round trip through
  // the packet covers both.
  const zv_look_params made = MakeLookFromSettings(edit, *raw, "Mine <&> é");
  const zv_style style = ReadStyleFromPacket(test::BytesOf(WriteLookPacket(made)), "");
  EXPECT_EQ(style.Look(), made);

  const auto other = test::FlatNegative();
  zv_params params = other->DefaultSettings();
  params.ApplyPreset(style, other.get());
  EXPECT_EQ(params.CurrentProfileStyle(other.get()).Name(), "Mine <&> é");
  params.FlattenLook(*other);
  // The contrast is the first look's 40 at an amount of 0.5, so 20, while the exposure arrives
  // unscaled.
  EXPECT_EQ(std::tuple(params[kContrast2012], params[kExposure2012]), std::tuple(20, 75));
  EXPECT_EQ(params.fAdjust.fToneCurve2012, edit.fAdjust.fToneCurve2012);
  // The offset of 12 carries over, not the absolute white, so it holds on a picture with another
  // white point. The conversion there and back costs some precision.
  EXPECT_NEAR(params.fAdjust.WhiteBalanceTempTint()->fTemperature, 12, 1);
  // Retouched spots belong to the content of one picture and are left behind.
  EXPECT_TRUE(params.fAdjust.fRetouch.IsEmpty());
}

TEST_F(Styles, SwitchingTreatmentRemembersTheWayBack) {
  const auto negative = test::FlatNegative();
  zv_params params = negative->DefaultSettings();
  EXPECT_EQ(params.CurrentProfileStyle(negative.get()).Kind(), StyleKind::kDefaultColor);

  const zv_style color = ReadLook("zvs:Contrast2012='40'");
  params.ApplyPreset(color, negative.get());
  params.SetLookAmount(0.6);
  // A style's identity does not depend on its amount: the fingerprint is still that of the look as
  // read, although 0.6 of it is in use.
  EXPECT_EQ(params.CurrentProfileStyle(negative.get()).Fingerprint(), color.Fingerprint());

  // Such a look can't be scaled, and its grey mix lands in the settings themselves, where the last
  // expectation of this step finds it.
  std::string mix = "zvs:ConvertToGrayscale='True' zvs:SupportsAmount='False'";
  for (const Setting id : kGrayMixerSettings) mix += std::string(" zvs:") + SettingName(id) + "='30'";
  params.ApplyPreset(ReadLook(mix), negative.get());
  // Going from colour to monochrome stores the colour style and its amount of 0.6, so that
  // switching back can restore both.
  EXPECT_EQ(params.fAdjust.fToggleStyleDigest, color.Fingerprint());
  EXPECT_EQ(params.fAdjust.fToggleStyleAmount, 0.6);
  EXPECT_EQ(params[kGrayMixerBlue], 30);

  params.ApplyPreset(zv_style::DefaultColor(), negative.get());
  EXPECT_FALSE(params.fLook.IsApplied() || params.IsMonochromeStyle(*negative));
  // The mix came with the monochrome look and has to go with it, or it would turn up in the next
  // conversion.
  EXPECT_EQ(params[kGrayMixerBlue], 0);

  // Applying the default grayscale style also lifts older settings to the process version 2017.
  params.fAdjust.fProcessVersion = zv_process_version::k2012;
  params.ApplyPreset(zv_style::DefaultGrayscale(), negative.get());
  EXPECT_EQ(params.CurrentProfileStyle(negative.get()).Kind(), StyleKind::kDefaultGrayscale);
  EXPECT_EQ(params.fAdjust.fProcessVersion, zv_process_version::k2017);
}

TEST_F(Styles, TheUsersVignetteHoldsOverALooks) {
  // With 0 there is nothing of the user's to protect and the look's -50 may act. With -20 the
  // override is switched on, so the user's value holds. A look without a vignette then clears the
  // switch in both runs.
  for (const int32_t own : {0, -20}) {
    zv_params params;
    params[kPostCropVignetteAmount] = own;
    params.ApplyPreset(ReadLook("zvs:PostCropVignetteAmount='-50'"), nullptr);
    EXPECT_EQ(params.fAdjust.IsOn(Switch::kOverrideLookVignette), own != 0);
    params.ApplyPreset(ReadLook("zvs:Dehaze='5'"), nullptr);
    EXPECT_FALSE(params.fAdjust.IsOn(Switch::kOverrideLookVignette));
  }
}

TEST_F(Styles, AMissingProfileIsRememberedWhileItMatters) {
  const auto negative = test::RawNegativeWith({"Corvane Standard", "Camera Vivid v2"});
  // Each row gives the wanted profile, the one used and the one remembered as missing. A later
  // version stands in for an unversioned name with nothing missed, while the absent v3 falls back
  // to v2 and is remembered. Betas, "embedded" and the default name are not worth remembering.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"Camera Vivid v2", "Camera Vivid v2", ""},
      {"Camera Vivid", "Camera Vivid v2", ""},
      {"Studio", "Corvane Standard", "Studio"},
      {"Studio beta", "Corvane Standard", ""},
      {"embedded", "Corvane Standard", ""},
      {kDefaultProfileName, "Corvane Standard", ""},
      {"Camera Vivid v3", "Camera Vivid v2", "Camera Vivid v3"}};
  for (const auto& [wanted, used, missing] : cases) {
    zv_params params;
    params.fAdjust.fCameraProfile = {wanted, {}};
    params.UpdateCameraProfile(*negative);
    EXPECT_EQ(params.fAdjust.fCameraProfile.fName, used) << wanted;
    EXPECT_EQ(params.fAdjust.fMissingCameraProfile.fName, missing) << wanted;
  }

  zv_params params;
  // The look applies although its profile is absent. The name is kept, so a picture that does have
  // "Studio" gets it on the next update.
  params.ApplyPreset(ReadLook("zvs:CameraProfile='Studio'"), negative.get());
  EXPECT_TRUE(params.fLook.IsApplied());
  params.UpdateCameraProfile(*test::RawNegativeWith({"Corvane Standard", "Studio"}));
  EXPECT_EQ(params.fAdjust.fCameraProfile.fName, "Studio");
  EXPECT_EQ(MakeDefaultStyleForNegative(*negative, false, true).Name(), "Corvane Standard");
}

TEST_F(Styles, SettingsAreBroughtWithinWhatThePictureAllows) {
  const auto negative = test::FlatNegative();
  zv_params params;
  params[kExposure2012] = 800;
  params[kShadows2012] = kUnsetValue;
  // The negative is not scene-referred, so a look that rules out such pictures is removed, while
  // the settings themselves are only brought into range: 800 becomes 500.
  params.fLook = ReadLook("zvs:Dehaze='5' zvs:SupportsOutputReferred='False'").Look();
  params.PrepareForNegative(*negative, true);
  EXPECT_EQ(params[kExposure2012], 500);
  EXPECT_TRUE(params.fAdjust.IsOn(Switch::kAutoTone));
  EXPECT_FALSE(params.fLook.IsApplied());

  // No storage holds a table with this digest and no installed look can supply it, so the look
  // can't be rendered and is dropped.
  params.fLook = ReadLook("zvs:LookTable='0123456789ABCDEF0123456789ABCDEF'").Look();
  params.UpdateCameraProfile(*negative);
  EXPECT_FALSE(params.fLook.IsApplied());
}

TEST_F(Styles, APresetIsKeptUntilTheSettingsLeaveIt) {
  const auto negative = test::FlatNegative();
  zv_params params = negative->DefaultSettings();
  // The preset is put in place directly; SetPresetAmount then writes its values, here 40 * 0.5 =
  // 20.
  params.fPreset = Read("zvs:Contrast2012='40' zvs:SupportsAmount='True'").Preset();
  params.SetPresetAmount(0.5, negative.get());
  params.UpdateCameraProfile(*negative);
  EXPECT_EQ(params[kContrast2012], 20);
  EXPECT_TRUE(params.fPreset.IsApplied() && params.fPreset.fMetadata.fSupportsAmount);

  // One step away from the 20 that the preset would give is enough for it to be forgotten, while
  // the changed setting stays.
  params[kContrast2012] = 21;
  params.UpdateCameraProfile(*negative);
  EXPECT_FALSE(params.fPreset.IsApplied());
}

TEST(ProcessVersionUpgrade, OlderToneSettingsAreConverted) {
  struct Case {
    Setting from;
    int32_t value;
    Setting to;
    int32_t raw, rendered;
  };
  // The last two columns are the results for raw and for rendered pictures. Raw ones count from
  // brightness 50, shadows 5 and contrast 25, which become 0, and rendered ones count from 0, so
  // the same shadows give -10. Fill light spreads over two settings: 25 gives exposure 50 and
  // highlights -12. Positive clarity is halved, 51 to 25, and negative clarity is kept.
  for (const auto& [from, value, to, raw, rendered] : {Case{kBrightness, 50, kExposure2012, 0, 100},
                                                       {kFillLight, 25, kExposure2012, 50, 50},
                                                       {kFillLight, 25, kHighlights2012, -12, -12},
                                                       {kShadows, 5, kBlacks2012, 0, -10},
                                                       {kShadows, 0, kBlacks2012, 25, 0},
                                                       {kContrast, 25, kContrast2012, 0, 25},
                                                       {kClarity, 51, kClarity2012, 25, 25},
                                                       {kClarity, -20, kClarity2012, -20, -20}}) {
    for (const bool sceneReferred : {true, false}) {
      // Starting with everything unset means that the result comes from the one old setting under
      // test.
      zv_adjust_params adjust(DefaultsMode::kUnset);
      adjust[from] = value;
      adjust.UpgradeProcessVersion(sceneReferred);
      EXPECT_EQ(adjust[to], sceneReferred ? raw : rendered) << SettingName(from) << " " << value;
    }
  }

  zv_adjust_params raw;
  raw.fProcessVersion = zv_process_version::k2010;
  EXPECT_FALSE(raw.CanUpgradeSilently(true));
  // The old default curve of a raw picture becomes no curve at all in the newer settings.
  raw.ConvertTo2012Settings(true);
  EXPECT_TRUE(raw.fToneCurve2012.IsNull());
  // Without the old curve the upgrade has to make up the difference, so the new curve is no longer
  // null and its third point lies above 34 + 5 = 39. Local brightness is converted along with it.
  raw.fToneCurve.SetNull();
  raw.fLocalCorrections.SetList(CorrectionKind::kGradient, {true, {{test::Gradient(), LocalValue::kBrightness, 0.5f}}});
  raw.UpgradeProcessVersion(true);
  EXPECT_GT(raw.fToneCurve2012.fChannels[0].Points()[2].fOutput, 34 + 5);
  EXPECT_TRUE(raw.fLocalCorrections.UsesValue(LocalValue::kExposure2012));

  zv_adjust_params rendered(DefaultsMode::kRendered);
  rendered.fProcessVersion = zv_process_version::k2010;
  EXPECT_TRUE(rendered.CanUpgradeSilently(false));
}

}  // namespace
