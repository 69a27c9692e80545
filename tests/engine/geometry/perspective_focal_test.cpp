/*
 * Checks which focal length sets the strength of the perspective sliders' tilt, and that a change
 * of it takes effect on a negative already in use. The length is never read directly: a render,
 * crop or warp is compared with that of a reference whose 35 mm figure is recorded outright or of
 * a fresh negative. Profile lengths come from one installed profile, which the settings name by
 * its identity, so it must be installed before they are built. The last test repeats the checks on
 * a camera's file where samples are available.
 */
#include <gtest/gtest.h>

#include <optional>

#include "geometry/valid_area/crop_fitting.h"
#include "geometry/warp/warp_transform.h"
#include "lens_profiles.h"
#include "metadata/records/exif.h"
#include "render/cache/result_cache.h"
#include "support/files.h"
#include "support/renders.h"

namespace {

using enum Setting;

constexpr dng_point kSize(48, 72);

struct Shot {
  // 0 stands for no figure recorded.
  uint32_t fFocalLength35mm = 0;
  std::optional<dng_urational> fFocalLength;
  /// 4 pixels a millimetre make a sensor of 18 by 12 mm, whose crop factor is 2.
  bool fFocalPlaneResolution = false;
};

std::unique_ptr<zv_negative> NegativeOf(const Shot& shot) {
  auto negative = test::MakeTestNegative(kSize,
                                         [](int32_t row, int32_t col) {
                                           // Squares of 6 pixels give edges throughout the
                                           // picture, so that a slightly different tilt changes
                                           // many pixels by a large amount.
                                           const float value = (row / 6 + col / 6) % 2 == 0 ? 0.8f : 0.2f;
                                           return std::array{value, 0.5f, 1 - value};
                                         },
                                         {.fSceneReferred = true});
  negative->SetModelName("Vendor One");
  dng_exif& exif = negative->ExifRecord();
  exif.fMake = "Vendor";
  exif.fModel = "Vendor One";
  exif.fFocalLengthIn35mmFilm = shot.fFocalLength35mm;
  if (shot.fFocalLength) exif.fFocalLength = *shot.fFocalLength;
  if (shot.fFocalPlaneResolution) {
    exif.fFocalPlaneXResolution = exif.fFocalPlaneYResolution = {4, 1};
    exif.fFocalPlaneResolutionUnit = 4;  // Millimetres.
  }
  return negative;
}

/// Calibrated on pictures of 3000 by 2000 pixels at focal lengths of 1 and 2 times their width: on a 36 by 24 mm
/// frame, 36 and 72 mm, so 54 mm on average.
zv_lens_profile_id InstallTypicalProfile() {
  // The average is taken over the nodes' relative lengths, (1 + 2) / 2 = 1.5 widths of 36 mm, and
  // not over 24 and 70, which would give 47.
  zv_lens_profile profile =
      test::MakeLensProfile({test::DistortionNode(24, -0.05, 0, 1.0), test::DistortionNode(70, -0.05, 0, 2.0)});
  zv_lens_profile_info info = profile.Info();
  info.fImageWidth = 3000;
  info.fImageLength = 2000;
  profile.SetInfo(info);
  test::InstallLensProfile(profile, "typical.lcp");
  return profile.Identity();
}

// kDisabled still names the profile in the settings but switches its correction off, which must
// count as having no profile.
enum class Profile { kNone, kEnabled, kDisabled };

// Without a profile the settings stay as SettingsFor made them, apart from the two sliders. The
// tilt is strong so that different focal lengths give clearly different pictures.
zv_params PerspectiveSettings(const zv_negative& negative, const zv_lens_profile_id* profile = nullptr,
                              bool enabled = true) {
  zv_params params = test::SettingsFor(negative, {{kPerspectiveVertical, 60}, {kPerspectiveHorizontal, -20}});
  if (profile) {
    // Only the focal length comes from the profile: it corrects nothing.
    params[kLensProfileEnable] = enabled ? 1 : 0;
    params.fAdjust.fLensProfile.SetCustom({*profile, 0, 0, 0});
  }
  return params;
}

// The cases fix the order of the sources: the 35 mm figure, then the recorded length times the
// crop factor, then an enabled profile, then 35 mm. A recorded length without a crop factor is
// passed over, since it can't be converted. The result is held between 10 and 1000 mm.
TEST(PerspectiveWarp, TiltsAsTheFocalLengthOfTheShotOrOfItsLensProfileSays) {
  const zv_lens_profile_id typical = InstallTypicalProfile();
  const dng_urational recorded = {36, 1};
  struct Case {
    const char* fName;
    Shot fShot;
    Profile fProfile;
    uint32_t fAsIfRecorded;
    uint32_t fUnlike = 35;  ///< A length whose render must differ.
  };
  using enum Profile;
  // With a crop factor of 2, 36 mm counts as 72 and 3 mm as 6, which is raised to 10. The latter
  // is told apart from 12, a near neighbour, because a short length changes the tilt quickly.
  const Case cases[] = {
      {"over the crop factor", {.fFocalLength = recorded, .fFocalPlaneResolution = true}, kNone, 72},
      {"over the crop factor, before the profile",
       {.fFocalLength = recorded, .fFocalPlaneResolution = true},
       kEnabled,
       72},
      {"over the crop factor, no shorter than the shortest",
       {.fFocalLength = dng_urational{3, 1}, .fFocalPlaneResolution = true},
       kNone,
       10,
       12},
      {"the 35 mm figure first",
       {.fFocalLength35mm = 100, .fFocalLength = recorded, .fFocalPlaneResolution = true},
       kEnabled,
       100},
      {"from the profile", {}, kEnabled, 54},
      {"from the profile without a crop factor", {.fFocalLength = recorded}, kEnabled, 54},
      {"from the profile without a recorded length", {.fFocalPlaneResolution = true}, kEnabled, 54},
      {"assumed", {.fFocalLength = recorded}, kNone, 35},
      {"assumed while the profile corrects nothing", {.fFocalLength = recorded}, kDisabled, 35},
      {"no longer than the longest", {.fFocalLength35mm = 2000}, kNone, 1000, 500},
  };
  // The reference carries its length as a 35 mm figure and uses no profile, so it relies only on
  // the source that comes first.
  const auto recordedAs = [](uint32_t focalLength35mm) {
    const auto reference = NegativeOf({.fFocalLength35mm = focalLength35mm});
    return test::Render(*reference, PerspectiveSettings(*reference));
  };
  for (const Case& c : cases) {
    const auto negative = NegativeOf(c.fShot);
    const test::Pixels rendered = test::Render(
        *negative, PerspectiveSettings(*negative, c.fProfile != kNone ? &typical : nullptr, c.fProfile == kEnabled));
    EXPECT_LT(MaxDifference(rendered, recordedAs(c.fAsIfRecorded)), 1e-3) << c.fName;
    // Where 35 mm is itself the expected length there is no difference to ask for.
    if (c.fAsIfRecorded != c.fUnlike) {
      EXPECT_GT(MaxDifference(rendered, recordedAs(c.fUnlike)), 0.1) << c.fName;
    }
  }
}

TEST(PerspectiveWarp, RendersEachFocalLengthOfOneNegativeAsAFreshNegativeDoes) {
  const zv_lens_profile_id typical = InstallTypicalProfile();
  // 35 mm without the profile, 54 mm with it; each length again after the other. The fresh negatives are made after
  // all of these renders, since a negative that goes takes the renders that the process keeps with it.
  const auto negative = NegativeOf({});
  // Going back and forth shows a result kept for one length and wrongly used for the other, in
  // either direction: the second render would then look like the first.
  const std::array lengths = {false, true, false, true};
  std::vector<test::Pixels> rendered;
  for (const bool profiled : lengths) {
    rendered.push_back(test::Render(*negative, PerspectiveSettings(*negative, profiled ? &typical : nullptr)));
  }
  for (size_t i = 0; i < lengths.size(); ++i) {
    const auto fresh = NegativeOf({});
    const test::Pixels expected = test::Render(*fresh, PerspectiveSettings(*fresh, lengths[i] ? &typical : nullptr));
    EXPECT_LT(MaxDifference(rendered[i], expected), 1e-3) << i;
  }
}

TEST(PerspectiveWarp, KeepsACropOnThePictureAsTheFocalLengthTiltsIt) {
  const zv_lens_profile_id typical = InstallTypicalProfile();
  // Starts from a crop of the whole picture and lets the fitting pull it in to what the tilted
  // picture covers, so the edges that come back depend on the focal length.
  const auto constrained = [&](const zv_negative& negative, const zv_lens_profile_id* profile) {
    zv_params params = PerspectiveSettings(negative, profile);
    zv_crop_params crop = {.fTop = 0, .fLeft = 0, .fBottom = 1, .fRight = 1, .fConstrainToWarp = true};
    ConstrainCropToImage(crop, negative, params);
    return crop;
  };
  const auto negative = NegativeOf({});
  // The third round repeats the first, to show that the profile's 54 mm leaves nothing behind on
  // the negative. A fresh negative supplies the expected crop each time.
  for (const bool profiled : {false, true, false}) {
    const zv_lens_profile_id* profile = profiled ? &typical : nullptr;
    const zv_crop_params crop = constrained(*negative, profile), expected = constrained(*NegativeOf({}), profile);
    EXPECT_NEAR(crop.fTop, expected.fTop, 1e-9) << profiled;
    EXPECT_NEAR(crop.fLeft, expected.fLeft, 1e-9) << profiled;
    EXPECT_NEAR(crop.fBottom, expected.fBottom, 1e-9) << profiled;
    EXPECT_NEAR(crop.fRight, expected.fRight, 1e-9) << profiled;
  }
}

TEST(PerspectiveWarp, IsTheSameOnlyWithTheSameFocalLengthFromTheSameProfile) {
  const zv_lens_profile_id typical = InstallTypicalProfile();
  const auto negative = NegativeOf({});
  // 54 mm is what the profile yields, so this negative tilts exactly as the profiled one does, by
  // another route.
  const auto recorded = NegativeOf({.fFocalLength35mm = 54}), longer = NegativeOf({.fFocalLength35mm = 100});
  const auto profiled = negative->MakeWarpTransform(PerspectiveSettings(*negative, &typical), false);
  const auto plain = recorded->MakeWarpTransform(PerspectiveSettings(*recorded), false);
  const auto tilted = longer->MakeWarpTransform(PerspectiveSettings(*longer), false);
  ASSERT_TRUE(profiled && plain && tilted);
  EXPECT_FALSE(plain->IsSame(*tilted));
  const dng_point_real64 corner = profiled->WarpPoint({0, 0}), same = plain->WarpPoint({0, 0});
  EXPECT_NEAR(corner.v, same.v, 1e-9);
  EXPECT_NEAR(corner.h, same.h, 1e-9);
  // Equal mappings are not enough to be the same: the corner agrees to 1e-9, yet a length from a
  // profile and a recorded one keep the warps apart.
  EXPECT_FALSE(profiled->IsSame(*plain));
  EXPECT_TRUE(profiled->IsSame(*profiled->Clone()));
}

/// Mean of the absolute differences, in levels of 8 bits.
double MeanLevelDifference(const test::Pixels& a, const test::Pixels& b) {
  double sum = 0;
  for (size_t i = 0; i < a.samples.size(); ++i) sum += std::abs(a.samples[i] - b.samples[i]);
  return 255 * sum / double(a.samples.size());
}

TEST(PerspectiveWarp, TiltsACameraFileAsTheLengthOnItsSensorSays) {
  SKIP_WITHOUT_SAMPLES();
  // The EOS 30D records 55 mm and no 35 mm figure; its sensor, about 22.5 by 15 mm, makes that 87.6 mm.
  const std::string path = test::Sample("raw/canon-eos-30d.cr2").string();
  // Writes the figure into the negative it is given, and the next render of that negative sees it.
  // A figure of 0 leaves the length to be worked out from the sensor.
  const auto renderAt = [&](zv_negative& shot, uint32_t focalLength35mm) {
    shot.ExifRecord().fFocalLengthIn35mmFilm = focalLength35mm;
    return test::Render(shot, test::SettingsFor(shot, {{kPerspectiveVertical, 60}}), {.size = dng_point(234, 351)});
  };
  // Each on a negative of its own, with nothing kept of another's renders.
  const auto freshAt = [&](uint32_t focalLength35mm) {
    PurgeStageResultCache();
    const auto shot = test::OpenNegative(path);
    // Makes sure that passing 0 keeps the file as it was recorded.
    EXPECT_EQ(shot->ExifRecord().fFocalLengthIn35mmFilm, 0u);
    return renderAt(*shot, focalLength35mm);
  };
  const test::Pixels recorded = freshAt(0), known = freshAt(88), assumed = freshAt(35);
  // The figure is a whole number, so 88 stands in for 87.6 and the limit has to allow for the 0.4
  // mm between them.
  EXPECT_LT(MeanLevelDifference(recorded, known), 0.5);
  EXPECT_GT(MeanLevelDifference(recorded, assumed), 2);

  // One negative at two lengths in turn.
  PurgeStageResultCache();
  const auto shot = test::OpenNegative(path);
  // The declarations run from left to right, so the render at 35 mm comes first and the second
  // must not reuse its tilt.
  const test::Pixels first = renderAt(*shot, 35), second = renderAt(*shot, 0);
  // The lengths are equal here, not just close, hence a limit far below the 0.5 above.
  EXPECT_LT(MeanLevelDifference(first, assumed), 0.01);
  EXPECT_LT(MeanLevelDifference(second, recorded), 0.01);
}

}  // namespace
