/*
 * Tests profiles with unusual contents: video built-ins, written lookup tables, floating-point
 * tags and the options that steer black ink. Expected values come either from LittleCMS, through
 * the Judge functions, or from figures worked out by hand. The fixture opens profiles and converts
 * colours in one engine, while the free functions assemble binary elements from the inside out:
 * segments into curves, curves into sets, sets into a whole profile. Each test of an option also
 * looks at colours the option should leave nearly alone, or at the plain conversion.
 */
#include <lcms2.h>

#include <cmath>

#include "color/profiles/builder.h"
#include "color/profiles/display_model.h"
#include "color/transforms/black_ink.h"
#include "colors.h"
#include "foundation/color/color_space.h"

namespace test {
namespace {

using enum HuxOptionTag;
using enum RenderingIntent;

class SpecialProfiles : public testing::Test {
 protected:
  HuxProfileRef Open(std::span<const uint8_t> bytes) { return Value(HuxOpenProfile(fEngine, bytes)); }

  std::vector<double> Through(const HuxProfileRef& src, const HuxProfileRef& dst, HuxOptionList options,
                              const std::vector<double>& colors) {
    return Convert(fEngine, Value(HuxMakeTransform(fEngine, src, dst, kRelative, options)), colors);
  }

  // Must stay ahead of the two profiles: they are opened from it when the fixture is built, and
  // released before it.
  HuxGlobals fEngine;
  HuxProfileRef fSRGB = BuiltinProfile(fEngine, HuxBuiltin::kSRGB);
  HuxProfileRef fLab = BuiltinProfile(fEngine, HuxBuiltin::kLab);
};

void ExpectNear(const std::vector<double>& actual, const std::vector<double>& expected, double tolerance) {
  // The assertion leaves this function only, which keeps the loop from reading past the shorter
  // list; the calling test goes on.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "sample " << i;
}

TEST_F(SpecialProfiles, VideoProfilesConvertAsInLittleCMS) {
  using enum HuxBuiltin;
  const auto colors = RandomColors(3, 200);
  for (const HuxBuiltin id : {kHDTV, kHDTVStudio8, kNTSCStudio10, kPAL}) {
    const HuxProfileRef video = BuiltinProfile(fEngine, id);
    const Bytes bytes = video->Bytes(), sRGB = fSRGB->Bytes();
    EXPECT_TRUE(IsSceneReferred(*video));
    EXPECT_EQ(video->Header().fID, HuxComputeProfileID(bytes));
    // While the first reference is held, asking again gives the same object.
    EXPECT_EQ(BuiltinProfile(fEngine, id), video);
    // The encoded colours are the input of the way back for both engines, so each direction is
    // judged by itself.
    const auto encoded = Through(fSRGB, video, {}, colors);
    EXPECT_LT(MeanDeltaE(bytes, encoded, JudgeConvert(sRGB, bytes, kRelative, false, colors)), 1);
    EXPECT_LT(
        MeanDeltaE(sRGB, Through(video, fSRGB, {}, encoded), JudgeConvert(bytes, sRGB, kRelative, false, encoded)), 1);
  }
  const HuxProfileRef studio = BuiltinProfile(fEngine, kHDTVStudio8);
  EXPECT_EQ(ReadDescription(*studio).EightBitText(), "HDTV (Rec. 709) 16-235");
  // Studio range puts black at 16 and white at 235 of 255. Their midpoint, 125.5 / 255, must come
  // out as 0.5 under scene rendering.
  const double black = 16 / 255.0, white = 235 / 255.0, grey = (black + white) / 2;
  ExpectNear(
      Through(studio, fSRGB, {{kSceneRendering, 1}}, {black, black, black, white, white, white, grey, grey, grey}),
      {0, 0, 0, 1, 1, 1, 0.5, 0.5, 0.5}, 0.005);
}

TEST_F(SpecialProfiles, WrittenTablesAndCurvesAreReadByLittleCMS) {
  // Each input gives the next output.
  std::vector<uint8_t> rotation;
  // The first input is the highest bit of the corner, since it varies slowest in the grid. Corner
  // 4 has only the first input at full, and its entry is 0, 255, 0: the second output.
  for (uint32_t corner = 0; corner < 8; ++corner) {
    for (const uint32_t axis : {1, 4, 2}) rotation.push_back(corner & axis ? 255 : 0);
  }
  HuxDisplayModel model = {.fAxes = {{}, {}, {}}, .fTable = rotation, .fWhiteY = 2};
  const uint8_t falling[] = {255, 128, 0};
  const std::vector curves = {CTRCTag({}, model), CTRCTag({}, falling, 0.2), CTRCTag({}, HuxFunction1D(), 4)};
  const std::vector identities(3, CParametricCurveTag({}, 0, std::array{1.0}));

  HuxProfileBuilder builder =
      StartBuiltinProfile(HuxDeviceClass::kColorSpace, HuxSpace::kRGB, HuxSpace::kLab, kRelative, "Test");
  builder.AddTag(CLutTag({kToConnectionTags[0]}, FourCC("mAB "),
                         {.fB = identities, .fGridPoints = {2, 2, 2}, .fGrid = rotation, .fA = curves}));
  const Bytes lab = BytesOfJudgeProfile(cmsCreateLab4Profile(nullptr));
  // The A curves run before the grid and turn 0.8 into 0.4, 1 into 0.2 and 0.6 into 0.15. The grid
  // then moves each value on by one place, the last to the front, which gives 0.15, 0.4, 0.2.
  ExpectNear(JudgeConvert(builder.Write(), lab, kRelative, false, {0.8, 1, 0.6}), {0.15, 0.4, 0.2}, 0.002);

  // Eight corners of three outputs need 24 entries, and 23 are refused.
  model.fTable.pop_back();
  EXPECT_EQ(HuxResultOf([&] { CTRCTag({}, model); }), HuxResult::kBadParameter);
}

// Borrows CProfileTag to write the eight bytes of type and reserved space that elements begin
// with, just as tags do.
template <class... T>
Bytes Element(const char (&type)[5], T... fields) {
  CProfileTag element({}, FourCC(type));
  element.fData.Write(fields...);
  return element.fData.Bytes();
}

/// An element of so many channels in and out that lists where its children are.
Bytes Container(Bytes head, const std::vector<Bytes>& children) {
  HuxWriteStream stream;
  stream.WriteBytes(head);
  // Positions count from the container's start, past the head and eight bytes of offset and size
  // per child. A curve set has a head of 12 bytes and three children, so the first lies at 36.
  uint32_t offset = head.size() + 8 * children.size();
  for (const Bytes& child : children) {
    stream.Write(offset, uint32_t(child.size()));
    offset += child.size();
  }
  for (const Bytes& child : children) stream.WriteBytes(child);
  return stream.Bytes();
}

// Typed constants, because a literal 0 would be written as four bytes where these fields have two.
constexpr uint16_t k0 = 0, k1 = 1, k3 = 3;

// The segment is (a * x + b) ^ gamma plus a constant of 0. With a = 0 it is flat at b ^ gamma.
Bytes Power(float gamma, float a, float b = 0) { return Element("parf", k0, k0, gamma, a, b, 0.0f); }

Bytes CurveSet(Bytes curve, const std::vector<Bytes>& segments) {
  for (const Bytes& segment : segments) curve.insert(curve.end(), segment.begin(), segment.end());
  return Container(Element("cvst", k3, k3), {curve, curve, curve});
}

Bytes FloatProfile(const std::vector<Bytes>& elements) {
  const Bytes bytes = Container(Element("mpet", k3, k3, uint32_t(elements.size())), elements);
  CProfileTag tag({kFloatToConnectionTags[1], kFloatFromConnectionTags[1]}, FourCC("mpet"));
  // The container already begins with a tag header and CProfileTag has written its own, so the
  // first one is cut off. The same elements go under a tag for each direction; the test chooses by
  // using the profile as source or destination.
  tag.fData.WriteBytes(std::span(bytes).subspan(kTagHeaderSize));
  HuxProfileBuilder builder =
      StartBuiltinProfile(HuxDeviceClass::kColorSpace, HuxSpace::kRGB, HuxSpace::kLab, kRelative, "Test");
  builder.AddTag(tag);
  return builder.Write();
}

TEST_F(SpecialProfiles, FloatTagsRunTheirElementsOnTrueLab) {
  // 0.2 up to 0, then straight on to 0.4 at a half and 1 at 1.
  const Bytes curves =
      CurveSet(Element("curf", k3, k0, 0.0f, 1.0f), {Power(1, 0, 0.2), Element("samf", 2u, 0.4f, 1.0f), Power(1.5, 1)});
  // The curves turn 0.25, 0.75 and 0 into 0.3, 0.7 and 0.2, and the mean of the first two is 0.5.
  // Halfway through the table that is L 50, a 0, b 50, which is encoded as 0.5, 128 / 255 and (50
  // + 128) / 255.
  const Bytes mean = Element("matf", k3, k1, 0.5f, 0.5f, 0.0f, 0.0f);
  const Bytes toLab = Element("clut", k1, k3, 2u << 24, 0u, 0u, 0u, 0.0f, 0.0f, 0.0f, 100.0f, 0.0f, 100.0f);
  ExpectNear(Through(Open(FloatProfile({curves, mean, toLab})), fLab, {{kPreferFloatTags, 1}}, {0.25, 0.75, 0}),
             {0.5, 128 / 255.0, 178 / 255.0}, 0.0005);

  // Nine factors, then three offsets. The input stands for L 30, a 0, b -20, so the outputs are
  // 0.3, 0.5 and -0.2 + 0.5 = 0.3.
  const Bytes fromLab =
      Element("matf", k3, k3, 0.01f, 0.0f, 0.0f, 0.0f, 0.01f, 0.0f, 0.0f, 0.0f, 0.01f, 0.0f, 0.5f, 0.5f);
  ExpectNear(Through(fLab, Open(FloatProfile({fromLab})), {{kPreferFloatTags, 1}}, {0.3, 128 / 255.0, 108 / 255.0}),
             {0.3, 0.5, 0.3}, 0.0005);

  // In order: no elements; one output instead of three; one input instead of three; a fractional
  // power of negative numbers; a division by zero at 0; samples without break points to span; a
  // logarithm of 0 and below; break points that descend; and a sample count far beyond the data.
  const std::vector<Bytes> damaged[] = {
      {},
      {mean},
      {toLab},
      {CurveSet(Element("curf", k1, k0), {Power(1.5, 1)})},
      {CurveSet(Element("curf", k1, k0), {Power(-1, 1)})},
      {CurveSet(Element("curf", k1, k0), {Element("samf", 1u, 1.0f)})},
      {CurveSet(Element("curf", k1, k0), {Element("parf", k1, k0, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f)})},
      {CurveSet(Element("curf", k3, k0, 1.0f, 0.0f), {Power(1, 1), Power(1, 1), Power(1, 1)})},
      {CurveSet(Element("curf", k3, k0, 0.0f, 1.0f), {Power(1, 1), Element("samf", UINT32_MAX)})},
  };
  for (const auto& elements : damaged) {
    EXPECT_EQ(HuxMakeTransform(fEngine, Open(FloatProfile(elements)), fLab, kRelative, {{kPreferFloatTags, 1}}).fResult,
              HuxResult::kBadProfile)
        << &elements - damaged;
  }
}

TEST_F(SpecialProfiles, GreysReachThePressAsBlackInkAlone) {
  const HuxProfileRef press = Open(DefaultPressProfile()), gray = Open(dng_space_GrayGamma22::Get().ICCProfile());
  for (const HuxProfileRef& src : {gray, fSRGB}) {
    std::vector<double> greys;
    // A level is repeated once per channel, so the same list suits the grey source and the RGB
    // one.
    for (const double level : {1.0, 0.75, 0.5, 0.25, 0.0}) greys.insert(greys.end(), src->ChannelCount(), level);
    const auto inks = Through(src, press, {{kGrayToBlack, 1}}, greys);
    for (size_t i = 0; i < inks.size(); i += 4) {
      ExpectNear({inks[i], inks[i + 1], inks[i + 2]}, {0, 0, 0}, 0.001);
      // The entry before this pixel's first ink is the black of the pixel before. Levels run from
      // light to dark, so black must grow at each step; the first pixel has none to compare with.
      EXPECT_GT(inks[i + 3], i > 0 ? inks[i - 1] + 0.05 : -1);
    }
    ExpectNear({inks[3], inks.back()}, {0, 1}, 0.01);
  }
  const std::vector<double> orange = {0.9, 0.6, 0.3};
  ExpectNear(Through(fSRGB, press, {{kGrayToBlack, 1}}, orange), Through(fSRGB, press, {}, orange), 0.1);
}

TEST_F(SpecialProfiles, PureInksStayPureBetweenPresses) {
  // The same tables under another date.
  Bytes copy(DefaultPressProfile().begin(), DefaultPressProfile().end());
  // Byte 25 belongs to the year in the header. The copy thus differs in its bytes from the source
  // while describing the same press.
  ++copy[25];
  const HuxProfileRef src = Open(DefaultPressProfile()), dst = Open(copy);
  const std::vector<double> black = {0, 0, 0, 0.6}, cyan = {0.8, 0, 0, 0}, brown = {0.2, 0.7, 0.9, 0.1};
  // Shows that a plain conversion does mix cyan into pure black; otherwise the checks of the
  // options would pass without them.
  ASSERT_GT(Through(src, dst, {}, black)[0], 0.05);
  ExpectNear(Through(src, dst, {{kPreserveBlack, 1}}, black), black, 0.01);
  ExpectNear(Through(src, dst, {{kPreserveBlack, 1}}, brown), Through(src, dst, {}, brown), 0.03);
  ExpectNear(Through(src, dst, {{kPreservePureInks, 1}}, cyan), cyan, 0.01);
}

TEST(BlackInk, BlendingFadesWithDistance) {
  const HuxInks grey = {0.4, 0.3, 0.3, 0.1}, target = {0, 0, 0, 0.5};
  EXPECT_NEAR(BlendTowardBlackOnly(grey, 0, grey, target)[0], 0, 1e-9);
  EXPECT_NEAR(BlendTowardBlackOnly(grey, 0.1, grey, target)[3], 0.34, 1e-9);
  EXPECT_EQ(BlendTowardBlackOnly(grey, 0.3, grey, target), grey);
}

}  // namespace
}  // namespace test
