/*
 * Checks the trained tone controls from the bottom up: picture features against direct formulas,
 * the network against hand arithmetic, and the renderer that joins them. The renderer is opened
 * with Analyze and may then be prepared with Prepare, which sets the exposure bias from a grey
 * rendition. Trials of a control are rendered and measured, their features go through its network,
 * and the clamped result is used for the controls after it. Thread limits are shared by the whole
 * engine, so tests that change them put them back at the end.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <random>

#include "foundation/host/area_task.h"
#include "foundation/host/area_task_runner.h"
#include "foundation/host/engine_host.h"
#include "settings/adjust/process_version.h"
#include "stages/automatic/ai/renderer.h"
#include "stages/automatic/ai/tone_network.h"
#include "stages/automatic/auto_tone.h"
#include "support/byte_picture.h"
#include "support/raises.h"
#include "support/renders.h"

namespace test {
namespace {

using namespace photo_ai;
using enum Setting;

LabMatrix RandomLab(int32_t width, int32_t height, uint32_t seed) {
  // The sequence of mt19937 is fixed by the standard, so a seed gives the same picture on each
  // platform.
  std::mt19937 random(seed);
  // L, a and b lie side by side along the first index, which makes it three times the width; pixel
  // x starts at 3 * x.
  LabMatrix lab(3 * width, height);
  for (uint16_t& v : lab.fData) v = uint16_t(random());
  return lab;
}

double L(const LabMatrix& lab, int32_t x, int32_t y) { return lab(3 * x, y) / 65535.0; }

double Step(double x, double low, double high) {
  const double c = std::clamp((x - low) / (high - low), 0.0, 1.0);
  return c * c * (3 - 2 * c);
}

/// The detail map straight from its definition, in double.
double DirectDetail(const LabMatrix& lab, int32_t x, int32_t y) {
  const int32_t width = lab.fRows / 3, height = lab.fCols;
  // The window reaches three pixels to each side, so pixels nearer to the border have no full
  // window and count as zero detail.
  if (x < 3 || y < 3 || x >= width - 3 || y >= height - 3) return 0;
  // The length of the stored triple, with a and b not centred first.
  const auto magnitude = [&](int32_t i, int32_t j) {
    const double l = lab(3 * i, j) / 65535.0, a = lab(3 * i + 1, j) / 65535.0, b = lab(3 * i + 2, j) / 65535.0;
    return std::sqrt(l * l + a * a + b * b);
  };
  double sum = 0;
  for (int32_t j = -3; j <= 3; ++j)
    for (int32_t i = -3; i <= 3; ++i) sum += magnitude(x + i, y + j);
  // Detail is how far a pixel lies from the mean of its 7 by 7 window, above or below.
  return std::abs(sum / 49 - magnitude(x, y));
}

TEST(ToneFeatures, MatchTheirDefinitionsOnASmallPicture) {
  const int32_t width = 11, height = 9;
  const LabMatrix lab = RandomLab(width, height, 7);
  RendererFotokern renderer("fotokern");
  // The values passed here turn up again among the last features checked below.
  renderer.SetAnalysisImage(lab, 0.5f, true, 250, 0);

  FloatMatrix detail;
  renderer.ComputeDetailMap(detail);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) EXPECT_NEAR(detail(x, y), DirectDetail(lab, x, y), 1e-6) << x << "," << y;

  const FloatMatrix luminance = Luminance(lab);
  // Weights by lightness, in the order of the kinds. The third to fifth share the picture between
  // them: the ramps 0.05 to 0.25 and 0.55 to 0.75 do not overlap, so the three weights sum to 1 at
  // each lightness.
  const std::function<double(double)> masks[] = {
      [](double l) { return 1 - Step(l, 0.08, 0.13); },
      [](double l) { return Step(l, 0.87, 0.92); },
      [](double l) { return 1 - Step(l, 0.05, 0.25); },
      [](double l) { return Step(l, 0.55, 0.75); },
      [](double l) { return Step(l, 0.05, 0.25) * (1 - Step(l, 0.55, 0.75)); },
      [](double l) { return l; },
      [](double) { return 1.0; },
  };
  for (int32_t kind = 0; kind <= 7; ++kind) {
    // Kind 7 weights by lightness as kind 5 does; the other kinds are their own index.
    const auto& mask = masks[std::min(kind == 7 ? 5 : kind, 6)];
    double v = 0, sumL = 0, sumA = 0, sumB = 0, sumD = 0;
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        const double m = mask(L(lab, x, y));
        v += m;
        sumL += m * L(lab, x, y);
        // Centring at 0.5 and scaling by 2.56 puts a between -1.28 and 1.28, with neutral at zero.
        sumA += m * (lab(3 * x + 1, y) / 65535.0 - 0.5) * 2.56;
        sumB += m * (lab(3 * x + 2, y) / 65536.0 - 0.5) * 2.56;
        sumD += m * DirectDetail(lab, x, y);
      }
    const double mean = sumL / v;
    // The spread is taken relative to the mean, and the 0.01 keeps the division finite in a region
    // that is black. It needs the finished mean, hence the second pass.
    double spread = 0;
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x)
        spread += mask(L(lab, x, y)) * std::pow(L(lab, x, y) - mean, 2) / std::pow(mean + 0.01, 2);
    const std::vector<float> statistics = renderer.RegionStatistics(lab, luminance, kind);
    ASSERT_EQ(statistics.size(), 6u);
    // In order: share of the picture, mean lightness, relative spread, mean a, mean b and mean
    // detail.
    const double expected[] = {v / (width * height), mean, std::sqrt(spread / v), sumA / v, sumB / v, sumD / v};
    for (int32_t i = 0; i < 6; ++i) EXPECT_NEAR(statistics[i], expected[i], 2e-5) << "kind " << kind << " value " << i;
  }

  std::vector<float> features;
  renderer.ComputeFeatures(lab, features);
  ASSERT_EQ(features.size(), size_t(kFeatureCount));
  // The second group of six is kind 2, not kind 1, so groups do not simply follow the kind
  // numbers.
  EXPECT_EQ(std::vector<float>(features.begin() + 6, features.begin() + 12),
            renderer.RegionStatistics(lab, luminance, 2));
  EXPECT_FLOAT_EQ(features[57], 1);
  EXPECT_FLOAT_EQ(features[58], 0.5f);
  EXPECT_FLOAT_EQ(features[59], 0.1f);
  EXPECT_EQ(features[60], 1);
  int32_t below = 0;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) below += L(lab, x, y) < 0.25;
  // This feature is the share of pixels darker than 0.25, counted here in the same strict way.
  EXPECT_FLOAT_EQ(features[38 + 4], float(below) / (width * height));
}

TEST(ToneFeatures, BlackAndTinyRenditions) {
  LabMatrix black(3 * 16, 16, 0);
  // 32768 is the middle of the range, so a and b are neutral and L alone is zero.
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) black(3 * x + 1, y) = black(3 * x + 2, y) = 32768;
  RendererFotokern renderer("fotokern");
  renderer.SetAnalysisImage(black, 0, false, 0, 0);
  const FloatMatrix luminance = Luminance(black);
  // Kinds 1, 3 and 4 give black no weight. Their sums would be divided by zero, and the statistics
  // must come out as 0 instead of NaN.
  for (const auto& [kind, coverage] : {std::pair{0, 1.0f}, {1, 0.0f}, {2, 1.0f}, {3, 0.0f}, {4, 0.0f}, {6, 1.0f}}) {
    const std::vector<float> statistics = renderer.RegionStatistics(black, luminance, kind);
    EXPECT_EQ(statistics[0], coverage) << kind;
    EXPECT_EQ(statistics[1], 0) << kind;
    EXPECT_EQ(statistics[2], 0) << kind;
    EXPECT_EQ(statistics[5], 0) << kind;
  }
  // The next rendition is measured afresh, not with the detail of the black one.
  const LabMatrix busy = RandomLab(16, 16, 5);
  renderer.SetAnalysisImage(busy, 0, false, 0, 0);
  double detailSum = 0;
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) detailSum += DirectDetail(busy, x, y);
  // Kind 6 weights each pixel with 1, so the mean detail is the plain sum over 16 * 16 pixels.
  EXPECT_NEAR(renderer.RegionStatistics(busy, Luminance(busy), 6)[5], detailSum / 256, 1e-6);
  FloatMatrix detail;
  // No pixel of a 6 by 6 picture has a full 7 by 7 window.
  renderer.SetAnalysisImage(RandomLab(6, 6, 3), 0, false, 0, 0);
  renderer.ComputeDetailMap(detail);
  EXPECT_EQ(detail.fData, std::vector<float>(36, 0));

  // Starting from -1 shows that both values are written for an empty picture too, as the full
  // range from 0 to 1.
  float low = -1, high = -1;
  SamplePercentiles(LabMatrix(), low, high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 1);
  // Three thousand samples: three at the top are within the 0.1%, four are not.
  LabMatrix spread(3, 1000, 1000);
  spread(0, 0) = spread(1, 0) = spread(2, 0) = spread(0, 1) = 65535;
  // Four samples are more than the 3 that 0.1% of 3000 allows, so the high end stays in the top
  // bin. Bins are 64 values wide: 1000 / 64 gives bin 15 and 65535 / 64 gives bin 1023.
  SamplePercentiles(spread, low, high);
  EXPECT_FLOAT_EQ(low, 15 / 1024.0f);
  EXPECT_FLOAT_EQ(high, 1023 / 1023.0f);
}

TEST(ToneNetwork, EvaluatesInSinglePrecisionAndScales) {
  Network network;
  const std::vector<float> w0{0.5f, -1.0f, 0.25f, 2.0f}, b0{0.1f, -0.2f};  // 2 inputs, 2 outputs.
  const std::vector<float> w1{1.0f, -1.0f, 0.5f, 0.5f}, b1{0.0f, 0.3f};
  const std::vector<float> w2{0.75f, -0.25f}, b2{0.05f};
  for (const int32_t position : {0, 3}) {
    network.SetLayer(position, 0, w0, b0);
    network.SetLayer(position, 1, w1, b1);
    network.SetLayer(position, 2, w2, b2);
  }
  const std::vector<float> x{0.3f, 0.7f};
  // The exponential is taken in float and the rest in double before rounding to float. The hidden
  // values are compared exactly below, so the order of these precisions matters.
  const auto sigmoid = [](float y) { return float(1.0 / (1.0 + double(std::exp(-y)))); };
  const float h0 = sigmoid(0.5f * 0.3f + -1.0f * 0.7f + 0.1f), h1 = sigmoid(0.25f * 0.3f + 2.0f * 0.7f - 0.2f);
  const float g0 = sigmoid(h0 - h1), g1 = sigmoid(0.5f * h0 + 0.5f * h1 + 0.3f);
  // The two inner layers go through the sigmoid, while the output stays linear. It is about 0.1754
  // here, which gives 88 at position 0 with its scale of 500 and 18 at position 3 with 100.
  const float out = 0.75f * g0 - 0.25f * g1 + 0.05f;
  std::vector<float> hidden;
  const std::vector<int32_t> positions{0, 3};
  EXPECT_EQ(network.Predict(x, positions, hidden),
            (std::vector<int32_t>{int32_t(std::round(out * 500)), int32_t(std::round(out * 100))}));
  // The activations kept are those of the second layer, added for one position after the other.
  EXPECT_EQ(hidden, (std::vector<float>{g0, g1, g0, g1}));

  // An output of 1 is a full step of the control's scale; the clamps hold the table limits.
  network.SetLayer(0, 2, std::vector<float>{0, 0}, std::vector<float>{1});
  network.SetLayer(3, 2, std::vector<float>{0, 0}, std::vector<float>{-1.005f});
  // -1.005 * 100 rounds away from zero to -101, past the limit of -100: Predict leaves the
  // clamping to ClampTone.
  EXPECT_EQ(network.Predict(x, positions, hidden), (std::vector<int32_t>{500, -101}));
  EXPECT_EQ(ClampTone(3, -101), -100);
  EXPECT_EQ(ClampTone(0, 700), 500);
  // Position 15 has a lower limit above zero, so even 0 is raised.
  EXPECT_EQ(ClampTone(15, 0), 1000);

  // Without a first layer's weight, the features change nothing.
  EXPECT_TRUE(network.ReadsFeatures(0));
  // The biases stay, so the prediction is still a number of its own; it just no longer depends on
  // the input.
  network.SetLayer(3, 0, std::vector<float>(4, 0.0f), b0);
  EXPECT_FALSE(network.ReadsFeatures(3));
  std::vector<float> fromX, fromOthers;
  // A named variable is needed because the list of positions is passed as a pointer and a count.
  const int32_t three = 3;
  EXPECT_EQ(network.Predict(x, {&three, 1}, fromX),
            network.Predict(std::vector<float>{9, -4}, {&three, 1}, fromOthers));
  EXPECT_EQ(fromX, fromOthers);
}

TEST(ToneNetwork, BuiltInWeightsHaveTheirShapesAndPassTheSelfTest) {
  // The shared network has to be created before its entries are read.
  CreatePhotoAINetwork();
  for (const ToneControl& control : TrainedControls()) {
    const auto& layers = SharedNetwork()->fEntries[control.fPosition].fLayers;
    // A network reads the features of all trials of its control joined together, so its input
    // count grows with the number of trials.
    EXPECT_EQ(layers[0].fInputs, kFeatureCount * int32_t(control.fTrials.size()));
    EXPECT_EQ(layers[0].fBias.size(), 25u);
    EXPECT_EQ(layers[2].fBias.size(), 1u);
  }
  // Position 6 has no network and keeps empty layers.
  EXPECT_TRUE(SharedNetwork()->fEntries[6].fLayers[0].fWeights.empty());
  EXPECT_TRUE(RendererFotokern("fotokern").SelfTestNetwork());
}

std::unique_ptr<zv_negative> Ramp() {
  BytePicture picture(96, 64, 3);
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 96; ++x)
      for (uint32_t c = 0; c < 3; ++c) picture.At(x, y, c) = uint8_t((x * 2 + y + c * 30) % 200);
  return MakeTestNegative(picture);
}

TEST(ToneRenderer, WritesItsPredictionIntoTheSettings) {
  const auto negative = Ramp();
  zv_params params = SettingsFor(*negative);
  // Clarity is one of the tone values and is reset by a prediction; the red saturation adjustment
  // lies outside them and must be left alone.
  params.fAdjust[kClarity2012] = 33;
  params.fAdjust[kSaturationAdjustmentRed] = 12;
  RendererFotokern renderer("fotokern");
  // Without a picture Analyze reports 1 instead of raising; 0 is success.
  EXPECT_EQ(renderer.Analyze(nullptr, &params.fAdjust, params.fCrop, 1), 1);
  ASSERT_EQ(renderer.Analyze(negative.get(), &params.fAdjust, params.fCrop, 1), 0);
  // -5000 stands for a bias that has not been prepared yet.
  EXPECT_EQ(renderer.GetExposureBias(), -5000);

  zv_host host;
  zv_adjust_params written = params.fAdjust;
  // 77 is put in first so that a setting the prediction fails to write is noticed.
  for (const Setting id : {kExposure2012, kSaturation, kVibrance}) written[id] = 77;
  renderer.ApplyToParams(host, written);
  EXPECT_EQ(written[kClarity2012], 0);
  EXPECT_EQ(written[kSaturationAdjustmentRed], 12);
  const std::vector<int32_t> predicted = renderer.Predict(host);
  EXPECT_NE(renderer.GetExposureBias(), -5000);
  EXPECT_EQ(written[kExposure2012], predicted[0]);
  EXPECT_EQ(written[kVibrance], predicted[11]);
  EXPECT_LE(std::abs(predicted[0]), 500);
  EXPECT_EQ(renderer.Working().fContrast2012, 0);

  // Scaled: the prediction is made once and kept.
  zv_adjust_params scaled = params.fAdjust;
  renderer.ApplyScaledToParams(host, scaled, 3);
  // A scale of 3 acts as 2, and the -1 below acts as 0.
  EXPECT_EQ(scaled[kExposure2012], 2 * predicted[0]);
  renderer.ApplyScaledToParams(host, scaled, -1);
  EXPECT_EQ(scaled[kExposure2012], 0);
  EXPECT_EQ(scaled[kSaturation], 0);

  // Reading and writing the value list.
  const std::vector<int32_t> values = renderer.ReadParamValues(params.fAdjust);
  // The list starts with 17 tone values; the saturation adjustments begin at index 17 with red.
  ASSERT_EQ(values.size(), 43u);
  EXPECT_EQ(values[12], 33);
  EXPECT_EQ(values[17], 12);
  zv_adjust_params copy = params.fAdjust;
  // An empty list is accepted and writes nothing.
  renderer.WriteParamValues({}, copy);
  renderer.WriteParamValues(values, copy);
  EXPECT_TRUE(copy == params.fAdjust);
  // A list may end exactly after the tone values: these are written, and red keeps its 12.
  std::vector<int32_t> short17(17, 5);
  renderer.WriteParamValues(short17, copy);
  EXPECT_EQ(copy[kSaturationAdjustmentRed], 12);
  EXPECT_EQ(copy[kClarity2012], 5);
  // A list cut short within the tone positions or within the saturation adjustments changes nothing.
  for (const size_t count : {1u, 8u, 12u, 18u, 24u}) {
    zv_adjust_params untouched = params.fAdjust;
    // The length has to be checked before the first value is written, or a refused list would
    // leave the settings half changed.
    EXPECT_RAISES(kErrorProgram, renderer.WriteParamValues(std::vector<int32_t>(count, 7), untouched));
    EXPECT_TRUE(untouched == params.fAdjust) << count;
  }
}

TEST(ToneRenderer, PreparesTheBiasFromTheGrayRendition) {
  RendererFotokern renderer("fotokern");
  // Nothing is open to start over from, and the error says so.
  try {
    renderer.Reset();
    // Reached only if Reset did not raise.
    ADD_FAILURE() << "A renderer with no picture is reset";
  } catch (const dng_exception& error) {
    EXPECT_EQ(error.ErrorCode(), kErrorProgram);
    EXPECT_THAT(error.what(), testing::HasSubstr("no picture"));
  }
  // The darker the grey rendition, the higher the exposure: a mean of 0 asks for 804, and 1 for
  // -431.
  EXPECT_EQ(renderer.ExposureBiasFromMean(0), 804);
  EXPECT_EQ(renderer.ExposureBiasFromMean(1), -431);
  // Nothing opened, so nothing to prepare: no correction at all, rather than the unprepared bias.
  zv_host host;
  EXPECT_EQ(renderer.Predict(host), std::vector<int32_t>(kToneCount, 0));

  const auto negative = Ramp();
  const zv_params params = SettingsFor(*negative);
  ASSERT_EQ(renderer.Analyze(negative.get(), &params.fAdjust, params.fCrop, 1), 0);
  std::vector<uint16_t> logs(128 * 128);
  ASSERT_EQ(renderer.Prepare(logs.data(), 128, 128), 0);
  double mean = 0;
  for (const uint16_t v : logs) mean += v;
  // Dividing by 65535 and the count brings the mean to the range from 0 to 1 that
  // ExposureBiasFromMean takes.
  mean /= 65535.0 * logs.size();
  EXPECT_EQ(renderer.GetExposureBias(), renderer.ExposureBiasFromMean(mean));
  EXPECT_GT(mean, 0.5);
  EXPECT_EQ(renderer.GetClippedFraction(), 0);

  // Mode 1 predicts only the five tone controls, each raised by 20.
  renderer.SetPredictionMode(1);
  const std::vector<int32_t> predicted = renderer.PredictToneValues(host);
  EXPECT_EQ(predicted[10], 0);
  EXPECT_EQ(predicted[11], 0);
  // The last rendition stays readable after the prediction, with L, a and b side by side along the
  // rows.
  EXPECT_EQ(renderer.GetLabImage().fRows, 3 * 128);
  EXPECT_EQ(renderer.GetLabImage().fCols, 128);
}

// The trials of a control are rendered and measured at once: they must give what one after another gives, on any
// number of threads, and leave the last trial's rendition and values behind.
TEST(ToneRenderer, TrialsAtOnceMeasureAsOneAfterAnotherOnAnyThreadCount) {
  const auto negative = Ramp();
  const zv_params params = SettingsFor(*negative);
  // Mixed values at several positions, so that a trial which forgets one of the other controls
  // differs from the reference.
  const std::vector<int32_t> tones = {40, 10, -20, 30, 0, 0, 0, 0, 0, 0, 15, 5, 0, 0, 0, 0, 0};
  // Each use opens and prepares a renderer of its own, so nothing measured earlier can carry over
  // into the comparison.
  const auto opened = [&] {
    auto renderer = std::make_unique<RendererFotokern>("fotokern");
    EXPECT_EQ(renderer->Analyze(negative.get(), &params.fAdjust, params.fCrop, 1), 0);
    EXPECT_EQ(renderer->Prepare(nullptr, 128, 128), 0);
    return renderer;
  };

  std::vector<float> oneByOne;
  const auto reference = opened();
  for (const int32_t whites : TrialValues(4)) {
    std::vector<int32_t> trial = tones;
    trial[4] = whites;
    for (const int32_t p : kPredictionOrder) reference->SetWorkingTone(p, trial[p]);
    ASSERT_EQ(reference->RenderLab(nullptr, 128, 128, 3, trial[0]), 0);
    // Features are added behind those of the trials before, in the order of TrialValues, which is
    // the layout RenderTrials has to return.
    reference->ComputeFeatures(reference->GetLabImage(), oneByOne);
  }

  for (const uint32_t threads : {1u, 8u}) {
    SetEngineThreadLimits(threads, threads);
    const auto renderer = opened();
    // The floats are compared exactly: sums may not depend on how the work is split between
    // threads.
    EXPECT_EQ(renderer->RenderTrials(4, tones), oneByOne) << threads << " threads";
    EXPECT_EQ(renderer->GetLabImage().fData, reference->GetLabImage().fData) << threads << " threads";
    // Exposure in the trials is the given tone plus the prepared bias.
    EXPECT_EQ(renderer->Working().fExposure2012, tones[0] + renderer->GetExposureBias());
    EXPECT_EQ(renderer->Working().fWhites2012, 0);
  }
  SetEngineThreadLimits(1, kMaxThreads);
}

// The trials of a network that reads nothing of them are not rendered: the prediction is what rendering every
// control's trials in turn gives.
TEST(ToneRenderer, PredictsAsRenderingEveryControlsTrialsWould) {
  CreatePhotoAINetwork();
  const Network& network = *SharedNetwork();
  const auto negative = Ramp();
  const zv_params params = SettingsFor(*negative);
  zv_host host;
  RendererFotokern reference("fotokern");
  ASSERT_EQ(reference.Analyze(negative.get(), &params.fAdjust, params.fCrop, 1), 0);
  ASSERT_EQ(reference.Prepare(nullptr, 128, 128), 0);
  std::vector<int32_t> expected(kToneCount, 0);
  std::vector<float> hidden;
  for (const ToneControl& control : TrainedControls()) {
    const int32_t p = control.fPosition;
    // Values found so far go into the trials of the next control, so the controls must be taken in
    // this order.
    const int32_t v = network.Predict(reference.RenderTrials(p, expected), {&p, 1}, hidden).at(0);
    expected[p] = ClampTone(p, v);
  }
  // The trials add the bias themselves, so it is added to the result only after the last control;
  // added earlier, it would count twice.
  expected[0] = ClampTone(0, expected[0] + reference.GetExposureBias());

  RendererFotokern renderer("fotokern");
  ASSERT_EQ(renderer.Analyze(negative.get(), &params.fAdjust, params.fCrop, 1), 0);
  EXPECT_TRUE(renderer.GetHiddenActivations().empty());
  EXPECT_EQ(renderer.Predict(host), expected);
  // The exposure network's first, then the others' in their order.
  EXPECT_EQ(renderer.GetHiddenActivations(), hidden);
}

// The tone mask is made beside the first renders, on a fresh picture each time.
TEST(ToneRenderer, PredictsAlikeOnAnyThreadCountWhileItsToneMaskIsMadeBeside) {
  std::vector<std::vector<int32_t>> predictions;
  // The second run with 8 threads catches results that change from one run to the next, not just
  // with the thread count.
  for (const uint32_t threads : {1u, 8u, 8u}) {
    SetEngineThreadLimits(threads, threads);
    // A new negative for each run, since one used before could already hold its tone mask.
    const auto negative = Ramp();
    const zv_params params = SettingsFor(*negative);
    RendererFotokern renderer("fotokern");
    ASSERT_EQ(renderer.Analyze(negative.get(), &params.fAdjust, params.fCrop, 1), 0);
    zv_host host;
    predictions.push_back(renderer.Predict(host));
  }
  SetEngineThreadLimits(1, kMaxThreads);
  EXPECT_EQ(predictions[1], predictions[0]);
  EXPECT_EQ(predictions[2], predictions[0]);
}

TEST(ToneRenderer, AutoToneUsesTheTrainedMethodOnlyWhenItHasEarnedIt) {
  zv_auto_tone_options options;
  // The default options leave the choice to whether the built-in weights are preferred; process
  // version 2003 and method 0 rule the trained method out in either case.
  EXPECT_EQ(UsesTrainedAutoTone(options, zv_process_version::k2012), TrainedWeightsPreferred());
  EXPECT_FALSE(UsesTrainedAutoTone(options, zv_process_version::k2003));
  options.fMethod = 0;
  EXPECT_FALSE(UsesTrainedAutoTone(options, zv_process_version::k2012));
}

}  // namespace
}  // namespace test
