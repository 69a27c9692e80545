#pragma once

// Where the picture lies on the sensor of each Nikon body, by the size of the raw data.

#include <cstdint>
#include <optional>

#include "raw/camera_data/nikon_bodies.h"

struct NikonGeometry {
  uint32_t fExpectedWidth = 0;  ///< 0 where the raw data's own size is meant.
  uint32_t fExpectedHeight = 0;
  uint32_t fLeftTrim = 0;
  NikonCrop fCrop;
  uint32_t fPhase = 1;  ///< Of the Bayer mosaic.
};

/// Nothing for a size that the model does not write.
std::optional<NikonGeometry> FindNikonGeometry(uint32_t code, uint32_t width, uint32_t height);

/// Whether the model's sizes are known.
bool HasNikonGeometry(uint32_t code);
