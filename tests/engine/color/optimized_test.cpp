/*
 * Checks the faster forms that a transform can be prepared into against the general transform they
 * replace, and the routines that those forms and the mask painting rest on. The fixture makes a
 * general transform, prepares it at the lowest or highest optimization level and compares the
 * results of both on the same colours. Some tests allow a small error, as the forms work by
 * sampled grids, while others rebuild the arithmetic and expect equal bytes. Floats beyond 0..1
 * and the padding of pixels get tests of their own.
 */
#include <cmath>
#include <cstring>

#include "color/optimized/optimized_forms.h"
#include "color/optimized/spacing_curve.h"
#include "color/routines/routine_table.h"
#include "color/steps/matrix_steps.h"
#include "color/transforms/engine_transform.h"
#include "color/transforms/sampling.h"
#include "colors.h"
#include "foundation/color/color_space.h"

namespace test {
namespace {

using enum HuxOptionTag;

// Holds the engine and the profiles that several tests share. Tests call Make for the general
// transform and Prepare for the form that replaces it.
class Optimized : public testing::Test {
 protected:
  HuxProfileRef Open(std::span<const uint8_t> bytes) { return Value(HuxOpenProfile(fEngine, bytes)); }

  HuxTransformRef Make(const HuxProfileRef& src, const HuxProfileRef& dst, HuxOptionList options = {}) {
    return Value(HuxMakeTransform(fEngine, src, dst, RenderingIntent::kRelative, options));
  }

  // Level 100 asks for the precise form and 0 for the quick one. Where there is no form to offer,
  // the transform passed in comes back, which tests detect by comparing references.
  HuxTransformRef Prepare(const HuxTransformRef& transform, bool precise = false) {
    return Value(HuxPrepareTransform(fEngine, transform, {{kOptimizationLevel, precise ? 100u : 0u}}));
  }

  /// In 8-bit levels, over colours of sRGB, which every source can hold.
  double MeanError(const HuxProfileRef& src, const HuxTransformRef& general, const HuxTransformRef& optimized) {
    // Eight levels on each of three axes make 512 colours of sRGB, which are first taken into the
    // source's space.
    const HuxColors16 colors = SampleTransform(*Make(fSRGB, src), GridColors(std::vector(3, UniformNodes(8))));
    const HuxColors16 expected = SampleTransform(*general, colors), actual = SampleTransform(*optimized, colors);
    double sum = 0;
    for (size_t i = 0; i < 4 * colors.size(); ++i) sum += std::abs(expected[i / 4][i % 4] - actual[i / 4][i % 4]);
    // The sum runs over four words a pixel but is divided by the destination's real channels, so
    // that unused words do not water down the error of a grey or RGB result.
    return 255 * sum / kHuxOne16 / colors.size() / ChannelsOfSpace(general->DstSpace());
  }

  // Works in place, with the same buffer as source and destination. The pixels are taken by value,
  // so the caller's list stays as it was for the next transform.
  static std::vector<HuxPixelFloat> ConvertFloats(const HuxTransformRef& transform, std::vector<HuxPixelFloat> pixels) {
    transform->ConvertPixels(pixels.data(), HuxLayout::kRGBFloat, pixels.data(), HuxLayout::kRGBFloat, pixels.size());
    return pixels;
  }

  // Compares channels 1 to 3. Word 0 of a pixel is padding and is left out.
  static void ExpectNear(const HuxTransformRef& a, const HuxTransformRef& b, const std::vector<HuxPixelFloat>& pixels,
                         float tolerance) {
    const auto x = ConvertFloats(a, pixels), y = ConvertFloats(b, pixels);
    for (size_t i = 0; i < pixels.size(); ++i) {
      for (size_t c = 1; c < 4; ++c) EXPECT_NEAR(x[i][c], y[i][c], tolerance) << "pixel " << i;
    }
  }

