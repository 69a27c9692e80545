/*
 * Renders small synthetic negatives and compares the resulting pixels with closed formulas, with
 * other renders or with known symmetry, for vignettes, lens falloff, grain and blended pictures.
 * Gray supplies a flat picture, so that a change across the output comes from the effect under
 * test. The settings then go through test::Render, and LinearSettings is used where sample values
 * must equal plain arithmetic on light. Some tests skip rendering and check a falloff table, an
 * opcode, the noise table or a text round trip directly. The blend tests share a fixture that
 * redirects the process-wide application folders and puts them back afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "foundation/core/scalar.h"
#include "foundation/math/table_1d.h"
#include "foundation/platform/folders.h"
#include "foundation/text/string.h"
#include "negative/opcodes/radial_vignette.h"
#include "stages/effects/grain_texture.h"
#include "stages/effects/vignette_falloff.h"
#include "support/renders.h"
#include "support/temporary_folder.h"

namespace {

using enum Setting;
using test::Pixels;

// The size is rows by columns, so the default is 200 high and 300 wide. Pixel (199, 299) is its
// last corner and (100, 150) its middle, which the tests below index directly.
std::unique_ptr<zv_negative> Gray(float level, dng_point size = {200, 300}, bool raw = false) {
  return test::MakeTestNegative(size, [=](int32_t, int32_t) { return std::array{level, level, level}; },
                                {.fSceneReferred = raw});
}

// The linear output space lets a test compare samples with the level given to Gray, or divide one
// by another to read a gain, without undoing a tone curve.
zv_params LinearSettings(const zv_negative& negative, test::SettingValues values) {
  zv_params params = test::SettingsFor(negative, values);
  params.fOutputSpace.SetBuiltIn(ColorSpaceCode::kProPhotoLinear);
  return params;
}

TEST(Vignette, IsCentredOnTheCropAlikeOnScreenAndInTheSavedPicture) {
  const auto negative = Gray(0.4f, {400, 600});
  for (const auto& [style, roundness, amount] : {std::array{1, 0, -70}, {2, -60, -70}, {3, 100, 70}, {3, -100, -70}}) {
    SCOPED_TRACE(testing::Message() << "style " << style << ", roundness " << roundness);
    zv_params params = test::SettingsFor(
        *negative,
        {{kPostCropVignetteStyle, style}, {kPostCropVignetteRoundness, roundness}, {kPostCropVignetteAmount, amount}});
    // The crop's centre lies at 0.4 of the height and 0.65 of the width, well away from the
    // picture's own. A vignette centred on the whole picture would therefore fail the symmetry
    // check below.
    params.fCrop = {.fTop = 0.1, .fLeft = 0.45, .fBottom = 0.7, .fRight = 0.85, .fAngle = 12};
    constexpr dng_point kSize(60, 90);
    const Pixels saved = test::Render(*negative, params, {.size = kSize});
    const float plain = test::Render(*negative, test::SettingsFor(*negative))(0, 0);
    EXPECT_NEAR(saved(30, 45), plain, 0.003);
    // Dividing by the signed amount lets one check serve darkening and brightening: at 70 or -70
    // the corner must move by more than 0.07 in the direction of the sign.
    EXPECT_GT((saved(0, 0) - plain) / float(amount), 0.001);
    // A half turn about the centre of the 60 by 90 output maps (row, col) to (59 - row, 89 - col),
    // so a centred vignette must look the same after it, even with the crop turned by 12 degrees.
    EXPECT_LT(test::MaxDifference(saved, [&](int row, int col, uint32_t) { return saved(59 - row, 89 - col); }), 0.01);

    params.fView.SetRenderKind(RenderKind::kScreen);
    EXPECT_LT(test::MaxDifference(test::Render(*negative, params, {kSize, 1, BufferType::k32}), saved), 0.015);
  }
}

TEST(Vignette, HighlightContrastSparesWhatIsBright) {
  for (const auto& [level, spared] : {std::pair(1.0f, true), std::pair(0.03f, false)}) {
    const auto negative = Gray(level);
    const auto corner = [&](int32_t contrast) {
      return test::Render(*negative, LinearSettings(*negative, {{kPostCropVignetteAmount, -60},
                                                                {kPostCropVignetteHighlightContrast, contrast}}))(0, 0);
    };
    // At level 1 full contrast must bring the darkened corner back to 1. At level 0.03 it must
    // change nothing, so the corner is compared with the one rendered at contrast 0.
    EXPECT_NEAR(corner(100), spared ? level : corner(0), 0.002);
  }
}

// The screen's passes and the moves after the first take the falloff's shape from the first that worked it out: their
// tables must hold the very values that the falloff gives alone.
TEST(Vignette, AFalloffGivesTheSameTablesWithItsShapeWorkedOutBefore) {
  const auto samples = [](const dng_1d_function& falloff, bool subsample) {
    dng_1d_table table;
    table.Initialize(DefaultAllocator(), falloff, subsample);
    // The two entries past Count() are compared as well, so the tables must agree over their
    // padding too.
    return std::vector<float>(table.Table(), table.Table() + table.Count() + 2);
  };
  for (const zv_vignette_falloff& settings :
       {zv_vignette_falloff{.fAmount = 0.3},
        {.fAmount = 1, .fMidpoint = 0.1, .fFeather = 0.9},
        {.fAmount = -0.4, .fFeather = 0.2, .fBlendPowerCurve = true},
        {.fAmount = -1, .fMidpoint = 0.8, .fFeather = 0.1, .fFineFeather = true}}) {
    SCOPED_TRACE(testing::Message() << "amount " << settings.fAmount << ", midpoint " << settings.fMidpoint);
    const zv_post_crop_vignette_function alone(settings);
    zv_post_crop_vignette_function shaped(settings);
    shaped.UseShape(alone.MakeShape());
    for (const bool subsample : {false, true}) EXPECT_EQ(samples(shaped, subsample), samples(alone, subsample));
    // This asks the function itself, with no table in between, so a shape that only filled tables
    // correctly would still be caught.
    EXPECT_EQ(shaped.Evaluate(0.3 / 4096), alone.Evaluate(0.3 / 4096));

    // Another amount of the same sign shares the shape, and another feather does not.
    zv_vignette_falloff moved = settings;
    moved.fAmount *= 0.5;
    EXPECT_EQ(zv_post_crop_vignette_function(moved).ShapeKey(), alone.ShapeKey());
    // The halved amount is still in place and has just been shown to leave the key alone, so a
    // different key here can come only from the feather.
    moved.fFeather += 0.05;
    EXPECT_NE(zv_post_crop_vignette_function(moved).ShapeKey(), alone.ShapeKey());
  }
}

TEST(LensVignette, ReachesTwoStopsInTheCornersOfTheSensor) {
  const auto negative = Gray(0.02f, {200, 300}, /*raw=*/true);
  const auto sceneLight = [&](test::SettingValues values) {
    zv_params params = LinearSettings(*negative, values);
    params.fView.fStatisticsRender = true;
    return test::Render(*negative, params, {.bufferType = BufferType::k32});
  };
  // The picture is flat, so one corner of the plain render serves as the divisor for any pixel.
  // The level of 0.02 leaves room for the gain: four times it is still only 0.08.
  const float plain = sceneLight({})(0, 0);
  // The expected gain at amount 100 is 1 + 3r^6, with r the share of the corner's radius: 4 in the
  // corner, 1 in the middle. At a scale of 150 the corner shows r = 1 / 1.5, which gives 1 + 3 *
  // 64 / 729, or about 1.26.
  EXPECT_NEAR(sceneLight({{kVignetteAmount, 100}})(199, 299) / plain, 4, 0.1);
  EXPECT_NEAR(sceneLight({{kVignetteAmount, -100}})(0, 0) / plain, 0.25, 0.01);
  EXPECT_NEAR(sceneLight({{kVignetteAmount, 100}})(100, 150) / plain, 1, 0.001);
  // Enlarged, the corner shows what lay at two thirds of the radius.
  EXPECT_NEAR(sceneLight({{kVignetteAmount, 100}, {kPerspectiveScale, 150}})(0, 0) / plain,
              1 + 3 * std::pow(2.0 / 3, 6), 0.02);
}

