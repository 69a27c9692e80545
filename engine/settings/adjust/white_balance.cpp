/*
 * White points in xy are converted to temperature and tint sliders and back, on one of two scales.
 * The absolute scale holds the temperature and tint themselves; the other holds increments from
 * -100 to 100, bent by a formula and then measured from a base white. Each formula has its inverse
 * here, and the two must be changed together. Snapping runs a white through both directions so
 * that it lands on a slider position, and the presets pass through it too.
 */
#include "settings/adjust/white_balance.h"

#include <cmath>

#include "foundation/core/scalar.h"
#include "settings/text/enum_names.h"

namespace {

constexpr const char* kModeNames[] = {"As Shot",  "Auto",        "Daylight", "Cloudy", "Shade",
                                      "Tungsten", "Fluorescent", "Flash",    "Custom", "As Shot"};

constexpr double kMinTemperature = 2000;
constexpr double kMaxTemperature = 50000;
constexpr double kMaxTint = 150;
constexpr int32_t kMaxIncrement = 100;

/// The tint of D50, which is increment 0.
constexpr double kNeutralTint = 9.562965;

double ClampTemperature(double temperature) { return Clamp(temperature, kMinTemperature, kMaxTemperature); }
double ClampTint(double tint) { return Clamp(tint, -kMaxTint, kMaxTint); }
int32_t ClampIncrement(int32_t increment) { return Clamp(increment, -kMaxIncrement, kMaxIncrement); }

/// The temperature slider moves in steps that grow with the temperature.
double SnapTemperature(int32_t temperature) {
  struct Stretch {
    double fFrom;
    double fStep;
  };
  // Must stay in rising order, because the loop keeps the last stretch that starts below the
  // temperature. From 7960 the step is 100, counted from 7900, which gives 8000; 5520 falls in the
  // first stretch and gives 5500.
  constexpr Stretch kStretches[] = {{kMinTemperature, 50}, {7900, 100}, {10000, 250}, {17000, 1000}};

  Stretch stretch = kStretches[0];
  for (const Stretch& next : kStretches) {
    if (temperature > next.fFrom) stretch = next;
  }
  return stretch.fFrom + std::round((temperature - stretch.fFrom) / stretch.fStep) * stretch.fStep;
}

dng_xy_coord PresetWhite(WhiteBalanceMode mode) {
  switch (mode) {
    case WhiteBalanceMode::kCloudy: return {0.3127, 0.3290};
    case WhiteBalanceMode::kShade: return {0.2990, 0.3149};
    case WhiteBalanceMode::kTungsten: return {0.4476, 0.4074};
    case WhiteBalanceMode::kFluorescent: return {0.3956, 0.4013};
    case WhiteBalanceMode::kFlash: return {0.3324, 0.3408};
    // Daylight has no case of its own and is served here, with every mode not listed above.
    default: return {0.3324, 0.3474};
  }
}

}  // namespace

const char* WhiteBalanceModeName(WhiteBalanceMode mode) { return NameOfEnum(kModeNames, mode); }

WhiteBalanceMode WhiteBalanceModeFromName(std::string_view name) {
  // An unknown name becomes the unspecified mode rather than an error.
  return EnumFromName<WhiteBalanceMode>(kModeNames, name, /*caseSensitive=*/false)
      .value_or(WhiteBalanceMode::kUnspecified);
}

double IncrementalTemperatureToTemperature(double increment) {
  const double x = Clamp(increment / kMaxIncrement, -1, 1);
  // Increments -100, 0 and 100 divide by 25, 10 and 1, giving 2000, 5000 and 50000, so the ends
  // meet the temperature limits exactly.
  return kMaxTemperature / ((3 * x - 12) * x + 10);
}

double IncrementalTintToTint(double increment) {
  const double x = Clamp(increment / kMaxIncrement, -1, 1);
  // Flattens the slider near the centre: increment 50 gives 0.375 instead of 0.5, while -100 and
  // 100 still reach -1 and 1.
  const double bent = (std::abs(x) + 1) * x / 2;
  return (kMaxTint - kNeutralTint * bent) * bent + kNeutralTint;
}

double TemperatureToIncrementalTemperature(double temperature) {
  const double ratio = kMaxTemperature / ClampTemperature(temperature);
  // The smaller root of 3x² - 12x + 10 = ratio. Clamping the temperature holds the ratio within
  // 1..25, so the square root is of 36..324 and x runs from 1 down to -1.
  const double x = (12 - std::sqrt(144 - (10 - ratio) * 12)) / 6;
  return Clamp(x, -1, 1) * kMaxIncrement;
}

