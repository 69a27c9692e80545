/*
 * Checks the renderer's sets of tone values, its measures of a picture and its previews, mostly
 * against renders that the engine makes from the same negative. A test opens a picture by
 * borrowing it through OpenedOn or by handing over a ramp with stored settings, changes one set of
 * values, and reads back values, masks, previews or a written DNG. The loaded, neutral, working,
 * external and automatic sets are kept apart, and many expectations show that changing one leaves
 * another alone. Buffers are often filled with a marker value first, so that a call which must
 * write nothing can be told from one that writes zeros.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "ingest/read_negative.h"
#include "metadata/records/exif.h"
#include "settings/xmp/settings_xmp.h"
#include "stages/automatic/ai/renderer.h"
#include "support/byte_picture.h"
#include "support/files.h"
#include "support/renders.h"
#include "support/temporary_folder.h"
#include "support/test_negative.h"

namespace test {
namespace {

using namespace photo_ai;
using enum Setting;

// Pictures and renders share this side, so a sample of a render can be matched to the picture's
// pixel at the same row and column.
constexpr int32_t kSide = 128;

/// A dim ramp of colours, which the engine's automatic tone brightens.
std::unique_ptr<zv_negative> DimRamp() {
  // Samples stay below 120 of 255. At the far corner the sum for the last channel is 127 + 63 + 40
  // = 230, which wraps to 110.
  BytePicture picture(kSide, kSide, 3);
  for (uint32_t y = 0; y < kSide; ++y)
    for (uint32_t x = 0; x < kSide; ++x)
      for (uint32_t c = 0; c < 3; ++c) picture.At(x, y, c) = uint8_t((x + y / 2 + c * 20) % 120);
  return MakeTestNegative(picture);
}

// The values all differ and none is 0, so a value that lands in the wrong position shows up.
// Whites, blacks and two of the parametric values are left out and are expected to read as 0. The
// two saturation adjustments lie outside the tone values.
constexpr SettingValues kStoredValues = {{kExposure2012, 40},
                                         {kContrast2012, -20},
                                         {kHighlights2012, -30},
                                         {kShadows2012, 25},
                                         {kSaturation, 10},
                                         {kVibrance, 15},
                                         {kClarity2012, 35},
                                         {kParametricHighlights, 5},
                                         {kParametricDarks, -7},
                                         {kSaturationAdjustmentRed, 12},
                                         {kSaturationAdjustmentMagenta, -9}};

/// The ramp with settings stored in its XMP, as a saved picture holds them.
std::unique_ptr<zv_negative> StoredRamp() {
  auto negative = DimRamp();
  const zv_params stored = SettingsFor(*negative, kStoredValues);
  WriteSettingsToXMP(negative->Metadata().XMP(), stored, negative->ImageKindFlags());
  return negative;
}

// The renderer goes on using the borrowed negative, so the negative has to outlive what is
// returned here. The check does not stop the test, because a fatal assertion needs a function that
// returns void.
RendererFotokern OpenedOn(const zv_negative& negative) {
  const zv_params params = SettingsFor(negative);
  RendererFotokern renderer("fotokern");
  EXPECT_EQ(renderer.Analyze(&negative, &params.fAdjust, params.fCrop, 1), Renderer::kSucceeded);
  return renderer;
}

TEST(ToneRendererValues, EachNamedControlSetsItsPositionOfTheWorkingValues) {
  const auto negative = DimRamp();
  struct Control {
    int32_t position;
    void (Renderer::*set)(int32_t);
    int32_t (Renderer::*get)() const;
  };
  // Positions index the tone vector, in which 0 is exposure and 6 to 9 are the parametric values.
  // Those have no entry in this table.
  const Control controls[] = {
      {1, &Renderer::SetContrast, &Renderer::GetContrast},  {2, &Renderer::SetHighlights, &Renderer::GetHighlights},
      {3, &Renderer::SetShadows, &Renderer::GetShadows},    {4, &Renderer::SetWhites, &Renderer::GetWhites},
      {5, &Renderer::SetBlacks, &Renderer::GetBlacks},      {10, &Renderer::SetSaturation, &Renderer::GetSaturation},
      {11, &Renderer::SetVibrance, &Renderer::GetVibrance},
  };
  for (const Control& control : controls) {
    // A new renderer for each control keeps the 37 of one from showing up in the expectation of
    // the next.
    RendererFotokern renderer = OpenedOn(*negative);
    Renderer& base = renderer;
    std::invoke(control.set, base, 37);
    // The whole vector is compared with the neutral one changed in a single place, so a setter
    // that also touched a neighbouring position would fail.
    std::vector<int32_t> expected = renderer.Neutral().ToneVector();
    expected[control.position] = 37;
    EXPECT_EQ(renderer.Working().ToneVector(), expected) << control.position;
    EXPECT_EQ(std::invoke(control.get, base), 37) << control.position;
    // Setting by position and reading by name have to reach the same value. The negative number
    // also shows that the sign survives.
    base.SetWorkingTone(control.position, -12);
    EXPECT_EQ(std::invoke(control.get, base), -12) << control.position;
  }

  // The next Lab rendition renders them.
  RendererFotokern renderer = OpenedOn(*negative);
  // Both renditions use the same picture, size and arguments, so contrast is the one thing that
  // can make them differ.
  std::vector<uint16_t> flat(3 * kSide * kSide), contrasty(flat.size());
  ASSERT_EQ(renderer.RenderLab(flat.data(), kSide, kSide, 3, 0), Renderer::kSucceeded);
  renderer.SetContrast(80);
  ASSERT_EQ(renderer.RenderLab(contrasty.data(), kSide, kSide, 3, 0), Renderer::kSucceeded);
  EXPECT_NE(flat, contrasty);
}

TEST(ToneRendererValues, GivesTheOpenedValuesAndTakesExternalOnesOnTopOfThem) {
  RendererFotokern renderer("fotokern");
  ASSERT_EQ(renderer.AnalyzeNegative(StoredRamp(), FotokernInterface::kAllStoredSettings), Renderer::kSucceeded);
  // Exposure, contrast, highlights, shadows, whites, blacks, the four parametric values, saturation, vibrance,
  // clarity, and four values that no setting fills.
  const std::vector<int32_t> storedTones = {40, -20, -30, 25, 0, 0, 5, 0, -7, 0, 10, 15, 35, 0, 0, 0, 0};
  // This changes the working values, and the loaded contrast below is still the stored -20.
  renderer.SetContrast(60);
  // The filling of 99 shows that all positions are written, including the last four, which have to
  // become 0.
  std::vector<int32_t> tones(kToneCount, 99);
  renderer.GetLoadedValues(std::span<int32_t, kToneCount>(tones));
  EXPECT_EQ(tones, storedTones);

  // The long list starts with the tone values. Positions 17 and 24 then carry the stored red and
  // magenta saturation adjustments, and the rest of the 43 entries are 0.
  std::vector<int32_t> list = storedTones;
  list.resize(43);
  list[17] = 12;
  list[24] = -9;
  EXPECT_EQ(renderer.GetLoadedValueList(), list);

  const std::string* packet = renderer.GetXMPPacket();
  ASSERT_TRUE(packet);
  EXPECT_NE(packet->find("Exposure2012=\"+0.40\""), std::string::npos) << *packet;
  // A renderer with no picture opened answers with a null pointer rather than an empty packet.
  EXPECT_EQ(RendererFotokern("fotokern").GetXMPPacket(), nullptr);

  // What a DNG written with the external values holds: positions 0 to 5 from the first six values, 6 to 12 only
  // from more, and each position that the values do not reach as it was opened.
  const TemporaryFolder folder;
  const std::vector<int32_t> given = {-50, 30, -40, 20, 10, -10, 3, 4, 5, 6, 44, 55, 66};
  const Setting exported[] = {kExposure2012,    kContrast2012,      kHighlights2012,       kShadows2012,
                              kWhites2012,      kBlacks2012,        kParametricHighlights, kParametricLights,
                              kParametricDarks, kParametricShadows, kSaturation,           kVibrance,
                              kClarity2012};
  // The counts lie on both sides of the step from six values to seven. With 3 values the exposure,
  // contrast and highlights are -50, 30 and -40, and shadows stay at the stored 25. With 7 the
  // parametric highlights change from 5 to 3.
  for (const size_t count : {size_t(0), size_t(3), size_t(6), size_t(7), size_t(13)}) {
    // With a count of 0 the span is empty and the file holds the opened values. Its contrast is
    // -20, not the working 60 set earlier.
    renderer.SetExternalValues(std::span(given).first(count));
    const auto path = folder / ("external" + std::to_string(count) + ".dng");
    ASSERT_EQ(renderer.ExportDNG(Renderer::kExternalValues, path.string()), Renderer::kSucceeded);
    const Bytes written = ReadFile(path);
    dng_stream stream(written);
    zv_host host;
    const zv_params read = ReadNegative(host, stream)->ReadSettingsFromXMP();
    for (size_t p = 0; p < std::size(exported); ++p)
      EXPECT_EQ(read.fAdjust.fValues[exported[p]], p < count ? given[p] : storedTones[p])
          << count << " values, position " << p;
    // This adjustment has no place among the tone values, so it has to come through from the
    // stored settings unchanged at each count.
    EXPECT_EQ(read.fAdjust.fValues[kSaturationAdjustmentRed], 12);
  }
}

TEST(ToneRendererValues, AnswersWhatNothingDependsOn) {
  const auto negative = DimRamp();
  RendererFotokern renderer = OpenedOn(*negative);
  EXPECT_FALSE(renderer.QueryOption());
  EXPECT_EQ(renderer.GetSizeHint(), 1280);
  std::vector<int32_t> list = {1, 2, 3};
  renderer.ClearList(list);
  EXPECT_TRUE(list.empty());
  // The count and level read below stay 0 whatever is passed here.
  renderer.SetAuxValues(4, 5);
  renderer.SetAuxFlag(true);
  renderer.NoOperation();
  EXPECT_EQ(renderer.GetAuxCount(), 0);
  EXPECT_EQ(renderer.GetAuxLevel(), 0);
}

// The rectangle is higher than it is wide, so a mask with rows and columns exchanged would not
// match it.
bool InBrightCorner(int32_t row, int32_t col) { return row < 100 && col < 40; }

/// A raw picture, dim but for a white rectangle of 40 columns and 100 rows at the top left, whose camera asks for
/// more exposure than the two stops that the clipping rendition takes away.
std::unique_ptr<zv_negative> BrightCorner() {
  const auto color = [](int32_t row, int32_t col) {
    // Outside the rectangle the level climbs from 0.05 at the left edge to 0.177 at the right, far
    // from the 1.0 inside it.
    const float level = InBrightCorner(row, col) ? 1.0f : 0.05f + 0.001f * float(col);
    return std::array<float, 3>{level, level, level};
  };
  auto negative = MakeTestNegative({kSide, kSide}, color, {.fSceneReferred = true});
  negative->SetBaselineExposure(1.5);
  return negative;
}

TEST(ToneRendererMeasures, TheClippedPixelsAndTheExposureOfThePicture) {
  auto negative = BrightCorner();
  dng_exif& exif = *negative->GetExif();
  // These are set before the renderer is opened. The measure is log2 of the time, less log2 of the
  // squared f-number, plus log2 of ISO over 100, all divided by 10: (-6.966 - 4.971 + 2) / 10,
  // about -0.994.
  exif.fExposureTime = dng_urational(1, 125);
  exif.fFNumber = dng_urational(56, 10);
  exif.fISOSpeedRatings[0] = 400;
  RendererFotokern renderer = OpenedOn(*negative);
  EXPECT_FLOAT_EQ(renderer.GetExifExposure(),
                  float((std::log2(1 / 125.0) - std::log2(5.6 * 5.6) + std::log2(400 / 100.0)) / 10));

  // The mask holds 0 or 255, so a 7 marks a byte that was not written. Until Prepare has run there
  // is no mask to copy, and the buffer stays as it was.
  std::vector<uint8_t> mask(kSide * kSide, 7);
  renderer.CopyClipMask(mask.data(), kSide, kSide);
  EXPECT_EQ(mask, std::vector<uint8_t>(kSide * kSide, 7));
  ASSERT_EQ(renderer.Prepare(nullptr, kSide, kSide), Renderer::kSucceeded);
  renderer.CopyClipMask(mask.data(), kSide, kSide);
  int32_t wrong = 0;
  // The mask is 0 on clipped pixels and 255 elsewhere, the reverse of what its name may suggest.
  for (int32_t y = 0; y < kSide; ++y)
    for (int32_t x = 0; x < kSide; ++x) wrong += mask[y * kSide + x] != (InBrightCorner(y, x) ? 0 : 255);
  EXPECT_EQ(wrong, 0);
  // 4000 of 16384 pixels are clipped, a fraction of about 0.244.
  EXPECT_FLOAT_EQ(renderer.GetClippedFraction(), 40 * 100 / float(kSide * kSide));
  // Only the mask's own size is written.
  std::vector<uint8_t> other(kSide * (kSide + 1), 7);
  renderer.CopyClipMask(other.data(), kSide, kSide + 1);
  EXPECT_EQ(other, std::vector<uint8_t>(other.size(), 7));
}

TEST(ToneRendererMeasures, APixelIsClippedWhenAllThreeChannelsReach250) {
  // Near-white greys, and reds whose red channel is full while the others rise toward it.
  const auto color = [](int32_t row, int32_t col) {
    // Levels run from 0.8 to about 0.998, so the rendered channels pass through the threshold
    // gradually instead of jumping over it.
    const float level = 0.8f + 0.2f * float(col) / kSide;
    return row < kSide / 2 ? std::array<float, 3>{level, level, level} : std::array<float, 3>{1, level, level};
  };
  auto negative = MakeTestNegative({kSide, kSide}, color, {.fSceneReferred = true});
  negative->SetBaselineExposure(1.5);
  RendererFotokern renderer = OpenedOn(*negative);
  ASSERT_EQ(renderer.Prepare(nullptr, kSide, kSide), Renderer::kSucceeded);
  std::vector<uint8_t> mask(kSide * kSide);
  renderer.CopyClipMask(mask.data(), kSide, kSide);

  // The clipping rendition, made again: linear ProPhoto RGB in 8 bits, two stops below the gray rendition.
  const zv_params params = SettingsFor(*negative);
  FotokernInterface access;
  DevelopValues opened, reference, values = renderer.Neutral();
  // The exposure is in hundredths of a stop, so -200 gives the two stops. It is set on a copy of
  // the neutral values, since the mask comes from those and not from the loaded ones.
  values.fExposure2012 = -200;
  ASSERT_TRUE(access.OpenBorrowed(negative.get(), &params.fAdjust, params.fCrop, opened, reference, 8192, true, 1));
  const auto clip = access.Render(&values, kSide, kSide, int32_t(ColorSpaceCode::kProPhotoLinear), 8);
  ASSERT_TRUE(clip);
  int32_t belowFull = 0, notAll = 0;
  for (int32_t i = 0; i < kSide * kSide; ++i) {
    // Samples are interleaved, so the step from pixel to pixel is the number of planes. They are
    // 16-bit integers even for a render of 8 bits, which is why 250 and 255 can be compared
    // directly.
    const uint16_t* pixel = &clip->fSamples[size_t(i) * clip->fPlanes];
    const bool all = std::all_of(pixel, pixel + 3, [](uint16_t v) { return v >= 250; });
    const bool any = std::any_of(pixel, pixel + 3, [](uint16_t v) { return v >= 250; });
    // A pixel of 252, 251, 250 counts as clipped here, and would not under a rule that asked for
    // 255. One of 255, 240, 240 is counted in notAll, and would be clipped under a rule content
    // with any one channel.
    belowFull += all && std::any_of(pixel, pixel + 3, [](uint16_t v) { return v < 255; });
    notAll += any && !all;
    ASSERT_EQ(mask[i], all ? 0 : 255) << i;
  }
  // Both kinds of pixel that tell the rule from its neighbours are there.
  EXPECT_GT(belowFull, 0);
  EXPECT_GT(notAll, 0);
}

TEST(ToneRendererMeasures, ThePercentilesOfTheLastLabRendition) {
  // Every sample in bin 200 of 1024: both ends are found there, the low one of 1024 steps, the high one of 1023.
  const LabMatrix lab(3 * 10, 100, 200 * 64 + 17);
  RendererFotokern renderer("fotokern");
  std::pair<float, float> percentiles{-1, -1};
  // With no Lab image yet the pair keeps its -1 marks, and the other kinds asked for below leave
  // them in place too.
  renderer.GetPercentiles(percentiles, Renderer::kSamplePercentiles);
  EXPECT_EQ(percentiles, std::pair(-1.0f, -1.0f));
  // The image is handed over directly, so the percentiles need no opened picture.
  renderer.SetAnalysisImage(lab, 0, false, 0, 0);
  for (const int32_t kind : {0, 1, 3}) {
    renderer.GetPercentiles(percentiles, kind);
    EXPECT_EQ(percentiles, std::pair(-1.0f, -1.0f)) << kind;
  }
  renderer.GetPercentiles(percentiles, Renderer::kSamplePercentiles);
  // The two ends are about 0.1953 and 0.1955. They differ although they lie in the same bin,
  // because their divisors differ.
  EXPECT_EQ(percentiles, std::pair(200 / 1024.0f, 200 / 1023.0f));
}

TEST(ToneRendererValues, ProposesTheEnginesOwnAutomaticToneForTheWorkingValues) {
  const auto negative = DimRamp();
  // The automatic tone takes the place of the working contrast, and keeps a picture that was made grey so.
  zv_params automatic = SettingsFor(*negative, {{kContrast2012, 30}, {kSaturation, -100}});
  automatic.fAdjust.SetAutoTone();
  zv_host host;
  // This turns the request for automatic tone into actual numbers, which the renderer's proposal
  // is then compared with.
  negative->AdjustParams(host, automatic);
  const Setting proposed[] = {kExposure2012, kContrast2012, kHighlights2012, kShadows2012, kWhites2012, kBlacks2012};
  // An exposure of 0 would let the test pass without any automatic tone having been applied.
  ASSERT_NE(automatic.fAdjust.fValues[kExposure2012], 0);

  RendererFotokern renderer = OpenedOn(*negative);
  renderer.SetContrast(30);
  renderer.SetSaturation(-100);
  const std::vector<int32_t> tones = renderer.GetEngineAutoValues();
  ASSERT_EQ(tones.size(), size_t(kToneCount));
  for (size_t p = 0; p < std::size(proposed); ++p) EXPECT_EQ(tones[p], automatic.fAdjust.fValues[proposed[p]]) << p;
  EXPECT_EQ(tones[10], -100);
  // Asking for the proposal leaves the working values as they were: no automatic flag, exposure 0
  // and the contrast of 30.
  EXPECT_EQ(renderer.Working().fAutoTone, 0);
  EXPECT_EQ(renderer.Working().fExposure2012, 0);
  EXPECT_EQ(renderer.Working().fContrast2012, 30);

  zv_adjust_params adjust = SettingsFor(*negative, {{kClarity2012, 33}, {kSaturationAdjustmentRed, 8}}).fAdjust;
  zv_adjust_params expected = adjust;
  // The six automatic values, saturation and vibrance are taken over from the proposal. Clarity is
  // a tone value too, but it keeps its 33, and so does the red adjustment its 8.
  for (size_t p = 0; p < std::size(proposed); ++p) expected[proposed[p]] = tones[p];
  expected[kSaturation] = tones[10];
  expected[kVibrance] = tones[11];
  // Changed after the copy was taken, so the 50s are in the input alone and have to be
  // overwritten, saturation by -100.
  adjust[kSaturation] = adjust[kVibrance] = 50;
  renderer.ApplyEngineAutoToParams(host, adjust);
  EXPECT_TRUE(adjust == expected);
}

/// A preview's blue, green and red at a pixel, as 16-bit levels.
std::array<int32_t, 3> PreviewPixel(const std::vector<uint16_t>& preview, int32_t row, int32_t col) {
  // Rows follow one another without padding, three samples to a pixel: row 1, column 2 starts at
  // (128 + 2) * 3 = 390.
  const size_t i = (size_t(row) * kSide + col) * 3;
  return {preview[i], preview[i + 1], preview[i + 2]};
}

/// The largest difference of a preview from a render of the engine's, over all samples and in 16-bit levels.
int32_t PreviewDifference(const std::vector<uint16_t>& preview, const Pixels& render) {
  // The two orders of channels are opposite, so preview channel c is compared with plane 2 - c of
  // the render: blue, c = 0, with plane 2.
  int32_t most = 0;
  for (int32_t row = 0; row < kSide; ++row)
    for (int32_t col = 0; col < kSide; ++col)
      for (int32_t c = 0; c < 3; ++c)
        most = std::max(most, std::abs(PreviewPixel(preview, row, col)[c] - render.Level16(row, col, 2 - c)));
  return most;
}

TEST(ToneRendererPreviews, RenderEachValueSetInSRGBBlueFirst) {
  RendererFotokern renderer("fotokern");
  ASSERT_EQ(renderer.AnalyzeNegative(StoredRamp(), FotokernInterface::kAllStoredSettings), Renderer::kSucceeded);
  const auto preview = [&](int32_t which) {
    std::vector<uint16_t> samples(size_t(3) * kSide * kSide);
    EXPECT_EQ(renderer.RenderPreview16(samples.data(), kSide, kSide, 0, which), Renderer::kSucceeded) << which;
    return samples;
  };
  // The first ramp now belongs to the renderer, so the engine's own renders need a second one with
  // the same pixels and settings.
  const auto reference = StoredRamp();
  zv_params stored = reference->ReadSettingsFromXMP();
  stored.fOutputSpace.SetBuiltIn(ColorSpaceCode::kSRGB);
  stored.fOutputDepth = 16;
  // The neutral values are the stored ones without their tone.
  zv_params neutral = stored;
  // Each stored tone value is cleared here. The red and magenta saturation adjustments are not, so
  // they still colour the neutral preview.
  for (const Setting id : {kExposure2012, kContrast2012, kHighlights2012, kShadows2012, kSaturation, kVibrance,
                           kClarity2012, kParametricHighlights, kParametricDarks})
    neutral.fAdjust[id] = 0;
  EXPECT_EQ(PreviewDifference(preview(Renderer::kLoadedValues), Render(*reference, stored)), 0);
  EXPECT_EQ(PreviewDifference(preview(Renderer::kNeutralValues), Render(*reference, neutral)), 0);
  // The automatic set builds on the neutral values, so stored clarity or vibrance has no part in
  // it.
  zv_params automatic = neutral;
  automatic.fAdjust.SetAutoTone();
  EXPECT_EQ(PreviewDifference(preview(Renderer::kEngineAutoValues), Render(*reference, automatic)), 0);

  // Until they are given, the external values are the neutral ones.
  EXPECT_EQ(preview(Renderer::kExternalValues), preview(Renderer::kNeutralValues));
  std::vector<int32_t> loaded(kToneCount);
  renderer.GetLoadedValues(std::span<int32_t, kToneCount>(loaded));
  // Giving the loaded values back as external ones has to reproduce the loaded preview sample for
  // sample.
  renderer.SetExternalValues(loaded);
  EXPECT_EQ(preview(Renderer::kExternalValues), preview(Renderer::kLoadedValues));

  renderer.SetContrast(70);
  const std::vector<uint16_t> working = preview(Renderer::kWorkingValues);
  EXPECT_NE(working, preview(Renderer::kNeutralValues));
  std::vector<uint8_t> bytes(working.size());
  ASSERT_EQ(renderer.RenderPreview8(bytes.data(), kSide, kSide, 0, Renderer::kWorkingValues), Renderer::kSucceeded);
  // The 8-bit preview is the high byte of the 16-bit one, cut off rather than rounded: 51455 gives
  // 200, not 201.
  for (size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], working[i] >> 8) << i;

  // Nothing is written for a set of values that does not exist, a picture of no size or no picture at all.
  std::vector<uint16_t> untouched(working.size(), 7);
  for (const int32_t which : {-1, 5})
    EXPECT_EQ(renderer.RenderPreview16(untouched.data(), kSide, kSide, 0, which), Renderer::kFailed);
  EXPECT_EQ(renderer.RenderPreview16(untouched.data(), 0, kSide, 0, Renderer::kWorkingValues), Renderer::kFailed);
  EXPECT_EQ(RendererFotokern("fotokern").RenderPreview16(untouched.data(), kSide, kSide, 0, 0), Renderer::kFailed);
  EXPECT_EQ(untouched, std::vector<uint16_t>(working.size(), 7));
}

TEST(ToneRendererPreviews, AFailedRenderOfAnOpenedPictureWritesNothing) {
  const auto negative = DimRamp();
  RendererFotokern renderer = OpenedOn(*negative);
  // The image is removed after the opening succeeded, so the renderer still counts as opened and
  // the failure arises in the render itself. The filled buffers show that no partial result is
  // copied out.
  negative->SetStage3Image(nullptr);
  std::vector<uint16_t> untouched(size_t(3) * kSide * kSide, 7);
  EXPECT_EQ(renderer.RenderPreview16(untouched.data(), kSide, kSide, 0, Renderer::kWorkingValues), Renderer::kFailed);
  std::vector<uint8_t> bytes(untouched.size(), 7);
  EXPECT_EQ(renderer.RenderPreview8(bytes.data(), kSide, kSide, 0, Renderer::kNeutralValues), Renderer::kFailed);
  EXPECT_EQ(untouched, std::vector<uint16_t>(untouched.size(), 7));
  EXPECT_EQ(bytes, std::vector<uint8_t>(bytes.size(), 7));
  EXPECT_FALSE(renderer.SelfTestRender());
}

/// The gray rendition that the self-test makes, as the engine access makes it.
std::vector<int32_t> SelfTestDiagonal(const zv_negative& negative) {
  const RendererFotokern renderer = OpenedOn(negative);
  DevelopValues values = renderer.Neutral();
  // One and a half stops below neutral, in linear gray at 16 bits. These settings have to stay
  // those of the self-test, because the pictures built below are fitted to what this returns.
  values.fExposure2012 = -150;
  const zv_params params = SettingsFor(negative);
  FotokernInterface access;
  DevelopValues opened, reference;
  EXPECT_TRUE(access.OpenBorrowed(&negative, &params.fAdjust, params.fCrop, opened, reference, 8192, true, 1));
  const auto gray = access.Render(&values, kSide, kSide, int32_t(ColorSpaceCode::kGrayLinear), 16);
  std::vector<int32_t> diagonal;
  // Pixel k of the diagonal is at row k and column k, so its index is k * 128 + k: the second one
  // is pixel 129.
  for (int32_t k = 0; k < 10; ++k) diagonal.push_back(gray->fSamples[(size_t(k) * kSide + k) * gray->fPlanes]);
  return diagonal;
}

/// A gray picture whose self-test rendition has a diagonal near the target: the range of each pixel of it is halved
/// until its ends render at neighbouring levels, and the closer end is taken.
std::unique_ptr<zv_negative> GrayWithDiagonal(const std::vector<int32_t>& target) {
  const auto picture = [](const std::vector<float>& diagonal) {
    const auto color = [&](int32_t row, int32_t col) {
      // Pixels off the diagonal, and those on it beyond the target's length, share one middle
      // gray.
      const float level = row == col && size_t(row) < diagonal.size() ? diagonal[row] : 0.3f;
      return std::array<float, 3>{level, level, level};
    };
    // Float samples allow steps finer than a level of the render, so the search can come close to
    // its target.
    return MakeTestNegative({kSide, kSide}, color, {.fPixelType = PixelType::kFloat});
  };
  std::vector<float> low(target.size(), 0), high(target.size(), 1), middle(target.size());
  // Thirty halvings shrink the range from 1 to about 1e-9, around or below the spacing of float
  // values at these levels. All pixels of the diagonal are searched at once, with one render for
  // each step.
  for (int32_t step = 0; step < 30; ++step) {
    for (size_t k = 0; k < target.size(); ++k) middle[k] = (low[k] + high[k]) / 2;
    const std::vector<int32_t> diagonal = SelfTestDiagonal(*picture(middle));
    // A middle that renders below the target becomes the new low end, and one that reaches it
    // becomes the new high end. This relies on a brighter pixel rendering at a higher level.
    for (size_t k = 0; k < target.size(); ++k) (diagonal[k] < target[k] ? low : high)[k] = middle[k];
  }
  // The two ends are rendered once more, since either may be the closer. On a tie the low end
  // stays.
  const std::vector<int32_t> fromLow = SelfTestDiagonal(*picture(low)), fromHigh = SelfTestDiagonal(*picture(high));
  for (size_t k = 0; k < target.size(); ++k)
    if (std::abs(fromHigh[k] - target[k]) < std::abs(fromLow[k] - target[k])) low[k] = high[k];
  return picture(low);
}

TEST(ToneRendererMeasures, TheSelfTestRendersTheNeutralValuesOfItsPictureInGray) {
  // With no picture opened the self-test answers false.
  EXPECT_FALSE(RendererFotokern("fotokern").SelfTestRender());
  const std::vector<int32_t> expected = {8679, 8788, 8997, 9375, 9807, 9980, 10223, 10471, 10686, 11217};
  // The picture on which the renderer was built, one within the tolerance, and two just beyond it at either end of
  // the diagonal.
  for (const auto& [offsets, passes] : {std::pair{std::vector<int32_t>(10, 0), true},
                                        {std::vector<int32_t>{1, 0, 0, 0, 0, 0, 0, 0, 0, -1}, true},
                                        {std::vector<int32_t>{-2, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
                                        {std::vector<int32_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 2}, false}}) {
    std::vector<int32_t> target = expected;
    for (size_t k = 0; k < target.size(); ++k) target[k] += offsets[k];
    const auto negative = GrayWithDiagonal(target);
    const std::vector<int32_t> diagonal = SelfTestDiagonal(*negative);
    bool withinOne = true;
    for (size_t k = 0; k < expected.size(); ++k) withinOne &= std::abs(diagonal[k] - expected[k]) <= 1;
    // The search comes near its target without being sure to hit it. If the case with -2 came out
    // one level below instead, it would lie within the tolerance and test nothing, so the side it
    // falls on is confirmed before the renderer is asked.
    ASSERT_EQ(withinOne, passes) << testing::PrintToString(diagonal);
    RendererFotokern renderer = OpenedOn(*negative);
    // The working values of an analysis do not count.
    renderer.SetContrast(80);
    EXPECT_EQ(renderer.SelfTestRender(), passes) << testing::PrintToString(diagonal);
  }
}

}  // namespace
}  // namespace test
