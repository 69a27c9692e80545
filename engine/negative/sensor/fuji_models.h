#pragma once

#include <cstdint>

class dng_string;

/// The two kinds of Fujifilm sensor that the demosaic treats apart.
enum class FujiSensorKind : uint8_t {
  kOther,
  kXTrans,  ///< Its colour filters repeat every six pixels.
  kEXR,     ///< Two interleaved sensors, which may be exposed differently.
};

/// How the demosaic makes one picture of the two pixel sets of a SuperCCD sensor that records both.
enum class FujiSetsMerge : uint8_t {
  kNone,
  kSR,     ///< The first SuperCCD SR sensors'.
  kS3Pro,  ///< The S3Pro's.
  kS5Pro,  ///< The S5Pro's, whose second set extends the highlights of the first.
};

/// What the camera data know of a model's sensor.
struct zv_fuji_sensor {
  FujiSensorKind fKind = FujiSensorKind::kOther;
  FujiSetsMerge fMerge = FujiSetsMerge::kNone;
  /// The oldest raw engine that demosaics its negatives, as a packed version; 0 where any does.
  uint32_t fFirstEngineToDemosaic = 0;
};

/// The tables are the readers', so the engine's start installs them here, for the demosaic and the writer to ask.
using zv_fuji_sensor_source = zv_fuji_sensor (*)(const dng_string& model);
void InstallFujiSensorSource(zv_fuji_sensor_source source);

/// What is known of the sensor of a model named by text. This and the two below ask the installed source and raise
/// kErrorProgram before InstallFujiSensorSource.
zv_fuji_sensor FujiSensorOf(const dng_string& model);

/// Whether the camera's colour filters repeat every six pixels.
bool IsFujiXTransModel(const dng_string& model);

/// Whether its sensor is two interleaved ones, which may be exposed differently.
bool IsFujiEXRModel(const dng_string& model);
