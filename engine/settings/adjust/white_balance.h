#pragma once

// White balance is kept as a chromaticity, and shown in one of two ways: for raw pictures as an absolute temperature
// (2000..50000 K) and tint (-150..150); for rendered ones as increments of -100..100 from a base white.

#include <cstdint>
#include <string_view>

#include "foundation/color/chromaticity.h"

enum class WhiteBalanceMode : int32_t {
  kAsShot,
  kAuto,
  kDaylight,
  kCloudy,
  kShade,
  kTungsten,
  kFluorescent,
  kFlash,
  kCustom,
  kAsShotAlternate,  ///< Named like `kAsShot`, but never merged.
  kUnspecified,
};

/// The stored text; null for `kUnspecified`, which is also the mode of an unknown text.
const char* WhiteBalanceModeName(WhiteBalanceMode mode);
WhiteBalanceMode WhiteBalanceModeFromName(std::string_view name);

/// The positions of the two sliders.
struct zv_temp_tint {
  int32_t fTemperature = 0;
  int32_t fTint = 0;

  bool operator==(const zv_temp_tint&) const = default;
};

enum class WhiteBalanceScale { kAbsolute, kRelative };

double IncrementalTemperatureToTemperature(double increment);
double IncrementalTintToTint(double increment);
double TemperatureToIncrementalTemperature(double temperature);
double TintToIncrementalTint(double tint);

/// An increment as seen from a base increment, and back. Because of rounding they are not exact inverses.
int32_t RelativeIncrement(int32_t value, int32_t base);
int32_t ApplyRelative(int32_t value, int32_t base);

zv_temp_tint XYToIncrementalTempTint(const dng_xy_coord& xy);

/// The base matters on the relative scale only.
zv_temp_tint WhiteBalanceTempTintFromXY(const dng_xy_coord& xy, WhiteBalanceScale scale,
                                        const dng_xy_coord& base = D50_xy());
dng_xy_coord WhiteBalanceXYFromTempTint(zv_temp_tint sliders, WhiteBalanceScale scale,
                                        const dng_xy_coord& base = D50_xy());

/// The nearest white that the sliders can show.
dng_xy_coord SnapWhiteBalanceXY(const dng_xy_coord& xy, WhiteBalanceScale scale);

// These three are snapped to the absolute scale.

dng_xy_coord WhiteBalanceXYFromTemperatureTint(double temperature, double tint);
/// Daylight for a mode that is not a preset.
dng_xy_coord WhiteBalancePresetXY(WhiteBalanceMode mode);
dng_xy_coord DefaultWhiteBalanceXY();
