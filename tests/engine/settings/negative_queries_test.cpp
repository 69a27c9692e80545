/*
 * Checks how develop settings depend on the negative they are applied to: whether a grayscale
 * conversion takes place, which profile enters the settings digest, and how a look is placed. The
 * fixture pairs default settings with one small negative. Tests add profiles to the negative, name
 * one in the settings and compare what the engine derives from the two.
 */
#include <gtest/gtest.h>

#include "examples.h"
#include "foundation/host/host.h"
#include "negative/negative.h"
#include "negative/profiles/camera_profile.h"
#include "settings/digests/settings_digest.h"
#include "settings/looks/look_blend.h"

namespace {

class SettingsOfANegative : public testing::Test {
 protected:
  SettingsOfANegative() {
    fNegative->SetColorChannels(3);
    fNegative->SetDefaultCropSize(600, 400);
  }

  void AddProfile(const char* name, bool stubbed = false) {
    auto profile = std::make_unique<dng_camera_profile>();
    profile->SetName(name);
    profile->SetColorMatrix1(dng_matrix::Identity(3));
    profile->SetWasStubbed(stubbed);
    fNegative->AddProfile(std::move(profile));
  }

  dng_fingerprint Digest() const { return ComputeSettingsFingerprint(zv_params_snapshot(fParams), {fNegative.get()}); }

  // fNegative is made from fHost, so fHost has to be declared first.
  dng_host fHost;
  std::unique_ptr<dng_negative> fNegative = dng_negative::Make(fHost);
  zv_params fParams;
};

TEST_F(SettingsOfANegative, GrayscaleConversionNeedsColourToConvert) {
  AddProfile("Camera Monotone");
  // Both profiles get the same identity matrix, so the name alone tells the monochrome one from
  // the one with colour.
  EXPECT_FALSE(NegativeHasColorProfile(*fNegative));
  AddProfile("Portrait");
  EXPECT_TRUE(NegativeHasColorProfile(*fNegative));

  fParams.fAdjust.SetSwitch(Switch::kConvertToGrayscale, true);
  fParams.fAdjust.fCameraProfile.fName = "Camera Monotone";
  EXPECT_FALSE(fParams.IsGrayscaleConversion(*fNegative));
  fParams.fAdjust.fCameraProfile.fName = "Portrait";
  EXPECT_TRUE(fParams.IsGrayscaleConversion(*fNegative));

  fParams.fLook = test::Look();
  fParams.fLook.fAdjust.SetSwitch(Switch::kConvertToGrayscale, true);
  for (const Setting id : kGrayMixerSettings) fParams.fLook.fAdjust[id] = 10;
  // Only fSupportsAmount changes between this expectation and the next, so this look converts the
  // picture only once it no longer supports an amount.
  EXPECT_FALSE(fParams.IsGrayscaleConversion(*fNegative));
  fParams.fLook.fMetadata.fSupportsAmount = false;
  EXPECT_TRUE(fParams.IsGrayscaleConversion(*fNegative));
}

TEST_F(SettingsOfANegative, DigestCoversTheProfileThatIsFound) {
  AddProfile("Standard");
  AddProfile("Portrait");
  const dng_fingerprint standard = Digest();
  fParams.fAdjust.fCameraProfile.fName = "Not installed";
  // A name that no profile has leaves the digest as it was, so the digest follows the profile
  // found, not the name asked for.
  EXPECT_EQ(Digest(), standard);
  fParams.fAdjust.fCameraProfile.fName = "Portrait";
  EXPECT_NE(Digest(), standard);
}

TEST_F(SettingsOfANegative, ALookIsPlacedByTheUsersOrientationSkipsTheWhiteOfAStubAndRoundsTheWhiteItMoves) {
  AddProfile("Standard", /*stubbed=*/true);
  fParams.fView.fOrientation = dng_orientation::kRotate180;
  const zv_look_target picture = LookTargetFor(*fNegative, fParams);
  EXPECT_EQ(picture.fFrame.fOrientation, dng_orientation::kRotate180);
  // 600 / 400 is 1.5, and a half turn does not swap the sides.
  EXPECT_EQ(picture.fFrame.fAspect, 1.5);
  EXPECT_FALSE(picture.fAsShotWhite);

  // A look that warms by 15 at half its strength warms a picture by 7.5 rounded, not truncated.
  fNegative->ClearProfiles();
  AddProfile("Standard");
  fParams.fLook = test::Look(0.5);
  fParams.fLook.fAdjust.SetCustomTempTint({15, 0});
  fParams.FlattenLook(LookTargetFor(*fNegative, fParams));
  EXPECT_EQ(fParams.fAdjust.WhiteBalanceTempTint(), (zv_temp_tint{8, 0}));
}

}  // namespace
