/*
 * Raises or lowers a negative's baseline exposure and sets its shadow scale from the body's row,
 * the ISO speed and the RAF values. Stops are added to what the negative already holds, so a
 * second call would add them again. Speed corrections come first; a body that records compensation
 * then finishes there, and other bodies go on to digital gain and dynamic range.
 */
#include "raw/fujifilm/exposure.h"

#include <algorithm>
#include <cmath>

#include "negative/engine_negative.h"
#include "raw/camera_data/fujifilm_bodies.h"
#include "raw/file_info.h"

namespace {

constexpr uint32_t kDigitalThreshold = 2500;
constexpr uint32_t kExtendedMode = 2;

void Add(zv_negative& negative, double stops) { negative.SetBaselineExposure(negative.BaselineExposure() + stops); }

void AddWithShadow(zv_negative& negative, double stops, double shadow) {
  Add(negative, stops);
  negative.SetShadowScale(dng_urational::FromReal64(shadow));
}

/// Corrections that some bodies need at some speeds whatever else the file says.
void SetSpeedCorrections(zv_negative& negative, const zv_fujifilm_body& body, uint32_t iso) {
  // Both ends of a range count, and there is no break, so overlapping ranges add their stops while
  // the last shadow value replaces earlier ones.
  for (const FujiSpeedCorrection& correction : body.fSpeedCorrections) {
    if (iso < correction.fFromISO || iso > correction.fToISO) continue;
    if (correction.fShadow > 0) {
      AddWithShadow(negative, correction.fStops, correction.fShadow);
    } else {
      Add(negative, correction.fStops);
    }
  }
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
  const zv_fujifilm_body* found = FindFujifilmBody(code);
  if (!found) return;
  const zv_fujifilm_body& body = *found;
  SetSpeedCorrections(negative, body, iso);
  if (body.fRecordsCompensation) {
    if (!raf.fHasExposureCompensation) return;
    // The recorded value is negated and half a stop taken off: -1 gives +0.5, and 0 gives -0.5.
    double stops = -raf.fExposureCompensation - 0.5;
    if (body.fHighestPlainSpeed > 0 && iso > body.fHighestPlainSpeed && raf.fExposureMode == kExtendedMode) {
      stops -= 1;
    }
    Add(negative, stops);
    return;
  }
  if (body.fDigitalISO && iso > kDigitalThreshold) {
    // ISO 5000 gives log2(2) = 1 stop and a shadow scale of 0.5, replacing one set by a speed
    // correction.
    AddWithShadow(negative, std::log2(double(iso) / kDigitalThreshold), double(kDigitalThreshold) / iso);
  }
  if (!body.fDynamicRange) return;
  double stops = DynamicRangeStops(dynamicRange);
  const auto steps = body.fDynamicRangeSteps;
  // Only an exact ISO match adds a step; speeds between steps add nothing.
  if (const auto step = std::ranges::find(steps, iso, &FujiSpeedStep::fISO); step != steps.end()) stops += step->fStops;
  if (stops > 0) {
    Add(negative, stops);
    // Multiplying keeps the scale set above: 0.5 with 2 more stops becomes 0.125.
    negative.SetShadowScale(dng_urational::FromReal64(negative.ShadowScale() * std::exp2(-stops)));
  }
}
