/*
 * Holds the engine's conversions against those of Little CMS, which serves as the judge, and
 * checks the services that read colorants, curves and matrices out of profiles. The fixture's main
 * comparison draws random colours, takes them through an engine transform and through
 * JudgeConvert, and measures the mean delta E between the two results in the destination profile.
 * Other tests state the expected numbers or result codes outright. Profiles travel as plain bytes,
 * so the engine and Little CMS open the same data independently. Tests over sample files ask for
 * those files first, through SKIP_WITHOUT_SAMPLES.
 */
#include <lcms2.h>

#include <functional>

#include "color/matrix_profile.h"
#include "color/profiles/builder.h"
#include "color/profiles/colorants.h"
#include "color/services.h"
#include "color/steps/grid_step.h"
#include "color/steps/matrix_steps.h"
#include "color/steps/table_step.h"
#include "color/transforms/between_profiles.h"
#include "colors.h"

namespace test {
namespace {

using enum RenderingIntent;

// Copies the bytes into a container of their own. The range is formed from two calls, so both have
// to refer to the same storage.
Bytes ProfileOf(const dng_color_space& space) { return {space.ICCProfile().begin(), space.ICCProfile().end()}; }
Bytes PressProfile() { return {DefaultPressProfile().begin(), DefaultPressProfile().end()}; }

// Keeps one engine per test, used both to make the transforms and to run them in Convert.
class Agreement : public testing::Test {
 protected:
  // Value throws when a profile does not open or the transform is refused, so a test ends there
  // and does not go on with an empty reference.
  HuxTransformRef Make(const Bytes& src, const Bytes& dst, RenderingIntent intent, HuxOptionList options = {}) {
    return Value(HuxMakeTransform(fEngine, Value(HuxOpenProfile(fEngine, src)), Value(HuxOpenProfile(fEngine, dst)),
                                  intent, options));
  }

  // Both results are in the space of dst, which is why MeanDeltaE reads them through that profile.
  // Over-range goes to the engine alone: the colours lie within 0..1, so the option must not
  // change what the judge would give.
  double Error(const Bytes& src, const Bytes& dst, RenderingIntent intent, bool compensate, bool overRange = false) {
    const HuxTransformRef transform = Make(
        src, dst, intent, {{HuxOptionTag::kBlackPointCompensation, compensate}, {HuxOptionTag::kOverRange, overRange}});
    // The number of channels comes from the opened transform, so the same code serves grey, RGB
    // and CMYK sources. Of the 600 colours the first two are black and white.
    const auto colors = RandomColors(ChannelsOfSpace(transform->SrcSpace()), 600);
    return MeanDeltaE(dst, Convert(fEngine, transform, colors), JudgeConvert(src, dst, intent, compensate, colors));
  }

  // The way into the profile is tried only if it can be an output, since an input-only profile has
  // no conversion in that direction. ProPhoto as the destination of the other way is wide, which
  // keeps clipping from hiding differences.
  void ExpectAgreementBothWays(const Bytes& profile, bool compensate) {
    const Bytes proPhoto = ProfileOf(dng_space_ProPhoto::Get());
    EXPECT_LT(Error(profile, proPhoto, kRelative, compensate), 1);
    if (Value(HuxOpenProfile(fEngine, profile))->IsOutputCapable()) {
      EXPECT_LT(Error(JudgeSRGB(), profile, kRelative, compensate), 1);
    }
  }

