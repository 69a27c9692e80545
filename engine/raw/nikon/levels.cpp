#include "raw/nikon/levels.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "foundation/math/matrix.h"
#include "negative/engine_negative.h"
#include "negative/profiles/camera_profile_id.h"
#include "negative/profiles/color_spec.h"
#include "negative/tiff/engine_shared.h"
#include "settings/adjust/white_balance.h"

namespace {

bool IsOneOf(uint32_t code, std::initializer_list<uint32_t> codes) {
  return std::ranges::find(codes, code) != codes.end();
}
bool InRange(uint32_t code, uint32_t first, uint32_t last) { return code >= first && code <= last; }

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
    {{270, 271, 286, 291}, {{100, -1.0}, {125, -0.67}, {160, -0.33}}, false},
    {{272}, {{50, -1.0}, {64, -0.67}, {80, -0.33}}, true},
    {{273, 274, 275, 288, 289, 290, 292, 293, 294, 312, 313}, {{50, -1.0}, {64, -0.67}, {80, -0.33}}, false},
    {{283}, {{100, -0.8}, {125, -0.47}, {160, -0.13}}, false},
    {{303}, {{100, -0.8}, {125, -0.47}, {160, -0.13}}, true},
    {{287}, {{100, -1.0}, {125, -0.67}, {160, -0.33}}, true},
    {{295, 296, 297}, {{31, -1.0}, {40, -0.66}, {50, -0.33}}, false},
};

constexpr uint32_t kP340 = 256;
constexpr uint32_t kP340BrightISO = 6401;
constexpr uint32_t kP7100 = 260;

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
  if (facts.fCode != kP7100) {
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
  return InRange(code, 268, 275) || code == 282 || code == 283 || InRange(code, 285, 291) || InRange(code, 293, 297) ||
         InRange(code, 299, 326);
}

bool TrustsGreyBalance(uint32_t code) {
  return InRange(code, 273, 275) || InRange(code, 288, 290) || InRange(code, 293, 297) || InRange(code, 304, 326);
}

void MoveNeutralIntoAnalogBalance(zv_negative& negative, zv_shared& shared, const NikonFacts& facts) {
  dng_vector& neutral = shared.fAsShotNeutral;
  if (!BalancesInAnalog(facts.fCode) || neutral.Count() != 3) return;
  const bool greyBalance = TrustsGreyBalance(facts.fCode) && IsGrey(shared.fNikon.fColorBalanceNeutral);
  if (facts.fSmallRaw || greyBalance) {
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
  const bool oneInch = InRange(facts.fCode, 314, 318) || InRange(facts.fCode, 320, 324);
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
  if (IsOneOf(code, {255, 261, 262})) return 65000;
  if (IsOneOf(code, {256, 260, 319})) return 3800;
  if (IsOneOf(code, {257, 318, 324})) return 4000;
  if (InRange(code, 266, 269) || IsOneOf(code, {276, 277, 279, 282, 285}) || InRange(code, 298, 302)) return 3880;
  if (IsOneOf(code, {270, 272, 291, 325}) || InRange(code, 304, 311)) return share(0.97, 16383, 4095);
  if (InRange(code, 273, 275) || InRange(code, 288, 290) || InRange(code, 292, 297) || IsOneOf(code, {312, 313, 326}) ||
      code == 271) {
    if (facts.fSmallRaw && code != 271) return 65535;
    return share(0.97, 16000, 4000);
  }
  if (code == 283 || code == 303) return 3767;
  if (code == 286 || code == 287) return share(0.93, 16383, 4095);
  if (InRange(code, 314, 317) || InRange(code, 320, 323)) return facts.fISO < 200 ? 3300 : 4095;
  return 4095;
}

bool HasShiftedQuadBlacks(uint32_t code) {
  return IsOneOf(code, {274, 275, 288, 292, 295, 296, 297, 301, 302, 306, 307, 308, 311, 312, 318, 319, 324});
}

}  // namespace

double NikonBaselineExposureChange(const NikonFacts& facts, uint32_t activeDLighting) {
  if (facts.fCode == kP340) return facts.fISO >= kP340BrightISO ? 1.0 : 0.0;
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
  if (shared.fAsShotNeutral.IsEmpty() && IsOneOf(facts.fCode, {267, 268, 269, 276, 278, 282, 285})) {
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
  if (IsOneOf(code, {256, 257, 321, 326})) {
    negative.SetBlackLevel(200);
  } else if (IsOneOf(code, {255, 261, 262}) || ((code == 259 || code == 260) && facts.fISO >= 400)) {
    setQuad(1);
  } else if (HasShiftedQuadBlacks(code) && !facts.fSmallRaw) {
    // The camera states them at 14 bits.
    setQuad(facts.fBits == 12 ? 0.25 : 1);
  }
  negative.SetWhiteLevel(WhiteLevel(facts));
}
