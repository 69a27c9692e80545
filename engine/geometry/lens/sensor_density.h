#pragma once

// The lens profiles measure a picture in millimetres of its sensor. Where a camera's files give no focal-plane
// resolution, or a wrong one, the camera data know its sensor instead.

#include <cstdint>
#include <optional>
#include <string_view>

/// What the camera data know of the sensor of a model named by its unique name: its pixels per millimetre, along its
/// diagonal, in pictures of `width` by `height` pixels; where both are 0, in the pictures of its largest format.
/// Nothing where the sensor is not known or where no format of it gives pictures of that size. The tables are the
/// readers', so the engine's start installs them here, for the lens profiles to ask.
using zv_sensor_density_source = std::optional<double> (*)(std::string_view model, int32_t width, int32_t height);
void InstallSensorDensitySource(zv_sensor_density_source source);

/// What is known of the camera, through the installed source; raises kErrorProgram before InstallSensorDensitySource.
std::optional<double> SensorDensityOf(std::string_view model, int32_t width, int32_t height);
