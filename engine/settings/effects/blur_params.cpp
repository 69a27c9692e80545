/*
 * Keeps the blur radius on a scale up to 64 but sets and stores it as a fraction, so 0.25 becomes
 * 16.
 */
#include "settings/effects/blur_params.h"

#include "settings/text/field_lines.h"

bool zv_blur_params::SetRadiusFraction(double fraction) {
  fRadius = fraction * kMaxRadius;
  fActive = fRadius > 0;
  return fActive;
}

dng_string zv_blur_params::Format() const {
  zv_field_printer line;
  line.Number("blur_radius", RadiusFraction()).Word("active", fActive ? "True" : "False");
  return dng_string(line.Text());
}

bool zv_blur_params::Parse(std::string_view line) {
  double fraction = -1;
  std::string active;
  zv_field_scanner(line).Number("blur_radius", fraction).Word("active", active);
  // A missing radius leaves the -1 and is refused here, before any member changes.
  if (fraction < 0 || fraction > 1) return false;
  fRadius = fraction * kMaxRadius;
  fActive = active == "True";
  return true;
}