TEST(LensVignette, TheOpcodeOfSomePhonesIsSoftened) {
  const zv_opcode_FixVignetteRadial opcode(dng_vignette_radial_params{.fCoefficients = {1, 2}});
  const auto negative = Gray(0.2f, {8, 8}, /*raw=*/true);
  // The same opcode is asked before and after the negative gets its model name. The coefficient
  // must drop from 2 to 1 the second time, so the choice has to be made on each call and not when
  // the opcode is built.
  EXPECT_EQ(opcode.GetParams(*negative).fCoefficients[1], 2);
  negative->SetModelName("iPhone9,1 back camera");
  EXPECT_DOUBLE_EQ(opcode.GetParams(*negative).fCoefficients[1], 1);
}

TEST(Grain, KeepsTheMeanSparesTheEndsAndFollowsTheSeed) {
  // A new negative is made on every call, so equal pictures below show that the grain depends on
  // the settings and the seed, not on the negative it was first drawn for.
  const auto grainy = [](float level, int32_t amount, uint32_t seed = 7) {
    const auto negative = Gray(level);
    zv_params params = test::SettingsFor(*negative, {{kGrainAmount, amount}});
    params.fAdjust.fGrainSeed = seed;
    return test::Render(*negative, params);
  };
  const auto deviation = [&](int32_t amount) {
    const double plain = grainy(0.2f, 0)(0, 0);
    const std::vector<float> samples = grainy(0.2f, amount).samples;
    double sum = 0, squares = 0;
    // Both sums are taken about the plain render's value, not about the grain's own mean, so a
    // shift in brightness would also count towards the deviation. The next check limits that shift
    // to one step of 8 bits.
    for (const float sample : samples) sum += sample - plain, squares += Square(sample - plain);
    EXPECT_NEAR(sum / double(samples.size()), 0, 1.0 / 255);
    return std::sqrt(squares / double(samples.size()));
  };
  EXPECT_GT(deviation(25), 0.015);
  EXPECT_NEAR(deviation(50) / deviation(25), 2, 0.1);
  // Black must come out exactly unchanged even at full amount, while white may move by less than
  // 0.002.
  EXPECT_EQ(grainy(0, 100), grainy(0, 0));
  EXPECT_LT(test::MaxDifference(grainy(1, 100), grainy(1, 0)), 0.002);
  EXPECT_EQ(grainy(0.2f, 50), grainy(0.2f, 50));
  EXPECT_NE(grainy(0.2f, 50), grainy(0.2f, 50, 8));
}

