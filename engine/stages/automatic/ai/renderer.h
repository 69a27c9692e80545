#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "stages/automatic/ai/engine_access.h"
#include "stages/automatic/ai/tone_features.h"
#include "stages/automatic/ai/tone_network.h"

class dng_host;

namespace photo_ai {

/// Proposes tone settings for a picture from small trial renditions of it.
class Renderer {
 public:
  /// What the calls that open, prepare, render or write the picture return.
  static constexpr int32_t kSucceeded = 0;
  static constexpr int32_t kFailed = 1;
  /// The values that `ExportDNG` writes and the previews render: the opened ones without their tone, those of the
  /// analysis renders, and those of `SetExternalValues`.
  static constexpr int32_t kNeutralValues = 0;
  static constexpr int32_t kWorkingValues = 1;
  static constexpr int32_t kExternalValues = 2;
  /// Only the previews render these: the opened values with their tone, and the engine's own automatic tone of the
  /// working values.
  static constexpr int32_t kLoadedValues = 3;
  static constexpr int32_t kEngineAutoValues = 4;
  /// The kind of `GetPercentiles` that gives them.
  static constexpr int32_t kSamplePercentiles = 2;

  virtual ~Renderer() = default;

  virtual int32_t Analyze(const zv_negative* negative, const zv_adjust_params* adjust, const zv_crop_params& crop,
                          uint8_t mode) = 0;
  /// As `Analyze`, with a negative that the renderer then owns, and the settings stored with it.
  virtual int32_t AnalyzeNegative(std::unique_ptr<zv_negative> negative, uint8_t mode) = 0;
  /// As `AnalyzeNegative`, with the picture read from the file at the path.
  virtual int32_t AnalyzeFile(std::string path, uint8_t mode) = 0;
  /// Writes the opened negative as a DNG with the values of `which`, `kNeutralValues` to `kExternalValues`; `kFailed`
  /// for another `which` or a negative that the renderer does not own.
  virtual int32_t ExportDNG(int32_t which, const std::string& path) = 0;
  virtual void Reset() = 0;
  virtual int32_t Prepare(uint16_t* output, int32_t width, int32_t height) = 0;
  virtual int32_t RenderLab(uint16_t* output, int32_t width, int32_t height, int32_t unused, int32_t exposure) = 0;
  /// Renders the values of `which`, `kNeutralValues` to `kEngineAutoValues`, in 16-bit sRGB at width x height, and
  /// writes three samples a pixel, blue, green and red, row after row: the high byte of each, or the whole sample.
  /// `kFailed`, with nothing written, for another `which`, a size below 1, no picture or a render that fails.
  virtual int32_t RenderPreview8(uint8_t* output, int32_t width, int32_t height, int32_t unused, int32_t which) = 0;
  virtual int32_t RenderPreview16(uint16_t* output, int32_t width, int32_t height, int32_t unused, int32_t which) = 0;
  virtual void ComputeDetailMap(FloatMatrix& detail) = 0;
  virtual float MeanDetail(const FloatMatrix& mask) = 0;
  virtual std::vector<float> RegionStatistics(const LabMatrix& lab, const FloatMatrix& luminance, int32_t kind) = 0;
  virtual const LabMatrix& GetLabImage() const = 0;
  virtual void ComputeFeatures(const LabMatrix& lab, std::vector<float>& features) = 0;
  virtual bool QueryOption() const = 0;
  virtual int32_t ExposureBiasFromMean(double mean) = 0;
  /// The tone vector of the values as opened.
  virtual void GetLoadedValues(std::span<int32_t, kToneCount> tones) const = 0;
  /// The picture's XMP, compact and without a packet's wrapper, kept until the next call; null before an opening.
  virtual const std::string* GetXMPPacket() = 0;
  virtual int32_t GetExposureBias() const = 0;
  virtual void SetExposureBias(int32_t bias) = 0;
  /// The external values become the opened ones with tone-vector positions 0 to 5 taken from `values`, and 6 to 12
  /// too when it holds more than six; a position that it does not hold keeps the opened value.
  virtual void SetExternalValues(std::span<const int32_t> values) = 0;
  virtual void SetAuxValues(int32_t first, int32_t second) = 0;
  virtual int32_t GetAuxCount() const = 0;
  virtual float GetAuxLevel() const = 0;
  /// The exposure of the picture's EXIF data: (log2 time - log2 f-number^2 + log2 ISO/100) / 10.
  virtual float GetExifExposure() const = 0;
  /// The share of the pixels that `Prepare` found clipped.
  virtual float GetClippedFraction() const = 0;
  virtual void SetAuxFlag(bool flag) = 0;
  /// Writes the clipping mask of `Prepare`, 0 where clipped and 255 elsewhere, row after row; nothing unless width x
  /// height is its size.
  virtual void CopyClipMask(uint8_t* output, int32_t width, int32_t height) const = 0;
  virtual void SetAnalysisImage(const LabMatrix& lab, float exifExposure, bool sceneReferred, int32_t exposureBias,
                                float clippedFraction) = 0;
  virtual bool SelfTestNetwork() = 0;
  virtual std::vector<int32_t> Predict(dng_host& host) = 0;
  /// The tone vector that the engine's own automatic tone gives for the working values.
  virtual std::vector<int32_t> GetEngineAutoValues() = 0;
  virtual void ApplyToParams(dng_host& host, zv_adjust_params& adjust) = 0;
  virtual void ApplyScaledToParams(dng_host& host, zv_adjust_params& adjust, float amount) = 0;
  /// Writes `GetEngineAutoValues` into the exposure, the five tone controls, the saturation and the vibrance.
  virtual void ApplyEngineAutoToParams(dng_host& host, zv_adjust_params& adjust) = 0;
  virtual std::vector<int32_t> ReadParamValues(const zv_adjust_params& adjust) const = 0;
  /// The value list of the values as opened: the tone vector's positions 0 to 12, then at 17 to 24 the saturation
  /// adjustments, red first, in 43 entries.
  virtual std::vector<int32_t> GetLoadedValueList() const = 0;
  virtual void WriteParamValues(std::vector<int32_t> values, zv_adjust_params& adjust) const = 0;
  virtual void ComputePercentiles(const LabMatrix& lab, float& low, float& high) = 0;
  /// The percentiles of the last Lab rendition, for `kSamplePercentiles`; nothing is written for another kind or
  /// before a rendition.
  virtual void GetPercentiles(std::pair<float, float>& percentiles, int32_t kind) = 0;
  /// The working values of the controls that follow the exposure in the prediction; the next `RenderLab` renders them.
  virtual void SetContrast(int32_t value) = 0;
  virtual int32_t GetContrast() const = 0;
  virtual void SetHighlights(int32_t value) = 0;
  virtual int32_t GetHighlights() const = 0;
  virtual void SetShadows(int32_t value) = 0;
  virtual int32_t GetShadows() const = 0;
  virtual void SetWhites(int32_t value) = 0;
  virtual int32_t GetWhites() const = 0;
  virtual void SetBlacks(int32_t value) = 0;
  virtual int32_t GetBlacks() const = 0;
  virtual void SetSaturation(int32_t value) = 0;
  virtual int32_t GetSaturation() const = 0;
  virtual void SetVibrance(int32_t value) = 0;
  virtual int32_t GetVibrance() const = 0;
  /// Whether the neutral values, 1.5 stops darker, render in 128 x 128 linear gray with the diagonal of the picture
  /// on which the renderer was built, within 1.
  virtual bool SelfTestRender() = 0;
  virtual int32_t GetVersion() const = 0;
  virtual void ClearList(std::vector<int32_t>& list) const = 0;
  virtual void NoOperation() = 0;
  virtual int32_t GetSizeHint() const = 0;
  /// The hidden activations of every network of the last prediction, the exposure's first.
  virtual std::vector<float> GetHiddenActivations() const = 0;
  virtual void SetPredictionMode(int32_t mode) = 0;

