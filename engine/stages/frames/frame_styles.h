#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/frames/frame_description.h"

/// One entry of the catalogue of frames: what the editor applies, and what the list shows.
struct frameStyle {
  std::string_view name;  ///< To show; it lives as long as the program.
  std::string id;         ///< Empty for no frame.
  float id_value = 0;
  std::vector<frameParam> frames;  ///< In drawing order.
  // What the catalogue keeps with each entry; the engine itself reads none of it.
  int32_t color_mode = 0;
  frameParamColor default_color{};
  int16_t color_param = 0;
  float default_hue = 0;
  float default_saturation = 0;
  float default_brightness = 0;
};

/// Entry 0 is no frame, and so is every index outside the catalogue.
inline constexpr int32_t kFrameStyleCount = 32;

frameStyle BuildFrameStyle(int32_t index);
