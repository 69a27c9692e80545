#pragma once

#include <cstdint>

class dng_string;

/// The two kinds of Fujifilm sensor that the demosaic treats apart.
enum class FujiSensorKind : uint8_t {
  kOther,
  kXTrans,  ///< Its colour filters repeat every six pixels.
  kEXR,     ///< Two interleaved sensors, which may be exposed differently.
};

/// What the camera data know of a model's sensor. The tables are the readers', so the engine's start installs them
/// here, for the demosaic to ask.
using zv_fuji_sensor_source = FujiSensorKind (*)(const dng_string& model);
void InstallFujiSensorSource(zv_fuji_sensor_source source);

/// Whether the camera's colour filters repeat every six pixels. Both ask the installed source and raise
/// kErrorProgram before InstallFujiSensorSource.
bool IsFujiXTransModel(const dng_string& model);

/// Whether its sensor is two interleaved ones, which may be exposed differently.
bool IsFujiEXRModel(const dng_string& model);
