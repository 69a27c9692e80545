/*
 * Takes slider values to a normalised scale, scales or adds them there, and maps the result back.
 * ScaleSettingValue and BlendSettingValue follow that path. A neutral value inside the range gives
 * a scale of -1..1, one at an end only 0..1 or -1..0. Bend does the easing in both the mapping and
 * the scaling, and is undone by itself with the reciprocal slope.
 */
#include "foundation/math/setting_range.h"

#include "foundation/core/scalar.h"

namespace {

double Position(double value, const zv_setting_range& range) {
  return (value - range.minimum) / (range.maximum - range.minimum);
}

/// The hyperbola through (0, 0) and (1, 1) with the given slope at 0.
double Bend(double x, double slope) { return slope * x / ((slope - 1) * x + 1); }

double Denormalised(double normalised, const zv_setting_range& range) {
  return Clamp(DenormaliseFromRange(normalised, range), range.minimum, range.maximum);
}

}  // namespace

double NormaliseToRange(double value, const zv_setting_range& range) {
  const double position = value <= range.minimum ? 0 : value >= range.maximum ? 1 : Position(value, range);
  if (range.neutral == range.minimum) return position;
  if (range.neutral == range.maximum) return position - 1;
  if (position == 1) return 1;
  const double middle = Position(range.neutral, range);
  // This slope takes the neutral position to 0.5. For 0 to 100 with neutral 25, middle is 0.25 and
  // the slope 3, so Bend gives 0.75 / 1.5 = 0.5 and the result is 0.
  return 2 * Bend(position, (1 - middle) / middle) - 1;
}

double DenormaliseFromRange(double normalised, const zv_setting_range& range) {
  const bool startsNeutral = range.neutral == range.minimum;
  const bool oneSided = startsNeutral || range.neutral == range.maximum;
  double position = startsNeutral ? normalised : oneSided ? normalised + 1 : (normalised + 1) / 2;
  if (position <= 0) return range.minimum;
  if (position >= 1) return range.maximum;
  if (!oneSided) {
    const double middle = Position(range.neutral, range);
    position = Bend(position, middle / (1 - middle));
  }
  return Lerp(range.minimum, range.maximum, position);
}

double ScaleWithSoftLimit(double normalised, double amount) {
  if (amount <= 0) return 0;
  if (amount <= 1) return normalised * amount;
  // Bend gets magnitudes, since a negative x could bring its denominator to 0, as -1 does at slope
  // 2.
  return normalised < 0 ? -Bend(-normalised, amount) : Bend(normalised, amount);
}

double BlendSoftAdd(double normalised, double change) {
  if (change < 0) return -BlendSoftAdd(-normalised, -change);
  if (normalised <= 0) return normalised + change;
  if (normalised >= 1) return normalised;
  // 0.5 and a change of 0.5 give 0.5 + 0.25 / 0.75, about 0.83.
  return normalised + change * (1 - normalised) / (normalised * change + 1 - normalised);
}

double ScaleSettingValue(double value, const zv_setting_range& range, double amount) {
  if (value == range.neutral) return value;
  return Denormalised(ScaleWithSoftLimit(NormaliseToRange(value, range), amount), range);
}

double BlendSettingValue(double value, const zv_setting_range& range, double lookValue,
                         const zv_setting_range& lookRange, double amount) {
  if (lookValue == lookRange.neutral) return value;
  const double change = ScaleWithSoftLimit(NormaliseToRange(lookValue, lookRange), amount);
  return Denormalised(BlendSoftAdd(NormaliseToRange(value, range), change), range);
}