TEST(Grain, DrawsOnTheNoiseOfTheMinimalStandardGeneratorInSinglePrecision) {
  uint32_t state = 0xDEADBEEF;
  // Schrage's form of state * 16807 mod 2^31 - 1; the first state is above the modulus.
  const auto next = [&] {
    // 16807 * 127773 is 2836 short of the modulus, so the product can be taken from the quotient
    // and the remainder without forming state * 16807. The first state gives 29238 and 101585,
    // hence 16807 * 101585 - 2836 * 29238 = 1624420127.
    const int64_t high = state / 127773, low = state % 127773;
    int64_t product = 16807 * low - 2836 * high;
    // One addition is enough: the largest quotient of a 32-bit state is 33614, so the product is
    // never below -95329304.
    if (product < 0) product += 0x7FFFFFFF;
    return state = static_cast<uint32_t>(product);
  };
  int32_t offInDouble = 0;
  for (const int16_t entry : GrainNoise()) {
    // The low 28 bits of two successive states become fractions from 0 to 1. They are separate
    // declarators, so u1 is drawn before u2.
    const float u1 = float(next() & 0x0FFFFFFF) * 0x1p-28f, u2 = float(next() & 0x0FFFFFFF) * 0x1p-28f;
    // A third state is drawn and dropped, so each entry uses up three. Without this, all entries
    // after the first would be compared with the wrong draws.
    next();
    // This is the cosine half of the Box-Muller transform, which turns two uniform numbers into a
    // normal one. A u1 of 0 is given 0, since its logarithm is infinite.
    const double exact = u1 > 0 ? std::sqrt(-2.0 * double(std::log(u1))) * double(std::cos(6.2831855f * u2)) : 0;
    // The normal number is scaled to a deviation of 0.1 around 0.5, then to 16 bits. A draw of 0
    // gives 0.5 * 65535 + 0.5 = 32768, which is stored as 0. The clamp matters from about 5
    // deviations on, which 28 bits can reach.
    const float level = float(double(float(exact)) * 0.1 + 0.5);
    const int32_t wanted = std::clamp(int32_t(level * 65535.0f + 0.5f) - 32768, -32768, 32767);
    ASSERT_EQ(entry, wanted);
    // Counts the entries that would differ if the last steps stayed in double. The exact total
    // expected below proves that the table can tell the two roundings apart.
    offInDouble += std::clamp(int32_t((exact * 0.1 + 0.5) * 65535 + 0.5) - 32768, -32768, 32767) != wanted;
  }
  EXPECT_EQ(offInDouble, 114);
}

