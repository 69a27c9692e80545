#pragma once

// Where the picture lies on the sensor of each Nikon model, by the size of the raw data.

#include <cstdint>
#include <optional>

/// How the default crop is found.
enum class NikonCropKind {
  kOrigin,         ///< At the given origin, of the given size.
  kCentred,        ///< Of the given size, in the middle of the raw data.
  kCentredInset,   ///< In the middle, 8 pixels smaller than the raw data each way.
  kResample,       ///< Where the camera's resample crop says, scaled to its target size.
  kUnchanged,      ///< As the camera's model data set it.
  kCentreCurrent,  ///< That crop, centred.
  kReject,         ///< The model writes no such size.
};

struct NikonCrop {
  NikonCropKind fKind = NikonCropKind::kOrigin;
  uint32_t fLeft = 0;
  uint32_t fTop = 0;
  uint32_t fWidth = 0;
  uint32_t fHeight = 0;
};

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
