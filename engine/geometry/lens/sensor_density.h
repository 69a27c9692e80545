#pragma once

// The lens profiles measure a picture in millimetres of its sensor. Where a camera's files give no focal-plane
// resolution, or a wrong one, the camera data know its sensor instead.

#include <cstdint>
#include <optional>
#include <string_view>

/// A sensor's pixels per millimetre, along its diagonal, for pictures of a size.
struct zv_sensor_density {
  double fDensity = 0;
  int32_t fWidth = 0;
  int32_t fHeight = 0;
};

/// What the camera data know of the sensor of a model named by its unique name. The tables are the readers', so the
/// engine's start installs them here, for the lens profiles to ask.
using zv_sensor_density_source = std::optional<zv_sensor_density> (*)(std::string_view model);
void InstallSensorDensitySource(zv_sensor_density_source source);

/// What is known of the camera, through the installed source; raises kErrorProgram before InstallSensorDensitySource.
std::optional<zv_sensor_density> SensorDensityOf(std::string_view model);