  // Has to stay first: members are initialised in this order, and the profiles below are opened
  // with the engine.
  HuxGlobals fEngine;
  HuxProfileRef fSRGB = BuiltinProfile(fEngine, HuxBuiltin::kSRGB);
  HuxProfileRef fLab = BuiltinProfile(fEngine, HuxBuiltin::kLab);
  HuxProfileRef fWide = Open(dng_space_ProPhoto::Get().ICCProfile());
};

TEST_F(Optimized, EveryFormAgreesWithTheGeneralTransform) {
  const HuxProfileRef press = Open(DefaultPressProfile()), table = Open(TabulatedSRGB(4.3));
  const HuxProfileRef gray = Open(dng_space_GrayGamma18::Get().ICCProfile()),
                      gray22 = Open(dng_space_GrayGamma22::Get().ICCProfile());
  const HuxProfileRef flat = BuiltinProfile(fEngine, HuxBuiltin::kFlatXYZ),
                      xyz = BuiltinProfile(fEngine, HuxBuiltin::kConnectionXYZ);
  // A route of three profiles is two transforms joined at the middle one, so the whole is prepared
  // as a single conversion.
  const std::vector<HuxProfileRef> routes[] = {
      {press, fLab},       {press, fWide},      {press, flat},  {press, fLab, press}, {gray, gray22},
      {gray, fSRGB},       {gray, press},       {gray, flat},   {fLab, fWide},        {fLab, flat},
      {fLab, fWide, fLab}, {fLab, press, flat}, {fSRGB, fWide}, {fSRGB, xyz},         {fSRGB, xyz, fWide},
      {fSRGB, press},      {fSRGB, gray},       {fSRGB, fLab},  {table, fWide},       {table, flat},
      {xyz, fWide},        {flat, fLab, fWide}, {flat, press}};
  for (const auto& route : routes) {
    SCOPED_TRACE(&route - routes);
    HuxTransformRef general = Make(route[0], route[1]);
    if (route.size() > 2) general = ConcatTransforms(general, Make(route[1], route[2]));
    for (const bool precise : {false, true}) {
      const HuxTransformRef optimized = Prepare(general, precise);
      // A listed route must really get a new form, or the error below would compare the transform
      // with itself. Preparing that form again must give it back unchanged.
      EXPECT_NE(optimized, general);
      EXPECT_EQ(Prepare(optimized), optimized);
      EXPECT_LT(MeanError(route[0], general, optimized), 1.5);
    }
  }
  // From the inks of this profile into the connection space's XYZ there is no form, although flat
  // XYZ has one above, so the same transform comes back.
  const HuxTransformRef notFlat = Make(press, xyz);
  EXPECT_EQ(Prepare(notFlat), notFlat);
}

TEST_F(Optimized, InksFindTheirPlaceInTheSimplexFromTheirBytes) {
  // The precise form samples the general transform at nine evenly spaced levels of each ink, and places an ink of
  // byte b at b 1028 / 32768 nodes.
  constexpr uint32_t kPoints = 9, kUnit = 1 << 15;
  // How far apart neighbours along each ink lie in the list of nodes: 729, 81, 9 and 1.
  constexpr std::array<uint32_t, 4> kStrides = {kPoints * kPoints * kPoints, kPoints * kPoints, kPoints, 1};
  const HuxTransformRef general = Make(Open(DefaultPressProfile()), fSRGB);
  const HuxColors16 nodes = SampleTransform(*general, GridColors(std::vector(4, UniformNodes(kPoints))));
  const auto expected = [&](const HuxPixel8& inks) {
    std::array<std::pair<uint32_t, uint32_t>, 4> fractions;
    uint32_t node = 0;
    for (uint32_t axis = 0; axis < 4; ++axis) {
      // The upper bits are the node below the ink, the lower 15 the way to the next. Byte 255
      // gives 262140, which is node 7 and 32764 of 32768, so even the highest ink has a next node
      // within the nine.
      const uint32_t position = inks[axis] * 1028u;
      node = node * kPoints + (position >> 15);
      fractions[axis] = {position % kUnit, axis};
    }
    // Largest fraction first gives the order in which the walk below moves along the axes. The
    // order of equal fractions does not matter, as the node between them gets a weight of 0.
    std::ranges::sort(fractions, std::greater());
    // Half a unit, so that the final shift rounds instead of cutting off.
    std::array<uint32_t, 3> sums = {kUnit / 2, kUnit / 2, kUnit / 2};
    uint32_t rest = kUnit;
    // Walks five corners of the cell, each weighted by the drop from one fraction to the next.
    // Inks 255, 0, 128, 31 have the fractions 32764, 0, 512, 31868, which makes the weights 4,
    // 896, 31356, 512 and 0; they add up to 32768.
    for (size_t step = 0; step <= 4; ++step) {
      const uint32_t fraction = step < 4 ? fractions[step].first : 0;
      // Nodes are narrowed to 8 bits before they are weighted. Doing it after the sum would round
      // differently and break the exact comparison.
      for (size_t c = 0; c < 3; ++c) sums[c] += Narrow15To8(nodes[node][c]) * (rest - fraction);
      rest = fraction;
      if (step < 4) node += kStrides[fractions[step].second];
    }
    return HuxPixel8{0, static_cast<uint8_t>(sums[0] >> 15), static_cast<uint8_t>(sums[1] >> 15),
                     static_cast<uint8_t>(sums[2] >> 15)};
  };

  // Both ends of the scale and the mixed case, then 3000 random ones.
  std::vector<HuxPixel8> inks = {{0, 0, 0, 0}, {255, 255, 255, 255}, {255, 0, 128, 31}};
  const auto random = RandomColors(4, 3000);
  for (size_t i = 0; i < random.size(); i += 4) {
    inks.push_back({RoundTo<uint8_t>(random[i] * 255), RoundTo<uint8_t>(random[i + 1] * 255),
                    RoundTo<uint8_t>(random[i + 2] * 255), RoundTo<uint8_t>(random[i + 3] * 255)});
  }
  std::vector<HuxPixel8> colors(inks.size());
  Prepare(general, true)->ConvertPixels(inks.data(), HuxLayout::kCMYK8, colors.data(), HuxLayout::kRGB8, inks.size());
  for (size_t i = 0; i < inks.size(); ++i) ASSERT_EQ(colors[i], expected(inks[i])) << i;
}

// Here the general transform of the engine is the reference, not Little CMS, so a failure points
// at the optimized form.
TEST_F(Optimized, RealProfilesKeepTheirColoursInEitherForm) {
  SKIP_WITHOUT_SAMPLES();
  const auto expectAgreement = [&](const HuxTransformRef& general, const Bytes& dstProfile) {
    const auto colors = RandomColors(ChannelsOfSpace(general->SrcSpace()), 600);
    const auto expected = Convert(fEngine, general, colors);
    for (const bool precise : {false, true})
      EXPECT_LT(MeanDeltaE(dstProfile, Convert(fEngine, Prepare(general, precise), colors), expected), 1) << precise;
  };
  for (const auto& path : SamplesIn("icc")) {
    const Bytes bytes = ReadFile(path);
    const HuxProfileRef profile = HuxOpenProfile(fEngine, bytes).fValue;
    // Skips files that do not open and those that are no device profile or have a space of unknown
    // channels. Lab stays in, unlike in the agreement test.
    if (!profile || !profile->IsDeviceProfile() || ChannelsOfSpace(profile->Space()) == 0) continue;
    SCOPED_TRACE(path.filename());
    expectAgreement(Make(profile, fSRGB), fSRGB->Bytes());
    if (profile->IsOutputCapable()) expectAgreement(Make(fSRGB, profile), bytes);
  }
}

TEST_F(Optimized, OverRangeFormsKeepValuesBeyondBlackAndWhite) {
  const std::vector<HuxPixelFloat> pixels = {{0, 0.5, 0.6, 0.7}, {0, 2, 2, 2},      {0, 1, 1, 1},
                                             {0, 3.5, 3, 2.5},   {0, 1.25, 1, 0.9}, {0, 0.4, 0.3, 0.3}};
  const HuxTransformRef matrix = Make(fSRGB, fWide, {{kOverRange, 1}});
  // Makes sure that the general transform itself goes beyond 1. Had it clipped, the comparison
  // below could agree on clipped values.
  ASSERT_GT(ConvertFloats(matrix, pixels)[1][1], 1.5);
  ExpectNear(matrix, Prepare(matrix), pixels, 0.01);

  // Two over-range matrix conversions in a row, through ProPhoto into Display P3. The grid forms
  // are asked for directly, so Prepare has no say in the choice.
  const HuxTransformRef noShaper =
      ConcatTransforms(matrix, Make(fWide, Open(dng_space_DisplayP3::Get().ICCProfile()), {{kOverRange, 1}}));
  for (const bool precise : {false, true}) {
    const HuxTransformRef grid = MakeOptimized(noShaper, precise);
    ExpectNear(noShaper, grid, pixels, 0.03);
    // Values outside the grid must land on its ends: 100 counts as 6, -5 as -1, and NaN as the
    // lower end too. A NaN that came through would fail, since it does not equal itself.
    const auto ends = ConvertFloats(grid, {{0, NAN, 100, -5}, {0, -1, 6, -1}});
    EXPECT_EQ(ends[0], ends[1]);
  }

  // The second half lacks the over-range option, so the whole clips at its end, and its form has
  // to clip alike.
  const HuxTransformRef clipped = ConcatTransforms(matrix, Make(fWide, fSRGB));
  ExpectNear(clipped, Prepare(clipped), pixels, 0.03);
}

TEST_F(Optimized, OverRangeFormsLeaveTheirFloatDestinationsPaddingAsItWas) {
  constexpr float kMark = 42;
  // The last two go through the whole transform in the split form, whose packing writes its pad as 0.
  const std::vector<HuxPixelFloat> pixels = {
      {7, 0.5, 0.6, 0.7}, {7, 0.4, 0.3, 0.3}, {7, 2, 2, 2}, {7, -0.25, 0.5, 1.5}};
  const HuxTransformRef matrix = Make(fSRGB, fWide, {{kOverRange, 1}});
  const HuxTransformRef noShaper =
      ConcatTransforms(matrix, Make(fWide, Open(dng_space_DisplayP3::Get().ICCProfile()), {{kOverRange, 1}}));
  // Within 0..1 through an 8-bit form; through a grid over the whole range.
  const std::pair<HuxTransformRef, size_t> forms[] = {
      {Prepare(matrix), 2}, {MakeOptimized(noShaper, false), 4}, {MakeOptimized(noShaper, true), 4}};
  // kept is how many of the leading pixels must leave the padding alone. The sources carry 7 and
  // the destination 42, so neither copying the padding nor clearing it would pass.
  for (const auto& [form, kept] : forms) {
    SCOPED_TRACE(kept);
    std::vector<HuxPixelFloat> results(pixels.size(), HuxPixelFloat{kMark});
    form->ConvertPixels(pixels.data(), HuxLayout::kRGBFloat, results.data(), HuxLayout::kRGBFloat, pixels.size());
    for (size_t i = 0; i < kept; ++i) EXPECT_EQ(results[i][0], kMark) << i;
  }
}

TEST_F(Optimized, FormsIntoXYZLeaveItsPaddingAsItWas) {
  constexpr uint8_t kMark = 0xA5;
  const HuxProfileRef flat = BuiltinProfile(fEngine, HuxBuiltin::kFlatXYZ);
  const std::pair<HuxProfileRef, HuxLayout> sources[] = {{fSRGB, HuxLayout::kRGB8},
                                                         {Open(TabulatedSRGB(4.3)), HuxLayout::kRGB8},
                                                         {fLab, HuxLayout::kLab8},
                                                         {Open(DefaultPressProfile()), HuxLayout::kCMYK8}};
  for (const auto& entry : sources) {
    SCOPED_TRACE(&entry - sources);
    const auto& [src, layout] = entry;
    for (const bool precise : {false, true}) {
      // Three pixels of four bytes. The first byte of each is padding for RGB and Lab but an ink
      // for CMYK.
      const std::array<uint8_t, 12> pixels = {0, 10, 20, 30, 0, 10, 20, 30, 0, 200, 100, 50};
      std::array<HuxPixel16, 3> results;
      std::memset(results.data(), kMark, sizeof results);
      Prepare(Make(src, flat), precise)->ConvertPixels(pixels.data(), layout, results.data(), HuxLayout::kXYZ16, 3);
      // Filling with a byte makes each word that byte twice, which is the byte times 257: 0xA5
      // becomes 0xA5A5.
      for (const HuxPixel16& result : results) EXPECT_EQ(result[0], kMark * 257);
    }
  }
}

TEST_F(Optimized, GamutChecksTellPrintableColoursFromOthers) {
  const HuxTransformRef check =
      Value(HuxMakeTransformEx(fEngine, fSRGB, Open(DefaultPressProfile()), RenderingIntent::kRelative));
  // A mid grey and a soft skin-like tone, which ink can print, each followed by a pure blue or
  // green, which it cannot. The check writes 255 for printable and 0 for not.
  const HuxPixel8 colors[] = {{0, 128, 128, 128}, {0, 0, 0, 255}, {0, 200, 160, 140}, {0, 0, 255, 0}};
  for (const HuxTransformRef& form : {check, Prepare(check)}) {
    std::array<uint8_t, 4> inside;
    form->ConvertPixels(colors, HuxLayout::kRGB8, inside.data(), HuxLayout::kGray8, 4);
    EXPECT_EQ(inside, (std::array<uint8_t, 4>{255, 0, 255, 0}));
  }
}

// Lab is relative to the white of the connection space: these reds and blues pass the grid's a* or b* only once X or Z
// is divided by the white's. A table from inks to XYZ is offered the Lab grid only where its inks give colours within
// it, up to the limits themselves.
TEST(LabRange, IsThatOfLabRelativeToTheWhite) {
  // The first is the white itself. In the second, X is 0.607 of the white's and Y is 0.2, so a* is
  // about 500 (0.847 - 0.585) = 131. Taken without the division, X would be 0.585 and a* just 126,
  // within the limit.
  const std::pair<HuxColor16, bool> cases[] = {
      {{31595, 32768, 27030, 0}, false}, {{19169, 6554, 5406, 0}, true},   {{6319, 6554, 52429, 0}, true},
      {{33174, 34406, 28382, 0}, true},  {{32005, 33194, 27381, 0}, true},  // L* 100.5
      {{17726, 6035, 4979, 0}, false},   {{17803, 6035, 4979, 0}, true},    // a* 127.9 and 128.5
      {{5819, 6035, 47704, 0}, false},   {{5819, 6035, 48060, 0}, true}};   // b* -127.9 and -128.5
  HuxGlobals engine;
  for (const auto& [xyz, exceeds] : cases) {
    SCOPED_TRACE(testing::Message() << xyz[0] << " " << xyz[1] << " " << xyz[2]);
    EXPECT_EQ(HuxXYZExceedsLabRange(xyz), exceeds);
    // Every ink gives the colour, in words of which 65535 make a float's 1.
    ICCStepChain chain;
    // Twelve zeros, three rows of four inks, then three offsets. The inks are multiplied away and
    // the offsets remain.
    std::vector<float> coefficients(12);
    for (size_t c = 0; c < 3; ++c) coefficients.push_back(xyz[c] / 65535.0f);
    chain.Append(MakeQxPMatrixStep(3, 4, std::move(coefficients)));
    const HuxTransformRef inksToXYZ =
        HuxEngineTransform::Make(engine, {{HuxSpace::kCMYK}, {HuxSpace::kXYZ, true}}, std::move(chain));
    // Confirms that the chain gives back the exact words, as a rounding step could carry a case
    // near the limit over to its other side.
    EXPECT_EQ(SampleTransform(*inksToXYZ, {{0, kHuxOne16, 0, kHuxOne16}})[0], xyz);
    EXPECT_EQ(Value(HuxPrepareTransform(engine, inksToXYZ)) != inksToXYZ, !exceeds);
  }
}

TEST(SpacingCurve, SmoothingBoundsTheSlopeAndTheInverseUndoesIt) {
  HuxSpacingCurve step{};
  // A jump from nothing to full between two entries, the hardest curve to smooth.
  std::fill(step.begin() + 40, step.end(), kHuxOne16);
  const HuxSpacingCurve curve = HuxSmoothCurve(step, 2);
  const HuxInverseCurve inverse = HuxInvertCurve(curve);
  EXPECT_EQ(curve.front(), 0);
  EXPECT_EQ(curve.back(), kHuxOne16);
  for (uint32_t i = 1; i < curve.size(); ++i) {
    // 32768 spread evenly over 255 steps rises 128.5 a step, and these bounds are about half and
    // twice that. The lower one also keeps the curve rising strictly, without which it would have
    // no inverse.
    EXPECT_GE(curve[i] - curve[i - 1], 64);
    EXPECT_LE(curve[i] - curve[i - 1], 258);
    // The tolerance of 16 is an eighth of such an even step.
    EXPECT_NEAR(HuxInverseAt(inverse, curve[i]), Widen8To15(i), 16);
  }
}

TEST(Overlays, PaintThroughTheirMasks) {
  // The first words differ, 7 and 9, to show whose padding ends up in the result.
  const HuxPixel16 start = {7, 32768, 40000, 40000}, color = {9, 20000, 50000, 30000};
  const auto painted = [&](auto paint) {
    std::array<HuxPixel16, 3> pixels = {start, start, start};
    paint(pixels);
    return pixels;
  };
  using Row = std::array<HuxPixel16, 3>;
  const uint8_t mask[] = {0, 128, 255};
  const uint16_t mask16[] = {0, 16384, 65535};
  // Weights tell how much of the picture stays: 0 paints the colour fully, 16384 goes halfway, and
  // 65535 leaves the pixel. Halfway from 32768 to 20000 is 26384.
  HuxMaskWeights weights{};
  weights[128] = 16384;
  weights[255] = 65535;

  EXPECT_EQ(painted([&](Row& p) { HuxFillThroughMask(mask, p, color, weights); }),
            (Row{{{7, 20000, 50000, 30000}, {7, 26384, 45000, 35000}, start}}));
  // With 0 after the colour, the last channel ends at 36621 and not at the colour's 30000. With
  // 32768 there, as in the next case, the colour arrives whole.
  EXPECT_EQ(painted([&](Row& p) { HuxTintThroughMask(mask, p, color, 0, weights); })[0],
            (HuxPixel16{7, 20000, 50000, 36621}));
  // A 16-bit mask of 16384 goes three quarters of the way: 32768 less 0.75 times 12768 is 23192.
  EXPECT_EQ(painted([&](Row& p) { HuxTintThroughMask16(mask16, p, color, 32768, weights); }),
            (Row{{{7, 20000, 50000, 30000}, {7, 23192, 47500, 32500}, start}}));

  std::array<HuxPixel16, 256> entries{};
  // Bytes 0 and 255 pick entries that stay zero, and their pixels remain as they were. Byte 128
  // gives the same pixel as the tint above.
  entries[128] = color;
  EXPECT_EQ(painted([&](Row& p) { HuxBlendThroughMaskTable(mask, p, entries, 0); }),
            (Row{{start, {7, 20000, 50000, 36621}, start}}));

  const uint8_t opacity[] = {0, 0, 255};
  // Starting at 7 with squares of 8, the first pixel ends one square and the second begins the
  // next. The third is kept by its mask of 255. Padding is taken from the square here, 9 in place
  // of 7.
  EXPECT_EQ(painted([&](Row& p) { HuxCheckerThroughMask(opacity, p, 3, 0, 7, {8, {color, HuxPixel16{}}}); }),
            (Row{{color, {}, start}}));
}

}  // namespace
}  // namespace test