TEST(Grain, APreviewShowsTheGrainOfTheSavedPicture) {
  const auto negative = Gray(0.2f, {400, 600});
  const zv_params params = test::SettingsFor(*negative, {{kGrainAmount, 40}, {kGrainFrequency, 100}});
  const Pixels saved = test::Render(*negative, params);
  const Pixels preview = test::Render(*negative, params, {.size = dng_point(100, 150), .level = 2});
  const auto reduced = [&](int32_t row, int32_t col, uint32_t) {
    double sum = 0;
    // Level 2 is a quarter of the size each way, so a preview pixel stands for a block of 4 by 4
    // saved ones. At i = 6 this reads row 1, column 2 of the block.
    for (int32_t i = 0; i < 16; ++i) sum += saved(4 * row + i / 4, 4 * col + i % 4);
    return sum / 16;
  };
  EXPECT_GT(test::PSNR(preview, reduced), 50);
  // A guard on the check above: a preview with its grain smoothed away would be close to flat, and
  // must not pass for the real one.
  EXPECT_LT(test::PSNR(preview, test::Flat(std::vector<double>(3, preview(0, 0)))), 40);
}

TEST(Grain, AScreenRenderKeepsTheGrainOfItsTilesOnlyForItsTexture) {
  const auto make = [] { return Gray(0.3f, {400, 600}); };
  const auto negative = make();
  zv_params params = test::SettingsFor(*negative, {{kGrainAmount, 30}});
  params.fView.SetRenderKind(RenderKind::kScreen);
  params.fAdjust.fGrainSeed = 7;
  const test::RenderOptions preview = {.size = dng_point(200, 300), .level = 1};
  // The pixels are not looked at. This render is here to leave behind what the first change will
  // then meet.
  test::Render(*negative, params, preview);
  // The amount reads what the render before kept; the rest make other grain.
  const auto changes = std::to_array<std::function<void(zv_params&)>>({
      [](zv_params& p) { p[kGrainAmount] = 60; },
      [](zv_params& p) { p.fAdjust.fGrainSeed = 8; },
      [](zv_params& p) { p[kGrainSize] = 60; },
      [](zv_params& p) { p[kGrainFrequency] = 20; },
  });
  // Closing a negative would empty the cache, so the twins stay open.
  std::vector<std::unique_ptr<zv_negative>> twins;
  // The changes pile up in params, so each render meets what the previous one kept. The reference
  // is a new twin with caches disabled, whose picture cannot come from earlier tiles.
  for (size_t change = 0; change < changes.size(); ++change) {
    changes[change](params);
    zv_params alone = params;
    alone.fView.fCachesDisabled = true;
    EXPECT_EQ(test::Render(*negative, params, preview), test::Render(*twins.emplace_back(make()), alone, preview))
        << change;
  }
}

class BlendedLooks : public testing::Test {
 protected:
  BlendedLooks() {
    SetApplicationFolders({.resources = dng_string(std::string(folder / ""))});
    // Black on the left, white on the right.
    test::WritePicture(folder / "halves.png",
                       Pixels({0, 0, 32, 32}, 1, [](int, int col, uint32_t) { return col / 16; }));
  }
  ~BlendedLooks() override { SetApplicationFolders(saved); }

  Pixels Blended(const BlendLookParam& look) const {
    const auto negative = Gray(0.4f);
    zv_params params = LinearSettings(*negative, {});
    params.fAdjust.fBlendLooks = {.fSpecified = true, .fEntries = {look}, .fAmount = 1};
    return test::Render(*negative, params);
  }