double TintToIncrementalTint(double tint) {
  const double discriminant = Square(kMaxTint) + 4 * kNeutralTint * (kNeutralTint - ClampTint(tint));
  const double bent = (kMaxTint - std::sqrt(discriminant)) / (2 * kNeutralTint);
  // Undoes the bend on the magnitude and then restores the sign. Tint 150 gives a bent value of 1,
  // then (3 - 1) * 50 = 100.
  return std::copysign((std::sqrt(8 * std::abs(bent) + 1) - 1) * 50, bent);
}

// Stretches each side of the base separately, so that the base becomes 0 and the ends stay at -100
// and 100. With base 20, value 60 gives 50 and value -40 gives -50. Equal arguments return early,
// which also keeps the divisors from zero for values within the limits.
int32_t RelativeIncrement(int32_t value, int32_t base) {
  if (value == base) return 0;
  if (base == 0) return value;
  return RoundTo<int32_t>(value < base ? (value + 100.0) / (base + 100.0) * 100 - 100
                                       : (value - base) / (100.0 - base) * 100);
}

// The inverse of `RelativeIncrement`: with base 20, 50 gives 60 and -50 gives -40.
int32_t ApplyRelative(int32_t value, int32_t base) {
  if (value == 0) return base;
  if (base == 0) return value;
  return RoundTo<int32_t>(value < 0 ? (value + 100.0) / 100 * (base + 100.0) - 100
                                    : value / 100.0 * (100.0 - base) + base);
}

zv_temp_tint XYToIncrementalTempTint(const dng_xy_coord& xy) {
  const auto [temperature, tint] = XYToTemperatureTint(xy);
  return {RoundTo<int32_t>(TemperatureToIncrementalTemperature(temperature)),
          RoundTo<int32_t>(TintToIncrementalTint(tint))};
}

zv_temp_tint WhiteBalanceTempTintFromXY(const dng_xy_coord& xy, WhiteBalanceScale scale, const dng_xy_coord& base) {
  if (scale == WhiteBalanceScale::kAbsolute) {
    const auto [temperature, tint] = XYToTemperatureTint(xy);
    return {RoundTo<int32_t>(ClampTemperature(temperature)), RoundTo<int32_t>(ClampTint(tint))};
  }
  const zv_temp_tint value = XYToIncrementalTempTint(xy), origin = XYToIncrementalTempTint(base);
  return {ClampIncrement(RelativeIncrement(value.fTemperature, origin.fTemperature)),
          ClampIncrement(RelativeIncrement(value.fTint, origin.fTint))};
}

dng_xy_coord WhiteBalanceXYFromTempTint(zv_temp_tint sliders, WhiteBalanceScale scale, const dng_xy_coord& base) {
  if (scale == WhiteBalanceScale::kAbsolute) {
    return TemperatureTintToXY(ClampTemperature(sliders.fTemperature), ClampTint(sliders.fTint));
  }
  // Returns the base itself, since going through whole increments would shift it slightly.
  if (sliders == zv_temp_tint()) return base;
  const zv_temp_tint origin = XYToIncrementalTempTint(base);
  return TemperatureTintToXY(
      IncrementalTemperatureToTemperature(ApplyRelative(ClampIncrement(sliders.fTemperature), origin.fTemperature)),
      IncrementalTintToTint(ApplyRelative(ClampIncrement(sliders.fTint), origin.fTint)));
}

dng_xy_coord SnapWhiteBalanceXY(const dng_xy_coord& xy, WhiteBalanceScale scale) {
  zv_temp_tint sliders = WhiteBalanceTempTintFromXY(xy, scale);
  // Only the absolute temperature needs the coarser steps; tint and increments are already rounded
  // to whole numbers.
  if (scale == WhiteBalanceScale::kAbsolute)
    sliders.fTemperature = RoundTo<int32_t>(SnapTemperature(sliders.fTemperature));
  return WhiteBalanceXYFromTempTint(sliders, scale);
}

dng_xy_coord WhiteBalanceXYFromTemperatureTint(double temperature, double tint) {
  return SnapWhiteBalanceXY(TemperatureTintToXY(temperature, tint), WhiteBalanceScale::kAbsolute);
}

dng_xy_coord WhiteBalancePresetXY(WhiteBalanceMode mode) {
  return SnapWhiteBalanceXY(PresetWhite(mode), WhiteBalanceScale::kAbsolute);
}

dng_xy_coord DefaultWhiteBalanceXY() { return WhiteBalancePresetXY(WhiteBalanceMode::kDaylight); }
