#pragma once

// What the Mamiya reader knows of each body: the part that every make's row holds, and Mamiya's own fields. One row
// per body, keyed by its camera code, in mamiya_bodies.cpp. The Mamiya backs built on Leaf's are Leaf's.

#include <cstdint>
#include <span>
#include <string_view>

#include "raw/camera_data/camera_body.h"

/// The factors of red and blue over green that the camera's own white balance is measured against.
struct MamiyaCalibration {
  double fRed = 0;
  double fBlue = 0;
};

struct zv_mamiya_body {
  uint32_t fCode = kNoCameraCode;
  std::string_view fModel;  ///< Without the make: "ZD".
  zv_camera_body fBody;

  uint32_t fBorder = 4;  ///< The columns and rows that the crop leaves out on each side.
  uint32_t fWhite = 4000;
  MamiyaCalibration fCalibration = {1.13671875, 1.35546875};
  uint32_t fBayerPhase = 1;
};

/// Null for a code that is not a Mamiya body's.
const zv_mamiya_body* FindMamiyaBody(uint32_t code);

std::span<const zv_mamiya_body> MamiyaBodies();
