/*
 * Changes a negative's baseline exposure, shadow scale and default crop in place, from values of
 * the model and the maker note. The ISO version looks up two whites and passes them to the
 * white-level version, which does the arithmetic. Exposure and crop origin are moved relative to
 * what is already there, so a second call moves them again.
 */
#include "raw/canon/exposure.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/errors.h"
#include "foundation/core/scalar.h"
#include "negative/engine_negative.h"
#include "negative/tiff/engine_shared.h"

namespace {

uint32_t WhiteOf(std::span<const CanonISOWhite> table, uint32_t iso) {
  const auto found = std::ranges::find(table, iso, &CanonISOWhite::fISO);
  RequireFormat(found != table.end(), "No white level for the ISO speed");
  return found->fWhite;
}

}  // namespace

void AddBaselineExposureAndShadow(zv_negative& negative, double stops) {
  negative.SetBaselineExposure(negative.BaselineExposure() + stops);
  // Replaces an earlier shadow scale, where AdjustExposureForWhiteLevel multiplies it.
  negative.SetShadowScale(dng_urational::FromReal64(std::exp2(-stops)));
}

void AdjustExposureForWhiteLevel(zv_negative& negative, double reference, double actual, double black) {
  if (reference == actual) return;
  const double k = std::max(0.0, std::round(black));
  // A white that the maker note lacks is no reason to make the exposure meaningless.
  if (reference <= k || actual <= k) return;
  // With black 1000, reference 9000 and actual 5000 the ratio is 0.5: the exposure drops by one
  // stop, and a shadow scale of 0.5 becomes 0.25.
  const double ratio = (actual - k) / (reference - k);
  negative.SetBaselineExposure(negative.BaselineExposure() + std::log2(ratio));
  const double shadow = negative.ShadowScale();
  negative.SetShadowScale(dng_urational::FromReal64(shadow == 1 ? ratio : shadow * ratio));
}

void AdjustExposureForISOTable(zv_negative& negative, std::span<const CanonISOWhite> table, uint32_t nominalISO,
                               uint32_t iso, bool highlightTonePriority, double black) {
  const uint32_t divisor = highlightTonePriority ? 2 : 1;
  AdjustExposureForWhiteLevel(negative, WhiteOf(table, nominalISO / divisor), WhiteOf(table, iso / divisor), black);
}

void ApplyAspectCropToDefaultCrop(zv_negative& negative, const zv_canon_values& canon, dng_point activeSize) {
  if (canon.fCropWidth <= 0 || canon.fCropHeight <= 0 || canon.fCropLeft < 0 || canon.fCropTop < 0) return;
  const auto originH = RoundTo<uint32_t>(negative.DefaultCropOriginH().As_real64());
  const auto originV = RoundTo<uint32_t>(negative.DefaultCropOriginV().As_real64());
  // The maker note's offsets count from the current origin: origin 100, left 50 and width 5000
  // need an active width of at least 5150. The sums are in 64 bits so that huge values cannot wrap
  // and seem to fit.
  const bool fits = int64_t{originH} + canon.fCropLeft + canon.fCropWidth <= activeSize.h &&
                    int64_t{originV} + canon.fCropTop + canon.fCropHeight <= activeSize.v;
  if (!fits) return;
  negative.SetDefaultCropOrigin(originH + static_cast<uint32_t>(canon.fCropLeft),
                                originV + static_cast<uint32_t>(canon.fCropTop));
  negative.SetDefaultCropSize(static_cast<uint32_t>(canon.fCropWidth), static_cast<uint32_t>(canon.fCropHeight));
}
