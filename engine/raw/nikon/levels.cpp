#include "raw/nikon/levels.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "foundation/math/matrix.h"
#include "negative/engine_negative.h"
#include "negative/profiles/camera_profile_id.h"
#include "negative/profiles/color_spec.h"
#include "negative/tiff/engine_shared.h"
#include "raw/kit/code_set.h"
#include "settings/adjust/white_balance.h"

namespace {

using camera::InRange;
using camera::IsOneOf;

struct ISOStep {
  uint32_t fISO;
  double fStops;
};

/// The models whose lowest ISO speeds are reached by pulling the exposure.
struct ExposureRow {
  std::initializer_list<uint32_t> fCodes;
  ISOStep fSteps[3];
  bool fAddsActiveDLighting;
};

const ExposureRow kExposureRows[] = {
    {{camera::kNikonD3, camera::kNikonD3S, camera::kNikonD300, camera::kNikonD700},
     {{100, -1.0}, {125, -0.67}, {160, -0.33}},
     false},
    {{camera::kNikonD3X}, {{50, -1.0}, {64, -0.67}, {80, -0.33}}, true},
    {{camera::kNikonD4, camera::kNikonD4S, camera::kNikonD5, camera::kNikonD500, camera::kNikonD600, camera::kNikonD610,
      camera::kNikonD750, camera::kNikonD800, camera::kNikonD800E, camera::kNikonD7500, camera::kNikonDf},
     {{50, -1.0}, {64, -0.67}, {80, -0.33}},
     false},
    {{camera::kNikonD90}, {{100, -0.8}, {125, -0.47}, {160, -0.13}}, false},
    {{camera::kNikonD5000}, {{100, -0.8}, {125, -0.47}, {160, -0.13}}, true},
    {{camera::kNikonD300S}, {{100, -1.0}, {125, -0.67}, {160, -0.33}}, true},
    {{camera::kNikonD810, camera::kNikonD810A, camera::kNikonD850}, {{31, -1.0}, {40, -0.66}, {50, -0.33}}, false},
};

constexpr uint32_t kP340BrightISO = 6401;

double ActiveDLightingStops(uint32_t value) {
  switch (value) {
    case 3: return 0.33;
    case 5: return 0.67;
    case 7: return 1.0;
    default: return 0;
  }
}

/// Whether the neutral's red and blue lie within 0.001 of its green.
bool IsGrey(const dng_vector& neutral) {
  return neutral.Count() == 3 && neutral[1] != 0 && std::abs(neutral[0] / neutral[1] - 1) < 0.001 &&
         std::abs(neutral[2] / neutral[1] - 1) < 0.001;
}

dng_vector Reciprocals(const dng_vector& values) {
  dng_vector result(values.Count());
  for (uint32_t i = 0; i < values.Count(); ++i) result[i] = values[i] != 0 ? 1 / values[i] : 1;
  return result;
}

void SetCalibration(zv_negative& negative, const zv_shared& shared, const NikonFacts& facts) {
  const auto [g1, g2] = shared.fNikon.fWhiteBalanceGains;
  if (facts.fFourColour || g1 < 0 || g2 < 0) return;
  if (facts.fCode != camera::kNikonCoolpixP7100) {
    negative.SetCameraCalibration(dng_matrix_3by3(1, 1, 1));
    return;
  }
  // The gains of the P7100's reference unit.
  const double red = 1.6986301369863013 / g1;
  const double blue = 2.156555772994129 / g2;
  const auto plausible = [](double factor) { return factor >= 0.8 && factor <= 1.25; };
  if (plausible(red) && plausible(blue)) negative.SetCameraCalibration(dng_matrix_3by3(red, 1, blue));
}

bool BalancesInAnalog(uint32_t code) {
  return InRange(code, camera::kNikonD2X, camera::kNikonD5) || code == camera::kNikonD80 || code == camera::kNikonD90 ||
         InRange(code, camera::kNikonD200, camera::kNikonD700) ||
         InRange(code, camera::kNikonD800, camera::kNikonD850) ||
         InRange(code, camera::kNikonD3100, camera::kNikonDL1850);
}

bool TrustsGreyBalance(uint32_t code) {
  return InRange(code, camera::kNikonD4, camera::kNikonD5) || InRange(code, camera::kNikonD500, camera::kNikonD610) ||
         InRange(code, camera::kNikonD800, camera::kNikonD850) ||
         InRange(code, camera::kNikonD5100, camera::kNikonDL1850);
}

/// The D1 and D1H multiply red and blue by the levels of the shot before they store the data, which is then grey
/// where the scene was.
bool BalancesInCamera(uint32_t code) { return code == camera::kNikonD1 || code == camera::kNikonD1H; }

void MoveNeutralIntoAnalogBalance(zv_negative& negative, zv_shared& shared, const NikonFacts& facts) {
  dng_vector& neutral = shared.fAsShotNeutral;
  const bool inCamera = BalancesInCamera(facts.fCode);
  if (!(BalancesInAnalog(facts.fCode) || inCamera) || neutral.Count() != 3) return;
  const bool greyBalance = TrustsGreyBalance(facts.fCode) && IsGrey(shared.fNikon.fColorBalanceNeutral);
  if (facts.fSmallRaw || greyBalance || inCamera) {
    negative.SetAnalogBalance(Reciprocals(neutral));
    neutral = dng_vector::Of({1, 1, 1});
    negative.Facts().fNeutralInAnalogBalance = true;
  } else if (IsGrey(neutral)) {
    const auto spec = negative.MakeColorSpec(dng_camera_profile_id{});
    spec->SetWhite(DefaultWhiteBalanceXY());
    negative.SetAnalogBalance(Reciprocals(spec->CameraWhite()));
  }
}

/// The 1-inch sensors below ISO 200 clip at 220/273 of the level that they clip at above it.
void ScaleLowISOShadows(zv_negative& negative, const NikonFacts& facts) {
  constexpr double kLowISOWhite = 220.0 / 273.0;
  const bool oneInch = InRange(facts.fCode, camera::kNikon1AW1, camera::kNikon1J4) ||
                       InRange(facts.fCode, camera::kNikon1S1, camera::kNikon1V3);
  if (!oneInch || facts.fISO >= 200) return;
  negative.SetBaselineExposure(negative.BaselineExposure() + std::log2(kLowISOWhite));
  negative.SetShadowScale(dng_urational::FromReal64(negative.ShadowScale() / kLowISOWhite));
}

double WhiteLevel(const NikonFacts& facts) {
  const uint32_t code = facts.fCode;
  const bool fourteen = facts.fBits == 14;
  // Rounded as the camera's own software rounds them, by adding 0.5.
  const auto share = [&](double fraction, double fourteenBitRange, double twelveBitRange) {
    return std::floor(fraction * (fourteen ? fourteenBitRange : twelveBitRange) + 0.5);
  };
  if (IsOneOf(code, {camera::kNikonCoolpixP330, camera::kNikonCoolpixP7700, camera::kNikonCoolpixP7800})) return 65000;
  if (IsOneOf(code, {camera::kNikonCoolpixP340, camera::kNikonCoolpixP7100, camera::kNikon1J5})) return 3800;
  if (IsOneOf(code, {camera::kNikonCoolpixB700, camera::kNikon1J4, camera::kNikon1V3})) return 4000;
  if (InRange(code, camera::kNikonD2H, camera::kNikonD2Xs) ||
      IsOneOf(code,
              {camera::kNikonD40, camera::kNikonD40X, camera::kNikonD60, camera::kNikonD80, camera::kNikonD200}) ||
      InRange(code, camera::kNikonD3000, camera::kNikonD3400))
    return 3880;
  if (IsOneOf(code, {camera::kNikonD3, camera::kNikonD3X, camera::kNikonD700, camera::kNikonCoolpixA}) ||
      InRange(code, camera::kNikonD5100, camera::kNikonD7200))
    return share(0.97, 16383, 4095);
  if (InRange(code, camera::kNikonD4, camera::kNikonD5) || InRange(code, camera::kNikonD500, camera::kNikonD610) ||
      InRange(code, camera::kNikonD750, camera::kNikonD850) ||
      IsOneOf(code, {camera::kNikonD7500, camera::kNikonDf, camera::kNikonDL1850}) || code == camera::kNikonD3S) {
    if (facts.fSmallRaw && code != camera::kNikonD3S) return 65535;
    return share(0.97, 16000, 4000);
  }
  if (code == camera::kNikonD90 || code == camera::kNikonD5000) return 3767;
  if (code == camera::kNikonD300 || code == camera::kNikonD300S) return share(0.93, 16383, 4095);
  if (InRange(code, camera::kNikon1AW1, camera::kNikon1J3) || InRange(code, camera::kNikon1S1, camera::kNikon1V2))
    return facts.fISO < 200 ? 3300 : 4095;
  return 4095;
}

bool HasShiftedQuadBlacks(uint32_t code) {
  return IsOneOf(code, {camera::kNikonD4S, camera::kNikonD5, camera::kNikonD500, camera::kNikonD750, camera::kNikonD810,
                        camera::kNikonD810A, camera::kNikonD850, camera::kNikonD3300, camera::kNikonD3400,
                        camera::kNikonD5300, camera::kNikonD5500, camera::kNikonD5600, camera::kNikonD7200,
                        camera::kNikonD7500, camera::kNikon1J4, camera::kNikon1J5, camera::kNikon1V3});
}

}  // namespace

