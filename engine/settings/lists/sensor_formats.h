#pragma once

#include <span>
#include <string_view>

/// The size of a kind of sensor, in millimetres.
struct SensorFormat {
  std::string_view fName;
  double fWidth;
  double fHeight;

  double Area() const { return fWidth * fHeight; }
  double Diagonal() const;
  /// The diagonal of 35 mm film over this one.
  double CropFactor() const;
};

std::span<const SensorFormat> SensorFormatTable();
