/*
 * Predicts tone settings for a picture by rendering small Lab trials of one control at a time,
 * measuring them and asking the shared network for a value. An opening fills fLoaded and calls
 * Reset, which derives the neutral values and clears earlier results. Prepare then measures the
 * bias by which trial exposures are offset; PredictToneValues finds the exposure, then the other
 * controls in order, building on those already found. fWorking carries the values of the next
 * rendition and fLabImage the last good one. Predict adds the bias, and the result is written into
 * the engine's settings.
 */
#include "stages/automatic/ai/renderer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "foundation/color/color_space.h"
#include "foundation/core/errors.h"
#include "foundation/core/scalar.h"
#include "foundation/host/engine_host.h"
#include "foundation/threads/early_job.h"
#include "negative/engine_negative.h"
#include "settings/adjust/adjust_params.h"
#include "stages/automatic/ai/tone_network.h"

namespace photo_ai {

namespace {

using enum Setting;

constexpr int32_t kAnalysisSide = 128;
constexpr int32_t kMaximumSide = 8192;
// Lies far outside what ExposureBiasFromMean gives, about -431 to 804, and holds until Prepare has
// run.
constexpr int32_t kUnpreparedBias = -5000;
constexpr int32_t kClipLevel = 250;
// Exposures are in hundredths of a stop, so this is 1.5 stops down.
constexpr int32_t kGrayExposure = -150;
/// The value list holds the tone vector's positions up to the clarity, and the saturation adjustments further on.
constexpr int32_t kValueListSize = 43;
constexpr int32_t kListedTonePositions = 13;
constexpr int32_t kSaturationAdjustmentsAt = 17;
constexpr int32_t kSaturationAdjustmentCount = 8;

// Pairs by index with kWrittenPositions, whose numbers are those of DevelopValues::TonePosition;
// the two must be changed together. The parametric controls, 6 to 9, and the clarity, 12, are left
// out.
constexpr Setting kWrittenSettings[] = {kExposure2012, kContrast2012, kHighlights2012, kShadows2012,
                                        kWhites2012,   kBlacks2012,   kSaturation,     kVibrance};
constexpr int32_t kWrittenPositions[] = {0, 1, 2, 3, 4, 5, 10, 11};

/// A trial rendition: Lab, 16 bits, at the side of the analysis.
RenderRequest TrialRequest(const DevelopValues& values) { return {&values, kAnalysisSide, kAnalysisSide, 17, 16}; }

Setting SaturationAdjustment(int32_t index) { return Setting(int32_t(kSaturationAdjustmentRed) + index); }

/// Writes the exposure, the five tone controls, the saturation and the vibrance of a tone vector or value list.
void WriteToneSettings(const std::vector<int32_t>& tones, zv_adjust_params& adjust) {
  for (size_t i = 0; i < std::size(kWrittenSettings); ++i) adjust[kWrittenSettings[i]] = tones.at(kWrittenPositions[i]);
}

/// The diagonal of the gray rendition of the picture on which the renderer was built.
constexpr uint16_t kSelfTestDiagonal[] = {8679, 8788, 8997, 9375, 9807, 9980, 10223, 10471, 10686, 11217};

/// The setters of the controls that follow the exposure in the prediction.
struct WorkingTone {
  int32_t fPosition;
  void (Renderer::*fSet)(int32_t);
};
// The exposure is missing because RenderTrials sets it itself, with the bias added.
constexpr WorkingTone kWorkingTones[] = {
    {1, &Renderer::SetContrast},  {2, &Renderer::SetHighlights}, {3, &Renderer::SetShadows},
    {4, &Renderer::SetWhites},    {5, &Renderer::SetBlacks},     {10, &Renderer::SetSaturation},
    {11, &Renderer::SetVibrance},
};

}  // namespace

void Renderer::SetWorkingTone(int32_t position, int32_t value) {
  const auto tone = std::ranges::find(kWorkingTones, position, &WorkingTone::fPosition);
  if (tone == std::end(kWorkingTones)) ThrowProgramError("No setter for that tone position");
  std::invoke(tone->fSet, *this, value);
}

RendererFotokern::RendererFotokern(const char*) {}

template <typename Open>
int32_t RendererFotokern::OpenWith(Open&& open) {
  // A new holder for each opening, so nothing of the last picture's access remains. If the opening
  // fails, the holder stays without a negative and its renders come back empty.
  fNegative = std::make_shared<FotokernNegative>();
  DevelopValues reference;
  if (!open(fNegative->fInterface, reference)) return kFailed;
  Reset();
  return kSucceeded;
}

int32_t RendererFotokern::Analyze(const zv_negative* negative, const zv_adjust_params* adjust,
                                  const zv_crop_params& crop, uint8_t mode) {
  return OpenWith([&](FotokernInterface& access, DevelopValues& reference) {
    return access.OpenBorrowed(negative, adjust, crop, fLoaded, reference, kMaximumSide, true, mode);
  });
}

int32_t RendererFotokern::AnalyzeNegative(std::unique_ptr<zv_negative> negative, uint8_t mode) {
  return OpenWith([&](FotokernInterface& access, DevelopValues& reference) {
    return access.OpenAdopted(std::move(negative), fLoaded, reference, kMaximumSide, true, mode);
  });
}

int32_t RendererFotokern::AnalyzeFile(std::string path, uint8_t mode) {
  return OpenWith([&](FotokernInterface& access, DevelopValues& reference) {
    return access.OpenFile(std::move(path), fLoaded, reference, kMaximumSide, true, mode);
  });
}

int32_t RendererFotokern::ExportDNG(int32_t which, const std::string& path) {
  // Sets numbered above kExternalValues are refused before ValueSet is asked, so an export doesn't
  // set off the engine's automatic tone.
  const DevelopValues* values = which <= kExternalValues ? ValueSet(which) : nullptr;
  if (!fNegative || !values) return kFailed;
  try {
    fNegative->fInterface.ExportDNG(*values, path);
  } catch (const dng_exception&) {
    return kFailed;
  }
  return kSucceeded;
}

void RendererFotokern::Reset() {
  Require(fNegative != nullptr, "The tone renderer has no picture open");
  FotokernInterface& access = fNegative->fInterface;
  fWidth = access.Width();
  fHeight = access.Height();
  fSceneReferred = access.IsSceneReferred();
  fLoadedCopy = fLoaded;
  // Neutral keeps the loaded process year and saturation adjustments; the tone positions up to the
  // clarity, the vignette and the sharpening go to zero.
  fNeutral = fLoaded;
  for (int32_t p = 0; p < kListedTonePositions; ++p) *fNeutral.TonePosition(p) = 0;
  fNeutral.fPostCropVignetteAmount = 0;
  fNeutral.fCaptureSharpening = 0;
  // The trials vary the tone themselves: the engine's automatic tone would put its own values in their place, and
  // every trial of a control would look alike.
  fNeutral.fAutoTone = 0;
  fWorking = fExternal = fEngineAuto = fNeutral;
  fAuxValue1 = fAuxValue2 = fAuxCount = 0;
  fAuxLevel = 0;
  fAuxFlag = false;
  // Forces the measurement and the exposure prediction to run again; together with the cleared
  // caches below, it keeps results of the last picture out of this one.
  fPrepared = fRendered = fExposurePredicted = false;
  fClippedFraction = 0;
  fPredictedExposure = fPredictionMode = 0;
  fCachedPrediction.clear();
  fExposureHidden.clear();
  fHiddenActivations.clear();
  try {
    fExifExposure = access.ExifExposureMeasure();
  } catch (const dng_exception&) {
    // A picture without exposure data is measured as the defaults of its missing values.
    fExifExposure = float((std::log2(0.0025) - std::log2(64.0) + std::log2(4.0)) / 10);
  }
  fExposureBias = kUnpreparedBias;
}

int32_t RendererFotokern::ExposureBiasFromMean(double mean) {
  // A mean of 0 gives 804, 0.5 gives 186 and 1 gives -431: the darker the picture, the more
  // exposure it gets, in hundredths of a stop.
  return RoundTo<int32_t>(803.99339651 - 1235.2518107 * mean);
}

DevelopValues RendererFotokern::GrayValues() const {
  DevelopValues values = fNeutral;
  values.fExposure2012 = kGrayExposure;
  return values;
}

void RendererFotokern::KeepGrayImage(const RenderedPixels& gray) {
  // Matrices here are indexed column first, so fRows holds the width and fCols the height. Of the
  // samples, just the first plane is kept.
  fGrayImage.Resize(gray.fWidth, gray.fHeight);
  for (int32_t y = 0, i = 0; y < gray.fHeight; ++y)
    for (int32_t x = 0; x < gray.fWidth; ++x, ++i) fGrayImage(x, y) = gray.fSamples[size_t(i) * gray.fPlanes];
}

int32_t RendererFotokern::Prepare(uint16_t* output, int32_t width, int32_t height) {
  if (!fNegative) return kFailed;
  const DevelopValues grayValues = GrayValues();
  DevelopValues clipValues = grayValues;
  clipValues.fExposure2012 = kGrayExposure - 50;
  // Linear gray for the bias, linear ProPhoto RGB in 8 bits for the clipping; neither waits for the other.
  const RenderRequest requests[] = {{&grayValues, width, height, 16, 16}, {&clipValues, width, height, 8, 8}};
  auto renders = fNegative->fInterface.RenderEach(requests);
  const std::optional<RenderedPixels>& gray = renders[0];
  const std::optional<RenderedPixels>& clip = renders[1];
  // Fails before anything is kept, so fPrepared and the images stay as they were.
  if (!gray || !clip) return kFailed;

  KeepGrayImage(*gray);
  fClipMask.Resize(clip->fWidth, clip->fHeight);
  int32_t clipped = 0;
  for (int32_t y = 0; y < clip->fHeight; ++y)
    for (int32_t x = 0; x < clip->fWidth; ++x) {
      const uint16_t* pixel = &clip->fSamples[(size_t(y) * clip->fWidth + x) * clip->fPlanes];
      // A pixel counts as clipped when its first three channels all reach 250: (250, 250, 249)
      // doesn't, so a strong single colour isn't taken for blown highlights.
      const bool isClipped =
          std::all_of(pixel, pixel + std::min(clip->fPlanes, 3), [](uint16_t v) { return v >= kClipLevel; });
      fClipMask(x, y) = isClipped ? 0 : 255;
      clipped += isClipped;
    }
  const int32_t clipPixels = clip->fWidth * clip->fHeight;
  fClippedFraction = clipPixels ? float(clipped) / float(clipPixels) : 0;

  // The 128 by 128 rendition of the prediction reaches at most 16384 * 65535 = 1073725440, which
  // fits 32 bits.
  uint32_t sum = 0;
  for (int32_t y = 0, i = 0; y < gray->fHeight; ++y)
    for (int32_t x = 0; x < gray->fWidth; ++x, ++i) {
      const uint16_t g = fGrayImage(x, y);
      // Log scale over 16 stops: 0 gives 0, 255 gives log2(256) / 16 = 0.5 and so 32767, and 65535
      // gives 65535. Adding 1 keeps the logarithm defined at black.
      const auto v = uint16_t(std::min(1.0, std::log2(g + 1.0) * 0.0625) * 65535);
      if (output) output[i] = v;
      sum += v;
    }
  const int32_t pixels = gray->fWidth * gray->fHeight;
  const double mean = pixels ? sum / (double(pixels) * 65535) : 0;
  fExposureBias = ExposureBiasFromMean(mean);
  fPrepared = true;
  return kSucceeded;
}

int32_t RendererFotokern::RenderLab(uint16_t* output, int32_t width, int32_t height, int32_t, int32_t exposure) {
  if (!fNegative) return kFailed;
  // The exposure is relative to the bias, so Prepare must have run; the other controls are
  // whatever the setters left in fWorking.
  fWorking.fExposure2012 = exposure + fExposureBias;
  const auto lab = fNegative->fInterface.Render(&fWorking, width, height, 17, 16);
  if (!KeepLabImage(LabImageOf(lab))) return kFailed;
  fAuxCount = 0;
  if (output)
    for (int32_t y = 0, i = 0; y < fLabImage.fCols; ++y)
      for (int32_t x = 0; x < fLabImage.fRows / 3; ++x, ++i)
        for (int32_t c = 0; c < 3; ++c) output[size_t(i) * 3 + c] = fLabImage(3 * x + c, y);
  return kSucceeded;
}

const DevelopValues* RendererFotokern::ValueSet(int32_t which) {
  switch (which) {
    case kNeutralValues: return &fNeutral;
    case kWorkingValues: return &fWorking;
    case kExternalValues: return &fExternal;
    case kLoadedValues: return &fLoadedCopy;
    case kEngineAutoValues: GetEngineAutoValues(); return &fEngineAuto;
    default: return nullptr;
  }
}

template <typename Sample>
int32_t RendererFotokern::RenderPreview(Sample* output, int32_t width, int32_t height, int32_t which) {
  if (!fNegative || width < 1 || height < 1 || which < kNeutralValues || which > kEngineAutoValues) return kFailed;
  const auto srgb = fNegative->fInterface.Render(ValueSet(which), width, height, int32_t(ColorSpaceCode::kSRGB), 16);
  // The loops below write width * height pixels, so a rendition of another size is refused before
  // the output is touched.
  if (!srgb || srgb->fWidth != width || srgb->fHeight != height || srgb->fPlanes < 3) return kFailed;
  // Blue, green and red: the order of the pixels of a bitmap.
  for (size_t i = 0; i < size_t(width) * height; ++i)
    for (size_t c = 0; c < 3; ++c) {
      const uint16_t sample = srgb->fSamples[i * srgb->fPlanes + 2 - c];
      // Eight bits take the high byte: 51400 becomes 200.
      output[i * 3 + c] = Sample(sizeof(Sample) == 1 ? sample >> 8 : sample);
    }
  return kSucceeded;
}

int32_t RendererFotokern::RenderPreview8(uint8_t* output, int32_t width, int32_t height, int32_t, int32_t which) {
  return RenderPreview(output, width, height, which);
}

int32_t RendererFotokern::RenderPreview16(uint16_t* output, int32_t width, int32_t height, int32_t, int32_t which) {
  return RenderPreview(output, width, height, which);
}

bool RendererFotokern::SelfTestRender() {
  if (!fNegative) return false;
  const DevelopValues values = GrayValues();
  const auto gray =
      fNegative->fInterface.Render(&values, kAnalysisSide, kAnalysisSide, int32_t(ColorSpaceCode::kGrayLinear), 16);
  if (!gray) return false;
  KeepGrayImage(*gray);
  // Compares the first ten diagonal samples to within 1; a rendition smaller than 10 either way
  // fails.
  for (int32_t k = 0; k < int32_t(std::size(kSelfTestDiagonal)); ++k)
    if (k >= fGrayImage.fRows || k >= fGrayImage.fCols || std::abs(fGrayImage(k, k) - kSelfTestDiagonal[k]) > 1)
      return false;
  return true;
}

void RendererFotokern::CopyClipMask(uint8_t* output, int32_t width, int32_t height) const {
  if (width != fClipMask.fRows || height != fClipMask.fCols) return;
  for (int32_t y = 0, i = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x, ++i) output[i] = fClipMask(x, y);
}

void RendererFotokern::GetPercentiles(std::pair<float, float>& percentiles, int32_t kind) {
  if (!fRendered || kind != kSamplePercentiles) return;
  ComputePercentiles(fLabImage, percentiles.first, percentiles.second);
}

const std::string* RendererFotokern::GetXMPPacket() {
  if (!fNegative || !fNegative->fInterface.GetXMPPacket(fXMPText)) return nullptr;
  return &fXMPText;
}

void RendererFotokern::GetLoadedValues(std::span<int32_t, kToneCount> tones) const {
  std::ranges::copy(fLoadedCopy.ToneVector(), tones.begin());
}

std::vector<int32_t> RendererFotokern::GetLoadedValueList() const {
  std::vector<int32_t> values = fLoaded.ToneVector();
  values.resize(kValueListSize);
  // ToneVector's positions 13 to 16, the extras, temperature and tint, are blanked; the saturation
  // adjustments take 17 to 24, and resize has left 25 to 42 at zero.
  std::fill(values.begin() + kListedTonePositions, values.begin() + kSaturationAdjustmentsAt, 0);
  std::ranges::copy(fLoaded.fSaturationAdjustment, values.begin() + kSaturationAdjustmentsAt);
  return values;
}

void RendererFotokern::SetExternalValues(std::span<const int32_t> values) {
  // Positions 0 to 5 come first, and 6 to 12 only from a longer list; a short list sets only the positions it holds.
  fExternal = fLoaded;
  // Entries past the clarity, including the saturation adjustments of a full value list, are
  // ignored.
  const size_t taken = std::min(values.size(), size_t(kListedTonePositions));
  for (size_t p = 0; p < taken; ++p) *fExternal.TonePosition(int32_t(p)) = values[p];
}

std::optional<LabMatrix> RendererFotokern::LabImageOf(const std::optional<RenderedPixels>& lab) {
  if (!lab || lab->fPlanes < 3) return std::nullopt;
  // A pixel takes three neighbouring entries along the first index, so pixel x starts at 3 * x and
  // the width is fRows / 3.
  LabMatrix image(3 * lab->fWidth, lab->fHeight);
  for (int32_t y = 0, i = 0; y < lab->fHeight; ++y)
    for (int32_t x = 0; x < lab->fWidth; ++x, ++i)
      for (int32_t c = 0; c < 3; ++c) image(3 * x + c, y) = lab->fSamples[size_t(i) * lab->fPlanes + c];
  return image;
}

bool RendererFotokern::KeepLabImage(std::optional<LabMatrix> lab) {
  if (!lab) return false;
  fLabImage = std::move(*lab);
  // The detail map belongs to the image just replaced; MeanDetail makes a new one on demand.
  fDetailMapValid = false;
  fRendered = true;
  return true;
}

float RendererFotokern::MeanDetail(const FloatMatrix& mask) {
  if (!fDetailMapValid) DetailMap(fLabImage, fDetailMap), fDetailMapValid = true;
  return MaskedMeanDetail(fDetailMap, mask);
}

std::vector<float> RendererFotokern::RegionStatistics(const LabMatrix& lab, const FloatMatrix& luminance,
                                                      int32_t kind) {
  const FloatMatrix mask = RegionMask(luminance, kind);
  const float detail = MeanDetail(mask);
  std::vector<float> statistics = RegionMoments(lab, luminance, mask);
  statistics.push_back(detail);
  return statistics;
}

void RendererFotokern::ComputeFeatures(const LabMatrix& lab, std::vector<float>& features) {
  AppendFeatures(lab, Facts(), features);
}

RenditionFacts RendererFotokern::Facts() const {
  return {fExposureBias, fExifExposure, fSceneReferred, fHistogramBins};
}

void RendererFotokern::SetAnalysisImage(const LabMatrix& lab, float exifExposure, bool sceneReferred,
                                        int32_t exposureBias, float clippedFraction) {
  fLabImage = lab;
  fDetailMapValid = false;
  fExifExposure = exifExposure;
  fSceneReferred = sceneReferred;
  fExposureBias = exposureBias;
  fClippedFraction = clippedFraction;
  // Marks the given image as measured, so a prediction skips Prepare. Without a negative,
  // RenderTrials then measures this image for each trial.
  fPrepared = fRendered = true;
}

std::vector<float> RendererFotokern::RenderTrials(int32_t position, const std::vector<int32_t>& tones) {
  // The values of every trial first, so that they are rendered and measured at once.
  const std::span<const int32_t> trials = TrialValues(position);
  std::vector<DevelopValues> values;
  values.reserve(trials.size());
  for (const int32_t trial : trials) {
    std::vector<int32_t> trialTones = tones;
    // An exposure trial is an offset from the exposure found so far, while other controls take the
    // trial value itself. With a bias of 186, tones[0] at 40 and a trial of -50, the rendition is
    // made at 40 - 50 + 186 = 176.
    trialTones[position] = position == 0 ? tones[0] + trial : trial;
    for (const int32_t p : kPredictionOrder) SetWorkingTone(p, trialTones[p]);
    fWorking.fExposure2012 = trialTones[0] + fExposureBias;
    values.push_back(fWorking);
  }
  std::vector<RenderRequest> requests;
  // The requests point into `values`, so it must be complete first: growing it afterwards could
  // move the entries.
  for (const DevelopValues& trial : values) requests.push_back(TrialRequest(trial));
  std::vector<std::optional<LabMatrix>> labs(requests.size());
  std::vector<std::vector<float>> measured(requests.size());
  // Taken once, before the threads start, so that measuring doesn't read the members.
  const RenditionFacts facts = Facts();
  if (fNegative)
    fNegative->fInterface.RenderEach(requests, [&](size_t index, const std::optional<RenderedPixels>& pixels) {
      labs[index] = LabImageOf(pixels);
      if (labs[index]) AppendFeatures(*labs[index], facts, measured[index]);
    });

  // A failed rendition leaves the one before in place, which is measured again.
  std::vector<float> features;
  // Gathered in the order of the trials, whichever finished first; afterwards fLabImage is the
  // last that succeeded.
  for (size_t i = 0; i < requests.size(); ++i) {
    if (KeepLabImage(std::move(labs[i]))) {
      features.insert(features.end(), measured[i].begin(), measured[i].end());
    } else {
      ComputeFeatures(fLabImage, features);
    }
  }
  // Leaves these controls neutral, so the last trial's values don't reach the next rendition.
  for (const int32_t p : kPredictionOrder) SetWorkingTone(p, 0);
  return features;
}

std::vector<int32_t> RendererFotokern::PredictToneValues(dng_host& host) {
  std::vector<int32_t> result(kToneCount, 0);
  if (!SharedNetwork()) CreatePhotoAINetwork();
  const Network& network = *SharedNetwork();
  // The trials of highlights or shadows, whichever is rendered first, are the first to read the tone mask, the slowest
  // cache to make, and the renders before them keep few threads busy: it is made meanwhile.
  std::unique_ptr<zv_early_job> toneMask;
  constexpr int32_t kHighlightsPosition = 2;
  constexpr int32_t kShadowsPosition = 3;
  if (fNegative && !fExposurePredicted) {
    for (const int32_t p : {kHighlightsPosition, kShadowsPosition}) {
      if (!network.ReadsFeatures(p)) continue;
      DevelopValues first = fWorking;
      *first.TonePosition(p) = TrialValues(p).front();
      // The job copies the settings it needs, so `first` may go out of scope. The job itself is
      // kept until this function returns, as its work ends with it.
      toneMask = fNegative->fInterface.PrepareEarly(TrialRequest(first));
      break;
    }
  }
  // On failure the list is all zeros, and Predict sees from fPrepared that it must not add the
  // bias.
  if (!fPrepared && Prepare(nullptr, kAnalysisSide, kAnalysisSide) != kSucceeded) return result;
  // An abort raises from here; what is already prepared or predicted stays, so a later call goes
  // on from it.
  host.SniffForAbort();
  // The exposure is predicted once for a picture and kept with the hidden activations that it
  // left.
  if (!fExposurePredicted) {
    const std::vector<float> features = RenderTrials(0, result);
    fExposureHidden.clear();
    const int32_t position = 0;
    fPredictedExposure = network.Predict(features, {&position, 1}, fExposureHidden).at(0);
    fExposurePredicted = true;
  }
  host.SniffForAbort();
  result[0] = ClampTone(0, fPredictedExposure);
  // The loop hands the activations on from control to control, so it starts from a copy; a second
  // call then begins from the same state.
  fHiddenActivations = fExposureHidden;
  // Mode 1 covers the first five controls of the order; the rest stay 0.
  const size_t count = fPredictionMode == 1 ? 5 : kPredictionOrder.size();
  for (size_t k = 0; k < count; ++k) {
    const int32_t p = kPredictionOrder[k];
    // A network that reads nothing of its features answers alike on any: its trials are not rendered.
    const std::vector<float> features = network.ReadsFeatures(p)
                                            ? RenderTrials(p, result)
                                            : std::vector<float>(size_t(kFeatureCount) * TrialValues(p).size());
    int32_t v = network.Predict(features, {&p, 1}, fHiddenActivations).at(0);
    // Lifts by 20 with a ceiling of 100: 90 becomes 100, -10 becomes 10.
    if (fPredictionMode == 1) v = std::min(v + 20, 100);
    // Stored at once, because the trials of the next control are rendered on top of it.
    result[p] = ClampTone(p, v);
    host.SniffForAbort();
  }
  return result;
}

std::vector<int32_t> RendererFotokern::Predict(dng_host& host) {
  // The exposure in this list is still relative to the bias; the other controls are final.
  std::vector<int32_t> result = PredictToneValues(host);
  // A picture that could not be measured gets no correction, not the bias of one that was never measured. The bias
  // runs from about -430 to 800, so the sum is held to the exposure's range again: a proposal of up to 13 stops would
  // be a value that the setting cannot hold, even in its extended range of 10.
  if (fPrepared) result[0] = ClampTone(0, result[0] + fExposureBias);
  return result;
}

std::vector<int32_t> RendererFotokern::GetEngineAutoValues() {
  fEngineAuto = fWorking;
  // The switch is on just while the engine resolves its values; left on, a later render would
  // compute them again.
  fEngineAuto.fAutoTone = 1;
  if (fNegative) fNegative->fInterface.ResolveAutoValues(fEngineAuto);
  fEngineAuto.fAutoTone = 0;
  return fEngineAuto.ToneVector();
}

void RendererFotokern::ApplyToParams(dng_host& host, zv_adjust_params& adjust) {
  WriteParamValues(Predict(host), adjust);
}

void RendererFotokern::ApplyScaledToParams(dng_host& host, zv_adjust_params& adjust, float amount) {
  // Predicted once, so trying other amounts needs no new renditions; Reset clears it.
  if (fCachedPrediction.empty()) fCachedPrediction = Predict(host);
  const float factor = amount < 0 ? 0.0f : std::min(amount, 2.0f);
  std::vector<int32_t> scaled(fCachedPrediction.size());
  // The cast cuts toward zero: 33 at 0.5 gives 16, and -33 gives -16. The amount has been held to
  // 0 to 2.
  std::ranges::transform(fCachedPrediction, scaled.begin(), [&](int32_t v) { return int32_t(float(v) * factor); });
  WriteToneSettings(scaled, adjust);
}

void RendererFotokern::ApplyEngineAutoToParams(dng_host&, zv_adjust_params& adjust) {
  WriteToneSettings(GetEngineAutoValues(), adjust);
}

std::vector<int32_t> RendererFotokern::ReadParamValues(const zv_adjust_params& adjust) const {
  std::vector<int32_t> values(kValueListSize, 0);
  for (size_t i = 0; i < std::size(kWrittenSettings); ++i)
    values[kWrittenPositions[i]] = adjust.fValues[kWrittenSettings[i]];
  values[12] = adjust.fValues[kClarity2012];
  for (int32_t i = 0; i < kSaturationAdjustmentCount; ++i)
    values[kSaturationAdjustmentsAt + i] = adjust.fValues[SaturationAdjustment(i)];
  return values;
}

void RendererFotokern::WriteParamValues(std::vector<int32_t> values, zv_adjust_params& adjust) const {
  if (values.empty()) return;
  // A list holds the tone positions whole, and the saturation adjustments whole or not at all.
  const size_t count = values.size();
  const bool whole = std::cmp_less_equal(count, kToneCount) ||
                     std::cmp_greater_equal(count, kSaturationAdjustmentsAt + kSaturationAdjustmentCount);
  // Allowed lengths are 13 up to kToneCount, or at least 17 + 8 = 25. Checked before the first
  // write, so that a short list doesn't leave the settings half changed.
  Require(std::cmp_greater_equal(count, kListedTonePositions) && whole, "A list of tone values is cut short");
  WriteToneSettings(values, adjust);
  adjust[kClarity2012] = values.at(12);
  if (values.size() > kToneCount)
    for (int32_t i = 0; i < kSaturationAdjustmentCount; ++i)
      adjust[SaturationAdjustment(i)] = values.at(kSaturationAdjustmentsAt + i);
}

std::vector<float> SelfTestFeatures(int32_t count) {
  std::vector<float> features(static_cast<size_t>(count));
  uint32_t state = 20121;
  for (float& f : features) {
    // Unsigned arithmetic wraps modulo 2^32, so the sequence is the same on any platform: the
    // first state is 146073380, and its upper 24 bits, 570599, give about 0.034. The expected
    // values depend on these constants.
    state = state * 1664525u + 1013904223u;
    // 24 bits fit a float exactly, so values lie from 0 up to but not including 1.
    f = float(state >> 8) / float(1u << 24);
  }
  return features;
}

bool RendererFotokern::SelfTestNetwork() {
  if (!SharedNetwork()) CreatePhotoAINetwork();
  const std::vector<int32_t> expected = ExpectedSelfTestValues();
  // Handed from one control to the next, so the order of TrainedControls is part of the test.
  std::vector<float> hidden;
  for (const ToneControl& control : TrainedControls()) {
    const std::vector<float> features = SelfTestFeatures(kFeatureCount * int32_t(control.fTrials.size()));
    const int32_t position = control.fPosition;
    if (SharedNetwork()->Predict(features, {&position, 1}, hidden).at(0) != expected.at(position)) return false;
  }
  return true;
}

PhotoAI::PhotoAI() : fRenderer(std::make_unique<RendererFotokern>("fotokern")) {}

std::shared_ptr<PhotoAI> CreatePhotoAI() { return std::make_shared<PhotoAI>(); }

}  // namespace photo_ai
