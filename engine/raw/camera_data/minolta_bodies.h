#pragma once

// What the Minolta reader knows of each body: the part that every make's row holds, and Minolta's own fields. One row
// per body, keyed by its camera code, in minolta_bodies.cpp; Konica Minolta's bodies are Minolta's.

#include <cstdint>
#include <span>
#include <string_view>

#include "raw/camera_data/camera_body.h"

struct zv_minolta_body {
  uint32_t fCode = kNoCameraCode;
  std::string_view fMake = "Minolta";
  std::string_view fModel;  ///< Without the make: "DiMAGE A2".
  zv_camera_body fBody;

  uint32_t fWhite = 3965;
};

/// Null for a code that is not a Minolta body's.
const zv_minolta_body* FindMinoltaBody(uint32_t code);

std::span<const zv_minolta_body> MinoltaBodies();
