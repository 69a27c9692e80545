/*
 * Turns the body's table entry and the facts of one shot into black and white levels, exposure and
 * colour balance on the negative. SetNikonBalance also rewrites the as-shot neutral in the shared
 * data, which ends as 1, 1, 1 where its factors move into the analog balance. It can add to the
 * baseline exposure already there, so it must run once per negative. NikonBaselineExposureChange
 * only returns its stops, and the caller adds them.
 */
#include "raw/nikon/levels.h"

#include <algorithm>
#include <cmath>

#include "foundation/math/matrix.h"
#include "negative/engine_negative.h"
#include "negative/profiles/camera_profile_id.h"
#include "negative/profiles/color_spec.h"
#include "negative/tiff/engine_shared.h"
#include "raw/camera_data/nikon_bodies.h"
#include "settings/adjust/white_balance.h"

namespace {

/// A code that names no Nikon body has the fields of none.
const zv_nikon_body& BodyOf(uint32_t code) {
  // Static, so that the returned reference stays valid after the call.
  static const zv_nikon_body kUnknown;
  const zv_nikon_body* body = FindNikonBody(code);
  return body ? *body : kUnknown;
}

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
  // The count and the zero green are tested first, as the divisions rely on them.
  return neutral.Count() == 3 && neutral[1] != 0 && std::abs(neutral[0] / neutral[1] - 1) < 0.001 &&
         std::abs(neutral[2] / neutral[1] - 1) < 0.001;
}

dng_vector Reciprocals(const dng_vector& values) {
  dng_vector result(values.Count());
  // A zero component gets a gain of 1 rather than a division by zero.
  for (uint32_t i = 0; i < values.Count(); ++i) result[i] = values[i] != 0 ? 1 / values[i] : 1;
  return result;
}

void SetCalibration(zv_negative& negative, const zv_shared& shared, const NikonFacts& facts) {
  const auto [g1, g2] = shared.fNikon.fWhiteBalanceGains;
  if (facts.fFourColour || g1 < 0 || g2 < 0) return;
  const auto [referenceRed, referenceBlue] = BodyOf(facts.fCode).fReferenceGains;
  // A body without reference gains gets the identity.
  if (referenceRed == 0) {
    negative.SetCameraCalibration(dng_matrix_3by3(1, 1, 1));
    return;
  }
  const double red = referenceRed / g1;
  const double blue = referenceBlue / g2;
  const auto plausible = [](double factor) { return factor >= 0.8 && factor <= 1.25; };
  // Both factors must pass, or neither is used. A reference of 2.0 over a gain of 1.9 gives 1.05
  // and passes; over 1.5 it gives 1.33, and the calibration stays as it was.
  if (plausible(red) && plausible(blue)) negative.SetCameraCalibration(dng_matrix_3by3(red, 1, blue));
}

void MoveNeutralIntoAnalogBalance(zv_negative& negative, zv_shared& shared, const NikonFacts& facts) {
  dng_vector& neutral = shared.fAsShotNeutral;
  const NikonBalance balance = BodyOf(facts.fCode).fBalance;
  // The D1 and D1H multiply red and blue by the levels of the shot before they store the data, which is then grey
  // where the scene was.
  const bool inCamera = balance == NikonBalance::kInCamera;
  if (balance == NikonBalance::kAsShot || neutral.Count() != 3) return;
  const bool greyBalance = balance == NikonBalance::kAnalogTrustsGrey && IsGrey(shared.fNikon.fColorBalanceNeutral);
  if (facts.fSmallRaw || greyBalance || inCamera) {
    // The reciprocals must be taken before the next line overwrites the neutral, which is the
    // shared one. A neutral of 0.5, 1, 0.8 becomes a balance of 2, 1, 1.25.
    negative.SetAnalogBalance(Reciprocals(neutral));
    neutral = dng_vector::Of({1, 1, 1});
    negative.Facts().fNeutralInAnalogBalance = true;
  } else if (IsGrey(neutral)) {
    // Here the neutral itself stays as it is, and the analog balance comes from the camera's
    // colour for the default white.
    const auto spec = negative.MakeColorSpec(dng_camera_profile_id{});
    spec->SetWhite(DefaultWhiteBalanceXY());
    negative.SetAnalogBalance(Reciprocals(spec->CameraWhite()));
  }
}

