#pragma once

// What the Contax reader knows of each body: the part that every make's row holds, and Contax's own fields. One row
// per body, keyed by its camera code, in contax_bodies.cpp.

#include <cstdint>
#include <span>
#include <string_view>

#include "raw/camera_data/camera_body.h"

/// The part of the frame that the picture shows, in columns and rows.
struct ContaxCrop {
  uint32_t fLeft = 0;
  uint32_t fTop = 0;
  uint32_t fWidth = 0;
  uint32_t fHeight = 0;
};

struct zv_contax_body {
  uint32_t fCode = kNoCameraCode;
  std::string_view fModel;  ///< Without the make: "N Digital".
  zv_camera_body fBody;

  uint32_t fWidth = 3072;  ///< Of the frame of 12-bit samples after the header.
  uint32_t fHeight = 2048;
  ContaxCrop fCrop = {30, 19, 3008, 2008};
  uint32_t fWhiteFloor = 3800;  ///< The least white that the brightest sample of the lit rows may set.
};

/// Null for a code that is not a Contax body's.
const zv_contax_body* FindContaxBody(uint32_t code);

std::span<const zv_contax_body> ContaxBodies();