  // Member initialisers run before the constructor's body, so this holds the folders as they were
  // before the fixture replaced them.
  zv_application_folders saved = ApplicationFolders();
  test::TemporaryFolder folder;
};

// At half opacity the result is the mean of 0.4 and the blended value. Difference over white gives
// |0.4 - 1| = 0.6, hence 0.5, and screen over white gives 1, hence 0.7. Columns 40 and 260 lie in
// the black and the white half of the stretched picture.
TEST_F(BlendedLooks, BlendInEachModeAtHalfOpacity) {
  using enum BlendMode;
  for (const auto& [mode, overBlack, overWhite] : {std::tuple(kMultiply, 0.2, 0.4),
                                                   {kScreen, 0.4, 0.7},
                                                   {kOverlay, 0.2, 0.6},
                                                   {kDarken, 0.2, 0.4},
                                                   {kLighten, 0.4, 0.7},
                                                   {kSoftLight, 0.16, 0.4},
                                                   {kDifference, 0.4, 0.5},
                                                   {kColorBurn, 0.2, 0.2},
                                                   {kColorDodge, 0.4, 0.7},
                                                   {kNone, 0.4, 0.4}}) {
    const Pixels pixels = Blended({.fProcessType = mode, .fImage = "halves.png", .fAlpha = 0.5f});
    EXPECT_NEAR(pixels(100, 40, 2), overBlack, 0.003) << int(mode);
    EXPECT_NEAR(pixels(100, 260, 2), overWhite, 0.003) << int(mode);
  }
}

TEST_F(BlendedLooks, AreTiledOrPlacedAndLeftOutWithoutTheirFile) {
  const auto darkColumns = [](const Pixels& pixels) {
    std::string pattern;
    // Samples eight columns, from 18 to 277, along one row. Half-size tiles repeat every 150
    // columns, so 18 and 55 are dark, 92 and 129 light, and then the same again. A picture placed
    // on the right half is dark only from 150 to 225.
    for (int32_t col = 18; col < 300; col += 37) pattern += pixels(100, col) < 0.1 ? '#' : '.';
    return pattern;
  };
  EXPECT_EQ(darkColumns(Blended({.fPattern = BlendPattern::kTiled, .fImage = "halves.png", .fBaseScale = 0.5f})),
            "##..##..");
  EXPECT_EQ(darkColumns(Blended({.fRect = {{{0.5f}, {}}, {{1}, {1}}}, .fImage = "halves.png"})), "....##..");
  // The rectangle is a million times the picture's size, so its black half alone covers everything
  // that shows.
  EXPECT_EQ(darkColumns(Blended({.fRect = {{}, {{1e6f}, {1e6f}}}, .fImage = "halves.png"})), "########");
  EXPECT_EQ(darkColumns(Blended({.fImage = "missing.png"})), "........");
}

TEST(BlendedLookText, DropsEntriesThatAreUnsafeOrCutShort) {
  const auto survives = [](const BlendLookParam& look, size_t keptLines = 6) {
    dng_string_list lines, kept;
    BlendLookParamList list{.fSpecified = true, .fEntries = {look}};
    list.WriteText(lines);
    for (uint32_t i = 0; i < keptLines; ++i) kept.Append(lines[i]);
    // The text is read back into the list that wrote it, so a rejected entry must also not survive
    // from before the parse.
    list.ParseText(kept);
    return !list.fEntries.empty();
  };
  EXPECT_TRUE(survives({.fImage = "paper.png"}));
  EXPECT_FALSE(survives({.fImage = "paper.png"}, 3));
  // A name without a file would open the folder of resources itself.
  for (const char* name : {"folder/paper.png", "..", "", "\\\\server\\paper.png"})
    EXPECT_FALSE(survives({.fImage = name})) << name;
  // The scale is tested from both ends: 0 would give tiles of no size, and 1e9 is far beyond a
  // picture. Either one must drop the whole entry.
  EXPECT_FALSE(survives({.fPattern = BlendPattern::kTiled, .fImage = "paper.png", .fBaseScale = 0}));
  EXPECT_FALSE(survives({.fPattern = BlendPattern::kTiled, .fImage = "paper.png", .fBaseScale = 1e9f}));
}

}  // namespace
