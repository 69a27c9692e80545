/*
 * Checks rendered colours in their output space, using Little CMS as an independent reference. A
 * byte scene becomes a negative, is rendered with its default settings, and must match the same
 * bytes converted by Judge to within one 8-bit step. Further tests give small patches of known
 * colour to the renderer and compare the numbers for ink and its screen view, for clipping
 * displays and for the soft proof. Each test builds its parameters from the negative and changes
 * the output space or view flags before rendering.
 */
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>

#include "color/profiles/built_in.h"
#include "color/services.h"
#include "support/byte_picture.h"
#include "support/renders.h"

namespace test {
namespace {

/// The picture, which is sRGB, in the space of a profile that this closes. `format` has doubles.
std::vector<double> Judge(const BytePicture& picture, cmsHPROFILE profile, cmsUInt32Number format) {
  cmsHPROFILE sRGB = cmsCreate_sRGBProfile();
  // Without cmsFLAGS_NOOPTIMIZE, Little CMS may replace the exact chain of curves and matrices
  // with a faster approximation, which would blur the reference.
  cmsHTRANSFORM transform =
      cmsCreateTransform(sRGB, TYPE_RGB_8, profile, format, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
  // One double per channel, interleaved row by row. The callers index it with the rendered plane
  // count, so `format` must have as many channels as the render has planes.
  std::vector<double> result(size_t{picture.width} * picture.height * T_CHANNELS(format));
  cmsDoTransform(transform, picture.samples.data(), result.data(), picture.width * picture.height);
  cmsDeleteTransform(transform);
  cmsCloseProfile(sRGB);
  cmsCloseProfile(profile);
  return result;
}

TEST(OutputColor, AgreesWithLittleCMS) {
  const BytePicture picture = MakeScene(64, 48);
  const auto negative = MakeTestNegative(picture);
  using enum ColorSpaceCode;
  for (const ColorSpaceCode code : {kSRGB, kDisplayP3, kProPhoto, kGrayGamma22, kLab}) {
    zv_params params = SettingsFor(*negative);
    params.fOutputSpace.SetBuiltIn(code);
    const Pixels pixels = Render(*negative, params);

    const std::span<const uint8_t> profile = params.fOutputSpace.ICCProfileData();
    const std::vector<double> judged = code == kLab
                                           ? Judge(picture, cmsCreateLab4Profile(nullptr), TYPE_Lab_DBL)
                                           : Judge(picture, cmsOpenProfileFromMem(profile.data(), profile.size()),
                                                   code == kGrayGamma22 ? TYPE_GRAY_DBL : TYPE_RGB_DBL);
    const auto expected = [&](int32_t row, int32_t col, uint32_t plane) {
      const double value = judged.at((row * picture.width + col) * pixels.planes + plane);
      // The render stores Lab in 0 to 1, while Little CMS gives L as 0 to 100 and a and b around
      // zero. So L 50 becomes 0.5, a neutral a of 0 becomes 0.5, and an a of 64 becomes 0.75.
      return code != kLab ? value : plane == 0 ? value / 100 : value / 256 + 0.5;
    };
    EXPECT_LT(MaxDifference(pixels, expected) * 255, 1) << static_cast<int>(code);
  }
}

TEST(OutputColor, DeliversAnyProfile) {
  const BytePicture picture = MakeScene(64, 48);
  const auto negative = MakeTestNegative(picture);
  // These go in as profile bytes, not as a ColorSpaceCode, one with three channels and one with a
  // single channel.
  const std::pair<std::span<const uint8_t>, cmsUInt32Number> cases[] = {
      {dng_space_Rec2020::Get().ICCProfile(), TYPE_RGB_DBL},
      {dng_space_GrayGamma18::Get().ICCProfile(), TYPE_GRAY_DBL}};
  for (const auto& [profile, format] : cases) {
    zv_params params = SettingsFor(*negative);
    SetOutputICCProfile(params.fOutputSpace, profile);
    const Pixels pixels = Render(*negative, params);
    const std::vector<double> judged = Judge(picture, cmsOpenProfileFromMem(profile.data(), profile.size()), format);
    const auto expected = [&](int32_t row, int32_t col, uint32_t plane) {
      return judged.at((row * picture.width + col) * pixels.planes + plane);
    };
    EXPECT_LT(MaxDifference(pixels, expected) * 255, 1) << params.fOutputSpace.Name().Get();
  }

  // White paper, as ink and as the screen shows it.
  const auto white = MakeTestNegative({1, 1}, [](int32_t, int32_t) { return std::array<float, 3>{1, 1, 1}; });
  zv_params params = SettingsFor(*white);
  SetOutputICCProfile(params.fOutputSpace, DefaultPressProfile());
  params.fView.fCMYKBlack = true;
  // Paper white is no ink, so all four planes are near 0; on the screen below, the same white is 1
  // in three planes.
  EXPECT_LT(MaxDifference(Render(*white, params), Flat({0, 0, 0, 0})), 0.005);
  params.fView.fOutputSpaceCode = ColorSpaceCode::kSRGB;
  EXPECT_LT(MaxDifference(Render(*white, params), Flat({1, 1, 1})), 0.005);
}

TEST(OutputColor, ShowsWhatClips) {
  // Black, grey, white, and a red beyond sRGB.
  constexpr std::array<float, 3> kColors[] = {{0, 0, 0}, {0.2f, 0.2f, 0.2f}, {1, 1, 1}, {0.8f, 0.2f, 0.2f}};
  const auto negative = MakeTestNegative({1, 4}, [&](int32_t, int32_t col) { return kColors[col]; });
  // Each pixel as three digits, in eighths.
  const auto shown = [&](auto change) {
    zv_params params = SettingsFor(*negative);
    change(params);
    std::string digits;
    for (const float sample : Render(*negative, params).samples) {
      // A space goes in after every third digit: at lengths 3, 7, 11. This holds only while each
      // sample rounds to one digit, 0 to 8. The grey of 0.2 encodes in sRGB to about 0.48, times 8
      // is 3.9, so it reads 4.
      if (digits.size() % 4 == 3) digits += ' ';
      digits += std::to_string(std::lround(sample * 8));
    }
    return digits;
  };
  using enum Setting;
  // Only clipped highlights light up here, channel by channel: white in all three, the red in its
  // red channel alone.
  EXPECT_EQ(shown([](zv_params& p) { p.fView.fVisualized[kExposure2012] = true; }), "000 000 888 800");
  // The reverse for shadows: everything is white except the black pixel.
  EXPECT_EQ(shown([](zv_params& p) { p.fView.fVisualized[kBlacks2012] = true; }), "000 888 888 888");
  const auto overlays = [](zv_params& p) { p.fView.fShadowClipOverlay = p.fView.fHighlightClipOverlay = true; };
  // Clipped shadows turn blue and clipped highlights red, while the grey keeps its own value.
  EXPECT_EQ(shown(overlays), "008 444 800 800");
  const auto inProfile = [&](zv_params& p) {
    overlays(p);
    SetOutputICCProfile(p.fOutputSpace, dng_space_sRGB::Get().ICCProfile());
  };
  // sRGB given as a profile must warn exactly as the output space that the settings start with.
  EXPECT_EQ(shown(inProfile), "008 444 800 800");

  // A grey picture is judged as grey, and its warnings shown in colour.
  const auto inGrey = [&](zv_params& p) {
    overlays(p);
    p.fOutputSpace.SetBuiltIn(ColorSpaceCode::kGrayGamma22);
    p.fView.fOutputSpaceCode = ColorSpaceCode::kSRGB;
  };
  // The red fits within the grey space, so it shows as a plain grey of 5/8 with no warning, while
  // black and white are still marked.
  EXPECT_EQ(shown(inGrey), "008 444 800 555");
}

TEST(OutputColor, SoftProofShowsThePrintAndMarksWhatItCannotHold) {
  // A grey that any press prints, and a blue that none does.
  constexpr std::array<float, 3> kColors[] = {{0.3f, 0.3f, 0.3f}, {0, 0, 1}};
  const auto negative = MakeTestNegative({1, 2}, [&](int32_t, int32_t col) { return kColors[col]; });
  zv_params params = SettingsFor(*negative);
  SetOutputICCProfile(params.fOutputSpace, DefaultPressProfile());
  params.fView.fOutputSpaceCode = ColorSpaceCode::kSRGB;
  const Pixels print = Render(*negative, params);
  // Only this flag differs between the two renders, so any change in the pixels comes from the
  // proof.
  params.fView.fSoftProof = true;
  const Pixels proof = Render(*negative, params);

  for (uint32_t plane = 0; plane < 3; ++plane) EXPECT_NEAR(proof(0, 0, plane), print(0, 0, plane), 2.0 / 255);
  // The warning is orange.
  EXPECT_GT(proof(0, 1, 0), 0.6);
  EXPECT_LT(proof(0, 1, 2), 0.3);
  // Without the proof the second pixel is still more blue than red, so the orange above is the
  // warning and not the printed colour.
  EXPECT_GT(print(0, 1, 2), print(0, 1, 0));
}

}  // namespace
}  // namespace test