  /// Sets one of the controls that follow the exposure in the prediction (`kPredictionOrder`) through its setter.
  void SetWorkingTone(int32_t position, int32_t value);
};

class RendererFotokern : public Renderer {
 public:
  explicit RendererFotokern(const char* name);

  int32_t Analyze(const zv_negative* negative, const zv_adjust_params* adjust, const zv_crop_params& crop,
                  uint8_t mode) override;
  int32_t AnalyzeNegative(std::unique_ptr<zv_negative> negative, uint8_t mode) override;
  int32_t AnalyzeFile(std::string path, uint8_t mode) override;
  int32_t ExportDNG(int32_t which, const std::string& path) override;
  void Reset() override;
  int32_t Prepare(uint16_t* output, int32_t width, int32_t height) override;
  int32_t RenderLab(uint16_t* output, int32_t width, int32_t height, int32_t unused, int32_t exposure) override;
  int32_t RenderPreview8(uint8_t* output, int32_t width, int32_t height, int32_t unused, int32_t which) override;
  int32_t RenderPreview16(uint16_t* output, int32_t width, int32_t height, int32_t unused, int32_t which) override;
  void ComputeDetailMap(FloatMatrix& detail) override { DetailMap(fLabImage, detail); }
  float MeanDetail(const FloatMatrix& mask) override;
  std::vector<float> RegionStatistics(const LabMatrix& lab, const FloatMatrix& luminance, int32_t kind) override;
  const LabMatrix& GetLabImage() const override { return fLabImage; }
  void ComputeFeatures(const LabMatrix& lab, std::vector<float>& features) override;
  bool QueryOption() const override { return false; }
  int32_t ExposureBiasFromMean(double mean) override;
  void GetLoadedValues(std::span<int32_t, kToneCount> tones) const override;
  const std::string* GetXMPPacket() override;
  int32_t GetExposureBias() const override { return fExposureBias; }
  void SetExposureBias(int32_t bias) override { fExposureBias = bias; }
  void SetExternalValues(std::span<const int32_t> values) override;
  void SetAuxValues(int32_t first, int32_t second) override { fAuxValue1 = first, fAuxValue2 = second; }
  int32_t GetAuxCount() const override { return fAuxCount; }
  float GetAuxLevel() const override { return fAuxLevel; }
  float GetExifExposure() const override { return fExifExposure; }
  float GetClippedFraction() const override { return fClippedFraction; }
  void SetAuxFlag(bool flag) override { fAuxFlag = flag; }
  void CopyClipMask(uint8_t* output, int32_t width, int32_t height) const override;
  void SetAnalysisImage(const LabMatrix& lab, float exifExposure, bool sceneReferred, int32_t exposureBias,
                        float clippedFraction) override;
  bool SelfTestNetwork() override;
  std::vector<int32_t> Predict(dng_host& host) override;
  std::vector<int32_t> GetEngineAutoValues() override;
  void ApplyToParams(dng_host& host, zv_adjust_params& adjust) override;
  void ApplyScaledToParams(dng_host& host, zv_adjust_params& adjust, float amount) override;
  void ApplyEngineAutoToParams(dng_host& host, zv_adjust_params& adjust) override;
  std::vector<int32_t> ReadParamValues(const zv_adjust_params& adjust) const override;
  std::vector<int32_t> GetLoadedValueList() const override;
  void WriteParamValues(std::vector<int32_t> values, zv_adjust_params& adjust) const override;
  void ComputePercentiles(const LabMatrix& lab, float& low, float& high) override { SamplePercentiles(lab, low, high); }
  void GetPercentiles(std::pair<float, float>& percentiles, int32_t kind) override;
  void SetContrast(int32_t value) override { fWorking.fContrast2012 = value; }
  int32_t GetContrast() const override { return fWorking.fContrast2012; }
  void SetHighlights(int32_t value) override { fWorking.fHighlights2012 = value; }
  int32_t GetHighlights() const override { return fWorking.fHighlights2012; }
  void SetShadows(int32_t value) override { fWorking.fShadows2012 = value; }
  int32_t GetShadows() const override { return fWorking.fShadows2012; }
  void SetWhites(int32_t value) override { fWorking.fWhites2012 = value; }
  int32_t GetWhites() const override { return fWorking.fWhites2012; }
  void SetBlacks(int32_t value) override { fWorking.fBlacks2012 = value; }
  int32_t GetBlacks() const override { return fWorking.fBlacks2012; }
  void SetSaturation(int32_t value) override { fWorking.fSaturation = value; }
  int32_t GetSaturation() const override { return fWorking.fSaturation; }
  void SetVibrance(int32_t value) override { fWorking.fVibrance = value; }
  int32_t GetVibrance() const override { return fWorking.fVibrance; }
  bool SelfTestRender() override;
  int32_t GetVersion() const override { return 0x1000C; }
  void ClearList(std::vector<int32_t>& list) const override { list.clear(); }
  void NoOperation() override {}
  int32_t GetSizeHint() const override { return 1280; }
  std::vector<float> GetHiddenActivations() const override { return fHiddenActivations; }
  void SetPredictionMode(int32_t mode) override { fPredictionMode = mode; }

