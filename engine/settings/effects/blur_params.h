#pragma once

#include <string_view>

class dng_string;

/// The blur of the whole picture.
struct zv_blur_params {
  static constexpr double kMaxRadius = 64;

  bool fActive = false;
  double fRadius = 0;

  double RadiusFraction() const { return fRadius / kMaxRadius; }
  /// The blur is active for any fraction above 0, which is also the result.
  bool SetRadiusFraction(double fraction);

  /// The "FullBlur" line. Parsing changes nothing unless it finds a fraction within 0..1.
  dng_string Format() const;
  bool Parse(std::string_view line);

  bool operator==(const zv_blur_params&) const = default;
};
