#pragma once

#include <array>
#include <memory>

class dng_host;
class dng_image;

/// What is seen is the scene times the transmission, plus the airlight times the rest.
struct zv_haze_model {
  std::array<float, 3> fAirlight{1, 1, 1};
  /// One float plane, within 0.2..1.
  std::shared_ptr<const dng_image> fTransmission;
};

/// Estimates the haze of a picture in linear RGB, on the premise that without haze every patch of it would have a pixel
/// that is dark in some channel.
zv_haze_model ComputeDehazeModel(dng_host& host, const dng_image& source);
