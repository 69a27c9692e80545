#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "foundation/core/rect.h"
#include "negative/engine_negative.h"
#include "negative/tiff/engine_shared.h"

class dng_stream;
class zv_host;
class zv_info;

/// Panasonic's RW2 files, and those of the Leica models that share their format. Null for any other file.
std::unique_ptr<zv_negative> ReadPanasonic(zv_host& host, dng_stream& stream, zv_info& info);

/// What a model keeps of its sensor, and how it lays its mosaic and crop.
struct zv_panasonic_layout {
  dng_rect fTrim;               ///< Of the sensor's data, never beyond it.
  zv_edges fBorder;             ///< The sensor's border, moved where the model records it shifted.
  uint32_t fPhase = 0;          ///< Of the mosaic.
  bool fFixedCrop = false;      ///< A crop by the model's numbers, not by the border.
  bool fBorderRequired = true;  ///< An empty border refuses the file.
  int32_t fCropTopShift = 0;    ///< Added to the crop's top.
  bool fPacked12 = false;       ///< 12-bit samples two to three bytes.
  bool fUserCrop = false;       ///< The maker's crop becomes the default user crop.
};

/// The layout of a model's sensor, or none for a size that the model does not write.
std::optional<zv_panasonic_layout> PanasonicLayout(uint32_t code, const zv_panasonic_values& panasonic);

/// The change of baseline exposure, in stops, of a model at an ISO.
double PanasonicBaselineChange(uint32_t code, uint32_t iso, const zv_panasonic_values& panasonic);

/// The white level of a model at an ISO, before the neutral may replace it.
uint32_t PanasonicWhiteLevel(uint32_t code, uint32_t iso, const dng_vector& asShotNeutral);

/// The maker's crop as the default user crop, for the models that record one.
void ApplyPanasonicUserCrop(const zv_shared& shared, const zv_edges& border, zv_negative& negative);
