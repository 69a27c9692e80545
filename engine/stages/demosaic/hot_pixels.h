#pragma once

// Some sensors show more hot pixels, or other ones, than the demosaic removes from every picture.

#include <cstdint>

class dng_string;

/// What a camera's sensor asks of the removal of hot pixels.
enum class HotPixelKind : uint8_t {
  kUsual,
  kPairs,          ///< It shows them in pairs, which are removed from every picture.
  kLongExposures,  ///< It shows more of them the longer the exposure, from 2 seconds on.
};

/// What the camera data know of a model's sensor, named by the model's unique name. The tables are the readers', so
/// the engine's start installs them here, for the demosaic to ask.
using zv_hot_pixel_source = HotPixelKind (*)(const dng_string& model);
void InstallHotPixelSource(zv_hot_pixel_source source);

/// What is known of the camera, through the installed source; raises kErrorProgram before InstallHotPixelSource.
HotPixelKind HotPixelsOf(const dng_string& model);