  HuxGlobals fEngine;
};

TEST_F(Agreement, EveryKindOfProfileConvertsAsInLittleCMS) {
  const std::pair<const char*, Bytes> profiles[] = {
      {"sampled curves", ProfileOf(dng_space_sRGB::Get())},
      {"parametric curves", ProfileOf(dng_space_DisplayP3::Get())},
      {"gamma", ProfileOf(dng_space_ColorMatch::Get())},
      {"grey", ProfileOf(dng_space_GrayGamma18::Get())},
      {"16-bit tables", TabulatedSRGB(2.1)},
      {"modular tables", TabulatedSRGB(4.3)},
      {"CMYK", PressProfile()},
  };
  for (const auto& [name, profile] : profiles) {
    SCOPED_TRACE(name);
    ExpectAgreementBothWays(profile, false);
    ExpectAgreementBothWays(profile, true);
    // Over-range conversion is compared with the judge's ordinary one, without black point
    // compensation, in both directions.
    EXPECT_LT(Error(profile, JudgeSRGB(), kRelative, false, true), 1);
    EXPECT_LT(Error(JudgeSRGB(), profile, kRelative, false, true), 1);
  }
}

TEST_F(Agreement, RealProfilesConvertAsInLittleCMS) {
  SKIP_WITHOUT_SAMPLES();
  // Counts the profiles really compared, so that a folder of unusable files cannot let the test
  // pass: at least 31 must get through the filter.
  int tried = 0;
  for (const auto& path : SamplesIn("icc")) {
    const Bytes bytes = ReadFile(path);
    // Takes fValue directly instead of through Value: a file that the engine refuses is passed
    // over, not counted as a failure.
    const HuxProfileRef profile = HuxOpenProfile(fEngine, bytes).fValue;
    if (!profile || !profile->IsDeviceProfile() || ChannelsOfSpace(profile->Space()) == 0 ||
        profile->Space() == HuxSpace::kLab)
      continue;
    SCOPED_TRACE(path.filename());
    ExpectAgreementBothWays(bytes, false);
    ExpectAgreementBothWays(bytes, true);
    // Ink profiles are also tried with the absolute and perceptual intents, as the comparisons
    // above use the relative one.
    if (profile->Space() == HuxSpace::kCMYK) {
      EXPECT_LT(Error(bytes, JudgeSRGB(), kAbsolute, false), 1);
      EXPECT_LT(Error(bytes, ProfileOf(dng_space_ProPhoto::Get()), kPerceptual, true), 1);
    }
    ++tried;
  }
  EXPECT_GT(tried, 30);
}

TEST_F(Agreement, DeviceLinksAndAbstractProfilesStandAlone) {
  // Takes CMYK to CMYK, holding the ink to 200 %; and brightens Lab by 10.
  const HuxProfileRef link =
      Value(HuxOpenProfile(fEngine, BytesOfJudgeProfile(cmsCreateInkLimitingDeviceLink(cmsSigCmykData, 200))));
  // The inks add up to 3.5 and the limit is 2. Black keeps its 0.5, so cyan, magenta and yellow
  // share the other 1.5 and come down to 0.5 each.
  const auto inks = Convert(fEngine, Value(HuxMakeTransform(fEngine, link, nullptr, kOfSource)), {1, 1, 1, 0.5});
  EXPECT_NEAR(inks[0], 0.5, 0.01);
  EXPECT_NEAR(inks[3], 0.5, 0.01);
  // A link already holds both ends of a conversion, so naming a destination as well is an error.
  EXPECT_EQ(HuxMakeTransform(fEngine, link, Value(HuxOpenProfile(fEngine, JudgeSRGB())), kRelative).fResult,
            HuxResult::kBadProfile);

  const HuxProfileRef abstract =
      Value(HuxOpenProfile(fEngine, BytesOfJudgeProfile(cmsCreateBCHSWabstractProfile(17, 10, 1, 0, 0, 0, 0))));
  // Lab samples run over 0..1, so L* 50 is 0.5 and ten more make 0.6. The a* sample has to come
  // through unchanged.
  const auto lab = Convert(fEngine, Value(HuxMakeTransform(fEngine, abstract, nullptr, kOfSource)), {0.5, 0.6, 0.4});
  EXPECT_NEAR(lab[0], 0.6, 0.005);
  EXPECT_NEAR(lab[1], 0.6, 0.005);
}

TEST_F(Agreement, BlackPointsAreThoseOfLittleCMS) {
  const Bytes bytes = PressProfile();
  cmsHPROFILE judged = cmsOpenProfileFromMem(bytes.data(), bytes.size());
  cmsCIEXYZ black;
  // The judge's black is an XYZ colour, of which Y is turned into L* for the comparisons below.
  cmsDetectBlackPoint(&black, judged, INTENT_RELATIVE_COLORIMETRIC, 0);
  cmsCloseProfile(judged);

  const HuxProfileRef press = Value(HuxOpenProfile(fEngine, bytes));
  // Guards the comparisons that follow: with a tolerance of 0.3, a black point of 0 would pass if
  // the profile's own black were that dark.
  ASSERT_GT(LightnessFromRelative(black.Y), 3);
  // The engine gives the black point as L* in words where 32768 stands for 100, so one unit of L*
  // is 327.68.
  EXPECT_NEAR(SourceBlackPoint(*press, kRelative) / 327.68, LightnessFromRelative(black.Y), 0.3);
  EXPECT_NEAR(DestinationBlackPoint(*press, kRelative) / 327.68, LightnessFromRelative(black.Y), 0.3);
  // The absolute intent reports no black point to compensate, although the same profile has one
  // above L* 3.
  EXPECT_EQ(SourceBlackPoint(*press, kAbsolute), 0);

  // Two colours, black ink alone and black with full cyan. With the option set, both must come out
  // as practically zero in the three channels of sRGB.
  const auto solid = Convert(fEngine, Make(bytes, JudgeSRGB(), kRelative, {{HuxOptionTag::kNeutralMaximumBlack, 1}}),
                             {0, 0, 0, 1, 1, 0, 0, 1});
  for (const double channel : solid) EXPECT_LT(channel, 0.01);
}

// A round trip through the inks, judged in sRGB. Unlike the comparisons above, it ties the
// profile's two directions to each other.
TEST_F(Agreement, ThePressProfileReturnsWhatItCanPrint) {
  std::vector<double> muted = RandomColors(3, 300);
  // Maps 0..1 to 0.4..0.7, which keeps the colours away from the saturated ones that ink cannot
  // reach and that would not survive the round trip.
  for (double& value : muted) value = 0.4 + 0.3 * value;
  const auto inks = Convert(fEngine, Make(JudgeSRGB(), PressProfile(), kRelative), muted);
  EXPECT_LT(MeanDeltaE(JudgeSRGB(), Convert(fEngine, Make(PressProfile(), JudgeSRGB(), kRelative), inks), muted), 1);
  // White must stay bare paper, with less than half a percent of any ink.
  for (const double ink : Convert(fEngine, Make(JudgeSRGB(), PressProfile(), kRelative), {1, 1, 1}))
    EXPECT_LT(ink, 0.005);
}

TEST_F(Agreement, SynthesisedProfilesMeanWhatTheirNumbersSay) {
  const cmsCIExyY white = {0.3127, 0.329, 1};
  const cmsCIExyYTRIPLE primaries = {{0.68, 0.32, 1}, {0.265, 0.69, 1}, {0.15, 0.06, 1}};
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2);
  cmsToneCurve* curves[] = {gamma, gamma, gamma};
  // Each pair holds the engine's profile first and Little CMS's from the same numbers second.
  // BytesOfJudgeProfile has written the latter out by the time the shared curve is freed.
  const std::pair<Bytes, Bytes> pairs[] = {
      {MakeRGBICCProfile({0.3127, 0.329}, {0.68, 0.32}, {0.265, 0.69}, {0.15, 0.06}, 2),
       BytesOfJudgeProfile(cmsCreateRGBProfile(&white, &primaries, curves))},
      {MakeGrayICCProfile(2), BytesOfJudgeProfile(cmsCreateGrayProfile(cmsD50_xyY(), gamma))}};
  cmsFreeToneCurve(gamma);

