#pragma once

// What the Epson reader knows of each body: the part that every make's row holds, and Epson's own fields. One row per
// body, keyed by its camera code, in epson_bodies.cpp.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "raw/camera_data/camera_body.h"

/// A crop's origin, in columns and rows.
struct EpsonCropOrigin {
  uint32_t fLeft = 0;
  uint32_t fTop = 0;
};

struct zv_epson_body {
  uint32_t fCode = kNoCameraCode;
  std::string_view fModel;  ///< Without the make: "R-D1".
  zv_camera_body fBody;

  std::optional<EpsonCropOrigin> fCropOrigin;  ///< Absent where the crop is centred in the raw data.
};

/// Null for a code that is not an Epson body's.
const zv_epson_body* FindEpsonBody(uint32_t code);

std::span<const zv_epson_body> EpsonBodies();
