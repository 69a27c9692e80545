#pragma once

// Exposure corrections of the Canon readers, for models whose white level or highlight mode moves the picture's
// brightness.

#include <span>

#include "foundation/core/point.h"

#include "raw/canon/cr2_models.h"

class zv_negative;
struct zv_canon_values;

/// Brightens by `stops`, and lets the shadows scale by 2^-stops (kept only when that is at most 1).
void AddBaselineExposureAndShadow(zv_negative& negative, double stops);

/// Corrects for a white level `actual` where the model's rendering expects `reference`, both above `black`.
void AdjustExposureForWhiteLevel(zv_negative& negative, double reference, double actual, double black);

/// The same with the whites of the nominal ISO speed and of the speed shot at, from the table. Under highlight tone
/// priority both speeds are halved first. Raises kErrorBadFormat for a speed that the table lacks.
void AdjustExposureForISOTable(zv_negative& negative, std::span<const CanonISOWhite> table, uint32_t nominalISO,
                               uint32_t iso, bool highlightTonePriority, double black);

/// Moves the default crop to the part of the sensor that a picture of another aspect ratio kept, where the maker note
/// gives all of it and it lies within `activeSize`; a damaged maker note leaves the crop as it was.
void ApplyAspectCropToDefaultCrop(zv_negative& negative, const zv_canon_values& canon, dng_point activeSize);