double NikonBaselineExposureChange(const NikonFacts& facts, uint32_t activeDLighting) {
  if (facts.fCode == camera::kNikonCoolpixP340) return facts.fISO >= kP340BrightISO ? 1.0 : 0.0;
  for (const ExposureRow& row : kExposureRows) {
    if (!IsOneOf(facts.fCode, row.fCodes)) continue;
    double stops = row.fAddsActiveDLighting ? ActiveDLightingStops(activeDLighting) : 0;
    for (const ISOStep& step : row.fSteps) stops += facts.fISO == step.fISO ? step.fStops : 0;
    return stops;
  }
  return 0;
}

void SetNikonBalance(zv_negative& negative, zv_shared& shared, const NikonFacts& facts) {
  SetCalibration(negative, shared, facts);
  if (shared.fAsShotNeutral.IsEmpty() &&
      IsOneOf(facts.fCode, {camera::kNikonD2Hs, camera::kNikonD2X, camera::kNikonD2Xs, camera::kNikonD40,
                            camera::kNikonD50, camera::kNikonD80, camera::kNikonD200})) {
    shared.fAsShotNeutral = shared.fNikon.fColorBalanceNeutral;
  }
  MoveNeutralIntoAnalogBalance(negative, shared, facts);
  ScaleLowISOShadows(negative, facts);
}

void SetNikonBlackAndWhite(zv_negative& negative, const zv_shared& shared, const NikonFacts& facts) {
  const uint32_t code = facts.fCode;
  const auto& blacks = shared.fNikon.fBlackLevels;
  const auto setQuad = [&](double scale) {
    negative.SetQuadBlacks(blacks[0] * scale, blacks[1] * scale, blacks[2] * scale, blacks[3] * scale);
  };
  if (IsOneOf(code, {camera::kNikonCoolpixP340, camera::kNikonCoolpixB700, camera::kNikon1S2, camera::kNikonDL1850})) {
    negative.SetBlackLevel(200);
  } else if (IsOneOf(code, {camera::kNikonCoolpixP330, camera::kNikonCoolpixP7700, camera::kNikonCoolpixP7800}) ||
             ((code == camera::kNikonCoolpixP7000 || code == camera::kNikonCoolpixP7100) && facts.fISO >= 400)) {
    setQuad(1);
  } else if (HasShiftedQuadBlacks(code) && !facts.fSmallRaw) {
    // The camera states them at 14 bits.
    setQuad(facts.fBits == 12 ? 0.25 : 1);
  }
  negative.SetWhiteLevel(WhiteLevel(facts));
}
