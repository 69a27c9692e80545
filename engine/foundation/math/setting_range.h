#pragma once

// Arithmetic on the values of sliders that eases off toward their ends instead of running into them.

/// The neutral value may be at either end.
struct zv_setting_range {
  double minimum = 0;
  double neutral = 0;
  double maximum = 0;
};

/// Smoothly takes the minimum, the neutral value and the maximum to -1, 0 and 1; where the neutral value is an end, it
/// goes to 0.
double NormaliseToRange(double value, const zv_setting_range& range);
double DenormaliseFromRange(double normalised, const zv_setting_range& range);

/// A normalised value times an amount, bent for amounts above 1 so as to stay within -1..1.
double ScaleWithSoftLimit(double normalised, double amount);

/// The sum of two normalised values, bent so as to stay within -1..1.
double BlendSoftAdd(double normalised, double change);

/// Moves a value toward its neutral value (amount below 1) or away from it.
double ScaleSettingValue(double value, const zv_setting_range& range, double amount);

/// Adds that amount of a look's value to the user's own.
double BlendSettingValue(double value, const zv_setting_range& range, double lookValue,
                         const zv_setting_range& lookRange, double amount);
