/*
 * Opens one negative, borrowed or owned, and renders it with develop values written into the
 * engine's settings. Each way of opening ends in PrepareNegative, which fills fSettings, the full
 * and fitted sizes and the profile; before that, renders come back empty. RenderEach writes a
 * request's values into fSettings and copies the result, so values persist into later requests,
 * while PrepareEarly, ResolveAutoValues and ExportDNG work on copies and leave fSettings alone.
 * RenderSettings turns such a copy into samples, possibly on several threads at once, and reports
 * a failure as an empty result.
 */
#include "stages/automatic/ai/engine_access.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/errors.h"
#include "foundation/core/scalar.h"
#include "foundation/host/engine_host.h"
#include "foundation/host/parallel_for.h"
#include "foundation/image/image.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/platform/file_system.h"
#include "foundation/streams/stream.h"
#include "foundation/threads/early_job.h"
#include "geometry/valid_area/crop_fitting.h"
#include "metadata/records/exif.h"
#include "metadata/xmp/xmp.h"
#include "negative/engine_negative.h"
#include "negative/profiles/camera_profile.h"
#include "negative/writer/image_writer.h"
#include "render/context/render.h"
#include "settings/adjust/process_version.h"
#include "settings/xmp/settings_xmp.h"

namespace photo_ai {

namespace {

using enum Setting;

constexpr int32_t kSmallRender = 320;

/// Every integer field and the setting it stands for.
struct FieldSetting {
  int32_t DevelopValues::* fField;
  Setting fSetting;
};

// Both conversions walk this one table, so a field added here travels both ways. Temperature, tint
// and the two extras are absent: they come out of ValuesFromSettings as 0 and are not written
// back.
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

// Relies on the eight saturation adjustments being consecutive enumerators that start at red, in
// the order of fSaturationAdjustment.
Setting SaturationAdjustment(int32_t index) { return Setting(int32_t(kSaturationAdjustmentRed) + index); }

// A zero denominator stands for a missing value and gives the fallback, which also keeps the
// division defined; 1/400 gives 0.0025.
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
  // The order is a contract with callers that use bare indexes, such as 10 for saturation and 12
  // for clarity. The position must lie within 0 to 16.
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
                                     int32_t maximumSide, bool sixteenBit, uint8_t mode) {
  if (!negative) return false;
  // Drops a negative owned from an earlier opening, so that ExportDNG, which tests fOwnedNegative,
  // refuses the borrowed one.
  fOwnedNegative.reset();
  fNegative = negative;
  PrepareNegative(opened, reference, maximumSide, sixteenBit, mode, adjust, &crop);
  return true;
}

bool FotokernInterface::OpenAdopted(std::unique_ptr<zv_negative> negative, DevelopValues& opened,
                                    DevelopValues& reference, int32_t maximumSide, bool sixteenBit, uint8_t mode) {
  return AdoptNegative(std::move(negative), opened, reference, maximumSide, sixteenBit, mode);
}

bool FotokernInterface::OpenFile(std::string path, DevelopValues& opened, DevelopValues& reference, int32_t maximumSide,
                                 bool sixteenBit, uint8_t mode) {
  const zv_file file = zv_file_system::GetFile(path);
  std::unique_ptr<zv_negative> negative;
  {
    const auto stream = file.Open();
    zv_host host;
    negative = host.ReadNegativeOfAnyKind(*stream);
  }
  return AdoptNegative(std::move(negative), opened, reference, maximumSide, sixteenBit, mode);
}

bool FotokernInterface::AdoptNegative(std::unique_ptr<zv_negative> negative, DevelopValues& opened,
                                      DevelopValues& reference, int32_t maximumSide, bool sixteenBit, uint8_t mode) {
  if (!negative) return false;
  fOwnedNegative = std::move(negative);
  fNegative = fOwnedNegative.get();
  PrepareNegative(opened, reference, maximumSide, sixteenBit, mode, nullptr, nullptr);
  return true;
}

zv_params FotokernInterface::StoredSettings(uint8_t mode) const {
  zv_params settings = fNegative->ReadSettingsFromXMP();
  if (mode == kAllStoredSettings) return settings;
  zv_params defaults = fNegative->DefaultSettings();
  defaults.fCrop = settings.fCrop;
  defaults.fOutputSize = settings.fOutputSize;
  return defaults;
}

// Finds the size of the picture as seen upright, from the crop stored in its XMP, and the size
// fitted to maximumSide. With a maximumSide of 0 or less the fitted size isn't touched; while it
// is still 0, a render that asks for it comes back empty.
void FotokernInterface::OrientedSize(int32_t maximumSide) {
  const dng_point size = fNegative->ComputeScaledSize(fNegative->ReadSettingsFromXMP().fCrop, 1.0);
  const bool turned = fNegative->ComputeOrientation().FlipD();
  fWidth = turned ? size.v : size.h;
  fHeight = turned ? size.h : size.v;
  // A small picture is enlarged to the side as well.
  if (maximumSide > 0 && fWidth > 0 && fHeight > 0) {
    // For 6000 by 4000 and a side of 8192 the scale is about 1.365 and the fitted size 8192 by
    // 5461.
    const double scale = double(maximumSide) / std::max(fWidth, fHeight);
    fFitWidth = RoundTo<int32_t>(fWidth * scale);
    fFitHeight = RoundTo<int32_t>(fHeight * scale);
  }
}

void FotokernInterface::PrepareNegative(DevelopValues& opened, DevelopValues& reference, int32_t maximumSide,
                                        bool sixteenBit, uint8_t mode, const zv_adjust_params* adjust,
                                        const zv_crop_params* crop) {
  f16Bit = sixteenBit;
  OrientedSize(maximumSide);
  // With the caller's settings, just the profile, white balance and colour mixer are taken over;
  // the tone controls start from the defaults, so the caller's tone edits don't enter the
  // analysis.
  if (adjust) {
    fSettings = fNegative->DefaultSettings();
    fSettings.fAdjust.fCameraProfile = adjust->fCameraProfile;
    fSettings.fAdjust.fWhiteBalanceMode = adjust->fWhiteBalanceMode;
    fSettings.fAdjust.fCustomWhite = adjust->fCustomWhite;
    fSettings.fAdjust.fResolvedWhite = adjust->fResolvedWhite;
    for (const Setting id :
         {kShadowTint, kRedHue, kRedSaturation, kGreenHue, kGreenSaturation, kBlueHue, kBlueSaturation})
      fSettings.fAdjust[id] = adjust->ValueOrNeutral(id);
  } else {
    fSettings = StoredSettings(mode);
  }
  if (crop) fSettings.fCrop = *crop;
  ConstrainCropToImage(fSettings.fCrop, *fNegative, fSettings);
  fSettings.fOutputDepth = f16Bit ? 16 : 8;
  const dng_camera_profile* embedded = fNegative->ProfileToEmbed(fNegative->Metadata());
  fProfile = embedded ? std::make_unique<dng_camera_profile>(*embedded) : std::make_unique<dng_camera_profile>();
  fNegative->AdjustParamsWithRetouch(*fHost, fSettings);
  opened = ValuesFromSettings(fSettings);
  if (adjust) {
    reference = opened;
    return;
  }
  // What the picture's own settings make of it, against which the analysis is judged; its process decides.
  zv_params stored = fNegative->ReadSettingsFromXMP();
  fNegative->AdjustParamsWithRetouch(*fHost, stored);
  reference = ValuesFromSettings(stored);
  // The version goes into both fSettings and the opened values: ValuesToSettings writes the year
  // back into the settings before a render, so a differing year would undo the change.
  fSettings.fAdjust.fProcessVersion = stored.fAdjust.fProcessVersion;
  opened.fProcessYear = reference.fProcessYear;
}

bool FotokernInterface::IsSceneReferred() const { return fNegative && fNegative->IsSceneReferred(); }

float FotokernInterface::ExifExposureMeasure() const {
  const dng_exif* exif = fNegative ? fNegative->GetExif() : nullptr;
  if (!exif) ThrowDngError(dng_error_code(100000), "EXIF object is NULL.");
  // Missing data counts as 1/400 s at f/8 and ISO 400: log2(0.0025) - log2(64) + log2(4) = -8.64 -
  // 6 + 2 = -12.64, divided by 10 gives about -1.26.
  const double time = Rational(exif->fExposureTime, 0.0025);
  const double aperture = Rational(exif->fFNumber, 8);
  const double speed = exif->fISOSpeedRatings[0] == 0 ? 4 : exif->fISOSpeedRatings[0] / 100.0;
  return float((std::log2(time) - std::log2(aperture * aperture) + std::log2(speed)) / 10);
}

std::optional<RenderedPixels> FotokernInterface::Render(const DevelopValues* values, int32_t width, int32_t height,
                                                        int32_t code, int32_t bits) {
  // RenderEach returns one result for each request even when nothing is open, so front() is valid
  // in the return below.
  const RenderRequest request{values, width, height, code, bits};
  return std::move(RenderEach({&request, 1}).front());
}

std::vector<std::optional<RenderedPixels>> FotokernInterface::RenderEach(std::span<const RenderRequest> requests,
                                                                         const RenderUse& use) {
  std::vector<std::optional<RenderedPixels>> results(requests.size());
  if (!fNegative || requests.empty()) return results;
  // The settings are fixed here, one after another and before any thread starts. A request without
  // values copies what the one before it left in fSettings, so this loop can't move into the
  // parallel part.
  std::vector<zv_params> settings;
  settings.reserve(requests.size());
  for (const RenderRequest& request : requests) {
    if (request.fValues) ValuesToSettings(*request.fValues, fSettings);
    settings.push_back(fSettings);
  }
  const auto render = [&](zv_host& host, size_t index) {
    const RenderRequest& request = requests[index];
    // An index is rendered once: its settings are moved away, and its result goes to a slot of its
    // own, so the threads need no lock. `use` runs for failed renders too, with an empty result.
    results[index] =
        RenderSettings(host, std::move(settings[index]), request.fWidth, request.fHeight, request.fCode, request.fBits);
    if (use) use(index, results[index]);
  };
  // A small render keeps few of the host's threads busy, so the renders share them, one on each, with a host of
  // their own.
  const uint32_t threads = std::min<uint32_t>(fHost->PerformAreaTaskThreads(), uint32_t(requests.size()));
  // One request, or one thread, runs in order on fHost, which is then free to spread a render over
  // its own threads; 3 requests on an 8-thread host take 3 threads instead.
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
  // Size alone decides here, overriding fCaptureSharpening from the values: a 128 by 128 trial
  // goes without it, a 1024 by 683 preview gets it.
  params.fView.fSkipCaptureSharpen = std::min(width, height) <= kSmallRender;
  return params;
}

uint32_t FotokernInterface::RenderLevel(int32_t longer) const {
  // The default crop's longer side in square pixels of level 0, for each pixel of the full-size picture.
  const auto cropSide = double(std::max(RoundTo<int64_t>(fNegative->DefaultCropSizeH().As_real64()),
                                        RoundTo<int64_t>(fNegative->SquarePixelCropHeight())));
  // With a crop side of 6000 and a cropped picture 3000 wide, a pixel of the picture covers 2 of
  // level 0, so a render of 128 asks for a level of at least 256. The inner max keeps the division
  // from zero.
  const double perPixel = cropSide / std::max(1, std::max(fWidth, fHeight));
  return fNegative->LevelCountAtLeast(CeilTo<uint32_t>(longer * perPixel));
}

std::unique_ptr<zv_early_job> FotokernInterface::PrepareEarly(const RenderRequest& request) const {
  if (!fNegative) return nullptr;
  // A copy, unlike in RenderEach, so that preparing ahead doesn't change the settings of later
  // renders.
  zv_params settings = fSettings;
  if (request.fValues) ValuesToSettings(*request.fValues, settings);
  int32_t width = request.fWidth, height = request.fHeight;
  settings = RenderParams(std::move(settings), width, height, request.fCode, request.fBits);
  // What fails here fails again in the render, which reports it.
  return std::make_unique<zv_early_job>([&negative = *fNegative, params = std::move(settings)]() mutable {
    // The job holds its own params but refers to the negative, which must outlive it; the request
    // and its values may go at once. A host of its own keeps it apart from the renders running
    // meanwhile.
    zv_host host;
    // Same order as in RenderSettings: the automatic tone is resolved first, so that the caches
    // fit the values that the render will have.
    if (params.fAdjust.IsOn(Switch::kAutoTone)) negative.AdjustParams(host, params);
    negative.PrepareForRender(host, params);
  });
}

std::optional<RenderedPixels> FotokernInterface::RenderSettings(zv_host& host, zv_params params, int32_t width,
                                                                int32_t height, int32_t code, int32_t bits) const {
  params = RenderParams(std::move(params), width, height, code, bits);
  if (width < 1 || height < 1) return std::nullopt;
  try {
    const dng_orientation orientation = fNegative->ComputeOrientation();
    // The image is rendered before it is turned, so a turned picture is asked for with its sides
    // swapped: 800 wide by 600 high becomes 800 rows by 600 columns, and Rotate brings it upright.
    const dng_point size = orientation.FlipD() ? dng_point(width, height) : dng_point(height, width);
    const uint32_t level = RenderLevel(std::max(width, height));
    // The full quality is for renders of some size from the whole picture's pixels.
    const bool fullQuality = level == 0 && std::min(width, height) > kSmallRender && !fNegative->IsPreview();
    params.fView.fQualityLevel = fullQuality ? RenderQuality::kFull : RenderQuality::kFastAdaptive;
    if (params.fAdjust.IsOn(Switch::kAutoTone)) fNegative->AdjustParams(host, params);
    fNegative->PrepareForRender(host, params);
    // A crop that gives no transform is no crop at all.
    try {
      if (params.fCrop.IsValid()) {
        params.fCrop.MakeTransform(fNegative->DefaultCropAspectRatio(), dng_rect(0, 0, 1, 1), {1, 1},
                                   fNegative->LevelBounds(0).Size());
      } else {
        params.fCrop.Reset();
      }
    } catch (const dng_exception&) {
      params.fCrop.Reset();
    }
    std::unique_ptr<dng_image> image = RenderToImage(host, *fNegative, params, size, level);
    if (!image) return std::nullopt;
    image->Rotate(orientation);
    RenderedPixels pixels{int32_t(image->Width()), int32_t(image->Height()), int32_t(image->Planes()), {}};
    pixels.fSamples.resize(size_t(pixels.fWidth) * pixels.fHeight * pixels.fPlanes);
    if (image->GetPixelType() == PixelType::kUint16) {
      // 16-bit samples go straight into the result, whose vector already has its full size and
      // must not grow while the buffer points to it.
      dng_pixel_buffer buffer(image->Bounds(), 0, image->Planes(), PixelType::kUint16,
                              PlanarConfiguration::kInterleaved, pixels.fSamples.data());
      image->Get(buffer);
    } else {
      // 8-bit samples need a byte buffer first, then are widened without scaling, so 200 stays
      // 200.
      std::vector<uint8_t> bytes(pixels.fSamples.size());
      dng_pixel_buffer buffer(image->Bounds(), 0, image->Planes(), PixelType::kUint8, PlanarConfiguration::kInterleaved,
                              bytes.data());
      image->Get(buffer);
      std::ranges::copy(bytes, pixels.fSamples.begin());
    }
    return pixels;
  } catch (...) {
    // Any exception ends as an empty result, so one failed render doesn't stop the others in
    // RenderEach.
    return std::nullopt;
  }
}

void FotokernInterface::ResolveAutoValues(DevelopValues& values) {
  if (!fNegative) return;
  // Works on a copy, so fSettings keeps its values. With the automatic tone off, the values just
  // make the round trip through the settings, which clears temperature, tint and the extras.
  zv_params copy = fSettings;
  ValuesToSettings(values, copy);
  // The engine computes only the automatic values that are left unset.
  if (copy.fAdjust.IsOn(Switch::kAutoTone)) {
    copy.fAdjust.SetAutoTone();
    fNegative->AdjustParams(*fHost, copy);
  }
  values = ValuesFromSettings(copy);
}

bool FotokernInterface::GetXMPPacket(std::string& packet) const {
  if (!fNegative) return false;
  const auto serialized = fNegative->Metadata().XMP().Serialize({.fAsPacket = false, .fCompact = true});
  packet = serialized ? std::string(serialized->Buffer<char>(), serialized->LogicalSize()) : std::string();
  return true;
}

void FotokernInterface::ExportDNG(const DevelopValues& values, const std::string& path) {
  if (!fOwnedNegative) ThrowProgramError("Only a negative of its own can be written");
  zv_params settings = fSettings;
  ValuesToSettings(values, settings);
  ConstrainCropToImage(settings.fCrop, *fNegative, settings);
  // The order matters: the crop is constrained and the settings adjusted before they are written
  // to the XMP, so the file records them as finally resolved.
  fOwnedNegative->AdjustParamsWithRetouch(*fHost, settings);
  fOwnedNegative->PrepareForRender(*fHost, settings);
  // A reference into the owned negative: the next two calls change the negative itself, which is
  // why a borrowed one is refused above.
  dng_metadata& metadata = fOwnedNegative->Metadata();
  WriteSettingsToXMP(metadata.XMP(), settings, fNegative->ImageKindFlags());
  metadata.ApplyOrientation(settings.fView.fOrientation);
  const zv_file file = zv_file_system::GetFile(path, IfMissing::kCreate);
  const auto stream = file.Open(zv_file::Access::kRewrite);
  dng_image_writer().WriteDNG(*fHost, *stream, *fOwnedNegative, metadata);
  stream->Flush();
}

}  // namespace photo_ai