  const DevelopValues& Working() const { return fWorking; }
  const DevelopValues& Neutral() const { return fNeutral; }

  /// The features of the trials of one control, on top of the tone vector so far.
  std::vector<float> RenderTrials(int32_t position, const std::vector<int32_t>& tones);
  std::vector<int32_t> PredictToneValues(dng_host& host);

 private:
  /// Opens with a fresh engine access, and resets the analysis when it succeeds: 0, else 1.
  template <typename Open>
  int32_t OpenWith(Open&& open);
  /// The values of `which`, the engine's automatic tone made afresh; null for another `which`.
  const DevelopValues* ValueSet(int32_t which);
  template <typename Sample>
  int32_t RenderPreview(Sample* output, int32_t width, int32_t height, int32_t which);
  /// The neutral values as the gray rendition of `Prepare` and `SelfTestRender` renders them.
  DevelopValues GrayValues() const;
  void KeepGrayImage(const RenderedPixels& gray);
  static std::optional<LabMatrix> LabImageOf(const std::optional<RenderedPixels>& lab);
  /// Takes a Lab render as the analysis image; false, and the image kept as it was, when there is none.
  bool KeepLabImage(std::optional<LabMatrix> lab);
  RenditionFacts Facts() const;

  int32_t fWidth = 0, fHeight = 0;
  bool fSceneReferred = false;
  int32_t fHistogramBins = 20;
  std::shared_ptr<FotokernNegative> fNegative;
  DevelopValues fLoaded, fNeutral, fWorking, fLoadedCopy;
  int32_t fExposureBias = 0;
  DevelopValues fExternal, fEngineAuto;
  Matrix<uint16_t> fGrayImage;
  Matrix<uint8_t> fClipMask;
  LabMatrix fLabImage;
  // The detail map of fLabImage, made by the first region that asks for it: each rendition measures six.
  FloatMatrix fDetailMap;
  bool fDetailMapValid = false;
  std::string fXMPText;
  // Kept as they are given; nothing reads them.
  int32_t fAuxValue1 = 0, fAuxValue2 = 0;
  bool fAuxFlag = false;
  int32_t fAuxCount = 0;
  float fAuxLevel = 0;
  float fExifExposure = 0;
  float fClippedFraction = 0;
  bool fPrepared = false;
  bool fRendered = false;
  int32_t fPredictedExposure = 0;
  bool fExposurePredicted = false;
  std::vector<int32_t> fCachedPrediction;
  std::vector<float> fExposureHidden;
  std::vector<float> fHiddenActivations;
  int32_t fPredictionMode = 0;
};

/// Owns one renderer; what the rest of the engine makes.
class PhotoAI {
 public:
  PhotoAI();
  int32_t GetVersion() const { return fRenderer->GetVersion(); }
  int32_t Analyze(const zv_negative* negative, const zv_adjust_params* adjust, const zv_crop_params& crop) {
    return fRenderer->Analyze(negative, adjust, crop, 1);
  }
  void ApplyToParams(dng_host& host, zv_adjust_params& adjust) { fRenderer->ApplyToParams(host, adjust); }
  Renderer* Get() const { return fRenderer.get(); }

 private:
  std::unique_ptr<Renderer> fRenderer;
};

/// A holder whose renderer is null when making it failed.
std::shared_ptr<PhotoAI> CreatePhotoAI();

/// The features on which the networks are checked at start: a fixed sequence, the same for every build.
std::vector<float> SelfTestFeatures(int32_t count);

}  // namespace photo_ai
