#pragma once

// Some sensors leave flaws in their pictures beyond those that the demosaic removes from every picture, and some
// bin their pixels, which the demosaic must undo.

#include <cstdint>

class dng_string;

/// What a camera's sensor asks of the removal of hot pixels.
enum class HotPixelKind : uint8_t {
  kUsual,
  kPairs,          ///< It shows them in pairs, which are removed from every picture.
  kLongExposures,  ///< It shows more of them the longer the exposure, from 2 seconds on.
  kFaintSingles,   ///< It shows faint single ones, which a lower threshold finds.
};

struct zv_sensor_flaws {
  HotPixelKind fHotPixels = HotPixelKind::kUsual;
  bool fStripes = false;  ///< It leaves stripes seven columns apart in its mosaic, which the notch filter removes.
  /// A picture whose long side, in pixels, is shorter than this was taken with the pixels binned; 0 where the sensor
  /// does not bin.
  uint32_t fBinnedBelow = 0;
};

/// What the camera data know of a model's sensor, named by the model's unique name. The tables are the readers', so
/// the engine's start installs them here, for the demosaic to ask.
using zv_sensor_flaws_source = zv_sensor_flaws (*)(const dng_string& model);
void InstallSensorFlawsSource(zv_sensor_flaws_source source);

/// What is known of the camera, through the installed source; raises kErrorProgram before InstallSensorFlawsSource.
zv_sensor_flaws SensorFlawsOf(const dng_string& model);