  // If the two profiles mean the same, converting from one to the other leaves the numbers as they
  // were, so the input colours are themselves the expected result. For grey the 900 samples count
  // as 900 colours.
  for (const auto& [ours, theirs] : pairs) {
    const auto colors = RandomColors(3, 300);
    EXPECT_LT(MeanDeltaE(theirs, JudgeConvert(ours, theirs, kRelative, false, colors), colors), 0.05);
  }
  EXPECT_STREQ(GetICCProfileDescription(pairs[1].first).Get(), "Gray Display Profile");

  const auto [colorants, isExact] =
      Value(HuxGetProfileColorants(fEngine, Value(HuxOpenProfile(fEngine, pairs[0].first))));
  EXPECT_TRUE(isExact);
  EXPECT_TRUE(ColorantsNearlyEqual(
      colorants, *PrimariesToColorants({2, {0.68, 0.32}, {0.265, 0.69}, {0.15, 0.06}, {0.3127, 0.329}})));

  // These three primaries lie on one line and span no triangle, so there is no matrix to make.
  // That and a gamma of 0 yield empty bytes, not an exception.
  EXPECT_TRUE(MakeRGBICCProfile({0.3127, 0.329}, {0.1, 0.1}, {0.2, 0.2}, {0.3, 0.3}, 2).empty());
  EXPECT_TRUE(MakeGrayICCProfile(0).empty());
}

TEST(Colorants, AreRefusedForAChainOfOtherStages) {
  HuxGlobals engine;
  // Value throws if the profile itself does not open, so a result code returned here comes from
  // reading the colorants.
  const auto resultOf = [&](uint32_t entries) {
    return HuxGetProfileColorants(engine, Value(HuxOpenProfile(engine, CurvesAroundGridRGB(entries)))).fResult;
  };
  // The grid changes nothing, and goes. Then short curves on its two sides merge into one, and long ones stay two.
  EXPECT_EQ(resultOf(256), HuxResult::kOK);
  EXPECT_EQ(resultOf(4096), HuxResult::kBadProfile);
}

TEST(Colorants, TakeTheSRGBCurveForAGammaOf22ThatIsNotExact) {
  HuxGlobals engine;
  const auto [colorants, isExact] = Value(HuxGetProfileColorants(engine, Value(HuxOpenProfile(engine, JudgeSRGB()))));
  // The curve of sRGB is no pure power. It is reported as 2.2, and isExact tells the caller that
  // this is an approximation.
  EXPECT_EQ(colorants.fGammas, (HuxTriple{2.2, 2.2, 2.2}));
  EXPECT_FALSE(isExact);
}

TEST(Colorants, ComeBackToTheMediaWhiteAsTheProfileVersionAndItsAdaptationSay) {
  using Triple = std::array<double, 3>;
  // Those of sRGB adapted to D50, which add up to its white.
  constexpr std::array<Triple, 3> kPrimaries = {
      {{0.436066, 0.222488, 0.013916}, {0.385147, 0.716873, 0.097076}, {0.143066, 0.060608, 0.714096}}};
  constexpr Triple kD50 = {0.964203, 1, 0.824905}, kD65 = {0.950455, 1, 1.089050};
  constexpr Triple kAdaptation = {1.1, 1, 0.8};
  // Moves a colour from D50 to D65 with Little CMS's own adaptation, which mixes the three
  // components, unlike the plain scaling below.
  const auto bradford = [&](const Triple& color) {
    const cmsCIEXYZ from = {kD50[0], kD50[1], kD50[2]}, to = {kD65[0], kD65[1], kD65[2]};
    const cmsCIEXYZ value = {color[0], color[1], color[2]};
    cmsCIEXYZ result;
    cmsAdaptToIlluminant(&result, &from, &to, &value);
    return Triple{result.X, result.Y, result.Z};
  };
  const auto scaled = [](const Triple& factors) {
    return [=](const Triple& color) {
      return Triple{color[0] * factors[0], color[1] * factors[1], color[2] * factors[2]};
    };
  };
  // The factors are about 0.986, 1 and 1.320. Undoing the adaptation of 1.1, 1 and 0.8 as well
  // makes them about 0.896, 1 and 1.650.
  const Triple toD65 = {kD65[0] / kD50[0], 1, kD65[2] / kD50[2]};
  const Triple chadThenD65 = {toD65[0] / kAdaptation[0], 1, toD65[2] / kAdaptation[2]};
  struct Case {
    uint32_t version;
    Triple white;
    bool hasChad;
    std::function<Triple(const Triple&)> adapt;
  };
  // Without an adaptation tag, version 2 expects the Bradford way back to the media white and
  // version 4 a scaling of X, Y and Z. With the tag its inverse is applied, and in the last case,
  // whose white is not D50, the scaling to that white too.
  const Case cases[] = {
      {0x02100000, kD65, false, bradford},
      {0x04200000, kD65, false, scaled(toD65)},
      {0x04200000, kD50, true, scaled({1 / kAdaptation[0], 1, 1 / kAdaptation[2]})},
      {0x02100000, kD65, true, scaled(chadThenD65)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    HuxProfileBuilder builder({.fVersion = c.version, .fSpace = HuxSpace::kRGB});
    builder.AddTag(CXYZTag(kWhitePointTag, c.white));
    for (size_t k = 0; k < 3; ++k) builder.AddTag(CXYZTag(kColorantTags[k], kPrimaries[k]));
    builder.AddTag(CTRCTag({kCurveTags.begin(), kCurveTags.end()}, 1.8));
    if (c.hasChad) builder.AddTag(CChromaticAdaptationTag(DiagonalMatrix34(kAdaptation)));
    HuxGlobals engine;
    const auto [colorants, isExact] =
        Value(HuxGetProfileColorants(engine, Value(HuxOpenProfile(engine, builder.Write()))));
    EXPECT_TRUE(isExact);
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_NEAR(colorants.fGammas[k], 1.8, 1e-3);
      const Triple expected = c.adapt(kPrimaries[k]);
      for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(colorants.fPrimaries[k][i], expected[i], 2e-3) << k << " " << i;
    }
  }
}

// Feeds hand-made chains to the analysis, one letter per step, to pin down which sequences it
// takes apart and which it refuses.
TEST(Colorants, TakeAChainApartOnlyIntoTheirStages) {
  HuxGlobals engine;
  const HuxProfileRef profile =
      Value(HuxOpenProfile(engine, MakeRGBICCProfile({0.3127, 0.329}, {0.64, 0.33}, {0.3, 0.6}, {0.15, 0.06}, 2.2)));
  // Of curves for each channel ('c'), matrices ('m'), grids ('g') and copies of one channel into three ('n').
  const auto resultOf = [&](std::string_view stages) {
    ICCStepChain chain;
    for (const char stage : stages) {
      if (stage == 'c') {
        for (uint32_t c = 0; c < 3; ++c) chain.Append(MakeGammaTableStep(c, 1.5, {}));
      } else if (stage == 'm') {
        chain.Append(MakeMatrixStep(DiagonalMatrix34({0.9, 1, 1.1}), false));
      } else if (stage == 'g') {
        std::vector<uint16_t> corners;
        // Corner i / 3 gets its own coordinates as its value, the first channel being the highest
        // bit. Corner 3 is binary 011 and holds 0, 65535, 65535, so the grid changes nothing.
        for (uint32_t i = 0; i < 24; ++i) corners.push_back(i / 3 >> (2 - i % 3) & 1 ? UINT16_MAX : 0);
        chain.Append(MakeClutStep(std::move(corners), 2, HuxSpace::kRGB, HuxSpace::kXYZ));
      } else {
        chain.Append(Make1toNCopyStep(3));
      }
    }
    // The analysis consumes the chain and reports a refusal by throwing, which HuxResultOf turns
    // into a code.
    return HuxResultOf([&] { AnalyzeColorantsOfChain(*profile, std::move(chain)); });
  };
  for (const std::string_view stages : {"cm", "cmcgcmcm", "gcmcm", "mnm"})
    EXPECT_EQ(resultOf(stages), HuxResult::kOK) << stages;
  for (const std::string_view stages : {"cmcmcmm", "mgcmg", "gn", "mcmg", "mcmn", "cc", "mcmcmcc"})
    EXPECT_EQ(resultOf(stages), HuxResult::kGeneral) << stages;
  // Lab has three channels, but no primaries.
  EXPECT_EQ(HuxGetProfileColorants(engine, BuiltinProfile(engine, HuxBuiltin::kLab)).fResult, HuxResult::kBadProfile);
}

// The spaces share traits, so a match needs both the primaries and the curve to fit.
TEST(Recognition, FindsTheSpaceThatConvertsAlike) {
  const dng_color_space* const spaces[] = {&dng_space_ProPhoto::Get(),    &dng_space_sRGB_Linear::Get(),
                                           &dng_space_ColorMatch::Get(),  &dng_space_sRGB::Get(),
                                           &dng_space_GrayGamma18::Get(), &dng_space_GrayGamma22::Get()};
  const auto withSRGBPrimaries = [](double gamma) {
    return MakeRGBICCProfile({0.3127, 0.329}, {0.64, 0.33}, {0.3, 0.6}, {0.15, 0.06}, gamma);
  };
  EXPECT_EQ(FindMatchingSpace(JudgeSRGB(), spaces), &dng_space_sRGB::Get());
  // A gamma of 2.25 with the primaries of sRGB is close enough to its curve. One of 1.8 is not,
  // and ColorMatch, which has such a gamma, has other primaries.
  EXPECT_EQ(FindMatchingSpace(withSRGBPrimaries(2.25), spaces), &dng_space_sRGB::Get());
  EXPECT_EQ(FindMatchingSpace(withSRGBPrimaries(1.8), spaces), nullptr);
  EXPECT_EQ(FindMatchingSpace(dng_space_DisplayP3::Get().ICCProfile(), spaces), nullptr);
  EXPECT_EQ(FindMatchingSpace(MakeRGBICCProfile(D50_xy(), {0.63, 0.34}, {0.295, 0.605}, {0.155, 0.077}, 1.8), spaces),
            &dng_space_ColorMatch::Get());
  EXPECT_EQ(FindMatchingSpace(MakeGrayICCProfile(2.2), spaces), &dng_space_GrayGamma22::Get());
}

TEST(Recognition, KnowsRealProfilesOfItsSpaces) {
  SKIP_WITHOUT_SAMPLES();
  const dng_color_space* const spaces[] = {&dng_space_sRGB::Get(), &dng_space_DisplayP3::Get(),
                                           &dng_space_ProPhoto::Get()};
  // The last two must match none of the three spaces on offer, so the nearest one is not good
  // enough.
  const std::pair<const char*, const dng_color_space*> cases[] = {{"argyll/sRGB.icm", spaces[0]},
                                                                  {"free/sRGB.icc", spaces[0]},
                                                                  {"argyll/DisplayP3.icm", spaces[1]},
                                                                  {"argyll/Rec709.icm", nullptr},
                                                                  {"argyll/ProPhotoLin.icm", nullptr}};
  for (const auto& [name, space] : cases)
    EXPECT_EQ(FindMatchingSpace(ReadFile(Sample("icc") / name), spaces), space) << name;
}

TEST(Services, GiveTheCurvesAndMatrixOfSimpleProfilesOnly) {
  const auto sRGB = GetICCMatrixProfile(JudgeSRGB());
  ASSERT_TRUE(sRGB);
  // Two matrices that undo each other multiply to the identity, so this compares the profile's
  // matrix with that of the built-in space.
  EXPECT_TRUE(IsMatrixNearIdentity(dng_space_sRGB::Get().MatrixFromPCS() * sRGB->fToPCS, 1e-3));
  EXPECT_NEAR(sRGB->fDecode[2]->Evaluate(0.5), 0.21404, 1e-4);
  // The slope is not limited.
  EXPECT_NEAR(GetICCMatrixProfile(MakeGrayICCProfile(2))->fDecode[0]->Evaluate(0.01), 1e-4, 1e-6);
  // A profile of tables has no curves and matrix to give, and 200 zero bytes are no profile. Both
  // give an empty result and do not throw.
  EXPECT_FALSE(GetICCMatrixProfile(TabulatedSRGB(2.1)));
  EXPECT_FALSE(GetICCMatrixProfile(Bytes(200)));
}

TEST(Services, ConvertGrayOverTheFullRange) {
  const std::vector<uint16_t> levels = {0, 20001, 40000, 65535};
  std::vector<uint16_t> samples = levels;
  // With an empty profile the samples stay as they are, whatever curve the destination has.
  ConvertGrayToSpace({}, dng_space_GrayGamma22::Get(), samples);
  EXPECT_EQ(samples, levels);
  // These words use 65535 as 1. For instance 40000 is 0.610, its square 0.3725, and the result
  // about 24414.
  ConvertGrayToSpace(MakeGrayICCProfile(2), dng_space_Gray_Linear::Get(), samples);
  for (size_t i = 0; i < levels.size(); ++i) EXPECT_NEAR(samples[i], Square(levels[i] / 65535.0) * 65535, 1);
  // An RGB profile cannot describe grey samples, and here that does throw.
  EXPECT_ANY_THROW(ConvertGrayToSpace(JudgeSRGB(), dng_space_Gray_Linear::Get(), samples));
}

}  // namespace
}  // namespace test
