/*
 * Reads lines of settings text into blur, retouch, red-eye, frame and blend-look objects, prints
 * them again and compares, so parsing and printing must agree to the last printed digit. Text that
 * is malformed or out of range must be dropped, limited or replaced by a default, without harm to
 * what stands beside it. The last two tests turn from lines to stored values: which straightening
 * matrices count as usable, and which lens profile choices outlive a resolve. Each test builds its
 * own objects, so none depends on another having run.
 */
#include <gmock/gmock.h>

#include <cmath>

#include "examples.h"
#include "support/raises.h"
#include "support/test_negative.h"

namespace {

TEST(BlurLine, AcceptsOnlyAFractionAndTheExactWord) {
  zv_blur_params blur;
  EXPECT_TRUE(blur.SetRadiusFraction(0.25));
  EXPECT_EQ(blur.Format(), "blur_radius = 0.250000, active = True");
  // The copy shows that a refused line leaves the whole object as it was, and not just the radius.
  const zv_blur_params before = blur;
  for (const char* line :
       {"", "blur_radius = 2.5, active = True", "blur_radius = nan, active = True", "blur_radius = -1"}) {
    EXPECT_FALSE(blur.Parse(line)) << line;
    EXPECT_EQ(blur, before);
  }
  // Spaces and the leading zero may be missing. The fraction .5 is held as 32.
  EXPECT_TRUE(blur.Parse("blur_radius=.5,active=True"));
  EXPECT_EQ(blur, (zv_blur_params{true, 32}));
  // The word is True with 5000 letters more. The line still parses, but a word that merely begins
  // with True does not switch the blur on.
  EXPECT_TRUE(blur.Parse("blur_radius = 1, active = True" + std::string(5000, 'e')));
  EXPECT_FALSE(blur.fActive);
}

TEST(RetouchLines, RoundTripLimitAndDropWhatIsMalformed) {
  const char* const kLine =
      "centerX = 0.000000, centerY = 0.123457, radius = 0.150000, sourceState = sourceSetExplicitly, "
      "sourceX = 0.250000, sourceY = 1.000000, spotType = clone, opacity = 0.5000";
  zv_retouch_params spots;
  // The first line is limited in three places: centerX -0.2 becomes 0, radius 0.3 becomes 0.15 and
  // sourceY 7 becomes 1. The second writes Heal with a capital and the third has an infinite
  // centre; neither yields an area.
  spots.Parse(
      {"centerX = -0.2, centerY = 0.1234567, radius = 0.3, sourceState = sourceSetExplicitly, sourceX = .25, "
       "sourceY = 7, spotType = clone, opacity = 0.5",
       "centerX = 0, centerY = 0, radius = 0.1, sourceState = sourceInvalid, sourceX = 0, sourceY = 0, spotType = Heal",
       "centerX = inf, centerY = 0, radius = 0.1, sourceState = sourceInvalid, sourceX = 0, sourceY = 0, spotType = "
       "heal"});
  ASSERT_EQ(spots.Count(), 1u);
  const zv_retouch_area area = spots.Area(0);
  EXPECT_EQ(area.Format(), kLine);
  // The centre went in as 0.1234567 and is printed as 0.123457, so the digits lost in print must
  // not make the two areas differ.
  EXPECT_EQ(zv_retouch_area::Parse(kLine), area);
  // The line says nothing of a feather; this is the value an area has without one.
  EXPECT_EQ(area.fFeather, 0.75);
  EXPECT_NEAR(area.SourceMasks().at(0)->Center(1).v, 1, 1e-12);

  zv_retouch_area stroke = area;
  // An area with a stroke for its mask has no line form. It takes index 1 and changes the
  // fingerprint, but Format still prints a single line.
  stroke.fMasks = {test::Stroke({{0.5, 0.5}})};
  const dng_fingerprint before = spots.Fingerprint();
  EXPECT_EQ(spots.AddArea(stroke), 1u);
  EXPECT_NE(spots.Fingerprint(), before);
  dng_string_list lines;
  spots.Format(lines);
  EXPECT_EQ(lines, dng_string_list{kLine});
  // The areas are at 0 and 1, so 2 is the first index past the end.
  EXPECT_RAISES(kErrorProgram, spots.RemoveArea(2));
}

std::string EyeLine(const char* geometry, const char* tail = "") {
  // The std::string in the middle makes + join text; two plain pointers could not be added.
  return geometry +
         std::string(
             ", density = 0.100000, strength = 0.200000, redBias = 0.300000, pupilSize = 0.500000, "
             "pupilDarkenAmount = 0.750000") +
         tail;
}

TEST(RedEyeLines, BothFormsRoundTrip) {
  const char* const kGeometry = "x = 0.250000, y = 0.500000, width = 0.010000, height = 0.020000, alpha = -0.100000";
  const char* const kLongTail =
      ", adaptivePupilColor = 1, gammaEncodeCorrection = 0, showPetEyeHighlight = 0, highlightX = 0.100000, highlightY "
      "= 0.900000";
  const dng_string_list lines = {EyeLine(kGeometry).c_str(), EyeLine(kGeometry, kLongTail).c_str()};
  zv_redeye_params eyes;
  eyes.Parse(lines);
  dng_string_list printed;
  eyes.Format(printed);
  EXPECT_EQ(printed, lines);

  zv_redeye_params nearly = eyes;
  // The shift of 1e-8 is lost in six decimals: exact comparison sees it, comparison at print
  // precision must not.
  nearly.fSpots.at(1).geometry.x += 1e-8;
  EXPECT_TRUE(nearly != eyes && nearly.EqualsAtPrintPrecision(eyes));
  // What the long form prints, and the repair draws, counts as well.
  for (const auto change : std::initializer_list<void (*)(zv_redeye_spot&)>{
           [](zv_redeye_spot& spot) { spot.adaptivePupilColor = false; },
           [](zv_redeye_spot& spot) { spot.showPetEyeHighlight = !spot.showPetEyeHighlight; },
           [](zv_redeye_spot& spot) { spot.highlightY = 0.5; }}) {
    // Starting again from the original keeps the changes apart, so a field left out of the
    // comparison cannot hide behind another.
    nearly = eyes;
    change(nearly.fSpots.at(1));
    EXPECT_FALSE(nearly.EqualsAtPrintPrecision(eyes));
  }

  // The tail ends before highlightX. The spot is still kept, but with showPetEyeHighlight true in
  // spite of the 0 in the text.
  eyes.Parse(
      {EyeLine(kGeometry, ", adaptivePupilColor = 7, gammaEncodeCorrection = 1, showPetEyeHighlight = 0").c_str()});
  EXPECT_TRUE(eyes.fSpots.at(0).adaptivePupilColor && eyes.fSpots.at(0).showPetEyeHighlight);
}

TEST(RedEyeLines, ValuesComeBackAsTheyWentIn) {
  // The repair holds the slant within its limit and draws nothing for an ellipse of no size; the settings keep what
  // was written, so that a file read and written again is unchanged.
  const dng_string_list lines = {
      EyeLine("x = 0.500000, y = 0.500000, width = 0.100000, height = 0.100000, alpha = 0.970000").c_str(),
      EyeLine("x = 0.500000, y = 0.500000, width = 1.500000, height = 0.100000, alpha = -3.000000").c_str(),
      EyeLine("x = -4.000000, y = 7.000000, width = 0.000000, height = -0.100000, alpha = 0.000000").c_str(),
      EyeLine("x = 0.500000, y = 0.500000, width = 1000000000000000019884624838656.000000, height = 0.100000, "
              "alpha = 0.000000")
          .c_str()};
  zv_redeye_params eyes;
  eyes.Parse(lines);
  ASSERT_EQ(eyes.fSpots.size(), lines.Count());
  EXPECT_EQ(eyes.fSpots[0].geometry.alpha, 0.97);
  EXPECT_EQ(eyes.fSpots[1].geometry.width, 1.5);
  // The long number above is the double nearest to 1e30 written out in full, so both reading and
  // printing must cope with 31 digits before the point.
  EXPECT_EQ(eyes.fSpots[3].geometry.width, 1e30);
  dng_string_list printed;
  eyes.Format(printed);
  EXPECT_EQ(printed, lines);

  // Too few fields, an empty line and a nan yield no spot. The four spots read before must go as
  // well, since Parse replaces the list rather than adding to it.
  eyes.Parse({"x = 0.5", "", EyeLine("x = nan, y = 0.5, width = 0.1, height = 0.1, alpha = 0").c_str()});
  EXPECT_TRUE(eyes.IsEmpty());
}

// A frame with its nested lists filled and mostly distinct numbers, so that two fields swapped in
// reading or printing show up as a difference. Empty points, areas and colours are mixed in to
// cover entries that hold nothing but defaults.
frameParam FullDescription() {
  const frameParamPoint point{{1, 2, 3, 4}, {5, 6, 7, 8}};
  const frameParamArea area{FrameAreaType::kEllipse, {point, {}}, 4};
  const frameParamColor color{255, 128, 1, 0.5f};
  return {FrameStyle::kTexture,
          {{area, {area, {}}},
           {FrameGradientDirection::kVertical, point.x, color, point.y, {}},
           {"Film/Edge.png", 2, 0.25f, 0.125f, 1, {{{1, 0, 0}, {false, 1, 2, 3}}, {{0, 1, 1}, {}}}}},
          {point, color, {}, {}},
          {2, -30, 40, 50, 60, 70},
          {point, {point.y, point.x}},
          {1, 2, 3, 4, color},
          1};
}

dng_string_list LinesOf(const frameParam& description) {
  zv_frames_params frames;
  frames.AddFrameParam(description);
  dng_string_list lines;
  frames.Print(lines);
  return lines;
}

TEST(FrameLines, RoundTrip) {
  zv_frames_params frames, parsed;
  frames.AddFrameParam(FullDescription());
  frames.AddFrameParam({});
  frames.SetBorderIndex(5);
  frames.SetFrameColor({1, 2, 3, 1});
  dng_string_list lines;
  frames.Print(lines);
  // The full frame and the default one together must print 68 lines with what they share. Tests
  // here address lines by position, so a line added or moved in the format shifts their indices.
  EXPECT_EQ(lines.Count(), 40u + 26 + 2);
  // The text has the short edge before the long one, while the initializer {1, 2, 3, 4} has the
  // long edge second.
  EXPECT_EQ(lines[2],
            "frame_length_edge = 1.000000, frame_length_short_edge = 3.000000, frame_length_long_edge = 2.000000, "
            "frame_length_c = 4.000000");

  parsed.Parse(lines);
  EXPECT_EQ(parsed.Frames(), frames.Frames());
  EXPECT_EQ(parsed, frames);
  parsed.SetBorderIndex(6);
  EXPECT_NE(parsed, frames);
  // With 10 as the edge and the short side and 100 as the long side, {1, 2, 3, 4} gives 1 * 10 + 2
  // * 100 + 3 * 10 + 4 = 244.
  EXPECT_EQ(FullDescription().line.start.x.Evaluate(10, 100), 10 + 200 + 30 + 4);
}

TEST(FrameLines, CountsAndNamesFromAFileAreNotTrusted) {
  // Prints a default frame, puts one line of the test's own in place of the line at index, and
  // returns the detail read back.
  const auto parsedWith = [](uint32_t index, const std::string& line) {
    dng_string_list lines = LinesOf({});
    lines[index].Set(line);
    zv_frames_params frames;
    frames.Parse(lines);
    return frames.Frames().at(0).detail;
  };
  // No area lines follow to back the count, and it is still cut to 10; a negative count gives
  // none.
  EXPECT_EQ(parsedWith(6, "mask_area_size = 30000").masked_area.mask_areas.size(), 10u);
  EXPECT_TRUE(parsedWith(6, "mask_area_size = -1").masked_area.mask_areas.empty());

  const std::string start =
      "texture_fill_mode = 0, texture_hue = 0, texture_dominant_hue = 0, texture_color_style = 0, color_map_size = ";
  // The huge map size must neither be taken at its word nor keep the file name behind it from
  // being read.
  EXPECT_EQ(parsedWith(12, start + "2147483647, texture_file = a.png").texture.texture_file, "a.png");
  // An overlong name, one that climbs out with dots and an absolute path each read as no name. A
  // folder inside the name is allowed: Film/Edge.png comes back unchanged in RoundTrip.
  for (const std::string& name : {std::string(300, 'a'), std::string("../a.png"), std::string("/etc/a.png")}) {
    EXPECT_EQ(parsedWith(12, start + "0, texture_file = " + name).texture.texture_file, "");
  }
}

TEST(BlendLookLines, RoundTripAndSkipWhatCannotBeUsed) {
  BlendLookParamList list, parsed;
  list.Append({.fProcessType = BlendMode::kScreen, .fImage = "Leak.jpg", .fAlpha = 0.5f});
  list.Append({.fPattern = BlendPattern::kTiled, .fImage = "Paper.png", .fBaseScale = 0.25f});
  list.fIndex = 3;
  list.fAmount = 0.75f;

  BlendLookParamList hostile = list;
  hostile.Append({.fImage = "../../secret.png"});
  // WriteText adds behind lines already there, so this one, with a pattern that is not usable,
  // stays first and must be skipped in parsing.
  dng_string_list lines = {"blend_processtype = 0, blend_pattern = 7"};
  hostile.WriteText(lines);
  EXPECT_EQ(lines[1], "blend_processtype = 1, blend_pattern = 0, blend_alpha = 0.500000, blend_image = Leak.jpg");
  parsed.ParseText(lines);
  // Both unusable entries are gone, while the index of 3 and the amount of 0.75 have come through
  // the text.
  EXPECT_EQ(parsed, list);

  parsed.ParseText({});
  EXPECT_EQ(parsed, BlendLookParamList());
}

TEST(Truline, ModesWithoutAUsableMatrixAreTheIdentity) {
  zv_truline_params truline;
  std::ranges::fill(truline.fTransforms, MakeRotationZ(0.1));
  // One matrix gets a NaN and the other a zero on its diagonal, which leaves it without an
  // inverse. Both must read as the identity, although automatic transforms are still reported.
  truline.fTransforms[kTrulineAuto][2][0] = NAN;
  truline.fTransforms[kTrulineFull] = dng_matrix_3by3(1, 0, 1);
  EXPECT_TRUE(truline.HasAutoTransforms());
  // The loop runs beyond kTrulineModeCount on purpose: a mode out of range must answer as the
  // identity and not index the array.
  for (uint32_t mode = 0; mode < 10; ++mode)
    EXPECT_EQ(truline.IsIdentity(mode), mode < kTrulineLevel || mode >= kTrulineModeCount);

  truline.ClearAutoTransforms();
  // The guided matrix is not an automatic one and outlives the clearing.
  EXPECT_FALSE(truline.HasAutoTransforms() || truline.IsIdentity(kTrulineGuided));
}

TEST(LensProfileSetup, KeepsOnlyValidScalesAndProfilesChosenByHand) {
  const zv_lens_profile_selection stored{{"Lens", "lens.lcp", {}}, 80, 201, -5};
  const auto negative = test::MakeTestNegative({4, 6}, [](int32_t, int32_t) { return std::array{0.f, 0.f, 0.f}; });
  for (const LensProfileMode mode : {LensProfileMode::kAuto, LensProfileMode::kCustom}) {
    zv_lens_profile_setup setup;
    setup.AssignClamped({mode, stored, stored});
    // 80 is kept, while 201 and -5 give way to the defaults of the members left out here.
    EXPECT_EQ(setup.ActiveSelection(), (zv_lens_profile_selection{stored.fID, 80}));
    // Resolving may replace the profile in automatic mode, but one chosen by hand must stay.
    setup.Resolve(negative.get(), true);
    EXPECT_EQ(setup.ActiveSelection().fID == stored.fID, mode == LensProfileMode::kCustom);
  }
  EXPECT_TRUE(DigestFromHex(std::string(32, 'a')).IsValid());
  // One digit more than the 32 of a digest makes it null; it is not cut to fit.
  EXPECT_TRUE(DigestFromHex(std::string(33, 'a')).IsNull());
}

}  // namespace
