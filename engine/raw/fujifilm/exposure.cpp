#include "raw/fujifilm/exposure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "negative/engine_negative.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/file_info.h"
#include "raw/fujifilm/raf_models.h"

namespace {

using namespace camera;

constexpr uint32_t kDigitalThreshold = 2500;

void Add(zv_negative& negative, double stops) { negative.SetBaselineExposure(negative.BaselineExposure() + stops); }

void AddWithShadow(zv_negative& negative, double stops, double shadow) {
  Add(negative, stops);
  negative.SetShadowScale(dng_urational::FromReal64(shadow));
}

/// Corrections that some bodies need at some speeds whatever else the file says.
void SetSpeedCorrections(zv_negative& negative, uint32_t code, uint32_t iso) {
  if (code == kFujifilmFinePixX100) {
    if (iso > 1600 && iso <= 3200) AddWithShadow(negative, 1, 0.5);
    if (iso > 3200) AddWithShadow(negative, 2, 0.25);
  }
  if (kLargeXTrans.Has(code) && code != kFujifilmXT2 && iso == 100) Add(negative, -1);
  if (code == kFujifilmXPro2 && (iso == 125 || iso == 160)) Add(negative, -1);
  if (code == kFujifilmXPro2 && iso == 51200) AddWithShadow(negative, 1, 0.5);
  if (code == kFujifilmXE3 && iso == 51200) AddWithShadow(negative, 0.6, 2.0 / 3);
}

struct SpeedStep {
  uint32_t fISO;
  double fStops;
};

/// How much of the dynamic-range setting's darkening the camera has already undone at each speed.
std::span<const SpeedStep> DynamicRangeSteps(uint32_t code) {
  static constexpr std::array<SpeedStep, 4> kXA = {{{3200, -0.33}, {4000, -0.67}, {5000, -1}, {6400, -1.33}}};
  static constexpr std::array<SpeedStep, 6> kX100S = {
      {{2000, -0.1}, {2500, -0.25}, {3200, -0.5}, {4000, -0.85}, {5000, -1.2}, {6400, -1.5}}};
  static constexpr std::array<SpeedStep, 5> kXT1IR = {
      {{2500, -0.07}, {3200, -0.4}, {4000, -0.73}, {5000, -1.1}, {6400, -1.4}}};
  static constexpr std::array<SpeedStep, 6> kXT1 = {
      {{2000, -0.07}, {2500, 0.25}, {3200, 0.25}, {4000, 0.25}, {5000, 0.25}, {6400, 0.25}}};
  if (code == kFujifilmXA1 || code == kFujifilmXA2) return kXA;
  if (code == kFujifilmX100S || code == kFujifilmX100T || code == kFujifilmX70) return kX100S;
  if (code == kFujifilmXT1IR || code == kFujifilmXT10) return kXT1IR;
  if (code == kFujifilmXT1) return kXT1;
  return {};
}

bool TakesDynamicRange(uint32_t code) {
  constexpr CodeSet kCodes = CodeSet{kFujifilmFinePixF600EXR,
                                     kFujifilmFinePixF770EXR,
                                     kFujifilmFinePixHS50EXR,
                                     kFujifilmFinePixSL1000,
                                     kFujifilmFinePixX100,
                                     kFujifilmX20,
                                     kFujifilmX30,
                                     kFujifilmXQ1,
                                     kFujifilmXQ2,
                                     kFujifilmXPro1,
                                     kFujifilmXA1,
                                     kFujifilmXA2,
                                     kFujifilmXE1,
                                     kFujifilmXM1,
                                     kFujifilmXA3,
                                     kFujifilmXA10} |
                             kSixteenMegapixel;
  return kCodes.Has(code) || (kLargeXTrans.Has(code) && code != kFujifilmXT2);
}

uint32_t DynamicRangeStops(uint32_t setting) {
  switch (setting) {
    case 200: return 1;
    case 400: return 2;
    case 800: return 3;
    case 1600: return 4;
    default: return 0;
  }
}

}  // namespace

void SetFujiExposure(zv_negative& negative, uint32_t code, const zv_raf_values& raf, uint32_t iso,
                     uint32_t dynamicRange) {
  SetSpeedCorrections(negative, code, iso);
  constexpr CodeSet kCompensated = {kFujifilmXA5, kFujifilmXA20, kFujifilmXT100,
                                    kFujifilmXT2, kFujifilmXF10, kFujifilmGFX50S};
  if (kCompensated.Has(code)) {
    if (!raf.fHasExposureCompensation) return;
    constexpr uint32_t kHighestPlainSpeed = 25600;
    constexpr uint32_t kExtendedMode = 2;
    double stops = -raf.fExposureCompensation - 0.5;
    if (code == kFujifilmGFX50S && iso > kHighestPlainSpeed && raf.fExposureMode == kExtendedMode) stops -= 1;
    Add(negative, stops);
    return;
  }
  constexpr CodeSet kDigitalISO =
      CodeSet{kFujifilmXPro1, kFujifilmXA1, kFujifilmXA2, kFujifilmXE1, kFujifilmXM1} | kSixteenMegapixel;
  if (kDigitalISO.Has(code) && iso > kDigitalThreshold) {
    AddWithShadow(negative, std::log2(double(iso) / kDigitalThreshold), double(kDigitalThreshold) / iso);
  }
  if (!TakesDynamicRange(code)) return;
  double stops = DynamicRangeStops(dynamicRange);
  const auto steps = DynamicRangeSteps(code);
  if (const auto step = std::ranges::find(steps, iso, &SpeedStep::fISO); step != steps.end()) stops += step->fStops;
  if (stops > 0) {
    Add(negative, stops);
    negative.SetShadowScale(dng_urational::FromReal64(negative.ShadowScale() * std::exp2(-stops)));
  }
}
