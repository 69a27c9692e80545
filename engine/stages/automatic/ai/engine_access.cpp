#include "stages/automatic/ai/engine_access.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/errors.h"
#include "foundation/core/scalar.h"
#include "foundation/host/engine_host.h"
#include "foundation/host/parallel_for.h"
#include "foundation/image/image.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/threads/early_job.h"
#include "metadata/records/exif.h"
#include "negative/engine_negative.h"
#include "render/context/render.h"
#include "settings/adjust/process_version.h"

namespace photo_ai {

namespace {

using enum Setting;

constexpr int32_t kSmallRender = 320;

/// Every integer field and the setting it stands for.
struct FieldSetting {
  int32_t DevelopValues::* fField;
  Setting fSetting;
};

constexpr FieldSetting kFields[] = {
    {&DevelopValues::fVibrance, kVibrance},
    {&DevelopValues::fSaturation, kSaturation},
    {&DevelopValues::fParametricHighlights, kParametricHighlights},
    {&DevelopValues::fParametricLights, kParametricLights},
    {&DevelopValues::fParametricDarks, kParametricDarks},
    {&DevelopValues::fParametricShadows, kParametricShadows},
    {&DevelopValues::fExposure, kExposure},
    {&DevelopValues::fContrast, kContrast},
    {&DevelopValues::fShadows, kShadows},
    {&DevelopValues::fClarity, kClarity},
    {&DevelopValues::fHighlightRecovery, kHighlightRecovery},
    {&DevelopValues::fBrightness, kBrightness},
    {&DevelopValues::fFillLight, kFillLight},
    {&DevelopValues::fExposure2012, kExposure2012},
    {&DevelopValues::fContrast2012, kContrast2012},
    {&DevelopValues::fBlacks2012, kBlacks2012},
    {&DevelopValues::fClarity2012, kClarity2012},
    {&DevelopValues::fHighlights2012, kHighlights2012},
    {&DevelopValues::fShadows2012, kShadows2012},
    {&DevelopValues::fWhites2012, kWhites2012},
    {&DevelopValues::fPostCropVignetteAmount, kPostCropVignetteAmount},
};

Setting SaturationAdjustment(int32_t index) { return Setting(int32_t(kSaturationAdjustmentRed) + index); }

double Rational(const dng_urational& value, double otherwise) {
  return value.d == 0 ? otherwise : double(value.n) / value.d;
}

}  // namespace

std::vector<int32_t> DevelopValues::ToneVector() const {
  DevelopValues copy = *this;
  std::vector<int32_t> tones(17);
  for (int32_t p = 0; p < 17; ++p) tones[p] = *copy.TonePosition(p);
  return tones;
}

int32_t* DevelopValues::TonePosition(int32_t position) {
  int32_t* const positions[17] = {
      &fExposure2012,         &fContrast2012,     &fHighlights2012,  &fShadows2012,       &fWhites2012, &fBlacks2012,
      &fParametricHighlights, &fParametricLights, &fParametricDarks, &fParametricShadows, &fSaturation, &fVibrance,
      &fClarity2012,          &fExtra1,           &fExtra2,          &fTemperature,       &fTint};
  return positions[position];
}

FotokernInterface::FotokernInterface() : fHost(std::make_unique<zv_host>()) {}
FotokernInterface::~FotokernInterface() = default;

DevelopValues FotokernInterface::ValuesFromSettings(const zv_params& settings) {
  DevelopValues values;
  values.fProcessYear = int32_t(ProcessVersionYear(settings.fAdjust.fProcessVersion));
  for (const auto& [field, id] : kFields) values.*field = settings.fAdjust.fValues[id];
  for (int32_t i = 0; i < 8; ++i) values.fSaturationAdjustment[i] = settings.fAdjust.fValues[SaturationAdjustment(i)];
  values.fAutoTone = settings.fAdjust.IsOn(Switch::kAutoTone);
  values.fCaptureSharpening = !settings.fView.fSkipCaptureSharpen;
  return values;
}

void FotokernInterface::ValuesToSettings(const DevelopValues& values, zv_params& settings) {
  settings.fAdjust.fProcessVersion = ProcessVersionFromYear(uint32_t(values.fProcessYear));
  for (const auto& [field, id] : kFields) settings.fAdjust[id] = values.*field;
  for (int32_t i = 0; i < 8; ++i) settings.fAdjust[SaturationAdjustment(i)] = values.fSaturationAdjustment[i];
  settings.fAdjust.fSwitches[Switch::kAutoTone] = values.fAutoTone ? SwitchState::kOn : SwitchState::kOff;
  settings.fView.fSkipCaptureSharpen = !values.fCaptureSharpening;
}

bool FotokernInterface::OpenBorrowed(const zv_negative* negative, const zv_adjust_params* adjust,
                                     const zv_crop_params& crop, DevelopValues& opened, DevelopValues& reference,
                                     int32_t maximumSide) {
  if (!negative) return false;
  fNegative = negative;
  zv_params settings = negative->DefaultSettings();
  if (adjust) {
    settings.fAdjust.fCameraProfile = adjust->fCameraProfile;
    settings.fAdjust.fWhiteBalanceMode = adjust->fWhiteBalanceMode;
    settings.fAdjust.fCustomWhite = adjust->fCustomWhite;
    settings.fAdjust.fResolvedWhite = adjust->fResolvedWhite;
    for (const Setting id :
         {kShadowTint, kRedHue, kRedSaturation, kGreenHue, kGreenSaturation, kBlueHue, kBlueSaturation})
      settings.fAdjust[id] = adjust->ValueOrNeutral(id);
  }
  settings.fCrop = crop;
  if (!settings.fCrop.IsValid()) settings.fCrop.Reset();
  settings.fOutputDepth = 16;
  negative->ResolveWhiteBalance(*fHost, settings.fAdjust);
  // The tone sliders are what the analysis varies: they start from nothing.
  for (const Setting id : {kExposure2012, kContrast2012, kHighlights2012, kShadows2012, kWhites2012, kBlacks2012,
                           kClarity2012, kVibrance, kSaturation, kParametricHighlights, kParametricLights,
                           kParametricDarks, kParametricShadows, kPostCropVignetteAmount})
    settings.fAdjust[id] = settings.fAdjust.ValueOrNeutral(id);
  settings.fAdjust.fSwitches[Switch::kAutoTone] = SwitchState::kOff;
  fSettings = settings;

  const dng_point size = negative->ComputeScaledSize(fSettings.fCrop, 1.0);
  const bool turned = negative->ComputeOrientation().FlipD();
  fWidth = turned ? size.v : size.h;
  fHeight = turned ? size.h : size.v;
  if (maximumSide > 0 && fWidth > 0 && fHeight > 0) {
    const double scale = double(maximumSide) / std::max(fWidth, fHeight);
    fFitWidth = RoundTo<int32_t>(fWidth * scale);
    fFitHeight = RoundTo<int32_t>(fHeight * scale);
  }
  opened = reference = ValuesFromSettings(fSettings);
  return true;
}

bool FotokernInterface::IsSceneReferred() const { return fNegative && fNegative->IsSceneReferred(); }

float FotokernInterface::ExifExposureMeasure() const {
  const dng_exif* exif = fNegative ? fNegative->GetExif() : nullptr;
  if (!exif) ThrowDngError(dng_error_code(100000), "EXIF object is NULL.");
  const double time = Rational(exif->fExposureTime, 0.0025);
  const double aperture = Rational(exif->fFNumber, 8);
  const double speed = exif->fISOSpeedRatings[0] == 0 ? 4 : exif->fISOSpeedRatings[0] / 100.0;
  return float((std::log2(time) - std::log2(aperture * aperture) + std::log2(speed)) / 10);
}

std::optional<RenderedPixels> FotokernInterface::Render(const DevelopValues* values, int32_t width, int32_t height,
                                                        int32_t code, int32_t bits) {
  const RenderRequest request{values, width, height, code, bits};
  return std::move(RenderEach({&request, 1}).front());
}

std::vector<std::optional<RenderedPixels>> FotokernInterface::RenderEach(std::span<const RenderRequest> requests,
                                                                         const RenderUse& use) {
  std::vector<std::optional<RenderedPixels>> results(requests.size());
  if (!fNegative || requests.empty()) return results;
  std::vector<zv_params> settings;
  settings.reserve(requests.size());
  for (const RenderRequest& request : requests) {
    if (request.fValues) ValuesToSettings(*request.fValues, fSettings);
    settings.push_back(fSettings);
  }
  const auto render = [&](zv_host& host, size_t index) {
    const RenderRequest& request = requests[index];
    results[index] =
        RenderSettings(host, std::move(settings[index]), request.fWidth, request.fHeight, request.fCode, request.fBits);
    if (use) use(index, results[index]);
  };
  // A small render keeps few of the host's threads busy, so the renders share them, one on each, with a host of
  // their own.
  const uint32_t threads = std::min<uint32_t>(fHost->PerformAreaTaskThreads(), uint32_t(requests.size()));
  if (threads <= 1) {
    for (size_t i = 0; i < requests.size(); ++i) render(*fHost, i);
    return results;
  }
  std::vector<std::unique_ptr<zv_host>> hosts(threads);
  ParallelFor(threads, nullptr, uint32_t(requests.size()), [&](uint32_t item, uint32_t thread) {
    if (!hosts[thread]) hosts[thread] = std::make_unique<zv_host>();
    render(*hosts[thread], item);
  });
  return results;
}

zv_params FotokernInterface::RenderParams(zv_params params, int32_t& width, int32_t& height, int32_t code,
                                          int32_t bits) const {
  if (width < 1 || height < 1) width = fFitWidth, height = fFitHeight;
  params.fOutputSpace.SetBuiltIn(ColorSpaceCode(code));
  params.fOutputDepth = uint32_t(bits);
  params.fView.SetRenderKind(RenderKind::kSave);
  // The trials differ only after the scene's colours, which the engine then keeps from one to the next.
  params.fView.fKeepScene = true;
  if (std::min(width, height) <= kSmallRender) params.fView.fSkipCaptureSharpen = true;
  return params;
}

std::unique_ptr<zv_early_job> FotokernInterface::PrepareEarly(const RenderRequest& request) const {
  if (!fNegative) return nullptr;
  zv_params settings = fSettings;
  if (request.fValues) ValuesToSettings(*request.fValues, settings);
  int32_t width = request.fWidth, height = request.fHeight;
  settings = RenderParams(std::move(settings), width, height, request.fCode, request.fBits);
  // What fails here fails again in the render, which reports it.
  return std::make_unique<zv_early_job>([&negative = *fNegative, params = std::move(settings)]() mutable {
    zv_host host;
    if (params.fAdjust.IsOn(Switch::kAutoTone)) negative.AdjustParams(host, params);
    negative.PrepareForRender(host, params);
  });
}

std::optional<RenderedPixels> FotokernInterface::RenderSettings(zv_host& host, zv_params params, int32_t width,
                                                                int32_t height, int32_t code, int32_t bits) const {
  params = RenderParams(std::move(params), width, height, code, bits);
  if (width < 1 || height < 1) return std::nullopt;
  const int32_t longer = std::max(width, height);
  try {
    const dng_orientation orientation = fNegative->ComputeOrientation();
    if (params.fAdjust.IsOn(Switch::kAutoTone)) fNegative->AdjustParams(host, params);
    fNegative->PrepareForRender(host, params);
    const dng_point size = orientation.FlipD() ? dng_point(width, height) : dng_point(height, width);
    const double enlargement =
        double(std::max(fWidth, fHeight)) / std::max(1, std::max(fNegative->ComputeScaledSize(params.fCrop, 1.0).v,
                                                                 fNegative->ComputeScaledSize(params.fCrop, 1.0).h));
    const uint32_t level = fNegative->LevelCountAtLeast(CeilTo<uint32_t>(longer * enlargement));
    std::unique_ptr<dng_image> image = RenderToImage(host, *fNegative, params, size, level);
    if (!image) return std::nullopt;
    image->Rotate(orientation);
    RenderedPixels pixels{int32_t(image->Width()), int32_t(image->Height()), int32_t(image->Planes()), {}};
    pixels.fSamples.resize(size_t(pixels.fWidth) * pixels.fHeight * pixels.fPlanes);
    if (image->GetPixelType() == PixelType::kUint16) {
      dng_pixel_buffer buffer(image->Bounds(), 0, image->Planes(), PixelType::kUint16,
                              PlanarConfiguration::kInterleaved, pixels.fSamples.data());
      image->Get(buffer);
    } else {
      std::vector<uint8_t> bytes(pixels.fSamples.size());
      dng_pixel_buffer buffer(image->Bounds(), 0, image->Planes(), PixelType::kUint8, PlanarConfiguration::kInterleaved,
                              bytes.data());
      image->Get(buffer);
      std::ranges::copy(bytes, pixels.fSamples.begin());
    }
    return pixels;
  } catch (...) {
    return std::nullopt;
  }
}

void FotokernInterface::ResolveAutoValues(DevelopValues& values) {
  if (!fNegative) return;
  zv_params copy = fSettings;
  ValuesToSettings(values, copy);
  if (copy.fAdjust.IsOn(Switch::kAutoTone)) fNegative->AdjustParams(*fHost, copy);
  values = ValuesFromSettings(copy);
}

}  // namespace photo_ai