/// The 1-inch sensors below ISO 200 clip at 220/273 of the level that they clip at above it.
void ScaleLowISOShadows(zv_negative& negative, const NikonFacts& facts) {
  constexpr double kLowISOWhite = 220.0 / 273.0;
  if (!BodyOf(facts.fCode).fClipsLowerBelowISO200 || facts.fISO >= 200) return;
  // The change is about -0.31 stops. Dividing the shadow scale by the same ratio raises it about
  // 1.24 times.
  negative.SetBaselineExposure(negative.BaselineExposure() + std::log2(kLowISOWhite));
  negative.SetShadowScale(dng_urational::FromReal64(negative.ShadowScale() / kLowISOWhite));
}

double WhiteLevel(const NikonFacts& facts) {
  const bool fourteen = facts.fBits == 14;
  // Rounded as the camera's own software rounds them, by adding 0.5.
  const auto share = [&](double fraction, double fourteenBitRange, double twelveBitRange) {
    // 0.97 of 16383 is 15891.51 and gives 15892; 0.97 of 4095 is 3972.15 and gives 3972.
    return std::floor(fraction * (fourteen ? fourteenBitRange : twelveBitRange) + 0.5);
  };
  switch (BodyOf(facts.fCode).fWhite) {
    case NikonWhite::k4095: return 4095;
    case NikonWhite::k65000: return 65000;
    case NikonWhite::k3800: return 3800;
    case NikonWhite::k4000: return 4000;
    case NikonWhite::k3880: return 3880;
    case NikonWhite::kShareOf16383: return share(0.97, 16383, 4095);
    // A small raw takes the whole 16-bit range, whatever its stated bits.
    case NikonWhite::kShareOf16000: return facts.fSmallRaw ? 65535 : share(0.97, 16000, 4000);
    case NikonWhite::kShareOf16000EvenSmall: return share(0.97, 16000, 4000);
    case NikonWhite::k3767: return 3767;
    case NikonWhite::kLowerShareOf16383: return share(0.93, 16383, 4095);
    case NikonWhite::kOneInch: return facts.fISO < 200 ? 3300 : 4095;
  }
  return 4095;
}

}  // namespace

double NikonBaselineExposureChange(const NikonFacts& facts, uint32_t activeDLighting) {
  const zv_nikon_body& body = BodyOf(facts.fCode);
  // A body with such a threshold skips both the ISO steps and Active D-Lighting.
  if (body.fBrighterFromISO != 0) return facts.fISO >= body.fBrighterFromISO ? 1.0 : 0.0;
  if (!body.fLowISO) return 0;
  double stops = body.fLowISO->fAddsActiveDLighting ? ActiveDLightingStops(activeDLighting) : 0;
  // Steps match on the exact ISO, and an ISO without a step adds nothing.
  for (const NikonISOStep& step : body.fLowISO->fSteps) stops += facts.fISO == step.fISO ? step.fStops : 0;
  return stops;
}

void SetNikonBalance(zv_negative& negative, zv_shared& shared, const NikonFacts& facts) {
  SetCalibration(negative, shared, facts);
  // This has to come before the next step, which leaves an empty neutral alone. A neutral that is
  // already there is kept.
  if (shared.fAsShotNeutral.IsEmpty() && BodyOf(facts.fCode).fNeutralFromColourBalance) {
    shared.fAsShotNeutral = shared.fNikon.fColorBalanceNeutral;
  }
  MoveNeutralIntoAnalogBalance(negative, shared, facts);
  ScaleLowISOShadows(negative, facts);
}

void SetNikonBlackAndWhite(zv_negative& negative, const zv_shared& shared, const NikonFacts& facts) {
  const auto& blacks = shared.fNikon.fBlackLevels;
  const auto setQuad = [&](double scale) {
    negative.SetQuadBlacks(blacks[0] * scale, blacks[1] * scale, blacks[2] * scale, blacks[3] * scale);
  };
  constexpr uint32_t kQuadBlacksFromISO = 400;
  switch (BodyOf(facts.fCode).fBlacks) {
    case NikonBlacks::kNone: break;
    case NikonBlacks::kFixed200: negative.SetBlackLevel(200); break;
    case NikonBlacks::kQuad: setQuad(1); break;
    case NikonBlacks::kQuadFromISO400:
      if (facts.fISO >= kQuadBlacksFromISO) setQuad(1);
      break;
    case NikonBlacks::kQuadAt14Bits:
      // The camera states them at 14 bits.
      if (!facts.fSmallRaw) setQuad(facts.fBits == 12 ? 0.25 : 1);
      break;
  }
  // The white level is set even where the switch leaves the blacks alone.
  negative.SetWhiteLevel(WhiteLevel(facts));
}
